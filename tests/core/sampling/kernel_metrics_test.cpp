/*
 * Checks the numbers the kernel engines write: the conductance rasters, similarity, diversity and
 * the two edge densities, then unusual grids, failed saves and cancelling. A test sets bandwidth,
 * kernel and tables on a KernelWorld, runs an engine through DoStatistics or, for batch behaviour,
 * Proceed, and reads the rasters that KernelIO kept in memory. Table paths must be set before
 * tables() is called, since that call loads them. Expected values are worked out by hand from
 * kernel weights on 10 m cells. Markers recur throughout: -999 for cells without a value, -2 in
 * conductance rasters for cells outside the landscape.
 */
#include "kernel_fixture.h"

#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/services/qtr_exception.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cmath>
#include <filesystem>

namespace {

using namespace qtr;
using namespace qtr_test;

// Every cell has the same class value. The unnamed namespace keeps this helper apart from the one
// of the same name in the frame tests.
Rows open_Grid(int rows, int cols, int v = 1) {
    return Rows(static_cast<std::size_t>(rows),
                std::vector<int>(static_cast<std::size_t>(cols), v));
}

// Class 1 where row + column is even, class 3 where it is odd. All side neighbours therefore
// differ from a cell and all diagonal neighbours match it.
Rows checkerboard(int n) {
    Rows g = open_Grid(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            g[r][c] = (r + c) % 2 ? 3 : 1;
    return g;
}

// Uniform points with conductance and focal cells `spacing` cells apart.
void conductance_At(KernelWorld& w, double spacing, double bandwidth, int kernel) {
    w.select({xCONDUCTANCE});
    // Type 2 spaces focal cells by distance, so the percentage plays no part. The spacing below is
    // multiplied by 10 because grid() makes 10 m cells by default.
    w.model->set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 2);
    w.model->set_DoubleProperty(UNIPOINTS_CELL_DISTANCE, spacing * 10.0);
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, bandwidth);
    w.model->set_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, kernel);
}

// raw is the sum of the weights that reach a cell, hit the number of kernels covering it and cond
// their quotient, 0 where no kernel comes. A member is null if its raster was not saved, so
// callers assert on all three first.
struct SConductance {
    std::shared_ptr<ILayer_FLT32> cond, raw, hit;
};

// A uniform-points run over the layer and the three conductance rasters it saved.
SConductance run_Conductance(KernelWorld& w, std::shared_ptr<ILayer_INT32> const& layer) {
    CEngine_UNIK engine(w.model, w.run_counter);
    EXPECT_EQ(engine.DoStatistics(layer), 1);
    // The slash is needed: raw_conductance and hit_conductance end with "conductance" too, and
    // raster() returns the first name that matches.
    return {w.io->raster(L"/conductance"), w.io->raster(L"raw_conductance"),
            w.io->raster(L"hit_conductance")};
}

TEST(KernelConductance, OneFocalCellSpreadsItsWeights) {
    KernelWorld w;
    // A spacing of 100 cells is wider than the grid, which leaves the focal cell (4, 4) alone.
    conductance_At(w, 100.0, 30.0, KERNEL_GAUSSIAN); // one focal cell, in the middle
    auto [cond, raw, hit] = run_Conductance(w, w.grid(open_Grid(9, 9)));
    ASSERT_TRUE(cond && raw && hit);
    // Budget 3 cells; d is the budget spent in metres, sigma = 10 m.
    auto gauss = [](double d) { return static_cast<float>(std::exp(-d * d / 200.0)); };
    EXPECT_EQ(at(*raw, 4, 4), 1.0f);
    EXPECT_EQ(at(*raw, 4, 5), gauss(10.0));
    // One diagonal step costs 1.4 cells and not the square root of 2, hence 14 m and not 14.14 m.
    EXPECT_EQ(at(*raw, 5, 5), gauss(14.0));
    EXPECT_EQ(at(*raw, 2, 4), gauss(20.0));
    EXPECT_FLOAT_EQ(at(*raw, 4, 7), static_cast<float>(std::exp(-4.5))); // unreached rim
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            SCOPED_TRACE(testing::Message() << r << ", " << c);
            // The kernel's outline is a true circle of radius 3 cells, whatever the path costs
            // are: offset (2, 2) gives 8 and is inside, offset (3, 1) gives 10 and is outside.
            bool const inside = (r - 4) * (r - 4) + (c - 4) * (c - 4) <= 9;
            EXPECT_EQ(at(*hit, r, c), inside ? 1.0f : 0.0f);
            // With a single kernel the hit count is 1 or 0, so the average equals the sum.
            EXPECT_EQ(at(*cond, r, c), at(*raw, r, c));
            if (!inside) {
                EXPECT_EQ(at(*raw, r, c), 0.0f);
            }
        }
    std::wstring const path = (w.dir.path() / "_out" / "uniform_1" / "conductance").wstring();
    EXPECT_TRUE(w.logs.log->has(L"Uniform points analysis - conductance output file is: " + path));
    EXPECT_EQ(w.io->order.size(), 3u);
}

