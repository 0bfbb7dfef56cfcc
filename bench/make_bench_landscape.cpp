// Writes a generated landscape as a GeoTIFF (Int16, classes 1 to 10, 10 m cells in a
// metric projection, LZW).
//
//   make_bench_landscape OUT.tif SIDE [clustered|clusteredN|salt|saltN]
//
// clusteredN: clusters where a cell draws its class afresh N times in a thousand (clustered:
// 15). saltN: salt and pepper in squares of N x N cells.

#include "landscape_gen.h"

#include <cpl_conv.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_bench_landscape OUT.tif SIDE "
                             "[clustered|clusteredN|salt|saltN]\n");
        return 1;
    }
    std::string const kind = argc == 4 ? argv[3] : "clustered";
    int32_t const side = static_cast<int32_t>(std::atoi(argv[2]));
    int32_t grain = 0;
    int fresh = 15;
    bool kind_ok = true;
    if (kind.rfind("salt", 0) == 0) {
        grain = kind.size() == 4 ? 1 : static_cast<int32_t>(std::atoi(kind.c_str() + 4));
        kind_ok = grain > 0;
    } else if (kind.rfind("clustered", 0) == 0) {
        if (kind.size() > 9)
            fresh = std::atoi(kind.c_str() + 9);
        kind_ok = fresh > 0 && fresh <= 1000;
    } else {
        kind_ok = false;
    }
    if (side < 1 || !kind_ok) {
        std::fprintf(stderr, "make_bench_landscape: SIDE must be positive, the kind "
                             "clustered, clusteredN (0 < N <= 1000), salt or saltN (N > 0)\n");
        return 1;
    }
    unsigned const seed = 42u + static_cast<unsigned>(side);
    std::vector<int32_t> const cells =
        grain > 0 ? qtr_bench::generate_salt_and_pepper(side, seed, grain)
                  : qtr_bench::generate_clustered(side, seed, static_cast<unsigned>(fresh));

    GDALRegister_GTiff();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    char** options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "LZW");
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    GDALDataset* ds = driver ? driver->Create(argv[1], side, side, 1, GDT_Int16, options) : nullptr;
    CSLDestroy(options);
    if (!ds) {
        std::fprintf(stderr, "make_bench_landscape: cannot create %s\n", argv[1]);
        return 2;
    }
    double const cell = 10.0;
    double transform[6] = {500000.0, cell, 0.0, 5000000.0 + side * cell, 0.0, -cell};
    ds->SetGeoTransform(transform);
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    ds->SetSpatialRef(&srs);
    GDALRasterBand* band = ds->GetRasterBand(1);
    // Cell sizes are metres; saying so spares a warning when the grid is read.
    band->SetUnitType("m");
    std::vector<int16_t> row(static_cast<std::size_t>(side));
    std::size_t const n = static_cast<std::size_t>(side) + 2;
    bool ok = true;
    for (int32_t r = 0; r < side && ok; ++r) {
        int32_t const* src = cells.data() + (static_cast<std::size_t>(r) + 1) * n + 1;
        for (int32_t c = 0; c < side; ++c)
            row[static_cast<std::size_t>(c)] = static_cast<int16_t>(src[c] - 2);
        ok = band->RasterIO(GF_Write, 0, r, side, 1, row.data(), side, 1, GDT_Int16, 0, 0) ==
             CE_None;
    }
    GDALClose(ds);
    if (!ok) {
        std::fprintf(stderr, "make_bench_landscape: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
