// Writes a large GeoTIFF of scattered classes, many small patches, for the test that
// cancels a run in the middle: make_large_grid PATH SIDE
#include <gdal_priv.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_large_grid PATH SIDE\n";
        return 1;
    }
    int const side = std::atoi(argv[2]);
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* out =
        driver ? driver->Create(argv[1], side, side, 1, GDT_Int32, nullptr) : nullptr;
    if (!out) {
        std::cerr << "cannot create " << argv[1] << "\n";
        return 2;
    }
    double const transform[6] = {0.0, 10.0, 0.0, side * 10.0, 0.0, -10.0};
    out->SetGeoTransform(const_cast<double*>(transform));
    GDALRasterBand* band = out->GetRasterBand(1);
    band->SetNoDataValue(-9999);
    std::vector<std::int32_t> row(static_cast<std::size_t>(side));
    std::uint32_t state = 12345;
    CPLErr failed = CE_None;
    for (int y = 0; y < side && failed == CE_None; ++y) {
        for (int x = 0; x < side; ++x) {
            // Runs of two or three cells of one class: patches of a few cells each.
            if (x % 3 == 0)
                state = state * 1664525u + 1013904223u;
            row[static_cast<std::size_t>(x)] = 1 + static_cast<std::int32_t>((state >> 24) % 6);
        }
        failed = band->RasterIO(GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Int32, 0, 0);
    }
    GDALClose(out);
    return failed == CE_None ? 0 : 2;
}