TEST(KernelConductance, OverlappingKernelsAverageTheirWeights) {
    for (bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "probability 0" : "probability 1");
        KernelWorld w;
        // Spacing 2 on three columns gives focal cells in columns 0 and 2. The 20 m bandwidth
        // reaches two cells, so each kernel covers the whole row.
        conductance_At(w, 2.0, 20.0, KERNEL_GAUSSIAN); // focal cells at both ends
        auto layer = w.grid({{1, 1, 1}});
        if (zero) {
            w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_GRID, true);
            w.model->set_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_GRID,
                                        w.ascii("p.asc", {{0, 0, 0}}));
        }
        auto [cond, raw, hit] = run_Conductance(w, layer);
        ASSERT_TRUE(cond && raw && hit);
        // The middle cell is 10 m from both focal cells and sigma is 20 / 3 m, so each kernel
        // gives it exp(-1.125).
        double const mid = std::exp(-100.0 / (2.0 * (20.0 / 3.0) * (20.0 / 3.0)));
        EXPECT_EQ(at(*hit, 0, 1), 2.0f);
        EXPECT_EQ(at(*hit, 0, 0), 2.0f);
        // A source probability of 0 wipes out the weights but not the coverage: the hits checked
        // above stay at 2.
        if (zero) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(at(*raw, 0, c), 0.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(at(*raw, 0, 1), static_cast<float>(2.0 * mid));
        EXPECT_FLOAT_EQ(at(*cond, 0, 1), static_cast<float>(mid));
        // An end cell gets 1 from its own kernel and the weight at the full bandwidth, exp(-4.5),
        // from the other; the sum is divided by two hits.
        EXPECT_FLOAT_EQ(at(*cond, 0, 0), static_cast<float>((1.0 + std::exp(-4.5)) / 2.0));
    }
}

// Runs one kernel index over every landscape cell and answers its raster.
std::shared_ptr<ILayer_FLT32> run_Index(KernelWorld& w, std::shared_ptr<ILayer_INT32> layer,
                                        int metric, wchar_t const* file) {
    // Metrics are only switched on, so a second call on the same world computes the earlier metric
    // again as well.
    w.select({metric});
    // Loads the class tables from the paths set so far; a caller has to set its similarity or
    // contrast path before coming here.
    w.tables(layer);
    CEngine_XMWK engine(w.model, w.run_counter);
    EXPECT_EQ(engine.DoStatistics(layer), 1);
    return w.io->raster(file);
}

TEST(KernelSimilarity, WeightedMeanOfTheFocalClassesSimilarities) {
    // Linear kernels on B A B: at 20 m the neighbours, one cell away, weigh 0.5 and the
    // cells two away (unreached, beside reached ones) 0; at 5 m a kernel is its focal cell.
    struct Case {
        double bandwidth;
        double same; // similarity of A with A
        double middle, end;
    } const cases[] = {{20.0, 1.0, (1.0 + 0.25 + 0.25) / 2.0, (1.0 + 0.25) / 1.5},
                       {5.0, 0.8, 0.8, 1.0}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bandwidth);
        KernelWorld w;
        w.model->set_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, KERNEL_LINEAR);
        w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, c.bandwidth);
        w.model->set_StringProperty(pclTABLE_PATH_SIMILARITY,
                                    w.table("sim.qsq", {1, 3}, {{c.same, 0.5}, {0.5, 1.0}}));
        auto ksim = run_Index(w, w.grid({{3, 1, 3}}), xKSIMI, L"ksim");
        ASSERT_TRUE(ksim);
        EXPECT_EQ(at(*ksim, 0, 1), static_cast<float>(c.middle));
        EXPECT_EQ(at(*ksim, 0, 0), static_cast<float>(c.end));
        EXPECT_EQ(at(*ksim, 0, 2), static_cast<float>(c.end));
    }
}

