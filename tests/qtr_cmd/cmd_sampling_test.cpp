// End-to-end tests: qtr_cmd sampling a real land-cover map by tiles and by points.

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "support/recording_log.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

using qtr_test::lines_Of;
using qtr_test::ProgramRun;
using qtr_test::read_File;
namespace fs = std::filesystem;

namespace {

// Runs the program under test with one argument list and hands back its exit code and captured
// output. Most tests leave the options at their defaults; the exit-seven test passes a file size
// cap to make saving the id grid fail.
ProgramRun run_Cmd(std::vector<std::string> const& args, qtr_test::RunOptions const& options = {}) {
    return qtr_test::run_Program(QTR_CMD_EXE, args, options);
}

fs::path const kMap = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";
// The size of the shared map in cells. A cell is 100 m wide, so lengths given to a model in metres
// divide by 100 to give cells, and the expected tile counts, ids and messages below all follow
// from 210 columns by 151 rows.
constexpr int kCols = 210;
constexpr int kRows = 151;

// The first field of every data line of a result file.
std::vector<std::string> row_names(fs::path const& file) {
    // A line without the " , " separator makes find return npos, and substr then keeps the whole
    // line, so an unexpected line shows up in the comparison instead of vanishing.
    std::vector<std::string> out;
    auto const lines = lines_Of(read_File(file));
    for (std::size_t i = 1; i < lines.size(); ++i)
        out.push_back(lines[i].substr(0, lines[i].find(" , ")));
    return out;
}

// "<prefix>0001" to "<prefix>n", as the samples are named.
std::vector<std::string> numbered(std::string const& prefix, int n) {
    // The number is padded to four digits but not cut: 7 gives "0007" and 12345 would stay
    // "12345". An n below 1 gives an empty list.
    std::vector<std::string> out;
    for (int id = 1; id <= n; ++id) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04d", id);
        out.push_back(prefix + digits);
    }
    return out;
}

// A band held in memory, row after row from the top. The index is row * cols + col, so in a map of
// 210 columns the cell at column 20, row 1 is element 230. at() takes the column first and checks
// no bounds, so cells must have been filled by a successful read.
struct Raster {
    int cols = 0, rows = 0;
    double gt[6] = {};
    std::vector<std::int32_t> cells;
    int at(int col, int row) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
};

// Reads band 1 as 32-bit integers. A file that cannot be opened gives a raster of 0 by 0 cells; a
// failed read keeps the size but leaves cells empty. Neither raises an error here, so a caller
// checks the size or cells.empty() before it relies on at().
Raster read_Raster(fs::path const& p) {
    GDALAllRegister();
    Raster r;
    GDALDatasetH ds = GDALOpen(p.c_str(), GA_ReadOnly);
    if (!ds)
        return r;
    r.cols = GDALGetRasterXSize(ds);
    r.rows = GDALGetRasterYSize(ds);
    GDALGetGeoTransform(ds, r.gt);
    // The buffer must have its full size before GDALRasterIO, which writes straight into it and
    // does not grow it.
    r.cells.resize(static_cast<std::size_t>(r.cols) * r.rows);
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, r.cols, r.rows, r.cells.data(),
                     r.cols, r.rows, GDT_Int32, 0, 0) != CE_None)
        r.cells.clear();
    GDALClose(ds);
    return r;
}

// Writes a one-band GeoTIFF with the size and position of `like`, whose cell values are not used.
// The callback takes (row, column), the reverse of Raster::at. The ASSERT macros need a function
// returning void, and a failed one leaves just this function, so the calling test goes on.
void write_Int32GeoTIFF(fs::path const& p, Raster const& like,
                        std::function<int(int, int)> const& value) {
    GDALRegister_GTiff();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), p.c_str(), like.cols, like.rows, 1,
                                 GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
    // GDALSetGeoTransform takes a pointer to non-const doubles, while `like` is const, so the six
    // numbers are copied first.
    double gt[6];
    std::copy(like.gt, like.gt + 6, gt);
    GDALSetGeoTransform(ds, gt);
    std::vector<std::int32_t> row(static_cast<std::size_t>(like.cols));
    for (int r = 0; r < like.rows; ++r) {
        for (int c = 0; c < like.cols; ++c)
            row[static_cast<std::size_t>(c)] = value(r, c);
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, r, like.cols, 1, row.data(),
                               like.cols, 1, GDT_Int32, 0, 0),
                  CE_None);
    }
    // Closing flushes the blocks that GDAL still holds in memory; before this the file on disk may
    // be incomplete, and the program under test reads it from another process.
    GDALClose(ds);
}

// The text that describes a GeoTIFF, used both as a line of a batch file and as a grid property of
// a model. The 999 is the background value, which the tile grid of the two-copies test relies on
// for its cells outside the tiles.
std::string tiff_Line(fs::path const& p) {
    return p.string() + ", x, 999, x, x, IDF_GeoTIFF";
}

// Builds a model, switches on the given output levels and four metrics, lets `extra` set what is
// particular to the test, and saves it. `extra` runs before SaveAs, so anything it sets, or any
// file it writes, is in place when the program starts. A failed save is recorded as a fatal
// failure but does not stop the calling test.
void save_Model(fs::path const& path, qtr::enumAnalysisType type, std::vector<int> const& levels,
                std::function<void(qtr::IModel_CAT&)> const& extra) {
    qtr_test::ScopedLog quiet;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(type);
    for (int id : levels)
        model->set_OptionStatus(id, true);
    // pAREA, cCA, lTA, lNP
    for (int id : {10004, 10101, 10234, 10235})
        model->set_MetricStatus(id, true);
    extra(*model);
    ASSERT_EQ(qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(path), true), 1);
}

