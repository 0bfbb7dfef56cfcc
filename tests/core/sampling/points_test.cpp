/*
 * Tests the placing of sample windows at random centres (the RNOV and RWOV engines) and at points
 * the user gives in a table or a grid (PUPP). Some tests drive a partitioner directly, calling
 * get_Next() until it returns null; others run an engine and compare its result sets, progress
 * messages and log lines. The world structs prepare model and files, then a test sets the cells
 * and the samples or points, and last builds the engine. Table points and log messages count rows
 * and columns from 0, the partitioners' windows and points from 1.
 */
#include "core/model/model_ids.h"
#include "core/sampling/points_engine.h"
#include "core/sampling/points_random.h"
#include "core/sampling/points_user.h"
#include "core/services/stencil.h"
#include "core/services/wide_narrow.h"

#include "core/services/layer_fixtures.h"
#include "sampling_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

using namespace qtr;
using qtr_test::sources;
using Grid = std::vector<std::vector<int>>;

namespace {

namespace fs = std::filesystem;

Grid filled(int rows, int cols, int value) {
    return Grid(static_cast<std::size_t>(rows),
                std::vector<int>(static_cast<std::size_t>(cols), value));
}

// Keeps the progress messages in the order they were reported and leaves out whatever else the
// reporter received. rfind with start 0 can match only at the beginning, so it serves as a prefix
// test.
std::vector<std::wstring> progress_of(qtr_test::RecordingReporter const& r) {
    std::vector<std::wstring> out;
    for (auto const& m : r.messages)
        if (m.rfind(L"Processing sample", 0) == 0)
            out.push_back(m);
    return out;
}

// Must match the engines' text to the letter, including the missing space before "(max)", since
// the messages are compared as whole strings.
std::wstring sample(int k, int total) {
    return L"Processing sample " + std::to_wstring(k) + L" of " + std::to_wstring(total) +
           L"(max).";
}

// Counts the lines that begin with `head`, so a caller can leave out the part of a message that
// varies.
int count_lines(qtr_test::RecordingLog const& log, std::wstring const& head) {
    int n = 0;
    for (auto const& t : log.texts())
        n += t.rfind(head, 0) == 0;
    return n;
}

// Marks class 9 as a background class of the model: its cells stay inside the layer but
// hold no landscape, so a window of them is valid yet has nothing to analyse.
void background_class_nine(IModel_CAT& model, fs::path const& folder) {
    fs::path const p = folder / "classes.qcd";
    // The unnamed stream closes at the end of this statement, so the table is complete on disk
    // before the model is given its path.
    std::ofstream(p) << "ID, Name, Enabled, IsBackground\n9, rock, true, true\n";
    model.set_StringProperty(pclTABLE_PATH_CLASS_DESCRIPTORS, from_path(p));
}

// ---- Random points ----

struct RandomWorld : qtr_test::SamplingWorld {
    // Prepares a model for RNOV or RWOV; each has its own property identifiers, so every setting
    // is chosen by type, and a type other than RNOV gets the RWOV ones. The window is a circle of
    // 20 m on cells of 10 m, which is a radius of 2 cells and 5 cells across. A border limit of
    // 100 % keeps background from being the reason for a rejection.
    explicit RandomWorld(enumAnalysisType type = ANALYSIS_RNOV)
        : SamplingWorld(type,
                        type == ANALYSIS_RNOV
                            ? std::vector<int>{DO_RNOV_PATCH_LEVEL_STATS, DO_RNOV_CLASS_LEVEL_STATS,
                                               DO_RNOV_LANDS_LEVEL_STATS}
                            : std::vector<int>{DO_RWOV_PATCH_LEVEL_STATS, DO_RWOV_CLASS_LEVEL_STATS,
                                               DO_RWOV_LANDS_LEVEL_STATS}) {
        io->cell_size = 10.0;
        bool const rnov = type == ANALYSIS_RNOV;
        model->set_IntegerProperty(rnov ? KERNEL_SHAPE_RNOV : KERNEL_SHAPE_RWOV, KERNEL_CIRCLE);
        model->set_IntegerProperty(rnov ? KERNEL_CIRCLE_RADIUS_RNOV : KERNEL_CIRCLE_RADIUS_RWOV,
                                   20);
        model->set_DoubleProperty(rnov ? BORDER_PERCENT_RNOV : BORDER_PERCENT_RWOV, 100.0);
        // The file needs to exist, but one character is enough: the tests supply the cells through
        // io->rows.
        std::ofstream(dir.path() / "land.tif") << "x";
        land = from_path(dir.path() / "land.tif");
        batch({land});
    }
    // Writes the count to the property of the model's own analysis type. It takes a double because
    // the property is one, which lets tests pass 7.9 or -3.
    void samples(double n) {
        model->set_DoubleProperty(
            model->get_AnalysisType() == ANALYSIS_RNOV ? SAMPLE_COUNT_RNOV : SAMPLE_COUNT_RWOV, n);
    }
    qtr_test::TempDir dir;
    std::wstring land;
};

// A landscape of background whose only class cells are the given layer cells.
std::shared_ptr<ILayer_INT32> centres_only(int rows, int cols,
                                           std::vector<std::pair<int, int>> const& cells) {
    // The cells are given in layer coordinates, which start at 1 inside the frame, so (10, 10)
    // becomes g[9][9]. A coordinate of 0 would index before the first row or column.
    Grid g = filled(rows, cols, -1);
    for (auto const& rc : cells)
        g[rc.first - 1][rc.second - 1] = 4;
    return qtr_test::int_layer(g);
}

// With radius 2, centres must be 4 apart: for squares in rows or in columns, for circles in
// straight distance. (10, 10) and (14, 10) just meet this. (10, 10) and (13, 12) do not: 3 rows
// and 2 columns are both under 4, and 9 + 4 = 13 is under 4 x 4 = 16.
TEST(RandomPartitioner, WindowsWithoutOverlapKeepTwiceTheRadiusApart) {
    const struct {
        const char* name;
        enumKernelShape shape;
        std::pair<int, int> second;
        bool accepted;
    } cases[] = {
        {"square, rows 4 apart", KERNEL_SQUARE, {14, 10}, true},
        {"square, 3 rows and 2 columns apart", KERNEL_SQUARE, {13, 12}, false},
        {"circle, 4 apart", KERNEL_CIRCLE, {14, 10}, true},
        {"circle, squared distance 13", KERNEL_CIRCLE, {13, 12}, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        qtr_test::ScopedLog logs;
        auto stencil = std::make_shared<CStencil>(STENCIL_RADIUS, c.shape, 2, 1);
        // Centres from row 3 to 14 and column 3 to 12; 50 samples give 2,500 draws, so both
        // class cells are drawn (a miss has odds of about 1 in 10^9).
        CLayerPartitioner_RAND p(centres_only(16, 14, {{10, 10}, c.second}), stencil, 50, 100.0,
                                 false);
        std::vector<std::pair<int, int>> centres;
        // After a successful get_Next() the window just accepted is the last in get_Windows().
        // Draws come in random order, so the centres are sorted before they are compared.
        while (p.get_Next())
            centres.emplace_back(p.get_Windows().back().row, p.get_Windows().back().col);
        std::sort(centres.begin(), centres.end());
        if (c.accepted) {
            EXPECT_EQ(centres, (std::vector<std::pair<int, int>>{{10, 10}, c.second}));
        } else {
            // Whichever cell is drawn first blocks the other, and chance decides which, so only
            // the number of windows is fixed.
            EXPECT_EQ(centres.size(), 1u);
        }
        // At most two of the 50 samples can be placed, so each case uses up its 50 x 50 = 2500
        // draws and has to say so exactly once.
        EXPECT_EQ(
            count_lines(*logs.log, L"Maximum number of point generation attempts reached [2500];"),
            1);
    }
}

// With overlap allowed, a centre may be used again, so two samples fit where without overlap the
// second would be refused. The ids and names still count up, which keeps the two identical windows
// apart.
TEST(RandomPartitioner, WithOverlapOneCentreGivesTwoWindows) {
    auto stencil = std::make_shared<CStencil>(STENCIL_RADIUS, KERNEL_SQUARE, 2, 1);
    // A 5 x 5 landscape leaves its middle cell the only centre.
    CLayerPartitioner_RAND p(centres_only(5, 5, {{3, 3}}), stencil, 2, 100.0, true);
    auto a = p.get_Next();
    auto b = p.get_Next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->get_ID(), 1);
    EXPECT_EQ(b->get_ID(), 2);
    EXPECT_EQ(std::wstring(a->as_Layer()->get_LayerINFO()->get_NameEXTERNAL()), L"point_0001");
    EXPECT_EQ(std::wstring(b->as_Layer()->get_LayerINFO()->get_NameEXTERNAL()), L"point_0002");
    // The tile spans the full window of 2 x 2 + 1 = 5 rows.
    EXPECT_EQ(a->as_Layer()->usr_row_end() - a->as_Layer()->usr_row_bgn(), 5);
    for (auto const& w : p.get_Windows()) {
        EXPECT_EQ(w.row, 3);
        EXPECT_EQ(w.col, 3);
    }
    EXPECT_EQ(p.get_Next(), nullptr); // both samples taken
}

TEST(RandomPartitioner, ARejectedDrawBudgetBeyondThirtyTwoBitsStillDraws) {
    // 50 x 50,000,000 rejected draws overflow 32 bits; the budget must not start spent.
    qtr_test::ScopedLog logs;
    auto stencil = std::make_shared<CStencil>(STENCIL_RADIUS, KERNEL_SQUARE, 1, 1);
    CLayerPartitioner_RAND p(qtr_test::int_layer(filled(5, 5, 3)), stencil, 50000000, 100.0, true);
    // The tile count is the number of samples asked for, not of windows placed. The test takes
    // only one window, so the huge count costs no time.
    EXPECT_EQ(p.get_TileCOUNT(), 50000000);
    EXPECT_TRUE(p.get_Next());
    EXPECT_EQ(count_lines(*logs.log, L"Maximum number"), 0);
}

// The generator is shared state, so draw() seeds it afresh each time. The centres are compared
// unsorted: the order of the windows has to repeat as well as their places.
TEST(RandomPartitioner, ASeededGeneratorRepeatsItsWindows) {
    auto draw = [] {
        seed_DieForTests(2026);
        auto stencil = std::make_shared<CStencil>(STENCIL_RADIUS, KERNEL_CIRCLE, 1, 1);
        CLayerPartitioner_RAND p(qtr_test::int_layer(filled(30, 30, 3)), stencil, 12, 100.0, false);
        // The loop body is empty because the partitioner keeps a record of each accepted window,
        // which is read below.
        while (p.get_Next()) {
        }
        std::vector<std::pair<int, int>> centres;
        for (auto const& w : p.get_Windows())
            centres.emplace_back(w.row, w.col);
        return centres;
    };
    auto const first = draw();
    EXPECT_EQ(first.size(), 12u);
    EXPECT_EQ(draw(), first);
}

// The lines of `want` that the log holds, in log order.
std::vector<std::wstring> found_lines(qtr_test::RecordingLog const& log,
                                      std::vector<std::wstring> const& want) {
    // Comparing the result with `want` checks three things at once: no wanted line is missing,
    // none is logged twice, and they come in the given order. Other lines may stand between them,
    // but the texts must match in full.
    std::vector<std::wstring> got;
    for (auto const& t : log.texts())
        if (std::find(want.begin(), want.end(), t) != want.end())
            got.push_back(t);
    return got;
}

// A grid fails when the sample count is below 1, when no window is accepted, and when windows are
// accepted but none holds a landscape. In the last case the sample grid is still saved, since it
// records accepted windows, hence `sample_grids` of 1 there and 0 elsewhere. Ten samples allow 10
// x 50 = 500 draws.
TEST(RandomEngines, AGridOnWhichNoWindowIsAnalysedFails) {
    const struct {
        const char* name;
        enumAnalysisType type;
        double samples;
        int fill;
        std::vector<std::wstring> lines;
        std::size_t sample_grids;
    } cases[] = {
        {"zero samples",
         ANALYSIS_RWOV,
         0,
         2,
         {L"The number of samples (SAMPLE_COUNT_RWOV = 0) is below 1: no sample is drawn."},
         0},
        {"negative samples",
         ANALYSIS_RNOV,
         -3,
         2,
         {L"The number of samples (SAMPLE_COUNT_RNOV = -3) is below 1: no sample is drawn."},
         0},
        {"background only",
         ANALYSIS_RNOV,
         10,
         -3,
         {L"Maximum number of point generation attempts reached [500];", L"0 points analyzed.",
          L"No sample window was accepted on this landscape."},
         0},
        {"no window holds a landscape",
         ANALYSIS_RWOV,
         3,
         9,
         {L"3 points analysed.",
          L"3 samples contained no landscape, please review the file content and the border "
          L"allowance.",
          L"No sample window held a landscape to analyse."},
         1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RandomWorld w(c.type);
        background_class_nine(*w.model, w.dir.path());
        w.io->rows = filled(12, 12, c.fill);
        // A class cell in the corner, which no circle of radius 2 reaches, lets a landscape
        // of class 9 (a background class) be prepared.
        if (c.fill == 9)
            w.io->rows[0][0] = 2;
        w.samples(c.samples);
        // The engine must be of the same type as the world, because RandomWorld filled in the
        // properties of that type only.
        auto engine = c.type == ANALYSIS_RNOV
                          ? std::shared_ptr<CEngine_BASE>(new CEngine_RNOV(w.model, w.run_counter))
                          : std::shared_ptr<CEngine_BASE>(new CEngine_RWOV(w.model, w.run_counter));
        EXPECT_TRUE(engine->Proceed().empty());
        EXPECT_EQ(engine->get_RunOutcome().grids_analysed, 0);
        std::vector<std::wstring> want = c.lines;
        // Added at the end because found_lines keeps log order: the failure is reported after the
        // lines that explain it.
        want.push_back(L"Analysis failed for file: " + w.land);
        EXPECT_EQ(found_lines(*w.logs.log, want), want);
        EXPECT_EQ(w.io->saved_layers.size(), c.sample_grids);
    }
}

// 7.9 samples give 7 windows, not 8. The RWOV engine logs "analysed" where the RNOV engine logs
// "analyzed", so the expected texts in these tests are not interchangeable.
TEST(RandomEngines, FractionalSampleCountIsTruncated) {
    RandomWorld w(ANALYSIS_RWOV);
    w.io->rows = filled(10, 10, 2);
    w.samples(7.9);
    CEngine_RWOV engine(w.model, w.run_counter);
    EXPECT_EQ(engine.Proceed().size(), 7u);
    EXPECT_TRUE(w.logs.log->has(L"7 points analysed."));
}

TEST(RandomEngines, FourSamplesWithoutOverlap) {
    RandomWorld w;
    w.io->rows = filled(30, 30, 2);
    w.samples(4);
    qtr_test::Watched<CEngine_RNOV> engine(w.model, w.run_counter);
    auto const sets = engine.Proceed();
    // Result sets come in the order the windows were drawn, and their names carry the window ids.
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"point_0001", L"point_0002", L"point_0003",
                                                        L"point_0004"}));
    EXPECT_EQ(progress_of(*engine.reporter),
              (std::vector<std::wstring>{sample(1, 4), sample(2, 4), sample(3, 4), sample(4, 4)}));
    auto const texts = w.logs.log->texts();
    // The sample grid's message has to follow the count directly. The second ASSERT keeps the
    // dereference valid in case the count is the last line of the log.
    auto const analysed = std::find(texts.begin(), texts.end(), L"4 points analyzed.");
    ASSERT_NE(analysed, texts.end());
    ASSERT_NE(analysed + 1, texts.end());
    EXPECT_EQ(*(analysed + 1),
              L"Sample ID file saved as: " + from_path(w.dir.path() / "points00001"));
    // The grid marks each window's centre with its id, -1 elsewhere.
    Grid const ids = qtr_test::stored(*w.io->saved_layers.at(0));
    // Collecting the values other than -1 shows that each id marks exactly one cell. Where the
    // marks lie is random and left unchecked, so they are sorted.
    std::vector<int> marks;
    for (auto const& row : ids)
        for (int v : row)
            if (v != -1)
                marks.push_back(v);
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RandomEngines, AWindowWithoutLandscapeIsCountedAfterTheSampleGrid) {
    // Radius 1 squares: the only centres are row 2, columns 2 to 8; the four class cells
    // lie two columns apart, so all four windows fit without overlap. Class 9 holds no
    // landscape.
    RandomWorld w;
    w.model->set_IntegerProperty(KERNEL_SHAPE_RNOV, KERNEL_SQUARE);
    // A side of 20 m is halved to 10 m, which is one cell, so the window is 3 x 3 and centres need
    // to be only two cells apart.
    w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_RNOV, 20);
    background_class_nine(*w.model, w.dir.path());
    w.io->rows = {{-5, -5, -5, -5, -5, -5, -5, -5, -5},
                  {-5, 2, -5, 2, -5, 9, -5, 2, -5},
                  {-5, -5, -5, -5, -5, -5, -5, -5, -5}};
    w.samples(4);
    qtr_test::Watched<CEngine_RNOV> engine(w.model, w.run_counter);
    // Four windows are accepted, but the one centred on class 9 yields no result set. It is still
    // announced as a sample, so the progress runs to 4 of 4.
    EXPECT_EQ(engine.Proceed().size(), 3u);
    EXPECT_EQ(progress_of(*engine.reporter),
              (std::vector<std::wstring>{sample(1, 4), sample(2, 4), sample(3, 4), sample(4, 4)}));
    std::vector<std::wstring> const want{
        L"4 points analyzed.",
        L"Sample ID file saved as: " + from_path(w.dir.path() / "points00001"),
        L"1 samples contained no landscape, please review the file content and the border "
        L"allowance."};
    auto const texts = w.logs.log->texts();
    // std::search finds `want` only as an unbroken run, so no other line may be logged between
    // these three.
    EXPECT_NE(std::search(texts.begin(), texts.end(), want.begin(), want.end()), texts.end());
}