TEST(KernelSimilarity, AMissingTableStopsThePassBeforeAnyProgress) {
    KernelWorld w;
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    w.select({xKSIMI});
    auto layer = w.grid({{1, 3}});
    // No similarity path has been set, so the model has no such table when the engine starts. The
    // run must throw and leave no raster behind.
    w.tables(layer);
    CEngine_XMWK engine(w.model, w.run_counter);
    EXPECT_EQ(thrown([&] { engine.DoStatistics(layer); }),
              L"Fatal error encountered: missing similarity table.");
    EXPECT_TRUE(w.io->order.empty());
}

TEST(KernelDiversity, SimpsonOfTheWeightedClassShares) {
    // Expected is 1 minus the sum of squared class shares, with linear weights of 1 at the focal
    // cell and 0.5 one cell away. In {1, 3} the shares are 2/3 and 1/3, so 1 - 4/9 - 1/9 = 4/9. In
    // {3, 1, 3} the two halves of class 3 add up to the weight of class 1, giving 0.5. The ND
    // corners of the cross must add nothing, or the three shares would not be equal.
    struct Case {
        char const* what;
        Rows rows;
        int r, c;
        double expected;
    } const cases[] = {
        {"two classes of equal weight", {{3, 1, 3}}, 0, 1, 0.5},
        {"a neighbour of half weight", {{1, 3}}, 0, 0, 4.0 / 9.0},
        {"three classes of equal weight",
         {{ND, 3, ND}, {4, 1, 4}, {ND, 3, ND}},
         1,
         1,
         1.0 - 1.0 / 3.0},
        {"one class", {{1, 1, 1}}, 0, 1, 0.0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        KernelWorld w;
        w.model->set_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, KERNEL_LINEAR);
        w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
        auto kdi = run_Index(w, w.grid(c.rows), xKDIVI, L"kdi");
        ASSERT_TRUE(kdi);
        EXPECT_EQ(at(*kdi, c.r, c.c), static_cast<float>(c.expected));
    }
}

TEST(KernelEdgeDensity, CheckerboardsUnderBothRulesAndWithContrast) {
    // Each cell has four differing side neighbours. Rule 4 gives 4 / 4 = 1. Rule 8 adds four equal
    // diagonal neighbours, each counted 1 / sqrt(2), so the share is 4 / (4 + 2.828) = 0.586. A
    // contrast of 0.5 between classes 1 and 3 halves both. All cells of a kernel have the same
    // share, so the kernel weights cancel out.
    struct Case {
        int rule;
        int metric;
        wchar_t const* file;
        double expected;
    } const cases[] = {
        {4, xKEDI, L"kedi", 1.0},
        {8, xKEDI, L"kedi", 4.0 / 6.82842712474619},
        {4, xKCWEDI, L"kwedi", 0.5},
        {8, xKCWEDI, L"kwedi", 0.5 * 4.0 / 6.82842712474619},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " metric " << c.metric);
        KernelWorld w;
        w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, c.rule);
        w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
        w.model->set_StringProperty(
            pclTABLE_PATH_EDGE_CONTRAST,
            w.table("con.qsq", {1, 3, BG}, {{0, 0.5, 1}, {0.5, 0, 1}, {1, 1, 0}}));
        // A side of 9 leaves room: a kernel of radius 2 around rows 3 to 5 covers rows 1 to 7, and
        // their neighbours end at 0 and 8.
        auto out = run_Index(w, w.grid(checkerboard(9)), c.metric, c.file);
        ASSERT_TRUE(out);
        // Kernels of radius 2 around the middle cells stay clear of the frame.
        for (int r = 3; r <= 5; ++r)
            for (int col = 3; col <= 5; ++col)
                EXPECT_FLOAT_EQ(at(*out, r, col), static_cast<float>(c.expected));
    }
}

