/*
 * Runs the moving-window engine on small in-memory grids and checks the rasters it saves, its log
 * lines and its run outcome. A test builds a MwaWorld, which installs a session and a default
 * square window of 30 m, then sets properties, adds a grid, selects metrics and last constructs
 * and runs the engine. Results come back through w.raster(), by folder and file name, and an
 * output cell without a result holds -999. The session is global state, so the loops over cases
 * build a new world in each pass and no setting leaks into the next case.
 */
#include "core/metrics/metrics.h"
#include "core/sampling/mwa_engine.h"
#include "core/services/parallel.h"

#include "mwa_reference.h"
#include "mwa_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

using namespace qtr;
using namespace qtr_test;
namespace fs = std::filesystem;

namespace {

// What the standard road computes for `rows` as a grid of its own.
ValueMap cut_Values(MwaWorld& w, Rows const& rows) {
    // The 9999 and the background value are the ones MemIO::Load_LayerINT32 gives the full grid,
    // so the cut-out and the engine read the same cell codes alike.
    return standard_Values(w.model, layer_Of(rows, w.io->cell_size, 9999, w.io->background));
}

// Fills a grid with classes from 1 to `classes`, both included. The fixed seed repeats the grid
// from run to run, but the standard leaves the distribution's algorithm open, so no test may
// depend on the value of a given cell.
Rows random_Rows(int rows, int cols, int classes, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pick(1, classes);
    Rows out(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(cols)));
    for (auto& row : out)
        for (auto& v : row)
            v = pick(gen);
    return out;
}

// Copies the square of 2s + 1 cells around a centre, with rows and columns counted from 0. Nothing
// is clamped, so the centre must lie at least s cells from each edge: in the 14 x 15 grid below,
// centre (10, 11) with s = 3 takes rows 7 to 13 and columns 8 to 14, the last ones there are.
Rows cut(Rows const& rows, int row, int col, int s) {
    Rows out;
    for (int r = row - s; r <= row + s; ++r)
        out.emplace_back(rows[r].begin() + (col - s), rows[r].begin() + (col + s + 1));
    return out;
}

// The file stem of a metric identifier.
std::string stem(int metric) {
    // at() throws for an identifier that has no name, which fails the test instead of looking for
    // a wrong file.
    std::wstring const name = CMetrics::m_MetricID_2_NAME.at(metric);
    std::string out;
    for (wchar_t c : name)
        out += static_cast<char>(std::tolower(static_cast<int>(c)));
    return out;
}

// Each window of a grid is a small landscape, so its value must equal what the standard road gives
// for the same cells on their own. The fast road is switched off, so the comparison covers the
// engine's other road.
TEST(MwaWindows, SquareWindowsAgreeWithTheirCutOutsAnalysedAlone) {
    std::vector<int> const metrics = {cCA,       cPLAND,   cNP,  cLPI, cED,   cAREA_MN,
                                      cSHAPE_MN, cCLUMPY,  cAI,  cIJI, lSHDI, lCONTAG,
                                      lNP,       lAREA_MN, lLSI, lPR,  lTE,   lSIDI};
    Rows rows = random_Rows(14, 15, 4, 7);
    // Two clumps so that patches span more than one cell, and background cells.
    for (int r = 2; r < 7; ++r)
        for (int c = 3; c < 9; ++c)
            rows[r][c] = 2;
    // 999 is the background value of MemIO. Cell (9, 9) is also one of the centres below, so a
    // window whose middle cell is background is compared too.
    rows[9][9] = rows[9][10] = rows[10][9] = 999;
    struct Centre {
        int row, col;
    } const centres[] = {{4, 5}, {7, 7}, {9, 9}, {10, 11}};
    for (int side : {30, 50, 70}) {
        // Integer division gives the half width in cells of 10 m: 30 / 2 = 15 and 15 / 10 = 1, and
        // likewise 2 for 50 and 3 for 70. The windows are 3, 5 and 7 cells across.
        int const s = side / 2 / 10;
        SCOPED_TRACE(side);
        MwaWorld w;
        w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_XMWA, side);
        w.grid("sq.tif", rows);
        w.select(metrics);
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.set_FastRoad(false);
        engine.Proceed();
        ASSERT_EQ(engine.get_RunOutcome().grids_analysed, 1);
        for (auto const& c : centres) {
            SCOPED_TRACE(testing::Message() << "centre " << c.row << ", " << c.col);
            auto const expected = cut_Values(w, cut(rows, c.row, c.col, s));
            ASSERT_FALSE(expected.empty());
            int compared = 0;
            // A key holds the class, or -1 for a landscape value, and the metric. Class values lie
            // in one file per class, such as pland_2.tif, and landscape values in a file without a
            // suffix, such as shdi.tif.
            for (auto const& [key, value] : expected) {
                int const metric = key.second;
                if (std::find(metrics.begin(), metrics.end(), metric) == metrics.end())
                    continue;
                std::string file = stem(metric);
                if (key.first != -1)
                    file += "_" + std::to_string(key.first);
                ASSERT_TRUE(w.io->saved.count(w.out("sq.tif_mw1", file + ".tif"))) << file;
                float const got = w.raster("sq.tif_mw1", file + ".tif").at(c.row, c.col);
                SCOPED_TRACE(file);
                // These two metrics may differ by up to 4 units in the last place; the others must
                // match to the last bit once the expected double is narrowed to float.
                if (metric == cIJI || metric == lCONTAG)
                    EXPECT_FLOAT_EQ(got, static_cast<float>(value));
                else
                    EXPECT_EQ(got, static_cast<float>(value));
                ++compared;
            }
            // Guards against a pass in which the filter above skipped nearly everything and hardly
            // a value was compared.
            EXPECT_GT(compared, 10);
        }
    }
}