// Directory iteration has no defined order, so the names are sorted to make two listings
// comparable with ==.
std::vector<std::string> entries(fs::path const& folder) {
    std::vector<std::string> out;
    for (auto const& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Gives each test its own scratch folder with a "maps" subfolder. Landscapes go into "maps"
// because the tile and point grids are written beside them; models, tables and results stay one
// level up, so a listing of "maps" shows exactly which rasters a run added.
class CmdSampling : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, with `dir`
        // still an empty path.
        if (!fs::exists(kMap))
            GTEST_SKIP() << "no " << kMap;
        // The process id and the test name together keep tests apart when several test processes
        // run at the same time. The folder is removed before it is made, since a process id can
        // come back and leave old files in the way of the numbered grids.
        dir = fs::temp_directory_path() /
              ("qtr_cmd_tiles_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "maps");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes one line per grid. The name is fixed, so a second call in the same test replaces the
    // first batch. The stream is closed when the function returns, so the lines are on disk before
    // the program starts.
    fs::path batch(std::vector<fs::path> const& grids) {
        fs::path const p = dir / "grids.qbt";
        std::ofstream out(p);
        for (auto const& g : grids)
            out << tiff_Line(g) << "\n";
        return p;
    }
    fs::path dir;
};

// A tile of 2000 m is 20 cells, so 210 columns hold 10 tiles and 151 rows hold 7, which makes 70.
// The 10 columns and 11 rows left over belong to no tile. The test checks the result rows, the id
// grid that the run saves beside the map, and that a second run leaves the first grid alone.
TEST_F(CmdSampling, UniformTilesOfTheSwissMap) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    fs::path const model = dir / "tiles.qca";
    save_Model(model, qtr::ANALYSIS_XUNI,
               {qtr::DO_XUNI_PATCH_LEVEL_STATS, qtr::DO_XUNI_CLASS_LEVEL_STATS,
                qtr::DO_XUNI_LANDS_LEVEL_STATS},
               [](qtr::IModel_CAT& m) { m.set_IntegerProperty(qtr::TILE_SIZE_XUNI, 2000); });
    fs::path const b = batch({map});
    ProgramRun const r =
        run_Cmd({"-m", model.string(), "-b", b.string(), "-o", (dir / "run").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(row_names(dir / "run.land"), numbered("tile_", 70));
    EXPECT_FALSE(fs::exists(dir / "run.adj"));
    EXPECT_TRUE(
        r.has_line("SUMMARY: 70 total number of tiles, 70 valid tiles processed, and 0 skipped."))
        << r.out;

    Raster const original = read_Raster(map);
    Raster const ids = read_Raster(dir / "maps" / "tiles00001.tif");
    ASSERT_EQ(ids.cols, kCols);
    ASSERT_EQ(ids.rows, kRows);
    ASSERT_FALSE(ids.cells.empty());
    // The id grid must lie exactly on the landscape, so all six numbers of the geotransform are
    // compared.
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(ids.gt[k], original.gt[k]) << k;
    // Ids run from left to right, then down. For a cell the id is (row / 20) * 10 + col / 20 + 1:
    // column 199, row 139 gives 6 * 10 + 9 + 1 = 70, column 20 in row 0 starts tile 2, and row 20
    // in column 0 starts tile 11.
    EXPECT_EQ(ids.at(0, 0), 1);
    EXPECT_EQ(ids.at(199, 139), 70);
    EXPECT_EQ(ids.at(20, 0), 2);
    EXPECT_EQ(ids.at(0, 20), 11);
    // Counts wrong cells in the right and bottom strips and checks the total once, so a broken
    // grid gives one failure rather than thousands.
    int strips_wrong = 0;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            if ((row >= 140 || col >= 200) && ids.at(col, row) != -1)
                ++strips_wrong;
    EXPECT_EQ(strips_wrong, 0);

    // The bytes of the first grid are kept before the same command runs again. The second run must
    // take the next free number, 00002, and change neither the first grid nor the landscape.
    std::string const first = read_File(dir / "maps" / "tiles00001.tif");
    ProgramRun const again =
        run_Cmd({"-m", model.string(), "-b", b.string(), "-o", (dir / "run").string()});
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::exists(dir / "maps" / "tiles00002.tif"));
    EXPECT_EQ(read_File(dir / "maps" / "tiles00001.tif"), first);
    EXPECT_EQ(read_File(map), read_File(kMap));
}

// A tile-id or sample-id grid is an output raster: one that cannot be written leaves no
// piece under its name and ends the run with exit 7, like the moving-window rasters.
TEST_F(CmdSampling, AnIdGridThatCannotBeSavedEndsTheRunWithExitSeven) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    // Each cap is a size in bytes between the two kinds of output: large enough for the .land
    // file, too small for the id grid. A change to the metrics, the sample count or the tile size
    // changes those sizes and can call for new caps.
    struct Case {
        char const* name;
        qtr::enumAnalysisType type;
        int level;
        rlim_t cap; // the result file fits, the compressed id grid does not
    } const cases[] = {
        {"uniform tiles", qtr::ANALYSIS_XUNI, qtr::DO_XUNI_LANDS_LEVEL_STATS, 4096},
        {"random points", qtr::ANALYSIS_RWOV, qtr::DO_RWOV_LANDS_LEVEL_STATS, 2048},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const model = dir / "id.qca";
        // One setup serves both cases: the tile size belongs to the uniform tiles, the count and
        // window side to the random points. Tiles of 5000 m are 50 cells across, so the map holds
        // 4 by 3 of them and the result file stays short.
        save_Model(model, c.type, {c.level}, [](qtr::IModel_CAT& m) {
            m.set_IntegerProperty(qtr::TILE_SIZE_XUNI, 5000);
            m.set_DoubleProperty(qtr::SAMPLE_COUNT_RWOV, 5);
            m.set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_RWOV, 500);
        });
        qtr_test::RunOptions capped;
        capped.max_file_size = c.cap;
        ProgramRun const r = run_Cmd(
            {"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()},
            capped);
        EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
        EXPECT_TRUE(fs::exists(dir / "run.land")) << r.out;
        // The folder must hold the landscape alone, which rules out a truncated grid as well as a
        // temporary file left under another name.
        EXPECT_EQ(entries(dir / "maps"), std::vector<std::string>{"swiss.tif"}) << r.out;
        // Both cases write to the same result name. Without this removal the second case would
        // find the first one's file and pass its exists check without having written anything.
        fs::remove(dir / "run.land");
    }
}

// The landscape itself holds the first name that a tile grid would take. The run must see that
// name as used, move on to 00002 and leave the input byte for byte as it was.
TEST_F(CmdSampling, ALandscapeNamedLikeATileGridIsNotOverwritten) {
    fs::path const map = dir / "maps" / "tiles00001.tif";
    fs::copy_file(kMap, map);
    fs::path const model = dir / "tiles.qca";
    save_Model(model, qtr::ANALYSIS_XUNI, {qtr::DO_XUNI_LANDS_LEVEL_STATS},
               [](qtr::IModel_CAT& m) { m.set_IntegerProperty(qtr::TILE_SIZE_XUNI, 5000); });
    ProgramRun const r =
        run_Cmd({"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read_File(map), read_File(kMap));
    EXPECT_TRUE(fs::exists(dir / "maps" / "tiles00002.tif"));
}

// Tiles come from a grid drawn by the user and are applied to two landscapes in one batch.
// Expected are four rows per landscape, in batch order and with ids ascending, even though id 12
// comes first in the grid.
TEST_F(CmdSampling, UserTilesOverTwoCopiesOfTheSwissMap) {
    fs::path const a = dir / "maps" / "a.tif";
    fs::path const b = dir / "maps" / "b.tif";
    fs::copy_file(kMap, a);
    fs::copy_file(kMap, b);
    fs::path const tiles = dir / "maps" / "tiles.tif";
    Raster const like = read_Raster(a);
    // Ids 12, 7 and 2 in blocks, id 5 in two blocks apart, background (999) elsewhere.
    write_Int32GeoTIFF(tiles, like, [](int r, int c) {
        if (r < 40 && c < 50)
            return 12;
        if (r < 40 && c >= 60 && c < 120)
            return 7;
        if (r >= 100 && c >= 150)
            return 2;
        if ((r >= 50 && r < 70 && c < 30) || (r >= 120 && c >= 40 && c < 80))
            return 5;
        return 999;
    });
    std::vector<std::string> const before = entries(dir / "maps");
    fs::path const model = dir / "user.qca";
    save_Model(model, qtr::ANALYSIS_XUPT,
               {qtr::DO_XUPT_PATCH_LEVEL_STATS, qtr::DO_XUPT_CLASS_LEVEL_STATS,
                qtr::DO_XUPT_LANDS_LEVEL_STATS},
               [&](qtr::IModel_CAT& m) {
                   m.set_StringProperty(qtr::XUPT_GRID_INFO, qtr::from_utf8(tiff_Line(tiles)));
               });
    ProgramRun const r =
        run_Cmd({"-m", model.string(), "-b", batch({a, b}).string(), "-o", (dir / "run").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // With user tiles a row is named by the landscape's path, a backslash and the id padded to
    // four digits. Id 5 lies in two separate blocks but must give one row, as both blocks form a
    // single tile.
    std::vector<std::string> want;
    for (auto const& grid : {a, b})
        for (char const* id : {"0002", "0005", "0007", "0012"})
            want.push_back(grid.string() + "\\" + id);
    EXPECT_EQ(row_names(dir / "run.land"), want) << r.out;
    // The ids are already in the user's grid, so the run must add no raster of its own.
    EXPECT_EQ(entries(dir / "maps"), before);
}

// The marked cells of a sample-id grid: (id, row, column); -1 elsewhere is checked.
struct Mark {
    int id, row, col;
};
// Lists every cell that is not -1 in row order, so the ids come out unsorted. The flag turns false
// on a value below 1 other than -1, such as 0, and that cell is still listed. An empty raster
// gives an empty list with the flag true, so callers also check that there are marks.
std::vector<Mark> marks_Of(Raster const& ids, bool& only_blank_else) {
    std::vector<Mark> out;
    only_blank_else = true;
    for (int r = 0; r < ids.rows; ++r)
        for (int c = 0; c < ids.cols; ++c) {
            int const v = ids.at(c, r);
            if (v == -1)
                continue;
            if (v < 1)
                only_blank_else = false;
            out.push_back({v, r, c});
        }
    return out;
}

// Of four points two survive. The table is in the form [id:row:column], so [7:80:100] is row 80,
// column 100. A radius of 500 m is 5 cells and makes a window of 2 * 5 + 1 = 11 cells; around row
// 2 it would begin at row -3, so point 9 is dropped. Both drops must be reported and counted.
TEST_F(CmdSampling, UserPointsFromATable) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    fs::path const table = dir / "points.qpt";
    // The second 7 is dropped by the table; 9 lies within 5 cells of the edge.
    std::ofstream(table) << "QPT_TABLE\n[3:50:50][7:80:100][7:90:120][9:2:2]\n";
    fs::path const model = dir / "points.qca";
    save_Model(model, qtr::ANALYSIS_PUPP,
               {qtr::DO_PUPP_PATCH_LEVEL_STATS, qtr::DO_PUPP_CLASS_LEVEL_STATS,
                qtr::DO_PUPP_LANDS_LEVEL_STATS},
               [&](qtr::IModel_CAT& m) {
                   m.set_IntegerProperty(qtr::KERNEL_SHAPE_PUPP, 1);
                   m.set_IntegerProperty(qtr::KERNEL_CIRCLE_RADIUS_PUPP, 500);
                   m.set_StringProperty(qtr::PUPP_TABLE_PATH, qtr::from_path(table));
               });
    ProgramRun const r =
        run_Cmd({"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(row_names(dir / "run.land"), (std::vector<std::string>{"point_0003", "point_0007"}));
    EXPECT_TRUE(r.has_line("Point 7 (row 90, column 120) dropped: its id was given before."))
        << r.out;
    EXPECT_TRUE(r.has_line(
        "Point 9 (row 2, column 2) dropped: its window (11 cells across) leaves the map."))
        << r.out;
    EXPECT_TRUE(r.has_line("SUMMARY: 2 total number of windows, 2 valid windows processed, and 0 "
                           "skipped; 2 points dropped from the list."))
        << r.out;
    // Points given by the user do not lead to a saved sample-id grid, so the folder stays as it
    // was.
    EXPECT_EQ(entries(dir / "maps"), (std::vector<std::string>{"swiss.tif"}));
}

// Draws 25 windows that may overlap. The name points00001.tif is already taken, so the grid must
// go to points00002.tif, on the same cells and position as the landscape.
TEST_F(CmdSampling, RandomPointsWithOverlap) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    // An earlier sample-id grid stays as it is.
    fs::copy_file(kMap, dir / "maps" / "points00001.tif");
    fs::path const model = dir / "random.qca";
    save_Model(model, qtr::ANALYSIS_RWOV,
               {qtr::DO_RWOV_PATCH_LEVEL_STATS, qtr::DO_RWOV_CLASS_LEVEL_STATS,
                qtr::DO_RWOV_LANDS_LEVEL_STATS},
               [](qtr::IModel_CAT& m) {
                   m.set_IntegerProperty(qtr::KERNEL_SHAPE_RWOV, 1);
                   m.set_IntegerProperty(qtr::KERNEL_CIRCLE_RADIUS_RWOV, 500);
                   m.set_DoubleProperty(qtr::SAMPLE_COUNT_RWOV, 25);
               });
    ProgramRun const r =
        run_Cmd({"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The message is matched to the letter: this analysis prints "analysed", while the one without
    // overlap prints "analyzed".
    EXPECT_TRUE(r.has_line("25 points analysed.")) << r.out;
    EXPECT_EQ(row_names(dir / "run.land"), numbered("point_", 25));
    EXPECT_EQ(read_File(dir / "maps" / "points00001.tif"), read_File(kMap));
    Raster const original = read_Raster(map);
    Raster const ids = read_Raster(dir / "maps" / "points00002.tif");
    ASSERT_EQ(ids.cols, kCols);
    ASSERT_EQ(ids.rows, kRows);
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(ids.gt[k], original.gt[k]) << k;
    bool blank_else = false;
    auto const marks = marks_Of(ids, blank_else);
    EXPECT_TRUE(blank_else);
    // The number of marks is not compared with 25, because a cell holds one id and two draws may
    // fall on the same cell. What must hold is that there are marks and that no id goes above 25.
    EXPECT_FALSE(marks.empty());
    for (auto const& m : marks)
        EXPECT_LE(m.id, 25);
}

// Asks for 20 windows that keep clear of each other. Fewer may find room on the map, so the test
// takes the number from the program's output and holds the result rows and the id grid to it.
TEST_F(CmdSampling, RandomPointsWithoutOverlap) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    fs::path const model = dir / "random.qca";
    save_Model(model, qtr::ANALYSIS_RNOV,
               {qtr::DO_RNOV_PATCH_LEVEL_STATS, qtr::DO_RNOV_CLASS_LEVEL_STATS,
                qtr::DO_RNOV_LANDS_LEVEL_STATS},
               [](qtr::IModel_CAT& m) {
                   m.set_IntegerProperty(qtr::KERNEL_SHAPE_RNOV, 0);
                   m.set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_RNOV, 1100);
                   m.set_DoubleProperty(qtr::SAMPLE_COUNT_RNOV, 20);
               });
    ProgramRun const r =
        run_Cmd({"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    int n = -1;
    // sscanf returns 1 as soon as the number is read, even if the words after it differ. The line
    // is therefore built again from n and compared whole, so that the loop stops at the right
    // message.
    for (auto const& line : lines_Of(r.out))
        if (std::sscanf(line.c_str(), "%d points analyzed.", &n) == 1 &&
            line == std::to_string(n) + " points analyzed.")
            break;
    ASSERT_GT(n, 0) << r.out;
    EXPECT_EQ(row_names(dir / "run.land"), numbered("point_", n));
    bool blank_else = false;
    auto marks = marks_Of(read_Raster(dir / "maps" / "points00001.tif"), blank_else);
    EXPECT_TRUE(blank_else);
    // A fatal check, since the loop below reads marks[0] to marks[n - 1].
    ASSERT_EQ(static_cast<int>(marks.size()), n);
    // marks_Of lists cells in row order, while the check needs id order. After sorting, position k
    // must hold id k + 1, which proves that the ids run from 1 to n without a gap or a repeat.
    std::sort(marks.begin(), marks.end(), [](Mark a, Mark b) { return a.id < b.id; });
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(marks[k].id, k + 1);
    // Compares each pair once. Two centres pass if they are at least 10 cells apart in rows or in
    // columns: (50, 50) and (52, 60) pass by their columns, (50, 50) and (59, 59) do not.
    for (std::size_t i = 0; i < marks.size(); ++i)
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_TRUE(std::abs(marks[i].row - marks[j].row) >= 10 ||
                        std::abs(marks[i].col - marks[j].col) >= 10)
                << marks[i].id << " and " << marks[j].id;
}

// ---- Runs that analyse nothing, grids that do not fit, seeds and claimed names ----

// The result files a run would write under `base`.
bool any_Result(fs::path const& base) {
    // The extension is added to the text of the path, as `base` has none of its own. One existing
    // file is enough for true.
    for (char const* ext : {".patch", ".class", ".land", ".adj"})
        if (fs::exists(base.string() + ext))
            return true;
    return false;
}

// Each case is a model that can be saved but leaves nothing to analyse. The run must give its
// reason, name the landscape as failed, exit with 9 and leave neither result files nor rasters
// behind.
TEST_F(CmdSampling, ARunThatAnalysesNothingFailsWithItsReason) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    fs::path const table = dir / "points.qpt";
    // Makes the setup step for a point table with the given content. The inner lambda copies
    // `body`, because the string it refers to is a temporary that is gone by the time the step
    // runs inside save_Model. An empty body writes no file, which is how the missing table is
    // made.
    auto pupp = [&](std::string const& body) {
        return [&, body](qtr::IModel_CAT& m) {
            if (!body.empty())
                std::ofstream(table) << body;
            m.set_IntegerProperty(qtr::KERNEL_SHAPE_PUPP, 0);
            m.set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_PUPP, 500);
            m.set_StringProperty(qtr::PUPP_TABLE_PATH, qtr::from_path(table));
        };
    };
    std::string const unreadable = "The point table " + table.string() +
                                   " could not be read: it is missing, holds no point or is not a "
                                   "list of [id : row : column].";
    std::string const no_points =
        "The input data provided does not contain any valid points. Please review and try again.";
    // The sizes sit just past the map's limits. Rows count from 0 to 150 and columns from 0 to
    // 209, so row 151, column 210 and row -1 are all outside. A tile of 16000 m is 160 cells,
    // which fits the 210 columns but not the 151 rows.
    const struct {
        const char* name;
        qtr::enumAnalysisType type;
        std::vector<int> levels;
        std::function<void(qtr::IModel_CAT&)> setup;
        std::vector<std::string> lines;
        bool may_be_refused; // the model check may refuse it before the run (exit 4)
    } cases[] = {
        {"point table missing",
         qtr::ANALYSIS_PUPP,
         {qtr::DO_PUPP_LANDS_LEVEL_STATS},
         pupp(""),
         {"Point table file cannot be opened for loading.", unreadable, no_points},
         false},
        {"point table empty",
         qtr::ANALYSIS_PUPP,
         {qtr::DO_PUPP_LANDS_LEVEL_STATS},
         pupp("QPT_TABLE\n# nothing\n"),
         {unreadable, no_points},
         false},
        {"point table malformed",
         qtr::ANALYSIS_PUPP,
         {qtr::DO_PUPP_LANDS_LEVEL_STATS},
         pupp("QPT_TABLE\n[1:50:50][2:60]\n"),
         {unreadable, no_points},
         false},
        {"every point outside the map",
         qtr::ANALYSIS_PUPP,
         {qtr::DO_PUPP_LANDS_LEVEL_STATS},
         pupp("QPT_TABLE\n[1:151:50][2:20:210][3:-1:0]\n"),
         {"Point 1 (row 151, column 50) dropped: it lies outside the map (151 rows, 210 columns).",
          "Point 2 (row 20, column 210) dropped: it lies outside the map (151 rows, 210 columns).",
          "Point 3 (row -1, column 0) dropped: it lies outside the map (151 rows, 210 columns).",
          no_points,
          "SUMMARY: 0 total number of windows, 0 valid windows processed, and 0 skipped; 3 "
          "points dropped from the list."},
         false},
        {"invalid tile-grid line",
         qtr::ANALYSIS_XUPT,
         {qtr::DO_XUPT_LANDS_LEVEL_STATS},
         [&](qtr::IModel_CAT& m) {
             // The path is that of a real raster, so what makes the line invalid is its form and
             // type, not a missing file.
             m.set_StringProperty(qtr::XUPT_GRID_INFO,
                                  qtr::from_utf8(map.string() + ", x, 999, x, x, 1, x, IDF_NONE"));
         },
         {"Invalid tile grid specification: " + map.string() + ", x, 999, x, x, 1, x, IDF_NONE"},
         false},
        {"uniform tile larger than the map",
         qtr::ANALYSIS_XUNI,
         {qtr::DO_XUNI_LANDS_LEVEL_STATS},
         [](qtr::IModel_CAT& m) { m.set_IntegerProperty(qtr::TILE_SIZE_XUNI, 16000); },
         {"A tile of 160 cells across (TILE_SIZE_XUNI = 16000 m) is larger than the landscape (151 "
          "rows, 210 columns): no tile fits."},
         false},
        {"sample count 0",
         qtr::ANALYSIS_RWOV,
         {qtr::DO_RWOV_LANDS_LEVEL_STATS},
         [](qtr::IModel_CAT& m) { m.set_DoubleProperty(qtr::SAMPLE_COUNT_RWOV, 0); },
         {"The number of samples (SAMPLE_COUNT_RWOV = 0) is below 1: no sample is drawn."},
         true},
        {"sample count -2",
         qtr::ANALYSIS_RNOV,
         {qtr::DO_RNOV_LANDS_LEVEL_STATS},
         [](qtr::IModel_CAT& m) { m.set_DoubleProperty(qtr::SAMPLE_COUNT_RNOV, -2); },
         {"The number of samples (SAMPLE_COUNT_RNOV = -2) is below 1: no sample is drawn."},
         true},
        {"random window larger than the map",
         qtr::ANALYSIS_RNOV,
         {qtr::DO_RNOV_LANDS_LEVEL_STATS},
         [](qtr::IModel_CAT& m) {
             // A radius of 8000 m is 80 cells, so the window is 2 * 80 + 1 = 161 cells across and
             // higher than the 151 rows.
             m.set_IntegerProperty(qtr::KERNEL_SHAPE_RNOV, 1);
             m.set_IntegerProperty(qtr::KERNEL_CIRCLE_RADIUS_RNOV, 8000);
             m.set_DoubleProperty(qtr::SAMPLE_COUNT_RNOV, 5);
         },
         {"The sample window (161 cells across) does not fit in the landscape (151 rows, 210 "
          "columns); no sample can be drawn.",
          "0 points analyzed.", "No sample window was accepted on this landscape."},
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The table of the case before goes first, and it must go before save_Model, whose setup
        // step writes the new one. Otherwise the missing-table case could find an old file, or a
        // new table would be deleted before the run.
        fs::remove(table);
        fs::path const model = dir / "nothing.qca";
        save_Model(model, c.type, c.levels, c.setup);
        std::vector<std::string> const before = entries(dir / "maps");
        ProgramRun const r = run_Cmd(
            {"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()});
        // These two checks come before the refusal is accepted, so they hold whether the model
        // check or the run itself stopped the case.
        EXPECT_FALSE(any_Result(dir / "run")) << r.out;
        EXPECT_EQ(entries(dir / "maps"), before);
        if (c.may_be_refused && r.exit_code == 4)
            continue; // refused by the model check: nothing ran
        EXPECT_EQ(r.exit_code, 9) << r.out << r.err;
        for (auto const& line : c.lines)
            EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Analysis failed for file: " + map.string())) << r.out;
    }
}

// Two grids with valid ids but the wrong geometry: one has too few rows and columns, the other has
// the right size but starts elsewhere. Each must be refused with a message that gives both sides
// of the mismatch.
TEST_F(CmdSampling, ATileGridThatDoesNotLieOnTheMapIsRefused) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    Raster const like = read_Raster(map);
    // Just the size changes. The copied cells no longer match it, which does no harm because
    // write_Int32GeoTIFF takes its values from the callback.
    Raster small = like;
    small.rows = 100;
    small.cols = 150;
    Raster east = like;
    // gt[0] is the x of the left edge, so 5000 m moves the grid 50 cells to the east, far beyond
    // the half cell named in the message.
    east.gt[0] += 5000;
    // gt[0] and gt[3] are the x and y of the upper left corner. The ten significant digits must
    // match what the program prints, as the whole line is compared.
    auto origin = [](Raster const& r) {
        char text[64];
        std::snprintf(text, sizeof text, "origin %.10g, %.10g", r.gt[0], r.gt[3]);
        return std::string(text);
    };
    fs::path const tiles = dir / "maps" / "tiles.tif";
    const struct {
        const char* name;
        Raster const* grid;
        std::string message;
    } cases[] = {
        {"100 x 150 cells", &small,
         "The tile grid " + tiles.string() +
             " (100 rows, 150 columns) does not fit the landscape " + map.string() +
             " (151 rows, 210 columns): it must have the landscape's rows and "
             "columns."},
        {"5 km east", &east,
         "The tile grid " + tiles.string() + " (" + origin(east) +
             ") does not lie on the landscape " + map.string() + " (" + origin(like) +
             "): the origins differ by half a cell or more."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(tiles);
        // Blocks of 30 by 30 cells with ten ids set aside per row of blocks: row 65, column 95
        // gives 1 + 2 * 10 + 3 = 24. At most 7 blocks lie side by side, so no id occurs twice and
        // the geometry is the one thing wrong with the grid.
        write_Int32GeoTIFF(tiles, *c.grid, [](int r, int c) { return 1 + (r / 30) * 10 + c / 30; });
        fs::path const model = dir / "user.qca";
        save_Model(model, qtr::ANALYSIS_XUPT, {qtr::DO_XUPT_LANDS_LEVEL_STATS},
                   [&](qtr::IModel_CAT& m) {
                       m.set_StringProperty(qtr::XUPT_GRID_INFO, qtr::from_utf8(tiff_Line(tiles)));
                   });
        ProgramRun const r = run_Cmd(
            {"-m", model.string(), "-b", batch({map}).string(), "-o", (dir / "run").string()});
        EXPECT_EQ(r.exit_code, 9) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.message)) << c.message << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Analysis failed for file: " + map.string())) << r.out;
        EXPECT_FALSE(any_Result(dir / "run"));
    }
}

// The data lines of a result file without their first field, by sample name.
std::map<std::string, std::string> rows_By_Name(fs::path const& file) {
    // A class file has one line per class, so a sample can have several; they are joined in file
    // order under its name. Every data line must hold the separator, since substr throws when cut
    // is npos.
    std::map<std::string, std::string> out;
    auto const lines = lines_Of(read_File(file));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto const cut = lines[i].find(" , ");
        out[lines[i].substr(0, cut)] += lines[i].substr(cut) + "\n";
    }
    return out;
}

// A random run saves its sample-id grid, and a second run reads that grid as the user's points.
// With the same square side and border percent, both must analyse the same windows under the same
// names, so the result rows must agree as text.
TEST_F(CmdSampling, TheProgramsOwnSampleIdGridAsAPointGridGivesBackItsWindows) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    std::vector<int> const levels{qtr::DO_RNOV_CLASS_LEVEL_STATS, qtr::DO_RNOV_LANDS_LEVEL_STATS};
    fs::path const random = dir / "random.qca";
    save_Model(random, qtr::ANALYSIS_RNOV, levels, [](qtr::IModel_CAT& m) {
        m.set_IntegerProperty(qtr::KERNEL_SHAPE_RNOV, 0);
        m.set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_RNOV, 1100);
        m.set_DoubleProperty(qtr::SAMPLE_COUNT_RNOV, 30);
        m.set_DoubleProperty(qtr::BORDER_PERCENT_RNOV, 20);
    });
    ProgramRun const drawn = run_Cmd(
        {"-m", random.string(), "-b", batch({map}).string(), "-o", (dir / "drawn").string()});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.out << drawn.err;
    fs::path const ids = dir / "maps" / "points00001.tif";
    ASSERT_TRUE(fs::exists(ids)) << drawn.out;
    bool blank_else = false;
    auto const marks = marks_Of(read_Raster(ids), blank_else);
    // Without marks both runs could be empty and the comparisons below would prove nothing.
    ASSERT_FALSE(marks.empty());

    fs::path const user = dir / "user.qca";
    save_Model(user, qtr::ANALYSIS_PUPP,
               {qtr::DO_PUPP_CLASS_LEVEL_STATS, qtr::DO_PUPP_LANDS_LEVEL_STATS},
               [&](qtr::IModel_CAT& m) {
                   // These three values repeat those of the random run. If one is changed there it
                   // must be changed here too, or the windows differ.
                   m.set_IntegerProperty(qtr::KERNEL_SHAPE_PUPP, 0);
                   m.set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_PUPP, 1100);
                   m.set_DoubleProperty(qtr::BORDER_PERCENT_PUPP, 20);
                   // Switches the source of the points from a table to the grid named in
                   // PUPP_GRID_INFO.
                   m.set_OptionStatus(qtr::PUPP_USE_GRID, true);
                   m.set_StringProperty(qtr::PUPP_GRID_INFO, qtr::from_utf8(tiff_Line(ids)));
               });
    ProgramRun const back =
        run_Cmd({"-m", user.string(), "-b", batch({map}).string(), "-o", (dir / "back").string()});
    ASSERT_EQ(back.exit_code, 0) << back.out << back.err;
    // The expected count is that of the marked cells. The blank cells hold -1 while the grid's
    // description gives 999 as background, so the total also shows that -1 is not taken for a
    // point.
    std::string const n = std::to_string(marks.size());
    EXPECT_TRUE(back.has_line("SUMMARY: " + n + " total number of windows, " + n +
                              " valid windows processed, and 0 skipped."))
        << back.out;
    auto const land = rows_By_Name(dir / "back.land");
    EXPECT_EQ(land.size(), marks.size());
    EXPECT_EQ(land, rows_By_Name(dir / "drawn.land"));
    EXPECT_EQ(rows_By_Name(dir / "back.class"), rows_By_Name(dir / "drawn.class"));
}

// Two runs start from the same model at nearly the same moment, so a seed taken from a coarse
// clock alone could be equal in both. The seeds printed and the grids saved must differ.
TEST_F(CmdSampling, RandomRunsStartedTogetherDrawDifferentPoints) {
    fs::path const model = dir / "random.qca";
    save_Model(model, qtr::ANALYSIS_RWOV, {qtr::DO_RWOV_LANDS_LEVEL_STATS}, [](qtr::IModel_CAT& m) {
        m.set_IntegerProperty(qtr::KERNEL_SHAPE_RWOV, 1);
        m.set_IntegerProperty(qtr::KERNEL_CIRCLE_RADIUS_RWOV, 300);
        m.set_DoubleProperty(qtr::SAMPLE_COUNT_RWOV, 20);
        m.set_DoubleProperty(qtr::BORDER_PERCENT_RWOV, 100);
    });
    std::vector<fs::path> maps;
    std::vector<qtr_test::StartedProgram> started;
    for (int k = 0; k < 2; ++k) {
        // Each run gets its own copy of the map in its own folder, so both save under the name
        // points00001.tif and neither has to move on to the next number.
        fs::path const folder = dir / ("maps" + std::to_string(k));
        fs::create_directories(folder);
        fs::copy_file(kMap, folder / "swiss.tif");
        fs::path const b = dir / ("grids" + std::to_string(k) + ".qbt");
        std::ofstream(b) << tiff_Line(folder / "swiss.tif") << "\n";
        maps.push_back(folder);
        started.push_back(
            qtr_test::start_Program(QTR_CMD_EXE, {"-m", model.string(), "-b", b.string(), "-o",
                                                  (dir / ("run" + std::to_string(k))).string()}));
    }
    std::vector<std::string> seeds;
    // Waiting starts after both programs have been started; finishing each one inside the first
    // loop would run them one after the other.
    for (auto const& s : started) {
        ProgramRun const r = qtr_test::finish_Program(s);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        for (auto const& line : lines_Of(r.out))
            if (line.rfind("Random draws seeded with ", 0) == 0)
                seeds.push_back(line);
    }
    ASSERT_EQ(seeds.size(), 2u);
    EXPECT_NE(seeds[0], seeds[1]);
    Raster const a = read_Raster(maps[0] / "points00001.tif");
    Raster const b = read_Raster(maps[1] / "points00001.tif");
    // Two rasters that both failed to load would compare as equal; this check tells that apart
    // from equal draws.
    ASSERT_FALSE(a.cells.empty());
    EXPECT_NE(a.cells, b.cells);
}

// Eight names are in play: 00001 is taken beforehand, one run alone gets 00002, and six runs
// started together must share out 00003 to 00008 without two of them choosing the same name.
TEST_F(CmdSampling, EveryUniformTilesRunClaimsATileGridOfItsOwn) {
    fs::path const map = dir / "maps" / "swiss.tif";
    fs::copy_file(kMap, map);
    // The tile grid of an earlier run.
    fs::path const earlier = dir / "maps" / "tiles00001.tif";
    fs::copy_file(kMap, earlier);
    auto tiles = [](qtr::IModel_CAT& m) { m.set_IntegerProperty(qtr::TILE_SIZE_XUNI, 3000); };
    // The model's own batch: its description, as the model file keeps it, names no extension.
    fs::path const own = dir / "own.qca";
    // This model carries its landscape itself, so the command below has no -b argument and the
    // program works from the stored batch.
    save_Model(own, qtr::ANALYSIS_XUNI, {qtr::DO_XUNI_LANDS_LEVEL_STATS}, [&](qtr::IModel_CAT& m) {
        tiles(m);
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        // The string is kept in a variable so that the pointer from c_str() stays valid through
        // both calls.
        std::wstring const path = qtr::from_path(map);
        info->set_NameEXTERNAL(path.c_str());
        info->set_NameINTERNAL(path.c_str());
        info->set_DriverID(L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D");
        info->set_DriverName(L"GeoTIFF grid (.tif)");
        info->set_DriverLib(L"GDAL");
        info->set_CellSize(100);
        info->set_RowCount(kRows);
        info->set_ColCount(kCols);
        info->set_NoDataValue(-9999);
        info->set_BackgroundValue(999);
        m.get_GrdBatch()->add_Layer(info);
    });
    ProgramRun const first = run_Cmd({"-m", own.string(), "-o", (dir / "own").string()});
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    fs::path const second = dir / "maps" / "tiles00002.tif";
    EXPECT_TRUE(first.has_line("Tile ID file saved as: " + second.string())) << first.out;

    fs::path const model = dir / "tiles.qca";
    save_Model(model, qtr::ANALYSIS_XUNI, {qtr::DO_XUNI_LANDS_LEVEL_STATS}, tiles);
    fs::path const b = batch({map});
    std::vector<qtr_test::StartedProgram> started;
    for (int k = 0; k < 6; ++k)
        started.push_back(
            qtr_test::start_Program(QTR_CMD_EXE, {"-m", model.string(), "-b", b.string(), "-o",
                                                  (dir / ("run" + std::to_string(k))).string()}));
    std::vector<std::string> saved;
    for (auto const& s : started) {
        ProgramRun const r = qtr_test::finish_Program(s);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        // The prefix is 23 characters long, so substr(23) leaves the path alone.
        for (auto const& line : lines_Of(r.out))
            if (line.rfind("Tile ID file saved as: ", 0) == 0)
                saved.push_back(line.substr(23));
    }
    // Which run gets which number depends on timing, so the names are compared as a sorted list. A
    // name claimed twice or a number left out makes the lists differ.
    std::sort(saved.begin(), saved.end());
    std::vector<std::string> want;
    for (int k = 3; k <= 8; ++k)
        want.push_back((dir / "maps" / ("tiles0000" + std::to_string(k) + ".tif")).string());
    EXPECT_EQ(saved, want);

    EXPECT_EQ(read_File(earlier), read_File(kMap));
    EXPECT_EQ(read_File(map), read_File(kMap));
    std::vector<std::string> names{"swiss.tif"};
    for (int k = 1; k <= 8; ++k)
        names.push_back("tiles0000" + std::to_string(k) + ".tif");
    std::sort(names.begin(), names.end());
    // The full listing also shows that no run left a temporary file or claimed a name without
    // using it.
    EXPECT_EQ(entries(dir / "maps"), names);
    // All seven runs cut the same map into tiles of 30 cells, so their grids must be equal byte
    // for byte. Two runs writing into one file would show up here as a damaged or different grid.
    std::string const grid = read_File(second);
    for (int k = 2; k <= 8; ++k) {
        fs::path const p = dir / "maps" / ("tiles0000" + std::to_string(k) + ".tif");
        SCOPED_TRACE(p.string());
        Raster const ids = read_Raster(p);
        ASSERT_EQ(ids.rows, kRows);
        ASSERT_FALSE(ids.cells.empty());
        EXPECT_EQ(ids.at(0, 0), 1);
        // Seven tiles fill the 210 columns exactly and five take 150 rows, so row 150 is left over
        // and its last cell must be blank.
        EXPECT_EQ(ids.at(kCols - 1, kRows - 1), -1);
        EXPECT_EQ(read_File(p), grid);
    }
}

} // namespace