TEST(KernelEdgeDensity, FrameNeighboursOfTheFirstRowAreEdges) {
    KernelWorld w;
    w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, 4);
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 5.0); // the kernel is the focal cell
    // In a single row the cells above and below belong to the frame. The middle cell thus has 2
    // edges out of 4 neighbours, 0.5; an end cell has a third one beside it, 0.75.
    auto kedi = run_Index(w, w.grid({{1, 1, 1}}), xKEDI, L"kedi");
    ASSERT_TRUE(kedi);
    EXPECT_EQ(at(*kedi, 0, 1), 0.5f);
    EXPECT_EQ(at(*kedi, 0, 0), 0.75f);
}

// Mixes classes 1, 3 and 4 with two background cells, one no-data cell and two cells of class 5
// outside the landscape. Class 5 occurs only as -5, yet the tables used with this grid list it
// too.
Rows mixed_Grid() {
    return {{1, 1, 3, 3, 4, 4},  {1, BG, 3, -5, 4, 4}, {1, 1, ND, 3, 3, 4},
            {4, 1, 1, 3, -5, 4}, {4, 4, 1, BG, 3, 3},  {4, 4, 1, 1, 3, 3}};
}

// With a contrast of 1 between all different classes the weighted index counts just what the plain
// one counts. The comparison is exact and covers the marked cells as well, so both must also agree
// on where no value is written.
TEST(KernelEdgeDensity, ContrastOneEverywhereGivesTheEdgeDensity) {
    for (int rule : {4, 8}) {
        SCOPED_TRACE(rule);
        KernelWorld w;
        w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, rule);
        w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 30.0);
        std::vector<int> const classes = {1, 3, 4, 5, BG};
        std::vector<std::vector<double>> ones(5, std::vector<double>(5, 1.0));
        // A class has no contrast with itself; the diagonal must be 0.
        for (int i = 0; i < 5; ++i)
            ones[i][i] = 0.0;
        w.model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST, w.table("con.qsq", classes, ones));
        auto layer = w.grid(mixed_Grid());
        auto kedi = run_Index(w, layer, xKEDI, L"kedi");
        auto kwedi = run_Index(w, layer, xKCWEDI, L"kwedi");
        ASSERT_TRUE(kedi && kwedi);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(at(*kedi, r, c), at(*kwedi, r, c)) << r << ", " << c;
    }
}

TEST(KernelEdgeDensity, AMissingContrastTableIsRefused) {
    KernelWorld w;
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    // Diversity needs no table and runs first, so its raster is already saved when the missing
    // contrast table stops the run.
    w.select({xKDIVI, xKCWEDI});
    auto layer = w.grid({{1, 3}});
    w.tables(layer);
    CEngine_XMWK engine(w.model, w.run_counter);
    EXPECT_EQ(thrown([&] { engine.DoStatistics(layer); }),
              L"Fatal error encountered: missing edge contrast table.");
    // The diversity raster, computed before, exists; no kwedi progress was reported.
    EXPECT_EQ(w.io->order.size(), 1u);
    EXPECT_EQ(engine.get_ProgressReporter()->get_Message(), L"Processing 2 cells [kdi].");
}