// The window around (3, 3) holds the nine cells of class 2 and four cells of class 1 at its tips,
// (1, 3), (3, 1), (3, 5) and (5, 3). Shares are therefore taken of 13 cells, and with 100 square
// metres to a cell the class 2 area is 0.09 ha.
TEST(MwaWindows, ACircleCountsItsInsideCellsAndReadsItsRim) {
    // Radius 2: 13 inside cells around (3, 3). Class 5 lies only on rim cells (in the
    // frame and in the corners of the inner square), class 7 only outside the window.
    Rows const rows = {
        {7, 1, 1, 5, 1, 1, 7}, //
        {1, 1, 5, 1, 1, 1, 1}, //
        {1, 1, 2, 2, 2, 1, 1}, //
        {5, 1, 2, 2, 2, 1, 1}, //
        {1, 1, 2, 2, 2, 1, 1}, //
        {1, 1, 1, 1, 1, 1, 1}, //
        {7, 1, 1, 1, 1, 1, 7},
    };
    MwaWorld w;
    w.model->set_IntegerProperty(KERNEL_SHAPE_XMWA, 1);
    w.model->set_IntegerProperty(KERNEL_CIRCLE_RADIUS_XMWA, 20);
    w.grid("c.tif", rows);
    w.select({cCA, cPLAND, lTA, lPR});
    CEngine_XMWA engine(w.model, w.run_counter);
    engine.set_FastRoad(false);
    engine.Proceed();
    // User cell (3, 3) is framed cell (4, 4); the raster files hold user cells.
    EXPECT_EQ(w.raster("c.tif_mw1", "pland_2.tif").at(3, 3), static_cast<float>(9 * 100.0 / 13));
    EXPECT_EQ(w.raster("c.tif_mw1", "pland_1.tif").at(3, 3), static_cast<float>(4 * 100.0 / 13));
    EXPECT_EQ(w.raster("c.tif_mw1", "ca_2.tif").at(3, 3), 0.09f);
    EXPECT_EQ(w.raster("c.tif_mw1", "ta.tif").at(3, 3), 0.13f);
    EXPECT_EQ(w.raster("c.tif_mw1", "pr.tif").at(3, 3), 2.0f);
    // raster() throws for a path that was never saved, so this also shows that a class seen only
    // on the rim still gets its raster, though not a value at this centre.
    EXPECT_EQ(w.raster("c.tif_mw1", "pland_5.tif").at(3, 3), -999.0f);
    EXPECT_EQ(w.raster("c.tif_mw1", "pland_7.tif").at(3, 3), -999.0f);
    // Windows that do not fit leave their centres cleared.
    EXPECT_EQ(w.raster("c.tif_mw1", "pr.tif").at(1, 3), -999.0f);
}