// The fit of the window is checked before the first draw. To prove it, the test notes the first
// number after seed 99, seeds again, runs the engine and expects that same number from the next
// roll; one draw inside the engine would shift the sequence.
TEST(RandomEngines, AWindowLargerThanTheLandscapeDrawsNothing) {
    RandomWorld w;
    w.io->rows = filled(4, 6, 2); // a radius of 2 needs 5 rows
    w.samples(3);
    seed_DieForTests(99);
    int const expected_first = roll_die(0, 1000000);
    seed_DieForTests(99);
    CEngine_RNOV engine(w.model, w.run_counter);
    EXPECT_TRUE(engine.Proceed().empty());
    EXPECT_EQ(roll_die(0, 1000000), expected_first); // no number was consumed
    EXPECT_TRUE(w.logs.log->has(
        L"The sample window (5 cells across) does not fit in the landscape (4 rows, 6 "
        L"columns); no sample can be drawn."));
    EXPECT_TRUE(w.logs.log->has(L"0 points analyzed."));
    EXPECT_TRUE(w.logs.log->has(L"Analysis failed for file: " + w.land));
    EXPECT_TRUE(w.io->saved_layers.empty());
}

// Both size properties receive the same value, so the message shows which one the shape selects:
// the radius for a circle, the side for a square. The side of -1 is the sharp case: halved as an
// integer it gives 0, so a check on the radius alone would miss the sign.
TEST(PointEngines, UnshapeableWindowsAreParameterErrors) {
    const struct {
        const char* name;
        int shape, size;
        const wchar_t* message;
    } cases[] = {
        {"hexagon", 2, 20, L"unsupported window shape (KERNEL_SHAPE_RNOV = 2)."},
        {"shape 5", 5, 20, L"unsupported window shape (KERNEL_SHAPE_RNOV = 5)."},
        {"negative radius", 1, -10, L"window size (KERNEL_CIRCLE_RADIUS_RNOV) is negative."},
        {"square side -1", 0, -1, L"window size (KERNEL_SQUARE_SIDE_RNOV) is negative."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RandomWorld w;
        w.io->rows = filled(10, 10, 2);
        w.samples(3);
        w.model->set_IntegerProperty(KERNEL_SHAPE_RNOV, c.shape);
        w.model->set_IntegerProperty(KERNEL_CIRCLE_RADIUS_RNOV, c.size);
        w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_RNOV, c.size);
        CEngine_RNOV engine(w.model, w.run_counter);
        EXPECT_TRUE(engine.Proceed().empty());
        EXPECT_TRUE(w.logs.log->has(L"[Parameter error: " + std::wstring(c.message) +
                                    L"]. Model execution halted."));
        EXPECT_TRUE(w.io->saved.empty());
    }
}