TEST(KernelIndices, EveryNonFocalCellHoldsMinus999) {
    KernelWorld w;
    // Conductance is included to keep the 25 % in force; without it each landscape cell would
    // become a focal cell. 100 / 25 = 4 gives spacing 2, so the focal cells are those with even
    // row and even column.
    w.select({xCONDUCTANCE, xKDIVI, xKEDI});
    w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 25.0);
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 30.0);
    auto layer = w.grid(checkerboard(10));
    CEngine_UNIK engine(w.model, w.run_counter);
    ASSERT_EQ(engine.DoStatistics(layer), 1);
    for (wchar_t const* file : {L"kdi", L"kedi"}) {
        auto out = w.io->raster(file);
        ASSERT_TRUE(out);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                float const v = at(*out, r, c);
                if (r % 2 == 0 && c % 2 == 0) {
                    // A real index value lies from 0 up to, but below, 1, so it cannot be confused
                    // with the marker.
                    EXPECT_GE(v, 0.0f);
                    EXPECT_LT(v, 1.0f);
                } else {
                    EXPECT_EQ(v, -999.0f);
                }
            }
    }
    EXPECT_FALSE(w.logs.log->has(
        L"Sampling intensity for all cell metrics except conductance is always elevated to 100%."));
}

// Answers only the one focal cell it is given, when given one.
struct SingleFocalEngine : CEngine_XMWK {
    SingleFocalEngine(std::shared_ptr<IModel_CAT> model, int& run, bool every)
        : CEngine_XMWK(std::move(model), run), m_Every(every) {}
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override {
        // Goes past the moving-window DoStatistics to the uniform-points one, so that one test
        // class can stand for both kinds.
        if (!m_Every)
            return CEngine_UNIK::DoStatistics(layer);
        // The flag must be set before the statistics start, because the choice of focal cells
        // depends on it.
        m_EveryCell = true;
        return DoStatisticsIMPL(layer);
    }
    std::vector<CSpreaderCell> pick_UniformFocalCells(std::shared_ptr<ILayer_INT32> layer,
                                                      double cell_size) override {
        // The base choice still runs, with its checks, even if its result is then replaced by the
        // single cell.
        auto all = CEngine_XMWK::pick_UniformFocalCells(layer, cell_size);
        if (only.row < 0)
            return all;
        return {only};
    }
    bool m_Every;
    // Budget, row and column. Row -1 means that no cell was given and all focal cells are used;
    // real rows count from 1.
    CSpreaderCell only{0.0, -1, -1};
};