TEST(MwaWindows, TheBorderLimitSkipsWindowsWithBackground) {
    // No-data cells at user (2, 2) and (5, 5): with s = 1, 9 + 4 windows hold one.
    Rows rows = random_Rows(7, 7, 3, 3);
    rows[2][2] = 9999;
    rows[5][5] = 9999;
    // With s = 1 this 5 x 5 grid has nine centres, and only (1, 1) and (3, 3) reach a corner that
    // holds a class. Both windows also hold eight no-data cells, so a limit of 0 leaves none of
    // them.
    Rows empty = Rows(5, std::vector<int>(5, 9999));
    empty[0][0] = empty[4][4] = 1;
    struct Case {
        double limit;
        Rows const* grid;
        int written; // centres of pr.tif with a value
    } const cases[] = {
        {0.0, &rows, 25 - 9 - 4}, // windows holding (2, 2) or (5, 5) are skipped
        {12.0, &rows, 25},        // one cell of nine is 11.1 %
        {100.0, &rows, 25},       {100.0, &empty, 2}, // windows without a class cell are skipped
        {0.0, &empty, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " " << c.written);
        MwaWorld w;
        w.model->set_DoubleProperty(BORDER_PERCENT_XMWA, c.limit);
        w.grid("b.tif", *c.grid);
        w.select({cPLAND, lPR});
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.set_FastRoad(false);
        engine.Proceed();
        auto const& pr = w.raster("b.tif_mw1", "pr.tif");
        int written = 0;
        for (float v : pr.cells)
            written += v != -999.0f;
        EXPECT_EQ(written, c.written);
        // The window at (2, 3) spans columns 2 to 4 and so holds the no-data cell (2, 2). The
        // pointer comparison picks out the one case that uses `rows` with a limit of 0.
        if (c.limit == 0.0 && c.grid == &rows) {
            EXPECT_EQ(pr.at(2, 3), -999.0f);
        }
    }
}

TEST(MwaWindows, RefusedShapesAndSizesMakeNoFolder) {
    // `id` names the property that receives `size`. The first three cases are refused for the
    // shape although their size is valid, the last two for the size although their shape is valid.
    struct Case {
        int shape;
        int id;
        int size;
        wchar_t const* message;
    } const cases[] = {
        {2, KERNEL_HEXAGON_RADIUS_XMWA, 20,
         L"[Parameter error: unsupported window shape (KERNEL_SHAPE_XMWA = 2).]. Model execution "
         L"halted."},
        {3, KERNEL_SQUARE_SIDE_XMWA, 30,
         L"[Parameter error: unsupported window shape (KERNEL_SHAPE_XMWA = 3).]. Model execution "
         L"halted."},
        {-1, KERNEL_SQUARE_SIDE_XMWA, 30,
         L"[Parameter error: unsupported window shape (KERNEL_SHAPE_XMWA = -1).]. Model execution "
         L"halted."},
        {0, KERNEL_SQUARE_SIDE_XMWA, -30,
         L"[Parameter error: window size (KERNEL_SQUARE_SIDE_XMWA) is negative.]. Model execution "
         L"halted."},
        {1, KERNEL_CIRCLE_RADIUS_XMWA, -1,
         L"[Parameter error: window size (KERNEL_CIRCLE_RADIUS_XMWA) is negative.]. Model "
         L"execution halted."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.shape);
        MwaWorld w;
        w.model->set_IntegerProperty(KERNEL_SHAPE_XMWA, c.shape);
        w.model->set_IntegerProperty(c.id, c.size);
        w.grid("h.tif", random_Rows(6, 6, 2, 1));
        w.select({cPLAND, lSHDI});
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.Proceed();
        EXPECT_TRUE(w.logs.log->has(c.message));
        EXPECT_TRUE(engine.get_RunOutcome().halted);
        // A refused parameter has to leave the disk as it was, so neither the output folder nor a
        // raster may exist after the run.
        EXPECT_FALSE(fs::exists(w.dir.path() / "h.tif_mw1"));
        EXPECT_TRUE(w.io->saved.empty());
    }
}

