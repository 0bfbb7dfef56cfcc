// End-to-end moving-window runs of the built qtr_cmd on a copy of a real land-cover map.

#include "../core/sampling/mwa_reference.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "support/recording_log.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <set>

using qtr_test::ProgramRun;
using qtr_test::RunOptions;
namespace fs = std::filesystem;

namespace {

// The shared map is only ever copied from; the runs work on the copy made in the set-up.
fs::path const kSwiss = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";

// cPLAND and lSHDI in a square window of 500 m.
std::shared_ptr<qtr::IModel_CAT> mwa_Model(int shape) {
    // Both the square side and the hexagon radius are set, so one model serves every shape under
    // test and only KERNEL_SHAPE_XMWA varies. On 100 m cells a side of 500 m gives a window of 5 x
    // 5 cells.
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(qtr::ANALYSIS_XMWA);
    model->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, true);
    model->set_OptionStatus(qtr::DO_XMWA_LANDS_LEVEL_STATS, true);
    model->set_MetricStatus(qtr::cPLAND, true);
    model->set_MetricStatus(qtr::lSHDI, true);
    model->set_IntegerProperty(qtr::KERNEL_SHAPE_XMWA, shape);
    model->set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_XMWA, 500);
    model->set_IntegerProperty(qtr::KERNEL_HEXAGON_RADIUS_XMWA, 500);
    model->set_DoubleProperty(qtr::BORDER_PERCENT_XMWA, 100.0);
    return model;
}

// A failed assertion here leaves only this helper, not the calling test, which then goes on to run
// the program without a good model file.
void save(std::shared_ptr<qtr::IModel_CAT> const& model, fs::path const& path) {
    qtr_test::ScopedLog quiet;
    ASSERT_EQ(qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(path), true), 1);
}

// The map's cells, row by row.
std::vector<std::vector<int>> read_Cells(fs::path const& path) {
    // Registers the GDAL drivers for this process. Later direct calls such as read_Pixel depend on
    // this having happened.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    std::vector<std::vector<int>> rows;
    // A map that cannot be opened gives an empty list, which the caller catches by asserting the
    // number of rows.
    if (!ds)
        return rows;
    int const cols = GDALGetRasterXSize(ds);
    int const n = GDALGetRasterYSize(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    rows.assign(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(cols)));
    for (int r = 0; r < n; ++r)
        if (GDALRasterIO(band, GF_Read, 0, r, cols, 1, rows[r].data(), cols, 1, GDT_Int32, 0, 0) !=
            CE_None)
            rows.clear();
    GDALClose(ds);
    return rows;
}

// Needs the GDAL drivers registered beforehand. A failure to open or read gives 0, which cannot be
// mistaken for the no-data value -999. Note the argument order, column before row.
float read_Pixel(fs::path const& path, int col, int row) {
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    float v = 0.0f;
    if (ds) {
        if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, col, row, 1, 1, &v, 1, 1, GDT_Float32,
                         0, 0) != CE_None)
            v = 0.0f;
        GDALClose(ds);
    }
    return v;
}

class CmdMovingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSwiss))
            GTEST_SKIP() << "no shared map at " << kSwiss;
        // The process number and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("qtr_cmd_mwa_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The rasters go beside the grid, so the grid is a copy in a scratch folder.
        grid = dir / "swiss_landcover_100m.tif";
        fs::copy_file(kSwiss, grid);
        batch = dir / "grids.qbt";
        // The stream is a temporary that closes at the end of the statement, so the line is on
        // disk before the program is started.
        std::ofstream(batch) << grid.string() << ", x, 999, x, x, IDF_GeoTIFF\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes the model anew on every call, so a test may call it repeatedly with different shapes.
    // The options carry limits for the started program, such as the largest file it may write.
    ProgramRun run(int shape, RunOptions const& opt = {}) {
        fs::path const model = dir / "mwa.qca";
        save(mwa_Model(shape), model);
        return qtr_test::run_Program(QTR_CMD_EXE, {"-m", model.string(), "-b", batch.string()},
                                     opt);
    }
    fs::path dir;
    fs::path grid;
    fs::path batch;
};

