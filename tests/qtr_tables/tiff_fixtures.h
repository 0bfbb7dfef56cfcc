/*
 * Writes one-band GeoTIFF files from a small description of size, type, cells, no-data value and
 * creation options. write_tiff registers the driver, creates the dataset, sets the no-data value
 * before any cell is written, and throws if creating or writing fails.
 */
#pragma once

// Small GeoTIFFs made with GDAL for the table generator's tests.

#include "support/temp_dir.h"

#include <gdal.h>
#include <gdal_frmts.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtr_tables_test {

struct TiffSpec {
    int rows = 1;
    int cols = 1;
    GDALDataType type = GDT_Byte;
    std::vector<double> values; // row after row; empty leaves the band unwritten
    std::optional<double> nodata;
    std::vector<std::string> options; // creation options such as "PIXELTYPE=SIGNEDBYTE"
};

inline void write_tiff(const std::filesystem::path& path, const TiffSpec& spec) {
    GDALRegister_GTiff();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    std::vector<char*> opts;
    for (const std::string& o : spec.options)
        opts.push_back(const_cast<char*>(o.c_str()));
    opts.push_back(nullptr);
    GDALDatasetH ds =
        GDALCreate(driver, path.c_str(), spec.cols, spec.rows, 1, spec.type, opts.data());
    if (ds == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (spec.nodata)
        GDALSetRasterNoDataValue(band, *spec.nodata);
    CPLErr err = CE_None;
    // When given, there must be rows * cols values. GDAL converts them to the band's type; a
    // double holds every 32-bit integer exactly.
    if (!spec.values.empty()) {
        std::vector<double> buf = spec.values;
        err = GDALRasterIO(band, GF_Write, 0, 0, spec.cols, spec.rows, buf.data(), spec.cols,
                           spec.rows, GDT_Float64, 0, 0);
    }
    // Closed before the error is thrown, so a failed write does not leak the dataset.
    GDALClose(ds);
    if (err != CE_None)
        throw std::runtime_error("cannot write " + path.string());
}

using qtr_test::read_File;
using qtr_test::TempDir;

} // namespace qtr_tables_test