// Runs the whole grid once and then each focal cell alone on a new engine. Anything left over from
// one focal cell to the next would make the two results differ. The test goes through both kinds,
// with conductance and four indices.
TEST(KernelFaults, FocalValuesMatchAFreshSurfaceAndNonLandscapeCellsAreMarked) {
    wchar_t const* const files[] = {L"ksim", L"kdi", L"kedi", L"kwedi"};
    for (bool every : {false, true}) {
        SCOPED_TRACE(every ? "moving window" : "uniform points");
        KernelWorld w(every ? ANALYSIS_XMWK : ANALYSIS_UNIK);
        w.select({xCONDUCTANCE, xKSIMI, xKDIVI, xKEDI, xKCWEDI});
        w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 25.0);
        std::vector<int> const classes = {1, 3, 4, 5, BG};
        w.model->set_StringProperty(pclTABLE_PATH_SIMILARITY, w.table("sim.qsq", classes,
                                                                      {{1, 0.5, 0.2, 0.1, 0},
                                                                       {0.5, 1, 0.4, 0.3, 0},
                                                                       {0.2, 0.4, 1, 0.6, 0},
                                                                       {0.1, 0.3, 0.6, 1, 0},
                                                                       {0, 0, 0, 0, 1}}));
        w.model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST, w.table("con.qsq", classes,
                                                                         {{0, 0.5, 0.2, 0.1, 1},
                                                                          {0.5, 0, 0.4, 0.3, 1},
                                                                          {0.2, 0.4, 0, 0.6, 1},
                                                                          {0.1, 0.3, 0.6, 0, 1},
                                                                          {1, 1, 1, 1, 0}}));
        auto layer = w.grid(mixed_Grid());
        w.tables(layer);
        SingleFocalEngine full(w.model, w.run_counter, every);
        ASSERT_EQ(full.DoStatistics(layer), 1);
        std::map<std::wstring, std::shared_ptr<ILayer_FLT32>> whole;
        for (auto const* f : files)
            whole[f] = w.io->raster(std::wstring(L"/") + f);
        // Taken now, because the saved rasters are cleared in the loop below.
        auto raw = w.io->raster(L"raw_conductance");
        auto cond = w.io->raster(L"/conductance");
        std::vector<double> sums(64, 0.0);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                // Cell values are class indices here, no longer the class values given to grid().
                // Above 2 is a landscape class, 2 is background inside the landscape, and -3 or
                // lower is a cell outside it.
                int const v = layer->get_Cell(r + 1, c + 1);
                SCOPED_TRACE(testing::Message() << r << ", " << c << " index " << v);
                if (v <= 2) {
                    for (auto const* f : files)
                        EXPECT_EQ(at(*whole[f], r, c), -999.0f);
                    // Conductance rasters tell cells outside the landscape, -2, from no-data and
                    // background, -999. The index rasters mark all of them -999.
                    EXPECT_EQ(at(*cond, r, c), v <= -3 ? -2.0f : -999.0f);
                    EXPECT_EQ(at(*raw, r, c), v <= -3 ? -2.0f : -999.0f);
                    continue;
                }
                // raster() returns the first matching name, so rasters of earlier runs must go or
                // one of them would be compared with itself.
                w.io->saved.clear();
                SingleFocalEngine alone(w.model, w.run_counter, every);
                alone.only = {0.0, r + 1, c + 1};
                ASSERT_EQ(alone.DoStatistics(layer), 1);
                for (auto const* f : files) {
                    auto one = w.io->raster(std::wstring(L"/") + f);
                    ASSERT_TRUE(one);
                    EXPECT_EQ(at(*one, r, c), at(*whole[f], r, c)) << qtr::to_utf8(f);
                }
                auto one_raw = w.io->raster(L"raw_conductance");
                ASSERT_TRUE(one_raw);
                // Adds up the single-kernel sums, i running through the 6 x 6 grid row by row: i =
                // 13 is row 2, column 1. Marked cells are skipped, as their -999 or -2 are no
                // weights.
                for (int i = 0; i < 36; ++i) {
                    if (layer->get_Cell(i / 6 + 1, i % 6 + 1) > 2)
                        sums[i] += at(*one_raw, i / 6, i % 6);
                }
            }
        for (int i = 0; i < 36; ++i) {
            if (layer->get_Cell(i / 6 + 1, i % 6 + 1) > 2) {
                // Summing per cell in the test and inside the engine rounds differently, so a
                // small tolerance is allowed, unlike the exact match of the focal values.
                EXPECT_NEAR(at(*raw, i / 6, i % 6), sums[i], 1e-5) << i;
            }
        }
    }
}

TEST(KernelFaults, NegativeResistanceIsABarrierAndWarnsOncePerGrid) {
    KernelWorld w;
    conductance_At(w, 100.0, 30.0, KERNEL_GAUSSIAN); // one focal cell at (3, 3)
    w.select({xKDIVI});
    w.model->set_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 1);
    w.model->set_OptionStatus(xUSE_RESISTANCE_GRID, true);
    // Resistance 1 everywhere except column 4, which forms a wall from top to bottom right beside
    // the focal cell in column 3.
    Rows resistance = open_Grid(7, 7);
    for (auto& row : resistance)
        row[4] = ND; // -2 once loaded
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, w.ascii("r.asc", resistance));
    auto layer = w.grid(open_Grid(7, 7));
    CEngine_UNIK engine(w.model, w.run_counter);
    // A negative cost would hand budget back at each step, so a spread that accepted it might
    // hardly end; the time limit would show that.
    auto const start = std::chrono::steady_clock::now();
    ASSERT_EQ(engine.DoStatistics(layer), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Counted and not just looked for, because two metrics spread over the same resistance grid
    // and must give one warning together.
    int warnings = 0;
    for (auto const& l : w.logs.log->lines)
        if (l.text == L"Negative resistance values are treated as impassable.") {
            EXPECT_EQ(l.level, SEV_WARNING);
            ++warnings;
        }
    EXPECT_EQ(warnings, 1); // conductance and diversity meet the same wall
    auto raw = w.io->raster(L"raw_conductance");
    auto hit = w.io->raster(L"hit_conductance");
    ASSERT_TRUE(raw && hit);
    // The wall cell is touched but not entered, so it has the weight of the full bandwidth,
    // exp(-30 * 30 / 200).
    EXPECT_FLOAT_EQ(at(*raw, 3, 4), static_cast<float>(std::exp(-4.5))); // the wall's rim
    EXPECT_EQ(at(*raw, 3, 5), 0.0f);                                     // behind the wall
    // Column 5 is only two cells from the focal cell and so within the radius of 3. It counts as
    // covered although no weight gets through.
    EXPECT_EQ(at(*hit, 3, 5), 1.0f);
}