// A square's side is halved first, a circle's radius is used as it is, and the division by the
// cell size is cut to whole cells. So 150 m at 30 m is 75 / 30 = 2.5, radius 2, side 5; a circle
// of 100 m has radius 3, side 7; and a circle smaller than a cell has radius 0, which leaves a
// single cell.
TEST(PointEngines, WindowRadiusInCells) {
    const struct {
        enumKernelShape shape;
        int metres;
        double cell;
        int side;
    } cases[] = {
        {KERNEL_SQUARE, 45, 10.0, 5}, // 45 / 2 = 22 m, 2.2 cells
        {KERNEL_SQUARE, 150, 30.0, 5},
        {KERNEL_CIRCLE, 100, 30.0, 7},
        {KERNEL_CIRCLE, 5, 10.0, 1},
    };
    for (auto const& c : cases) {
        auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
        model->set_IntegerProperty(KERNEL_SHAPE_PUPP, c.shape);
        model->set_IntegerProperty(KERNEL_SQUARE_SIDE_PUPP, c.metres);
        model->set_IntegerProperty(KERNEL_CIRCLE_RADIUS_PUPP, c.metres);
        CWindowParams const params{KERNEL_SHAPE_PUPP,         L"s", KERNEL_SQUARE_SIDE_PUPP, L"q",
                                   KERNEL_CIRCLE_RADIUS_PUPP, L"c"};
        auto stencil = Mk_WindowStencil(*model, params, c.cell);
        // The stencil's rows include a margin on both sides, which is taken off to get the width
        // of the window itself.
        EXPECT_EQ(stencil->rows - 2 * stencil->margin, c.side) << c.metres;
    }
}