TEST_F(CmdMovingWindow, WritesOneRasterPerClassAndMetricBesideTheGrid) {
    ProgramRun const r = run(0);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The folder name is the grid's full file name, extension included, followed by _mw and a
    // running number.
    fs::path const out = dir / "swiss_landcover_100m.tif_mw1";
    EXPECT_TRUE(r.has_line("Target folder for MWA output file: " + out.string())) << r.out;
    // The sizes as the user knows them, not those of the frame around them.
    EXPECT_TRUE(r.has_line("Landscape size: 151 rows, 210 columns (123k)")) << r.out;
    EXPECT_TRUE(r.has_line("Window size: 5 rows, 5 columns (0k)")) << r.out;

    auto const cells = read_Cells(grid);
    ASSERT_EQ(cells.size(), 151u);
    // One raster for the landscape metric, plus one per distinct class in the map; the set drops
    // repeated class values.
    std::set<std::string> expected = {"shdi.tif"};
    for (auto const& row : cells)
        for (int v : row)
            if (v != -9999)
                expected.insert("pland_" + std::to_string(v) + ".tif");
    // Fixes the map's own content at 23 classes plus the landscape raster. The other tests rely on
    // these numbers.
    ASSERT_EQ(expected.size(), 24u);
    std::set<std::string> written;
    for (auto const& e : fs::directory_iterator(out))
        written.insert(e.path().filename().string());
    EXPECT_EQ(written, expected);

    fs::path const shdi = out / "shdi.tif";
    GDALDatasetH ds = GDALOpen(shdi.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(GDALGetRasterXSize(ds), 210);
    EXPECT_EQ(GDALGetRasterYSize(ds), 151);
    double gt[6] = {};
    GDALGetGeoTransform(ds, gt);
    // The raster must lie exactly on the map: the same upper left corner and 100 m cells. The row
    // step is negative because rows run southwards.
    EXPECT_EQ(gt[0], 2644000.0);
    EXPECT_EQ(gt[3], 1228000.0);
    EXPECT_EQ(gt[1], 100.0);
    EXPECT_EQ(gt[5], -100.0);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(GDALGetProjectionRef(ds));
    ASSERT_NE(srs, nullptr);
    OSRAutoIdentifyEPSG(srs);
    ASSERT_NE(OSRGetAuthorityCode(srs, nullptr), nullptr);
    EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "2056");
    OSRDestroySpatialReference(srs);
    ASSERT_EQ(GDALGetRasterCount(ds), 1);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
    // The cells no window describes are declared, so that GIS tools leave them out.
    int has_nodata = 0;
    // The output marks empty cells with -999, while the input grid uses -9999; the two must not be
    // mixed up when comparing.
    EXPECT_EQ(GDALGetRasterNoDataValue(band, &has_nodata), -999.0);
    EXPECT_EQ(has_nodata, 1);
    GDALClose(ds);
    {
        // GDAL's statistics of a PLAND raster are those of the described windows alone.
        fs::path const pland = out / *expected.begin();
        // Keeps GDAL from storing the computed statistics in a side file next to the raster; the
        // setting is cleared again at the end of the block.
        CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
        GDALDatasetH p = GDALOpen(pland.c_str(), GA_ReadOnly);
        ASSERT_NE(p, nullptr);
        GDALRasterBandH b = GDALGetRasterBand(p, 1);
        EXPECT_EQ(GDALGetRasterNoDataValue(b, &has_nodata), -999.0);
        std::vector<float> values(210 * 151);
        ASSERT_EQ(
            GDALRasterIO(b, GF_Read, 0, 0, 210, 151, values.data(), 210, 151, GDT_Float32, 0, 0),
            CE_None);
        double sum = 0.0;
        int described = 0;
        for (float v : values)
            if (v != -999.0f) {
                sum += v;
                ++described;
            }
        // Both bounds matter: there must be enough described cells for a meaningful mean, and some
        // undescribed ones, or leaving them out would prove nothing.
        ASSERT_GT(described, 1000);
        ASSERT_LT(described, 210 * 151);
        double min = 0, max = 0, mean = 0, sd = 0;
        ASSERT_EQ(GDALComputeRasterStatistics(b, FALSE, &min, &max, &mean, &sd, nullptr, nullptr),
                  CE_None);
        // The tolerance grows with the mean but never falls below 1e-9: a mean of 40 allows 4e-8.
        EXPECT_NEAR(mean, sum / described, 1e-9 * std::max(1.0, sum / described));
        EXPECT_GE(min, 0.0);
        GDALClose(p);
        CPLSetConfigOption("GDAL_PAM_ENABLED", nullptr);
    }

    EXPECT_EQ(read_Pixel(shdi, 0, 0), -999.0f);
    // A 5 x 5 window reaches two cells each way, so centred on row 1 it would need row -1. Cells
    // in this rim get no value.
    EXPECT_EQ(read_Pixel(shdi, 1, 1), -999.0f);
    // Inner cells against the standard road on their 5 x 5 cut-outs.
    auto const model = mwa_Model(0);
    // The pairs are row and column. For 40, 60 the cut-out takes rows 38 to 42 and columns 58 to
    // 62; the end iterator col + 3 is exclusive.
    for (auto const& [row, col] : {std::pair{40, 60}, std::pair{100, 150}}) {
        std::vector<std::vector<int>> cut;
        for (int r = row - 2; r <= row + 2; ++r)
            cut.emplace_back(cells[r].begin() + (col - 2), cells[r].begin() + (col + 3));
        auto const values =
            qtr_test::standard_Values(model, qtr_test::layer_Of(cut, 100.0, -9999, 999));
        ASSERT_TRUE(values.count({-1, qtr::lSHDI}));
        // The reference is a double and the raster holds 32-bit floats, so it is narrowed first
        // and the two can then be compared exactly.
        EXPECT_EQ(read_Pixel(shdi, col, row), static_cast<float>(values.at({-1, qtr::lSHDI})))
            << row << ", " << col;
    }

    // A second run keeps the first one's rasters and takes the next number.
    ProgramRun const again = run(0);
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::exists(dir / "swiss_landcover_100m.tif_mw2" / "shdi.tif"));
}