TEST(MwaWindows, AWindowLargerThanTheLandscapeWritesClearedRasters) {
    struct Case {
        int side;
        double cell;
    } const cases[] = {{510, 10.0}, {100000, 1.0}, {2000000000, 0.001}};
    // The first window is 51 cells across, just one more than the landscape. In the last, half the
    // side is 10^9 m, which at 0.001 m a cell is 10^12 cells, more than a 32-bit integer holds.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.side);
        MwaWorld w;
        w.io->cell_size = c.cell;
        w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_XMWA, c.side);
        w.grid("l.tif", random_Rows(50, 50, 3, 2));
        w.select({cPLAND, lSHDI});
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.Proceed();
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
        // Three pland rasters, one per class, and one shdi raster: files are written even when no
        // window fits, and the grid still counts as analysed.
        ASSERT_EQ(w.io->saved.size(), 4u);
        for (auto const& [path, raster] : w.io->saved)
            for (float v : raster.cells)
                ASSERT_EQ(v, -999.0f) << to_utf8(path);
    }
}

// One failed save must not stop the others: the remaining rasters are still written and the run is
// not halted, but the grid no longer counts as analysed.
TEST(MwaWindows, ARasterThatCannotBeWrittenFailsTheGrid) {
    MwaWorld w;
    w.grid("f.tif", {{3, 3, 12, 12}, {3, 12, 12, 3}, {12, 3, 3, 3}});
    w.select({cPLAND, lSHDI});
    std::wstring const failing = w.out("f.tif_mw1", "pland_3.tif");
    w.io->failing.insert(failing);
    CEngine_XMWA engine(w.model, w.run_counter);
    engine.Proceed();
    bool logged = false;
    for (auto const& [level, text] : w.logs.log->lines)
        logged |= level == SEV_ERROR && text == L"Cannot save output raster: " + failing;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(w.io->saved.count(w.out("f.tif_mw1", "pland_12.tif")));
    EXPECT_TRUE(w.io->saved.count(w.out("f.tif_mw1", "shdi.tif")));
    EXPECT_TRUE(w.logs.log->has(L"Analysis failed for file: " + from_path(w.dir.path() / "f.tif")));
    SRunOutcome const outcome = engine.get_RunOutcome();
    EXPECT_EQ(outcome.rasters_unwritten, 1);
    EXPECT_EQ(outcome.grids_analysed, 0);
    EXPECT_FALSE(outcome.halted);
}

// The rasters of a batch are written side by side; what the writes log comes in the
// batch's order, as from one thread writing them in turn.
TEST(MwaWindows, WritesSideBySideLogInTheBatchsOrder) {
    // The thread count outlives the test, so a destructor sets it back to 0 even when an ASSERT
    // leaves the loop early.
    struct Restore {
        ~Restore() { set_ThreadCount(0); }
    } const restore;
    set_ThreadCount(4);
    // Threads may finish in the right order by chance, so a single run would prove little.
    for (int run = 0; run < 20; ++run) {
        MwaWorld w;
        w.grid("f.tif", {{3, 3, 12, 12}, {3, 12, 12, 3}, {12, 3, 3, 3}});
        w.select({cCA, cPLAND, lSHDI});
        // Listed in the order of the batch, metric by metric and class by class within a metric,
        // because the logged paths are compared with this list position by position.
        std::vector<std::wstring> const failing = {w.out("f.tif_mw1", "ca_3.tif"),
                                                   w.out("f.tif_mw1", "pland_12.tif"),
                                                   w.out("f.tif_mw1", "shdi.tif")};
        w.io->failing.insert(failing.begin(), failing.end());
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.Proceed();
        std::vector<std::wstring> logged;
        // The prefix is 27 characters long, so cutting them off leaves the bare path.
        for (auto const& [level, text] : w.logs.log->lines)
            if (level == SEV_ERROR && text.rfind(L"Cannot save output raster: ", 0) == 0)
                logged.push_back(text.substr(27));
        ASSERT_EQ(logged, failing);
        EXPECT_EQ(engine.get_RunOutcome().rasters_unwritten, 3);
        EXPECT_EQ(w.io->saved.size(), 2u);
    }
}

} // namespace