// ---- User points ----

struct UserPointWorld : qtr_test::SamplingWorld {
    // Sets everything but the points: a test still has to call table() or grid(), or set a path of
    // its own, before it builds the engine. The two files on disk are placeholders, as the cells
    // come from io->rows for the landscape and from io->grids for the point grid.
    UserPointWorld()
        : SamplingWorld(ANALYSIS_PUPP, {DO_PUPP_PATCH_LEVEL_STATS, DO_PUPP_CLASS_LEVEL_STATS,
                                        DO_PUPP_LANDS_LEVEL_STATS}) {
        io->cell_size = 10.0;
        model->set_IntegerProperty(KERNEL_SHAPE_PUPP, KERNEL_SQUARE);
        model->set_IntegerProperty(KERNEL_SQUARE_SIDE_PUPP, 50); // radius 2: 5 x 5
        model->set_DoubleProperty(BORDER_PERCENT_PUPP, 100.0);
        std::ofstream(dir.path() / "land.tif") << "x";
        std::ofstream(dir.path() / "points.tif") << "x";
        batch({from_path(dir.path() / "land.tif")});
    }
    // Writes the header line and then the points as [id:row:column], in the order given, and
    // points the model at the file. The body goes in unchecked, so a test can also pass an empty
    // or malformed one.
    void table(std::string const& body) {
        fs::path const p = dir.path() / "points.qpt";
        std::ofstream(p) << "QPT_TABLE\n" << body;
        model->set_StringProperty(PUPP_TABLE_PATH, from_path(p));
    }
    // Registers the cells under the path of points.tif and switches the model from the table to
    // the grid. The info string has to begin with that same path, since the grid is looked up by
    // it.
    void grid(Grid const& g) {
        std::wstring const path = from_path(dir.path() / "points.tif");
        io->grids[path] = g;
        model->set_OptionStatus(PUPP_USE_GRID, true);
        model->set_StringProperty(PUPP_GRID_INFO, path + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    }
    qtr_test::TempDir dir;
};

// Eight points go in, three are kept and five dropped. Repeated ids and repeated cells are
// reported first, then points whose place is unusable, which is why point 1, first in the table,
// comes third in the log. With 8 rows the last is row 7, so row 8 is outside, while (0, 0) is
// inside but its window would start at row -2.
TEST(UserPoints, EveryDroppedPointIsNamedWithItsReasonAndCounted) {
    UserPointWorld w;
    w.io->rows = filled(8, 8, 2);
    // Windows of 5 cells: centres from row and column 2 to 5.
    w.table("[1:0:0][7:2:2][3:4:3][7:5:5][4:4:3][5:8:3][6:-1:20][8:3:5]");
    qtr_test::Watched<CEngine_PUPP> engine(w.model, w.run_counter);
    // The windows keep the order of the table and are not sorted by id.
    EXPECT_EQ(sources(engine.Proceed()),
              (std::vector<std::wstring>{L"point_0007", L"point_0003", L"point_0008"}));
    // Progress for user points counts from 0, unlike the random engines, which start at 1.
    EXPECT_EQ(progress_of(*engine.reporter),
              (std::vector<std::wstring>{sample(0, 3), sample(1, 3), sample(2, 3)}));
    std::vector<std::wstring> const want{
        L"Point 7 (row 5, column 5) dropped: its id was given before.",
        L"Point 4 (row 4, column 3) dropped: its cell holds an earlier point.",
        L"Point 1 (row 0, column 0) dropped: its window (5 cells across) leaves the map.",
        L"Point 5 (row 8, column 3) dropped: it lies outside the map (8 rows, 8 columns).",
        L"Point 6 (row -1, column 20) dropped: it lies outside the map (8 rows, 8 columns).",
        L"SUMMARY: 3 total number of windows, 3 valid windows processed, and 0 skipped; 5 "
        L"points dropped from the list."};
    EXPECT_EQ(found_lines(*w.logs.log, want), want);
}

// Two of the cells qualify, and both hold 12. In a table the second would be dropped for its
// repeated id; from a grid both are kept and end up with the same name. The cell of 999 gives no
// point, the same number that grid() puts into the info string.
TEST(UserPoints, APointGridGivesOnePointPerPositiveCellInRowOrder) {
    UserPointWorld w;
    w.io->rows = filled(8, 8, 2);
    // The blank cells of a sample-id grid (-1) and cells of 0 are no points.
    Grid g = filled(8, 8, -1);
    g[5][3] = 12;
    g[2][4] = 12;
    g[3][3] = 0;
    g[4][4] = 999;
    w.grid(g);
    auto layer = qtr_test::int_layer(filled(8, 8, 2));
    auto stencil = std::make_shared<CStencil>(STENCIL_RADIUS, KERNEL_SQUARE, 2, 1);
    CLayerPartitioner_PUPP p(layer, stencil, true, w.model->get_StringProperty(PUPP_GRID_INFO, 0),
                             L"", 100.0);
    ASSERT_EQ(p.get_TileCOUNT(), 2);
    // Cell g[2][4] comes before g[5][3] although it was set later, and the frame adds 1 to each
    // row: 2 becomes 3 and 5 becomes 6.
    EXPECT_EQ(p.get_Points()[0].row, 3); // layer coordinates, row order
    EXPECT_EQ(p.get_Points()[1].row, 6);
    // The current tile is the index of the last window handed out, and -1 before the first, so it
    // must be read after get_Next() and not before.
    EXPECT_EQ(p.get_TileCURRENT(), -1);
    auto first = p.get_Next();
    EXPECT_EQ(p.get_TileCURRENT(), 0);
    auto second = p.get_Next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::wstring(first->as_Layer()->get_LayerINFO()->get_NameEXTERNAL()), L"point_0012");
    EXPECT_EQ(std::wstring(second->as_Layer()->get_LayerINFO()->get_NameEXTERNAL()), L"point_0012");
    EXPECT_EQ(p.get_TileCURRENT(), 1);
    EXPECT_EQ(p.get_Next(), nullptr);
}

