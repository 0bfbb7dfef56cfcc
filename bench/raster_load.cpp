// Loads a 10,000 x 10,000 8-bit GeoTIFF through the GeoTIFF driver and reports the time
// and the peak memory of the process against the size of the loaded layer.
//
//   bench_raster_load [side]        side defaults to 10000
//   bench_raster_load grid.tif      loads an existing GeoTIFF instead
//
// The grid is written by a child process, so its memory does not count here. Exits 1
// when the peak exceeds 1.5 times the layer's own cells.

#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv.h"

#include <cpl_string.h>
#include <gdal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes the log messages of the library to stderr, apart from the report on stdout. The two
// overloads for several texts pass each one to the first, so every text gets its own line.
class StderrLog : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        std::cerr << "log " << int(level) << ": " << qtr::to_utf8(text) << "\n";
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override {
        for (auto const& t : texts)
            Add(level, t);
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
};

// Blocky patches of twelve classes, LZW-compressed strips as most land-cover maps come.
bool write_grid(std::string const& path, int side) {
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "LZW");
    GDALDatasetH ds = GDALCreate(gtiff, path.c_str(), side, side, 1, GDT_Byte, options);
    // The option list belongs to the caller and is freed here, before the test of ds, so that a
    // failed create does not leak it.
    CSLDestroy(options);
    if (!ds)
        return false;
    // Top left corner at 500000, 5000000 with cells of 30 units; the negative height makes the
    // rows run from north to south.
    double gt[6] = {500000.0, 30.0, 0.0, 5000000.0, 0.0, -30.0};
    GDALSetGeoTransform(ds, gt);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterUnitType(band, "m");
    std::vector<unsigned char> row(static_cast<std::size_t>(side));
    bool ok = true;
    for (int r = 0; r < side && ok; ++r) {
        // Blocks of 37 rows by 53 columns share a value from 1 to 12, never 0. At row 37, column
        // 53 it is (7 + 3) % 12 + 1 = 11.
        for (int c = 0; c < side; ++c)
            row[c] = static_cast<unsigned char>(((r / 37) * 7 + (c / 53) * 3) % 12 + 1);
        ok = GDALRasterIO(band, GF_Write, 0, r, side, 1, row.data(), side, 1, GDT_Byte, 0, 0) ==
             CE_None;
    }
    // Closing writes out what GDAL still holds in its cache. The child ends with _exit right
    // after, so nothing else would do it.
    GDALClose(ds);
    return ok;
}

// The high-water mark of the whole process so far, in KiB on Linux. It never falls, so a later
// reading includes everything before it.
long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const std::string arg = argc > 1 ? argv[1] : "10000";
    // One character that is not a digit makes the argument a path: 5000 is a side, 5000.tif a
    // file. An empty argument counts as a side of 0 and ends with the usage line.
    const bool given = arg.find_first_not_of("0123456789") != std::string::npos;
    const int side = given ? 0 : std::atoi(arg.c_str());
    if (!given && side < 1) {
        std::cerr << "usage: bench_raster_load [side]\n";
        return 2;
    }
    qtr::set_Log(std::make_shared<StderrLog>());
    auto registry = qtr_io::Mk_IODrv_Registry();
    auto geotiff = registry->Drv_Get(std::wstring(L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D"));

    auto dir = std::filesystem::temp_directory_path() / ("qtr_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = given ? arg : (dir / "land.tif").string();

    auto t0 = std::chrono::steady_clock::now();
    // Zero reads as a normal exit with code 0, so the check below also passes for a given file,
    // where no child runs.
    int status = 0;
    if (!given) {
        pid_t child = fork();
        // The child reports through its exit code alone and skips the parent's exit handlers.
        if (child == 0)
            _exit(write_grid(path, side) ? 0 : 1);
        waitpid(child, &status, 0);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << "cannot write " << path << "\n";
        std::filesystem::remove_all(dir);
        return 2;
    }
    auto t1 = std::chrono::steady_clock::now();

    auto info = geotiff->Mk_LayerInfoINT32();
    info->set_NameEXTERNAL(qtr::from_utf8(path).c_str());
    info->set_FileORG(info->get_NameEXTERNAL());
    // Printed for comparison only. It is not subtracted, so the ratio at the end counts the whole
    // process.
    const long rss_before = peak_rss_kb();
    auto t2 = std::chrono::steady_clock::now();
    geotiff->Refresh_LayerINFO(info);
    auto layer = geotiff->Dataset_Load(info, nullptr);
    auto t3 = std::chrono::steady_clock::now();
    const long rss_peak = peak_rss_kb();
    // Removed before the layer is tested, so a failed load leaves no files behind. A grid given by
    // the user is not in this directory.
    std::filesystem::remove_all(dir);
    if (!layer) {
        std::cerr << "load failed\n";
        return 2;
    }

    // The layer has a border of one cell on each side, which counts here and is taken off again
    // where the size of a given grid is printed. A side of 10,000 makes 10,002 x 10,002 cells of 4
    // bytes, about 381.6 MiB, so the peak may reach about 572 MiB.
    const double layer_mb =
        double(layer->get_RowCount()) * layer->get_ColCount() * sizeof(std::int32_t) / 1048576.0;
    const double peak_mb = rss_peak / 1024.0;
    const double ratio = peak_mb / layer_mb;
    auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    if (given)
        std::printf("grid            %s, %d x %d cells\n", path.c_str(), layer->get_RowCount() - 2,
                    layer->get_ColCount() - 2);
    else
        std::printf("grid            %d x %d cells, 8-bit GeoTIFF (LZW)\n", side, side);
    std::printf("write           %.2f s (child process)\n", seconds(t0, t1));
    std::printf("load            %.2f s (describe and load)\n", seconds(t2, t3));
    std::printf("classes         %llu\n",
                static_cast<unsigned long long>(layer->get_Census()->class_count()));
    std::printf("layer cells     %.1f MiB\n", layer_mb);
    std::printf("peak RSS        %.1f MiB (%.1f MiB before loading)\n", peak_mb,
                rss_before / 1024.0);
    std::printf("peak / layer    %.2f (limit 1.50)\n", ratio);
    // Status 1 means only that the limit was exceeded; bad arguments and failed writes or loads
    // return 2.
    return ratio <= 1.5 ? 0 : 1;
}