TEST(KernelFaults, AnOutputNoDataOf1000KeepsEveryFocalValue) {
    KernelWorld w;
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    auto layer = w.grid(checkerboard(5));
    // Changed on the layer's info after the rows were imported, so only what the engine does with
    // the value is affected.
    layer->get_LayerINFO()->set_NoDataValue(1000);
    auto kdi = run_Index(w, layer, xKDIVI, L"kdi");
    ASSERT_TRUE(kdi);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // Every kernel on a checkerboard holds both classes, which puts the index strictly
            // between 0 and 1. A marker in place of a focal value would fall outside these bounds.
            EXPECT_GT(at(*kdi, r, c), 0.0f);
            EXPECT_LT(at(*kdi, r, c), 1.0f);
        }
}

TEST(KernelFaults, AGridWithoutLandscapeCellsWritesRastersWithoutFocalCells) {
    KernelWorld w;
    w.select({xCONDUCTANCE, xKDIVI});
    w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 25.0);
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    // Nothing but no-data and cells of classes 3 and 5 outside the landscape. The run must succeed
    // with zero focal cells and still save all four rasters, three for conductance and one for
    // diversity.
    auto layer = w.grid({{ND, -3, -5}, {ND, ND, -5}});
    CEngine_UNIK engine(w.model, w.run_counter);
    ASSERT_EQ(engine.DoStatistics(layer), 1);
    EXPECT_EQ(w.io->order.size(), 4u);
    auto kdi = w.io->raster(L"kdi");
    auto cond = w.io->raster(L"/conductance");
    ASSERT_TRUE(kdi && cond);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(at(*kdi, r, c), -999.0f);
            EXPECT_EQ(at(*cond, r, c), layer->get_Cell(r + 1, c + 1) <= -3 ? -2.0f : -999.0f);
        }
    EXPECT_EQ(engine.get_ProgressReporter()->get_Message(), L"Processing 0 cells [kdi].");
}