// Two windows are lost in different ways. The one at (2, 6) covers columns 4 to 8, of which 5 to 7
// are background: 15 of 25 cells, 60 %, above the limit of 40. The one at (6, 10) is within the
// limit but consists wholly of class 9, so there is nothing to analyse.
TEST(UserPoints, RejectedWindowsGetNoMessageAndCountAsSkipped) {
    UserPointWorld w;
    w.model->set_DoubleProperty(BORDER_PERCENT_PUPP, 40.0);
    background_class_nine(*w.model, w.dir.path());
    Grid g = filled(9, 14, 2);
    // The second point's window is half background; the fourth lies on class 9.
    for (int r = 0; r < 9; ++r)
        for (int c = 5; c < 8; ++c)
            g[r][c] = -2;
    for (int r = 4; r < 9; ++r)
        for (int c = 8; c < 13; ++c)
            g[r][c] = 9;
    w.io->rows = g;
    w.table("[1:2:2][2:2:6][3:6:2][4:6:10][5:2:10]");
    qtr_test::Watched<CEngine_PUPP> engine(w.model, w.run_counter);
    EXPECT_EQ(engine.Proceed().size(), 3u);
    // Number 1 is absent because the window over the limit is never announced, while number 3, the
    // window of class 9, is. The summary counts both as skipped.
    EXPECT_EQ(progress_of(*engine.reporter),
              (std::vector<std::wstring>{sample(0, 5), sample(2, 5), sample(3, 5), sample(4, 5)}));
    EXPECT_TRUE(w.logs.log->has(
        L"SUMMARY: 5 total number of windows, 3 valid windows processed, and 2 skipped."));
}