// Shape 2 comes back by number in the message. The folder check shows that the refusal happens
// before any output is prepared.
TEST_F(CmdMovingWindow, AHexagonIsRefusedBeforeAnyFolderIsMade) {
    ProgramRun const r = run(2);
    EXPECT_EQ(r.exit_code, 9) << r.out;
    EXPECT_NE(r.out.find("[Parameter error: unsupported window shape (KERNEL_SHAPE_XMWA = 2).]. "
                         "Model execution halted."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "swiss_landcover_100m.tif_mw1"));
}

// The names in a raster folder; each must be a whole raster of the map.
std::vector<std::string> whole_Rasters(fs::path const& folder) {
    // Besides listing the names, this checks each file. A folder that does not exist gives an
    // empty list without complaint, but one that exists must hold at least one raster.
    GDALAllRegister();
    std::vector<std::string> names;
    if (!fs::exists(folder))
        return names;
    for (auto const& name : qtr_test::names_In(folder)) {
        SCOPED_TRACE(name);
        // The save tests take a tilde in a name as the sign of a raster still being written; none
        // may remain once the program has ended.
        EXPECT_EQ(name.find('~'), std::string::npos);
        GDALDatasetH ds = GDALOpen((folder / name).c_str(), GA_ReadOnly);
        EXPECT_NE(ds, nullptr);
        if (!ds)
            continue;
        std::vector<float> cells(210 * 151);
        // Clears errors left by earlier calls, so the check after the read sees only this file's.
        // Reading all 210 x 151 cells is what brings out a truncated raster, since opening it may
        // still succeed.
        CPLErrorReset();
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, 210, 151, cells.data(), 210,
                               151, GDT_Float32, 0, 0),
                  CE_None);
        EXPECT_EQ(CPLGetLastErrorType(), CE_None) << CPLGetLastErrorMsg();
        GDALClose(ds);
        names.push_back(name);
    }
    // A folder that got no raster is not left behind.
    EXPECT_FALSE(names.empty()) << folder;
    return names;
}