TEST(KernelFaults, AHaltedOrUnsavedGridLeavesNoEmptyNumberedFolder) {
    // Two ways for a grid to end without output: the run is refused before any metric starts, or
    // the only raster cannot be saved. KernelIO returns its error before it creates a file, so a
    // folder made for that raster would be left empty.
    struct Case {
        char const* what;
        std::vector<int> metrics;
        std::set<std::wstring> failing;
    } const cases[] = {
        {"no cell metric selected", {xTRAVERSABILITY}, {}},
        {"every raster refused", {xKDIVI}, {L"/kdi"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        for (int type : {ANALYSIS_UNIK, ANALYSIS_XMWK}) {
            SCOPED_TRACE(type);
            KernelWorld w(static_cast<enumAnalysisType>(type));
            for (int metric : c.metrics)
                w.model->set_MetricStatus(metric, true);
            w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
            w.io->failing = c.failing;
            std::wstring const line = w.ascii("land.asc", checkerboard(4));
            // The grid goes in through the batch list, as Proceed works on that list and not on a
            // layer handed to it.
            qtr::CBatchEntry entry(line.c_str(), false);
            w.model->get_GrdBatch()->add_Layer(
                qtr::get_Session()->BatchLiner()->import_Entry(entry));
            std::unique_ptr<CEngine_UNIK> engine =
                type == ANALYSIS_UNIK ? std::make_unique<CEngine_UNIK>(w.model, w.run_counter)
                                      : std::make_unique<CEngine_XMWK>(w.model, w.run_counter);
            // Proceed does not let the refusal out as an exception; the outcome shows it as no
            // grid analysed.
            engine->Proceed();
            EXPECT_EQ(engine->get_RunOutcome().grids_analysed, 0);
            // The shared "_out" may stay; no numbered folder inside it does.
            std::filesystem::path const out = w.dir.path() / "_out";
            if (std::filesystem::exists(out)) {
                EXPECT_EQ(qtr_test::names_In(out), std::vector<std::string>{});
            }
        }
    }
}

TEST(KernelFaults, AFailedSaveIsAnErrorAndTheGridFails) {
    // A raster to refuse, the names that must still be saved, in order, and a description that
    // must not be logged as written, or null to leave that check out. One refused raster does not
    // stop the ones after it.
    struct Case {
        wchar_t const* failing;
        std::vector<std::wstring> saved;
        wchar_t const* logged; // its "output file is" line must be missing
    } const cases[] = {
        {L"kdi", {L"kedi.asc"}, L"kernel diversity index"},
        {L"raw_conductance",
         {L"conductance.asc", L"hit_conductance.asc", L"kdi.asc", L"kedi.asc"},
         nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(qtr::to_utf8(c.failing));
        KernelWorld w;
        w.select({xKDIVI, xKEDI});
        // The case expecting several rasters is the one that needs conductance; the other expects
        // edge density alone.
        if (c.saved.size() > 1)
            w.select({xCONDUCTANCE});
        w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
        w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 25.0);
        w.io->failing = {std::wstring(L"/") + c.failing};
        std::wstring const line = w.ascii("land.asc", checkerboard(4));
        qtr::CBatchEntry entry(line.c_str(), false);
        w.model->get_GrdBatch()->add_Layer(qtr::get_Session()->BatchLiner()->import_Entry(entry));
        CEngine_UNIK engine(w.model, w.run_counter);
        engine.Proceed();
        std::wstring const grid = w.dir.file("land.asc");
        std::wstring const folder = (w.dir.path() / "_out" / "uniform_1").wstring();
        EXPECT_TRUE(
            w.logs.log->has(L"Cannot save output raster: " + folder + L"/" + c.failing + L".asc"));
        for (auto const& l : w.logs.log->lines) {
            // rfind with position 0 matches only at the start of the line, so this picks the save
            // errors and checks their severity.
            if (l.text.rfind(L"Cannot save", 0) == 0) {
                EXPECT_EQ(l.level, SEV_ERROR);
            }
            if (c.logged) {
                EXPECT_EQ(l.text.find(c.logged + std::wstring(L" output file is")),
                          std::wstring::npos);
            }
        }
        std::vector<std::wstring> saved;
        // Cuts off the folder and the slash after it, leaving bare file names such as kedi.asc to
        // compare.
        for (auto const& name : w.io->order)
            saved.push_back(name.substr(folder.size() + 1));
        EXPECT_EQ(saved, c.saved);
        EXPECT_TRUE(w.logs.log->has(L"Analysis failed for file: " + grid));
        // A single lost raster is enough for the grid not to count as analysed, while the run
        // itself still reaches its end and is marked completed.
        EXPECT_EQ(engine.get_RunOutcome().rasters_unwritten, 1);
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 0);
        EXPECT_TRUE(engine.get_RunOutcome().completed);
    }
}

} // namespace

namespace {

TEST(KernelCancel, ACancelRequestStopsThePassBeforeAnythingIsSaved) {
    KernelWorld w;
    w.select({xCONDUCTANCE, xKDIVI});
    w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 25.0);
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    auto layer = w.grid(checkerboard(6));
    CEngine_UNIK engine(w.model, w.run_counter);
    // Requested before the run starts, so the engine has to notice it within the pass itself.
    // DoStatistics passes the interruption on to its caller, and neither a raster nor an output
    // message may exist by then.
    engine.get_ProgressReporter()->set_Status(ENGINE_CANCEL_REQUESTED);
    EXPECT_THROW(engine.DoStatistics(layer), user_interruption);
    EXPECT_TRUE(w.io->order.empty());
    for (auto const& l : w.logs.log->lines)
        EXPECT_EQ(l.text.find(L"output file is"), std::wstring::npos);
}

} // namespace
