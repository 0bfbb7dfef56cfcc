/*
 * Builds the sessions, layers and raster files the tests start from, and reads layers back into
 * plain containers for comparison. A driver found by its file type describes a layer, which is
 * then filled row by row from a grid; the readers turn such a layer into a grid again or into
 * census pairs. Rasters take another path: they are assembled in memory through GDAL and copied to
 * disk in the wanted format. Both paths go through one registry, created on first use and kept for
 * the whole process.
 */
#include "io_test_support.h"

#include "core/services/census.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_srs_api.h>

#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace qtr_io_test {

// The interface is declared before the session, so it already exists when passed here; the member
// that installs the session is declared last and so is initialised after it.
ScopedSession::ScopedSession() : session(qtr::Mk_Session(ui, qtr::Mk_IOServicesDISK())) {}

std::shared_ptr<qtr_io::IIODrv_Registry> registry() {
    static auto reg = qtr_io::Mk_IODrv_Registry();
    return reg;
}

std::shared_ptr<qtr_io::IIODrv> driver(std::wstring const& file_type) {
    auto reg = registry();
    for (std::uint64_t i = 0; i < reg->Drv_Count(); ++i) {
        auto d = reg->Drv_Get(static_cast<std::int32_t>(i));
        if (d->FileType() == file_type)
            return d;
    }
    throw std::runtime_error("no such driver");
}

std::shared_ptr<qtr::ILayer_INT32> make_layer(qtr_io::IIODrv& drv, Grid const& grid,
                                              std::wstring const& name) {
    auto info = drv.Mk_LayerInfoINT32();
    info->set_RowCount(static_cast<int>(grid.size()));
    // The first row sets the width for the whole grid, and rows are later passed as bare pointers
    // without a length, so every row must be at least that long. The empty check keeps grid[0]
    // from being read when there are no rows.
    info->set_ColCount(grid.empty() ? 0 : static_cast<int>(grid[0].size()));
    info->set_CellSize(30.0);
    info->set_NameEXTERNAL(name.c_str());
    auto layer = qtr::Mk_LayerINT32(info);
    if (!layer)
        throw std::runtime_error("layer not made");
    for (std::size_t r = 0; r < grid.size(); ++r)
        layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), grid[r].data());
    return layer;
}

// Both user ranges are half-open, so the width is end minus begin, and row 0 of the result is the
// layer's first user row.
Grid layer_values(qtr::ILayer_INT32 const& layer) {
    Grid out;
    const int width = layer.usr_col_end() - layer.usr_col_bgn();
    for (int r = layer.usr_row_bgn(); r < layer.usr_row_end(); ++r) {
        std::vector<int> row(static_cast<std::size_t>(width));
        layer.export_Row(r, row.data());
        out.push_back(row);
    }
    return out;
}

std::vector<std::pair<int, int>> census_classes(qtr::ILayer_INT32 const& layer) {
    std::vector<std::pair<int, int>> out;
    auto census = layer.get_Census();
    // A census that ends at index 3 or below gives an empty list.
    for (int i = 3; i < census->idx_end(); ++i)
        out.emplace_back((*census)[i].class_value, (*census)[i].cells_in);
    return out;
}

void write_raster(std::string const& format, std::wstring const& path, RasterSpec const& spec,
                  std::vector<double> const& values) {
    registry(); // registers the formats
    GDALDriverH mem = GDALGetDriverByName("MEM");
    GDALDriverH out_driver = GDALGetDriverByName(format.c_str());
    if (!mem || !out_driver)
        throw std::runtime_error("GDAL driver missing: " + format);
    GDALDatasetH ds = GDALCreate(mem, "", spec.cols, spec.rows, 1, spec.type, nullptr);
    if (spec.has_geotransform)
        GDALSetGeoTransform(ds, const_cast<double*>(spec.geotransform));
    if (!spec.projection_epsg.empty()) {
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        if (OSRSetFromUserInput(srs, spec.projection_epsg.c_str()) == OGRERR_NONE) {
            char* wkt = nullptr;
            OSRExportToWkt(srs, &wkt);
            GDALSetProjection(ds, wkt);
            CPLFree(wkt);
        }
        OSRDestroySpatialReference(srs);
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (spec.has_nodata)
        GDALSetRasterNoDataValue(band, spec.nodata);
    if (!spec.unit.empty())
        GDALSetRasterUnitType(band, spec.unit.c_str());
    std::vector<double> cells(values);
    // Short input is padded with zeros and long input is cut: four values in a 2 by 3 raster leave
    // the last two cells of the second row at 0.
    cells.resize(static_cast<std::size_t>(spec.rows) * spec.cols, 0.0);
    CPLErr err;
    if (spec.signed_bytes) {
        // Values must fit -128 to 127. Passing them as raw bytes keeps their bit pattern in a
        // GDT_Byte band, so -1 is stored as 255, where writing from doubles would clamp it to 0.
        std::vector<signed char> bytes(cells.begin(), cells.end());
        err = GDALRasterIO(band, GF_Write, 0, 0, spec.cols, spec.rows, bytes.data(), spec.cols,
                           spec.rows, GDT_Byte, 0, 0);
    } else {
        err = GDALRasterIO(band, GF_Write, 0, 0, spec.cols, spec.rows, cells.data(), spec.cols,
                           spec.rows, GDT_Float64, 0, 0);
    }
    if (err != CE_None) {
        GDALClose(ds);
        throw std::runtime_error("cannot fill test raster");
    }
    char** options = nullptr;
    if (spec.signed_bytes)
        options = CSLSetNameValue(options, "PIXELTYPE", "SIGNEDBYTE");
    // FALSE lets the driver accept a copy that is not exact.
    GDALDatasetH out = GDALCreateCopy(out_driver, qtr::to_utf8(path).c_str(), ds, FALSE, options,
                                      nullptr, nullptr);
    CSLDestroy(options);
    GDALClose(ds);
    if (!out)
        throw std::runtime_error("cannot write test raster");
    // Closing flushes what is still buffered, so the file is ready to be opened once this returns.
    GDALClose(out);
}

} // namespace qtr_io_test
