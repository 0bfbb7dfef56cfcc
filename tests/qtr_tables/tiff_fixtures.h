#pragma once

// Small GeoTIFFs made with GDAL for the table generator's tests.

#include <gdal.h>
#include <gdal_frmts.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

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
    if (!spec.values.empty()) {
        std::vector<double> buf = spec.values;
        err = GDALRasterIO(band, GF_Write, 0, 0, spec.cols, spec.rows, buf.data(), spec.cols,
                           spec.rows, GDT_Float64, 0, 0);
    }
    GDALClose(ds);
    if (err != CE_None)
        throw std::runtime_error("cannot write " + path.string());
}

// A fresh, empty folder of this test process, removed again at the end of its scope.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : m_Path(std::filesystem::temp_directory_path() /
                 ("qtr_tables_test_" + std::to_string(::getpid()) + "_" + name)) {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace qtr_tables_test
