// End-to-end tests: qtr_cmd sampling a real land-cover map by tiles and by points.

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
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
#include <vector>

using qtr_test::lines_Of;
using qtr_test::ProgramRun;
using qtr_test::read_File;
namespace fs = std::filesystem;

namespace {

ProgramRun run_Cmd(std::vector<std::string> const& args) {
    return qtr_test::run_Program(QTR_CMD_EXE, args);
}

fs::path const kMap = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";
constexpr int kCols = 210;
constexpr int kRows = 151;

// The first field of every data line of a result file.
std::vector<std::string> row_names(fs::path const& file) {
    std::vector<std::string> out;
    auto const lines = lines_Of(read_File(file));
    for (std::size_t i = 1; i < lines.size(); ++i)
        out.push_back(lines[i].substr(0, lines[i].find(" , ")));
    return out;
}

// "<prefix>0001" to "<prefix>n", as the samples are named.
std::vector<std::string> numbered(std::string const& prefix, int n) {
    std::vector<std::string> out;
    for (int id = 1; id <= n; ++id) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%04d", id);
        out.push_back(prefix + digits);
    }
    return out;
}

struct Raster {
    int cols = 0, rows = 0;
    double gt[6] = {};
    std::vector<std::int32_t> cells;
    int at(int col, int row) const { return cells[static_cast<std::size_t>(row) * cols + col]; }
};

Raster read_Raster(fs::path const& p) {
    GDALAllRegister();
    Raster r;
    GDALDatasetH ds = GDALOpen(p.c_str(), GA_ReadOnly);
    if (!ds)
        return r;
    r.cols = GDALGetRasterXSize(ds);
    r.rows = GDALGetRasterYSize(ds);
    GDALGetGeoTransform(ds, r.gt);
    r.cells.resize(static_cast<std::size_t>(r.cols) * r.rows);
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, r.cols, r.rows, r.cells.data(),
                     r.cols, r.rows, GDT_Int32, 0, 0) != CE_None)
        r.cells.clear();
    GDALClose(ds);
    return r;
}

void write_Int32GeoTIFF(fs::path const& p, Raster const& like,
                        std::function<int(int, int)> const& value) {
    GDALRegister_GTiff();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), p.c_str(), like.cols, like.rows, 1,
                                 GDT_Int32, nullptr);
    ASSERT_NE(ds, nullptr);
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
    GDALClose(ds);
}

std::string tiff_Line(fs::path const& p) {
    return p.string() + ", x, 999, x, x, IDF_GeoTIFF";
}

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

std::vector<std::string> entries(fs::path const& folder) {
    std::vector<std::string> out;
    for (auto const& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class CmdSampling : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kMap))
            GTEST_SKIP() << "no " << kMap;
        dir = fs::temp_directory_path() /
              ("qtr_cmd_tiles_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "maps");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path batch(std::vector<fs::path> const& grids) {
        fs::path const p = dir / "grids.qbt";
        std::ofstream out(p);
        for (auto const& g : grids)
            out << tiff_Line(g) << "\n";
        return p;
    }
    fs::path dir;
};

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
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(ids.gt[k], original.gt[k]) << k;
    EXPECT_EQ(ids.at(0, 0), 1);
    EXPECT_EQ(ids.at(199, 139), 70);
    EXPECT_EQ(ids.at(20, 0), 2);
    EXPECT_EQ(ids.at(0, 20), 11);
    int strips_wrong = 0;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            if ((row >= 140 || col >= 200) && ids.at(col, row) != -1)
                ++strips_wrong;
    EXPECT_EQ(strips_wrong, 0);

    std::string const first = read_File(dir / "maps" / "tiles00001.tif");
    ProgramRun const again =
        run_Cmd({"-m", model.string(), "-b", b.string(), "-o", (dir / "run").string()});
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::exists(dir / "maps" / "tiles00002.tif"));
    EXPECT_EQ(read_File(dir / "maps" / "tiles00001.tif"), first);
    EXPECT_EQ(read_File(map), read_File(kMap));
}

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
    std::vector<std::string> want;
    for (auto const& grid : {a, b})
        for (char const* id : {"0002", "0005", "0007", "0012"})
            want.push_back(grid.string() + "\\" + id);
    EXPECT_EQ(row_names(dir / "run.land"), want) << r.out;
    EXPECT_EQ(entries(dir / "maps"), before);
}

// The marked cells of a sample-id grid: (id, row, column); -1 elsewhere is checked.
struct Mark {
    int id, row, col;
};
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
    EXPECT_EQ(entries(dir / "maps"), (std::vector<std::string>{"swiss.tif"}));
}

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
    EXPECT_FALSE(marks.empty());
    for (auto const& m : marks)
        EXPECT_LE(m.id, 25);
}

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
    for (auto const& line : lines_Of(r.out))
        if (std::sscanf(line.c_str(), "%d points analyzed.", &n) == 1 &&
            line == std::to_string(n) + " points analyzed.")
            break;
    ASSERT_GT(n, 0) << r.out;
    EXPECT_EQ(row_names(dir / "run.land"), numbered("point_", n));
    bool blank_else = false;
    auto marks = marks_Of(read_Raster(dir / "maps" / "points00001.tif"), blank_else);
    EXPECT_TRUE(blank_else);
    ASSERT_EQ(static_cast<int>(marks.size()), n);
    std::sort(marks.begin(), marks.end(), [](Mark a, Mark b) { return a.id < b.id; });
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(marks[k].id, k + 1);
    for (std::size_t i = 0; i < marks.size(); ++i)
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            EXPECT_TRUE(std::abs(marks[i].row - marks[j].row) >= 10 ||
                        std::abs(marks[i].col - marks[j].col) >= 10)
                << marks[i].id << " and " << marks[j].id;
}

} // namespace
