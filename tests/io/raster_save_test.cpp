// Output rasters through the disk services: written under a temporary name with all
// their companion files and named only when whole, declaring their no-data value.

#include "io_test_support.h"

#include "core/services/io_services.h"
#include "core/services/layer_flt32.h"
#include "core/services/row_gate.h"
#include "core/services/save_guard.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace qtr_io_test;
namespace fs = std::filesystem;

namespace {

constexpr int ROWS = 40;
constexpr int COLS = 50;

// A float raster of the driver `type` with the geometry and georeferencing of a GeoTIFF
// `source`; the cells of the first rows hold -999, the value the raster leaves undefined.
std::shared_ptr<qtr::ILayer_FLT32>
output_Raster(qtr::IIO_Services& services, std::wstring const& type, std::wstring const& source) {
    auto info = driver(type)->Mk_LayerInfoINT32();
    info->set_NameEXTERNAL(source.c_str());
    info->set_RowCount(ROWS);
    info->set_ColCount(COLS);
    info->set_CellSize(30.0);
    auto raster = services.Mk_LayerFLT32(info);
    raster->get_LayerINFO()->set_NoDataValue(-999.0f);
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c)
            raster->set_Cell(r + 1, c + 1, r < 3 ? -999.0f : 0.125f * (r * COLS + c) - 7.0f);
    return raster;
}

std::vector<float> cells_Of(qtr::ILayer_FLT32 const& raster) {
    std::vector<float> cells;
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c)
            cells.push_back(raster.get_Cell(r + 1, c + 1));
    return cells;
}

std::wstring write_Source(TempDir const& dir) {
    std::wstring const source = dir.file(L"source.tif");
    RasterSpec spec;
    spec.rows = ROWS;
    spec.cols = COLS;
    write_raster("GTiff", source, spec, std::vector<double>(ROWS * COLS, 1.0));
    return source;
}

bool temporary_Left(fs::path const& folder) {
    for (auto const& name : qtr_test::names_In(folder))
        if (name.find('~') != std::string::npos)
            return true;
    return false;
}

TEST(RasterSave, EveryFormatIsNamedWholeAndDeclaresItsNoData) {
    TempDir dir;
    ScopedSession s;
    ScopedLog logs;
    std::wstring const source = write_Source(dir);
    struct Case {
        wchar_t const* type;
        std::vector<std::string> files; // beside the main file, named like it
        bool declares;                  // PCRaster has a missing value of its own
    } const cases[] = {
        {L"IDF_GeoTIFF", {"pland_3.tif"}, true},
        {L"IDF_BT", {"pland_3.bt", "pland_3.bt.aux.xml", "pland_3.prj"}, true},
        {L"IDF_EHDR", {"pland_3.bil", "pland_3.bil.aux.xml", "pland_3.hdr", "pland_3.prj"}, true},
        {L"IDF_EIMG", {"pland_3.img"}, true},
        {L"IDF_PCRaster", {"pland_3.map", "pland_3.map.aux.xml"}, false},
        {L"IDF_SagaGIS", {"pland_3.prj", "pland_3.sdat", "pland_3.sgrd"}, true},
    };
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    for (auto const& c : cases) {
        SCOPED_TRACE(qtr::to_utf8(c.type));
        fs::path const folder = dir.path() / qtr::to_utf8(c.type);
        fs::create_directories(folder);
        auto raster = output_Raster(*s.session->IO_Services(), c.type, source);
        std::wstring const target =
            qtr::from_path(folder / "pland_3") + raster->get_LayerINFO()->get_FileEXT();
        ASSERT_EQ(s.session->IO_Services()->Save_LayerFLT32(raster, target), 1);
        EXPECT_EQ(qtr_test::names_In(folder), c.files);

        GDALDatasetH ds = GDALOpen(qtr::to_utf8(target).c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        int has = 0;
        double const nodata = GDALGetRasterNoDataValue(band, &has);
        if (c.declares) {
            EXPECT_TRUE(has);
            EXPECT_EQ(nodata, -999.0);
        }
        // The cells stay as they were, byte for byte.
        std::vector<float> read(ROWS * COLS);
        ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, COLS, ROWS, read.data(), COLS, ROWS,
                               GDT_Float32, 0, 0),
                  CE_None);
        std::vector<float> const written = cells_Of(*raster);
        EXPECT_EQ(std::memcmp(read.data(), written.data(), read.size() * sizeof(float)), 0);
        GDALClose(ds);
    }
    CPLSetConfigOption("GDAL_PAM_ENABLED", nullptr);
}

TEST(RasterSave, AFileUnderTheNameIsReplacedAndItsOldStatisticsGo) {
    TempDir dir;
    ScopedSession s;
    ScopedLog logs;
    std::wstring const source = write_Source(dir);
    // A name claimed by an empty file, and statistics of an earlier raster of that name.
    qtr_test::write_File(dir.path() / "tiles.tif", "");
    qtr_test::write_File(dir.path() / "tiles.tif.aux.xml", "<PAMDataset/>");
    auto raster = output_Raster(*s.session->IO_Services(), L"IDF_GeoTIFF", source);
    ASSERT_EQ(s.session->IO_Services()->Save_LayerFLT32(raster, dir.file(L"tiles.tif")), 1);
    EXPECT_EQ(qtr_test::names_In(dir.path()),
              (std::vector<std::string>{"source.tif", "tiles.tif"}));
    EXPECT_GT(fs::file_size(dir.path() / "tiles.tif"), 0u);
    // Without the extension the drivers' own rule still names the file.
    ASSERT_EQ(s.session->IO_Services()->Save_LayerFLT32(raster, dir.file(L"bare")), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "bare.tif"));
    EXPECT_FALSE(temporary_Left(dir.path()));
}