// Each case must end with no result set, a failed grid and the reason in the log. A malformed
// table is refused as a whole: [1:2:2] would be a usable point, yet no window is counted. Dropped
// points, in contrast, are named one by one and added to the summary.
TEST(UserPoints, AGridWithoutAUsablePointFails) {
    std::wstring const no_points =
        L"The input data provided does not contain any valid points. Please review and try again.";
    // Has no full stop because the summary ends in two ways: with a stop alone, or with a
    // semicolon and the number of dropped points.
    std::wstring const summary =
        L"SUMMARY: 0 total number of windows, 0 valid windows processed, and 0 skipped";
    const struct {
        const char* name;
        std::function<void(UserPointWorld&)> setup;
        std::vector<std::wstring> lines; // "{d}" stands for the scratch folder
    } cases[] = {
        {"table missing",
         [](UserPointWorld& w) {
             w.model->set_StringProperty(PUPP_TABLE_PATH, from_path(w.dir.path() / "none.qpt"));
         },
         {L"Point table file cannot be opened for loading.",
          L"The point table {d}/none.qpt could not be read: it is missing, holds no point or is "
          L"not a list of [id : row : column].",
          no_points, summary + L"."}},
        {"table empty",
         [](UserPointWorld& w) { w.table(""); },
         {L"The point table {d}/points.qpt could not be read: it is missing, holds no point or "
          L"is not a list of [id : row : column].",
          no_points, summary + L"."}},
        {"table malformed",
         [](UserPointWorld& w) { w.table("[1:2:2][2:x:3]"); },
         {L"The point table {d}/points.qpt could not be read: it is missing, holds no point or "
          L"is not a list of [id : row : column].",
          no_points, summary + L"."}},
        {"all points outside or at the edge",
         [](UserPointWorld& w) { w.table("[1:0:0][2:60:5]"); },
         {L"Point 1 (row 0, column 0) dropped: its window (5 cells across) leaves the map.",
          L"Point 2 (row 60, column 5) dropped: it lies outside the map (6 rows, 6 columns).",
          no_points, summary + L"; 2 points dropped from the list."}},
        {"grid load throws",
         [](UserPointWorld& w) {
             w.grid(filled(6, 6, 4));
             // The grid is registered as usual and the load then throws, so the case tests how an
             // exception is turned into a log line and not how a missing file is handled.
             w.io->throw_on = from_path(w.dir.path() / "points.tif");
         },
         {L"The point list could not be built completely: disk on fire", no_points,
          summary + L"."}},
        {"grid of another size",
         [](UserPointWorld& w) { w.grid(filled(6, 5, 4)); },
         {L"The point grid {d}/points.tif (6 rows, 5 columns) does not fit the landscape "
          L"{d}/land.tif (6 rows, 6 columns): it must have the landscape's rows and columns.",
          no_points, summary + L"."}},
        {"every window above the allowance",
         [](UserPointWorld& w) {
             w.model->set_DoubleProperty(BORDER_PERCENT_PUPP, 0.0);
             // The window around (2, 2) reaches row 0 and column 0, so this single cell makes 1 of
             // 25 background, 4 %, which is over a limit of 0.
             w.io->rows[0][0] = -2;
             w.table("[1:2:2]");
         },
         {L"SUMMARY: 1 total number of windows, 0 valid windows processed, and 1 skipped.",
          L"No window of the 1 points was analysed: each held more background than "
          L"BORDER_PERCENT_PUPP (0 %) allows, or no landscape."}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        UserPointWorld w;
        w.io->rows = filled(6, 6, 2);
        // Runs after the default cells are set and before the engine is built, so a case can
        // change the cells, the model or the file access.
        c.setup(w);
        qtr_test::Watched<CEngine_PUPP> engine(w.model, w.run_counter);
        EXPECT_TRUE(engine.Proceed().empty());
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 0);
        std::wstring const folder = from_path(w.dir.path());
        std::vector<std::wstring> want;
        for (std::wstring line : c.lines) {
            // Replaces each {d} in turn, as the line on a grid of another size holds two. The 3 is
            // the length of the placeholder. The folder is known only at run time, so the table of
            // cases cannot contain it.
            for (std::size_t at; (at = line.find(L"{d}")) != std::wstring::npos;)
                line.replace(at, 3, folder);
            want.push_back(line);
        }
        want.push_back(L"Analysis failed for file: " + from_path(w.dir.path() / "land.tif"));
        EXPECT_EQ(found_lines(*w.logs.log, want), want);
    }
}

} // namespace