TEST_F(CmdMovingWindow, RastersThatCannotBeWrittenEndInExitSeven) {
    // The landscape raster takes about 93 kB, a class raster 5 to 30 kB.
    RunOptions opt;
    // Lies between the two sizes: class rasters of up to 30 kB pass and the landscape raster of 93
    // kB does not. That leaves 23 of the 24.
    opt.max_file_size = 60000;
    ProgramRun const r = run(0, opt);
    EXPECT_EQ(r.exit_code, 7) << r.out;
    EXPECT_EQ(r.signal, 0);
    fs::path const out = dir / "swiss_landcover_100m.tif_mw1";
    EXPECT_TRUE(r.has_line("Cannot save output raster: " + (out / "shdi.tif").string())) << r.out;
    EXPECT_TRUE(r.has_line("Analysis failed for file: " + grid.string())) << r.out;
    // The class rasters fit under the limit; the landscape raster is not left truncated.
    std::vector<std::string> const whole = whole_Rasters(out);
    EXPECT_EQ(whole.size(), 23u);
    EXPECT_EQ(std::find(whole.begin(), whole.end(), "shdi.tif"), whole.end());
}

// A tmpfs of `size` bytes at `where` for the life of the object; mounting needs root.
class SmallDevice {
public:
    SmallDevice(fs::path where, std::string const& size) : m_Where(std::move(where)) {
        fs::create_directories(m_Where);
        // A refused mount is kept as a flag instead of thrown, so the test can skip itself where
        // it lacks the rights.
        m_Mounted = ::mount("tmpfs", m_Where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDevice() {
        // A lazy detach, which succeeds even while files on the device are still open. It is done
        // only if this object mounted the device.
        if (m_Mounted)
            ::umount2(m_Where.c_str(), MNT_DETACH);
    }
    // Not copyable, because each copy would unmount the same folder when destroyed.
    SmallDevice(SmallDevice const&) = delete;
    SmallDevice& operator=(SmallDevice const&) = delete;
    bool mounted() const { return m_Mounted; }

private:
    fs::path m_Where;
    bool m_Mounted = false;
};

TEST_F(CmdMovingWindow, AFullDeviceLeavesOnlyWholeRasters) {
    // The grid and room for some of its 24 rasters.
    SmallDevice device(dir / "small", "300k");
    if (!device.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::path const small = dir / "small" / "swiss_landcover_100m.tif";
    fs::copy_file(grid, small);
    // Overwrites the batch file from the set-up, so the run reads the copy on the small device and
    // puts its rasters there.
    std::ofstream(batch) << small.string() << ", x, 999, x, x, IDF_GeoTIFF\n";
    ProgramRun const r = run(0);
    EXPECT_EQ(r.exit_code, 7) << r.out;
    fs::path const out = dir / "small" / "swiss_landcover_100m.tif_mw1";
    // Only the folder part of the message is checked, because which raster first finds the device
    // full is not fixed.
    EXPECT_NE(r.out.find("Cannot save output raster: " + out.string() + "/"), std::string::npos)
        << r.out;
    std::vector<std::string> const whole = whole_Rasters(out);
    EXPECT_LT(whole.size(), 24u);
    // The last raster written, when it is not there, was reported.
    if (std::find(whole.begin(), whole.end(), "shdi.tif") == whole.end()) {
        EXPECT_TRUE(r.has_line("Cannot save output raster: " + (out / "shdi.tif").string()));
    }
}

TEST_F(CmdMovingWindow, AnInterruptWhileTheWindowsAreComputedLeavesNoEmptyFolder) {
    // Patches counted in a large window: the windows take a while.
    auto model = mwa_Model(0);
    model->set_MetricStatus(qtr::cNP, true);
    // On 100 m cells this is 25 x 25, so each window covers 625 cells instead of 25.
    model->set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_XMWA, 2500);
    fs::path const model_file = dir / "slow.qca";
    save(model, model_file);
    fs::path const out = dir / "swiss_landcover_100m.tif_mw1";
    qtr_test::StartedProgram const started =
        qtr_test::start_Program(QTR_CMD_EXE, {"-m", model_file.string(), "-b", batch.string()});
    bool made = false;
    // Waits for the output folder, which appears before the windows are done, and so places the
    // signal within the computation. The pauses add up to about 30 seconds at most, after which
    // the assertion below fails.
    for (int i = 0; i < 60000 && !made; ++i) {
        made = fs::exists(out);
        if (!made)
            ::usleep(500);
    }
    ASSERT_TRUE(made);
    ::kill(started.pid, SIGINT);
    ProgramRun const r = qtr_test::finish_Program(started);
    // Stopped as before, by the signal.
    EXPECT_EQ(r.signal, SIGINT) << r.exit_code << r.out;
    // The folder existed when the signal was sent, so its absence afterwards shows that the
    // program removed it while stopping.
    EXPECT_EQ(r.out.find("Run completed"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CmdMovingWindow, AnInterruptDuringTheSaveLeavesOnlyWholeRasters) {
    // Many rasters, so that the save takes a while.
    auto model = mwa_Model(0);
    // With cPLAND this makes seven class metrics, which for 23 classes and the landscape raster
    // gives 7 x 23 + 1 = 162 files.
    for (int metric : {qtr::cCA, qtr::cTE, qtr::cED, qtr::cLSI, qtr::cPLADJ, qtr::cAI})
        model->set_MetricStatus(metric, true);
    fs::path const model_file = dir / "many.qca";
    save(model, model_file);
    fs::path const out = dir / "swiss_landcover_100m.tif_mw1";
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        // Without this the second signal's run would write to a folder numbered 2, while the loop
        // below watched the first run's leftovers.
        fs::remove_all(out);
        qtr_test::StartedProgram const started =
            qtr_test::start_Program(QTR_CMD_EXE, {"-m", model_file.string(), "-b", batch.string()});
        bool saving = false;
        for (int i = 0; i < 60000 && !saving; ++i) {
            // Errors are collected instead of thrown: the folder may not exist yet, and files are
            // renamed or added while it is being listed. A failed listing simply leads to another
            // try.
            std::error_code ec;
            for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
                saving = saving || it->path().filename().string().find('~') != std::string::npos;
            if (!saving)
                ::usleep(500);
        }
        ASSERT_TRUE(saving);
        ::kill(started.pid, sig);
        ProgramRun const r = qtr_test::finish_Program(started);
        // During the save the program ends by its own exit, not by the signal: 130 for SIGINT and
        // 143 for SIGTERM. An interrupt during the computation is reported as the signal itself.
        EXPECT_EQ(r.exit_code, 128 + sig) << r.out;
        EXPECT_TRUE(r.has_line("The run was interrupted while its output rasters were being "
                               "saved: nothing was saved of the rasters under way."))
            << r.out;
        EXPECT_EQ(r.out.find("Run completed"), std::string::npos) << r.out;
        std::vector<std::string> const whole = whole_Rasters(out);
        // At least one of the 162 rasters must be missing, or the signal would have come too late
        // to test anything.
        EXPECT_LT(whole.size(), 7u * 23 + 1);
    }
}

} // namespace