// Saves in a child process whose files may not grow past `limit` bytes; answers the
// save's result, or -1 when the child did not exit.
int save_Limited(std::function<int()> const& save, rlim_t limit) {
    pid_t const pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit const lim = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(save());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RasterSave, AFailedWriteLeavesNeitherPiecesNorTemporaries) {
    TempDir dir;
    ScopedSession s;
    std::wstring const source = write_Source(dir);
    // Header-labelled grids write a header first and their cells, 8,000 bytes, after it;
    // a raster of the same name from before stays as it was.
    for (wchar_t const* type : {L"IDF_EHDR", L"IDF_GeoTIFF", L"IDF_ASCII"}) {
        SCOPED_TRACE(qtr::to_utf8(type));
        fs::path const folder = dir.path() / qtr::to_utf8(type);
        fs::create_directories(folder);
        auto raster = output_Raster(*s.session->IO_Services(), type, source);
        std::wstring const ext = raster->get_LayerINFO()->get_FileEXT();
        std::wstring const target = qtr::from_path(folder / "kdi") + ext;
        qtr_test::write_File(qtr::to_path(target), "earlier");
        ScopedLog logs;
        int const saved = save_Limited(
            [&] { return s.session->IO_Services()->Save_LayerFLT32(raster, target); }, 2000);
        EXPECT_EQ(saved, 10);
        EXPECT_EQ(qtr_test::names_In(folder), std::vector<std::string>{"kdi" + qtr::to_utf8(ext)});
        EXPECT_EQ(qtr_test::read_File(qtr::to_path(target)), "earlier");
    }
}

// A raster whose rows are given up while its save reads them out (a run cancelled while
// its rasters are written beside its computation) leaves no file in any format, and a
// raster of the same name from before stays as it was.
TEST(RasterSave, ARasterWhoseRowsAreGivenUpLeavesNothing) {
    TempDir dir;
    ScopedSession s;
    std::wstring const source = write_Source(dir);
    for (wchar_t const* type :
         {L"IDF_GeoTIFF", L"IDF_EHDR", L"IDF_PCRaster", L"IDF_ASCII", L"IDF_8BIT", L"IDF_32BIT"}) {
        SCOPED_TRACE(qtr::to_utf8(type));
        fs::path const folder = dir.path() / qtr::to_utf8(type);
        fs::create_directories(folder);
        auto raster = output_Raster(*s.session->IO_Services(), type, source);
        EXPECT_TRUE(
            s.session->IO_Services()->Saves_RowsInTurn(raster->get_LayerINFO()->get_DriverID()));
        std::wstring const ext = raster->get_LayerINFO()->get_FileEXT();
        std::wstring const target = qtr::from_path(folder / "kdi") + ext;
        qtr_test::write_File(qtr::to_path(target), "earlier");
        // Half the rows are done when the gate is given up.
        auto gate = std::make_shared<qtr::CRowGate>(ROWS + 2);
        gate->done(0, ROWS / 2);
        raster->set_RowGate(gate);
        std::thread cancel([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate->abandon();
        });
        ScopedLog logs;
        int saved = 0;
        try {
            saved = s.session->IO_Services()->Save_LayerFLT32(raster, target);
        } catch (std::runtime_error const&) {
            saved = -1; // the row's refusal, passed on
        }
        cancel.join();
        EXPECT_NE(saved, 1);
        EXPECT_EQ(qtr_test::names_In(folder), std::vector<std::string>{"kdi" + qtr::to_utf8(ext)});
        EXPECT_EQ(qtr_test::read_File(qtr::to_path(target)), "earlier");
    }
}

TEST(RasterSave, ASignalDuringTheSaveLeavesNothingAndIsKept) {
    TempDir dir;
    ScopedSession s;
    std::wstring const source = write_Source(dir);
    auto raster = output_Raster(*s.session->IO_Services(), L"IDF_EHDR", source);
    qtr::set_RasterSignalsNoted(true);
    qtr::set_RasterSaveInterrupt(0);
    // The signal arrives once the save has begun, as Ctrl-C would.
    int const saved = [&] {
        qtr::CSaveSignals const outer(true);
        ::raise(SIGTERM);
        return s.session->IO_Services()->Save_LayerFLT32(raster, dir.file(L"shdi.bil"));
    }();
    EXPECT_EQ(saved, 10);
    EXPECT_EQ(qtr::get_RasterSaveInterrupt(), SIGTERM);
    EXPECT_EQ(qtr_test::names_In(dir.path()), std::vector<std::string>{"source.tif"});
    qtr::set_RasterSignalsNoted(false);
    qtr::set_RasterSaveInterrupt(0);
}

} // namespace
