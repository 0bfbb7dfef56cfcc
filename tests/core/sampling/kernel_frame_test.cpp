/*
 * Checks how the kernel engines set themselves up: which resistance and probability providers they
 * pick, where focal cells lie, how budget, radius and weights follow from the bandwidth, and which
 * settings they refuse. The tests build a KernelWorld, set model properties, make a grid and
 * mostly call a single engine method; a few run DoStatistics whole and look at what KernelIO kept.
 * Refusals are compared as full message texts through thrown(). Engine cells count from 1 while
 * expected rows and columns count from 0, hence the -1 where focal cells are read.
 */
#include "kernel_fixture.h"

#include "core/services/qtr_exception.h"

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace qtr;
using namespace qtr_test;

// Three cells each of classes 1, 3 and 5. In the engine's coordinates, which count from 1, cell
// (1, 1) holds class 1, (1, 3) class 3 and (2, 2) class 5.
Rows three_Classes() {
    return {{1, 1, 3}, {1, 5, 3}, {5, 5, 3}};
}

// Tells by dynamic_cast whether the object behind a base pointer is a T or derives from it. A null
// pointer gives false, so a provider that was not made fails the expectation.
template <class T, class P> bool is(std::shared_ptr<P> const& p) {
    return dynamic_cast<T*>(p.get()) != nullptr;
}

// Options are only switched on as the test goes, never off again, so each step shows which one
// wins over those already set.
TEST(KernelProviders, ResistanceChoiceFollowsKernelTypeThenTableBeforeGrid) {
    KernelWorld w;
    auto layer = w.grid(three_Classes());
    std::wstring const table = w.table("res.qsq", {1, 3, 5}, {{1, 2, 3}, {2, 1, 2}, {3, 2, 1}});
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, table);
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID,
                                w.ascii("res.asc", three_Classes()));
    // Has to follow the setting of the table path, because the class tables are built from the
    // paths known at this moment.
    w.tables(layer);
    CEngine_UNIK engine(w.model, w.run_counter);

    // Standard kernels ask no option.
    EXPECT_TRUE(is<CProvider_ResistanceONE>(engine.getProvider_Resistance(layer)));
    // Type 1 makes the engine look at the resistance options. None is on yet, so the first request
    // must throw.
    w.model->set_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 1);
    EXPECT_EQ(thrown([&] { engine.getProvider_Resistance(layer); }),
              L"Model error: no resistance option selected.");
    w.model->set_OptionStatus(xUSE_RESISTANCE_GRID, true);
    EXPECT_TRUE(is<CProvider_ResistanceGRID>(engine.getProvider_Resistance(layer)));
    // The grid option is still on here, so getting the table provider proves that the table is
    // looked at first.
    w.model->set_OptionStatus(xUSE_RESISTANCE_TABLE, true);
    EXPECT_TRUE(is<CProvider_ResistanceTABLE>(engine.getProvider_Resistance(layer)));
}

TEST(KernelProviders, ProbabilityChoiceIsTableBeforeGridBeforeNone) {
    KernelWorld w;
    auto layer = w.grid(three_Classes());
    // KernelWorld switches this option on for every model; without clearing it the "none selected"
    // error could not be reached.
    w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_NONE, false);
    CEngine_UNIK engine(w.model, w.run_counter);
    EXPECT_EQ(thrown([&] { engine.getProvider_Probability(layer); }),
              L"Model error: no source probability option selected.");
    w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_NONE, true);
    EXPECT_TRUE(is<CProvider_ProbabilityNONE>(engine.getProvider_Probability(layer)));
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_GRID,
                                w.ascii("p.asc", three_Classes()));
    // NONE stays on from the step above, so the grid provider shows that the grid goes before it.
    // In the same way the table request below is made with both other options on.
    w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_GRID, true);
    EXPECT_TRUE(is<CProvider_ProbabilityGRID>(engine.getProvider_Probability(layer)));
    w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_TABLE, true);
    // An empty table path names no file.
    EXPECT_EQ(thrown([&] { engine.getProvider_Probability(layer); }), L"Cannot find table: ");
}

// Both providers load the same numbers but scale them differently: a resistance is the file value
// as it stands, a probability is a percentage divided by 100. So 50 gives 50.0 and 0.5. The
// no-data cell becomes -2 on loading, which the probability provider turns into -2 / 100 = -0.02.
TEST(KernelProviders, GridCellsHoldTheFileValuesAndMinusTwoForNoData) {
    KernelWorld w;
    auto layer = w.grid(three_Classes());
    w.model->set_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 1);
    w.model->set_OptionStatus(xUSE_RESISTANCE_GRID, true);
    w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_GRID, true);
    // Cell (1, 2) in the calls below is the ND of the first row, (2, 1) the 0 and (3, 3) the 250.
    // A resistance of 250 must come back uncapped.
    Rows const values = {{50, ND, 7}, {0, 100, 7}, {50, 50, 250}};
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, w.ascii("r.asc", values));
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_GRID, w.ascii("p.asc", values));
    CEngine_UNIK engine(w.model, w.run_counter);
    auto resistance = engine.getProvider_Resistance(layer);
    auto probability = engine.getProvider_Probability(layer);
    EXPECT_EQ(resistance->get_Resistance(3, 1, 2), -2.0);
    EXPECT_DOUBLE_EQ(probability->get_Probability(1, 2), -0.02);
    EXPECT_EQ(resistance->get_Resistance(3, 1, 1), 50.0);
    EXPECT_DOUBLE_EQ(probability->get_Probability(1, 1), 0.5);
    EXPECT_EQ(resistance->get_Resistance(3, 3, 3), 250.0);
    EXPECT_DOUBLE_EQ(probability->get_Probability(2, 1), 0.0);
}

TEST(KernelProviders, UnprovidedClassValueFillsThePairsOfUnlistedClasses) {
    KernelWorld w;
    auto layer = w.grid(three_Classes()); // classes 1, 3, 5; the table lists 1 and 3
    // The two off-diagonal values differ on purpose. From class 1 to class 3 the table says 2,
    // from class 3 to class 1 it says 4, so swapping row and column would be noticed.
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE,
                                w.table("res.qsq", {1, 3}, {{1, 2}, {4, 1}}));
    w.model->set_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 1);
    w.model->set_OptionStatus(xUSE_RESISTANCE_TABLE, true);
    w.tables(layer);
    CEngine_UNIK engine(w.model, w.run_counter);
    auto resistance = engine.getProvider_Resistance(layer);
    // Set after the provider exists and before any lookup; it takes the place of each table value
    // that a class absent from the file would need.
    resistance->set_unprovidedClassVALUE(8.5);
    // The table is addressed by census index and not by class value, so class values are
    // translated first. The index picks the row, the cell's own class the column.
    auto idx = [&](int v) { return layer->get_Census()->class_index(v); };
    // (row, col) of a cell of class 1, 3 and 5.
    struct Cell {
        int r, c;
    } const c1{1, 1}, c3{1, 3}, c5{2, 2};
    EXPECT_EQ(resistance->get_Resistance(idx(1), c3.r, c3.c), 2.0);
    EXPECT_EQ(resistance->get_Resistance(idx(3), c1.r, c1.c), 4.0);
    EXPECT_EQ(resistance->get_Resistance(idx(1), c5.r, c5.c), 8.5);
    EXPECT_EQ(resistance->get_Resistance(idx(5), c3.r, c3.c), 8.5);
    // Even the pair of class 5 with itself takes the fill value; no resistance of 1 is assumed for
    // equal classes.
    EXPECT_EQ(resistance->get_Resistance(idx(5), c5.r, c5.c), 8.5);
    // A background cell reads the row of its class.
    EXPECT_EQ(resistance->get_Resistance(-idx(3), c1.r, c1.c), 4.0);
}

TEST(KernelProviders, RefuseAGridOfAnotherSizeAndATableTheModelCouldNotLoad) {
    KernelWorld w;
    auto layer = w.grid(three_Classes());
    w.model->set_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 1);
    CEngine_UNIK engine(w.model, w.run_counter);

    // Two rows and two columns against a 3 x 3 landscape. The error text quotes the entire batch
    // line, not just the file path, which is why the string is kept.
    std::wstring const small = w.ascii("small.asc", {{1, 1}, {1, 1}});
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, small);
    w.model->set_OptionStatus(xUSE_RESISTANCE_GRID, true);
    EXPECT_EQ(thrown([&] { engine.getProvider_Resistance(layer); }),
              L"Error loading layer: " + small +
                  L" (its rows and columns differ from the landscape's)");
    std::wstring const missing = w.dir.file("missing.asc") + L", 10, 999, 3, 3, IDF_ASCII";
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, missing);
    EXPECT_EQ(thrown([&] { engine.getProvider_Resistance(layer); }),
              L"Error loading layer: " + missing);

    // The file exists but does not parse, which must read "Cannot load". A path without a file, as
    // at the end of this test, must read "Cannot find".
    write_File(w.dir.path() / "broken.qsq", "not a table\n");
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, w.dir.file("broken.qsq"));
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_TABLE, w.dir.file("broken.qsq"));
    // Tries to load both tables from the broken file. No error is expected here; it surfaces
    // later, when a provider is asked for.
    w.tables(layer);
    w.model->set_OptionStatus(xUSE_RESISTANCE_TABLE, true);
    EXPECT_EQ(thrown([&] { engine.getProvider_Resistance(layer); }),
              L"Cannot load table: " + w.dir.file("broken.qsq"));
    w.model->set_OptionStatus(xUSE_SOURCE_PROBABILITY_TABLE, true);
    EXPECT_EQ(thrown([&] { engine.getProvider_Probability(layer); }),
              L"Cannot load table: " + w.dir.file("broken.qsq"));
    // The class tables are not rebuilt after this change, yet the message names the new path: the
    // provider looks at the path as it is when the request is made.
    w.model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, w.dir.file("none.qsq"));
    EXPECT_EQ(thrown([&] { engine.getProvider_Resistance(layer); }),
              L"Cannot find table: " + w.dir.file("none.qsq"));
}

// A rows x cols grid filled with one class value, so that every cell is landscape unless the
// caller passes a special value.
Rows open_Grid(int rows, int cols, int v = 1) {
    return Rows(static_cast<std::size_t>(rows),
                std::vector<int>(static_cast<std::size_t>(cols), v));
}

// One sampling set-up and the focal rows and columns it must give. Type 1 reads the percentage,
// type 2 the distance in metres; the other number is a filler. The expected focal cells are all
// crossings of focal_rows and focal_cols.
struct SpacingCase {
    int rows, cols;
    int type;
    double percentage;
    double distance;
    std::vector<int> focal_rows; // user rows
    std::vector<int> focal_cols;
};

class Spacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(Spacing, PlacesFocalCellsOnACentredGrid) {
    SpacingCase const& sc = GetParam();
    KernelWorld w;
    // Conductance must be selected, otherwise the engine raises the sampling intensity to 100 %
    // and makes each landscape cell a focal cell.
    w.select({xCONDUCTANCE});
    w.model->set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, sc.type);
    w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, sc.percentage);
    w.model->set_DoubleProperty(UNIPOINTS_CELL_DISTANCE, sc.distance);
    auto layer = w.grid(open_Grid(sc.rows, sc.cols));
    CEngine_UNIK engine(w.model, w.run_counter);
    auto focal = engine.pick_UniformFocalCells(layer, 10.0);
    std::set<int> rows, cols;
    for (auto const& f : focal) {
        rows.insert(f.row - 1);
        cols.insert(f.col - 1);
        // Picking only places the cells; the budget is still 0 at this stage.
        EXPECT_EQ(f.budget, 0.0);
    }
    EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), sc.focal_rows);
    EXPECT_EQ(std::vector<int>(cols.begin(), cols.end()), sc.focal_cols);
    // The two sets alone would also match a mere diagonal. The count asks for the full product,
    // for instance 5 x 5 = 25 cells at spacing 2.
    EXPECT_EQ(focal.size(), sc.focal_rows.size() * sc.focal_cols.size());
}

// In the distance cases the 10 m cells turn 30 m into spacing 3 and 25 m into 2, the fraction
// being dropped. The first focal row agrees with half the remainder of size over spacing: 11 mod 3
// = 2 gives row 1, 10 mod 3 = 1 gives row 0. With the huge distance the whole side is remainder,
// so 9 rows give 4 and 7 columns give 3.
INSTANTIATE_TEST_SUITE_P(
    Kernel, Spacing,
    ::testing::Values(
        // 100 cells at 25 %: 100 / 25 = 4, spacing 2; at 30 %: 100 / 30 = 3, spacing 1.
        SpacingCase{10, 10, 1, 25.0, 0.0, {0, 2, 4, 6, 8}, {0, 2, 4, 6, 8}},
        SpacingCase{
            10, 10, 1, 30.0, 0.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // 11 rows at spacing 3 start one row in; 10 rows start at the first.
        SpacingCase{11, 10, 2, 50.0, 30.0, {1, 4, 7, 10}, {0, 3, 6, 9}},
        SpacingCase{10, 10, 2, 50.0, 25.0, {0, 2, 4, 6, 8}, {0, 2, 4, 6, 8}},
        // A spacing beyond the integer range leaves one focal cell, in the middle.
        SpacingCase{9, 7, 2, 50.0, 1e300, {4}, {3}}));

// The moving-window kind as its DoStatistics sets it up.
struct EveryCellEngine : CEngine_XMWK {
    using CEngine_XMWK::CEngine_XMWK;
    // Lets a test call pick_UniformFocalCells by itself, without the DoStatistics run that would
    // otherwise set the flag.
    void every_Cell() { m_EveryCell = true; }
};

// Turns focal cells into zero-based (row, column) pairs and keeps their order, so comparing the
// result also checks that cells come row by row.
std::vector<std::pair<int, int>> user_Cells(std::vector<CSpreaderCell> const& focal) {
    std::vector<std::pair<int, int>> cells;
    for (auto const& f : focal)
        cells.emplace_back(f.row - 1, f.col - 1);
    return cells;
}

TEST(KernelFrame, FocalCellsAreLandscapeCellsForBothKinds) {
    KernelWorld w;
    // 999 is recoded to index 2 inside the landscape; -5 lies outside it.
    auto layer = w.grid({{1, BG, -5}, {ND, 3, 1}});
    CEngine_UNIK engine(w.model, w.run_counter);
    // No conductance is selected, so the uniform-points engine goes to full sampling and logs the
    // message checked below. Both engines must then agree on the same three cells.
    w.select({xKDIVI});
    std::vector<std::pair<int, int>> const expected = {{0, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(user_Cells(engine.pick_UniformFocalCells(layer, 10.0)), expected);
    EveryCellEngine every(w.model, w.run_counter);
    every.every_Cell();
    EXPECT_EQ(user_Cells(every.pick_UniformFocalCells(layer, 10.0)), expected);
    EXPECT_TRUE(w.logs.log->has(
        L"Sampling intensity for all cell metrics except conductance is always elevated to 100%."));
    // Counts 1, BG, 3 and the last 1. The no-data cell and the -5 are left out, so the landscape
    // count is one more than the three focal cells.
    EXPECT_EQ(engine.count_Landscape(layer), 4); // the index-2 cell counts
}

TEST(KernelFrame, RefusesBadKernelParametersWithTheirMessages) {
    // Type 1 cases vary the percentage, the type 2 case the distance. On the 10 x 10 grid 0.5 % is
    // half a cell, less than one focal cell, and 5 m is below the 10 m cell size.
    struct Case {
        char const* what;
        int type;
        double percentage, distance;
        std::wstring message;
    } const cases[] = {
        {"zero percentage", 1, 0.0, 0.0, L"Bad parameter: sampling intensity percentage is 0."},
        {"negative percentage", 1, -5.0, 0.0,
         L"Bad parameter: sampling intensity percentage (UNIPOINTS_PERCENTAGE) must lie between 0 "
         L"and 100."},
        {"percentage above 100", 1, 150.0, 0.0,
         L"Bad parameter: sampling intensity percentage (UNIPOINTS_PERCENTAGE) must lie between 0 "
         L"and 100."},
        {"no focal cell", 1, 0.5, 0.0,
         L"Bad parameter: sampling intensity percentage (UNIPOINTS_PERCENTAGE) gives less than one "
         L"focal cell."},
        {"distance below the cell size", 2, 50.0, 5.0,
         L"Bad parameter: focal-cell distance (UNIPOINTS_CELL_DISTANCE) is less than the cell "
         L"size."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per case, since properties and selected metrics stay on the model.
        KernelWorld w;
        w.select({xCONDUCTANCE});
        w.model->set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, c.type);
        w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, c.percentage);
        w.model->set_DoubleProperty(UNIPOINTS_CELL_DISTANCE, c.distance);
        auto layer = w.grid(open_Grid(10, 10));
        CEngine_UNIK engine(w.model, w.run_counter);
        EXPECT_EQ(thrown([&] { engine.pick_UniformFocalCells(layer, 10.0); }), c.message);
    }
    {
        // A distance spaces the focal cells: the percentage is not read, 0 or not.
        KernelWorld w;
        w.select({xCONDUCTANCE});
        w.model->set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 2);
        w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 0.0);
        w.model->set_DoubleProperty(UNIPOINTS_CELL_DISTANCE, 50.0);
        auto layer = w.grid(open_Grid(10, 10));
        CEngine_UNIK engine(w.model, w.run_counter);
        // 50 m is five cells, so a side of ten cells holds two focal rows and two focal columns.
        EXPECT_EQ(engine.pick_UniformFocalCells(layer, 10.0).size(), 4u);
    }
    KernelWorld w;
    CEngine_UNIK engine(w.model, w.run_counter);
    // Output arguments of the calls below, started at values that no valid kernel gives.
    int radius = -1;
    double budget = -1.0;
    for (double bandwidth : {0.0, -10.0})
        EXPECT_EQ(thrown([&] {
                      engine.get_KernelRadiusAndBankAccount(0, bandwidth, 10.0, radius, budget);
                  }),
                  L"Bad parameter: kernel bandwidth (UNIPOINTS_BANDWIDTH) must be greater than 0.");
    // The kernel function is tested first.
    EXPECT_EQ(thrown([&] { engine.get_KernelRadiusAndBankAccount(3, 0.0, 10.0, radius, budget); }),
              L"Input error: unknown kernel type [3]");
    // The bandwidth of 50 is valid here, so only the function number can be the cause. Numbers 0
    // to 2 are the known functions; -1 and 3 lie just outside on either side.
    EXPECT_EQ(
        thrown([&] { engine.get_KernelRadiusAndBankAccount(-1, 50.0, 10.0, radius, budget); }),
        L"Input error: unknown kernel type [-1]");
}

TEST(KernelFrame, BudgetAndRadiusFromBandwidthAndCellSize) {
    {
        // A distance spaces the focal cells: the percentage is not read, 0 or not.
        KernelWorld w;
        w.select({xCONDUCTANCE});
        w.model->set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 2);
        w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 0.0);
        w.model->set_DoubleProperty(UNIPOINTS_CELL_DISTANCE, 50.0);
        auto layer = w.grid(open_Grid(10, 10));
        CEngine_UNIK engine(w.model, w.run_counter);
        EXPECT_EQ(engine.pick_UniformFocalCells(layer, 10.0).size(), 4u);
    }
    KernelWorld w;
    CEngine_UNIK engine(w.model, w.run_counter);
    int radius = -1;
    double budget = -1.0;
    // The budget is the bandwidth in cells and keeps its fraction, 250 / 30 = 8.33; the radius is
    // in whole cells, 8.
    engine.get_KernelRadiusAndBankAccount(0, 250.0, 30.0, radius, budget);
    EXPECT_DOUBLE_EQ(budget, 250.0 / 30.0);
    EXPECT_EQ(radius, 8);
    // A bandwidth far beyond the grid keeps the radius within the grid's diagonal.
    auto layer = w.grid(open_Grid(3, 4));
    // The diagonal of 3 x 4 cells is sqrt(9 + 16) = 5, which caps the radius. The budget is not
    // capped and stays 1e300 / 10. Without the cap a radius of that size could not be held in an
    // int.
    engine.get_KernelRadiusAndBankAccount(2, 1e300, 10.0, radius, budget, layer.get());
    EXPECT_EQ(radius, 5);
    EXPECT_DOUBLE_EQ(budget, 1e299);
}

TEST(KernelFrame, WeightsAtTheBandwidthAndAtTheFocalCell) {
    KernelWorld w;
    CEngine_UNIK engine(w.model, w.run_counter);
    // Weight of each kernel function at distance d = w. For the first one sigma is w / 3, so the
    // exponent is -(50 * 50) / (2 * (50 / 3) * (50 / 3)) = -4.5.
    double const expected[] = {std::exp(-4.5), 0.0, 0.01};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Budget 5 cells of 10 m, bandwidth 50 m: a record with no budget left lies at d = w.
        std::vector<SpreadOutputCell> records(3);
        // Distance comes from the budget spent: (5 - 0) * 10 = 50 m for the first record and (5 -
        // 5) * 10 = 0 m for the second, the focal cell. The third is isolated and must keep weight
        // 0 and distance 0, although its budget alone would put it at 50 m.
        records[0].budget = 0.0;
        records[1].budget = 5.0;
        records[2].budget = 0.0;
        records[2].isolated = true;
        records[2].weight = 0.0;
        engine.process_KernelCELLS(records, static_cast<enumKernelFunction>(k), 5.0, 50.0, 10.0,
                                   nullptr);
        EXPECT_NEAR(records[0].weight, expected[k], 1e-15);
        EXPECT_DOUBLE_EQ(records[0].cost_distance, 50.0);
        EXPECT_EQ(records[1].weight, 1.0);
        EXPECT_EQ(records[1].cost_distance, 0.0);
        EXPECT_EQ(records[2].weight, 0.0);
        EXPECT_EQ(records[2].cost_distance, 0.0);
    }
    // One record is enough to reach the choice of function, which has its own message here, unlike
    // the one from get_KernelRadiusAndBankAccount.
    std::vector<SpreadOutputCell> records(1);
    EXPECT_EQ(thrown([&] {
                  engine.process_KernelCELLS(records, static_cast<enumKernelFunction>(3), 5.0, 50.0,
                                             10.0, nullptr);
              }),
              L"Parameter error: unknown kernel type");
}

TEST(KernelFrame, NoMetricSelectedIsRefused) {
    KernelWorld w;
    // A metric is selected, but none that these engines compute, so the run must still be refused.
    w.select({xTRAVERSABILITY});
    auto layer = w.grid(open_Grid(3, 3));
    CEngine_UNIK engine(w.model, w.run_counter);
    EXPECT_EQ(thrown([&] { engine.DoStatisticsIMPL(layer); }), L"Cell metrics: none selected.");
}

TEST(KernelFrame, TheMovingWindowKindMakesOneNumberedFolderPerMetric) {
    KernelWorld w(ANALYSIS_XMWK);
    // Each metric takes the next number of the run counter, which starts at 0: diversity goes to
    // mwk_1 and edge density to mwk_2. KernelIO's order list also pins the sequence of the saves.
    w.select({xKDIVI, xKEDI});
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    auto layer = w.grid(three_Classes());
    CEngine_XMWK engine(w.model, w.run_counter);
    EXPECT_EQ(engine.DoStatistics(layer), 1);
    auto const out = w.dir.path() / "_out";
    EXPECT_TRUE(std::filesystem::is_directory(out / "mwk_1"));
    EXPECT_TRUE(std::filesystem::is_directory(out / "mwk_2"));
    EXPECT_FALSE(std::filesystem::exists(out / "mwk_3"));
    std::vector<std::wstring> const saved = {(out / "mwk_1" / "kdi").wstring(),
                                             (out / "mwk_2" / "kedi").wstring()};
    EXPECT_EQ(w.io->order, saved);
    EXPECT_TRUE(
        w.logs.log->has(L"Moving window with kernel weighting - kernel diversity index output "
                        L"file is: " +
                        saved[0]));
    // Using every cell is normal for this kind, so the notice about raised intensity must not
    // appear, even though conductance is not selected.
    EXPECT_FALSE(w.logs.log->has(
        L"Sampling intensity for all cell metrics except conductance is always elevated to 100%."));
}

TEST(KernelFrame, TheMovingWindowKindIgnoresTheSamplingIntensity) {
    KernelWorld w(ANALYSIS_XMWK);
    w.select({xCONDUCTANCE});
    // With conductance selected the uniform-points kind would refuse 0 %. Here the run must
    // succeed, because the percentage is not consulted.
    w.model->set_DoubleProperty(UNIPOINTS_PERCENTAGE, 0.0);
    w.model->set_DoubleProperty(UNIPOINTS_BANDWIDTH, 20.0);
    auto layer = w.grid(three_Classes());
    CEngine_XMWK engine(w.model, w.run_counter);
    EXPECT_EQ(engine.DoStatistics(layer), 1);
    // The hit raster counts the kernels covering a cell. A bandwidth of 20 m reaches two cells, so
    // even the corner kernels, one diagonal step away, cover the middle.
    auto hit = w.io->raster(L"mwk_1/hit_conductance");
    ASSERT_TRUE(hit);
    // Every landscape cell is a focal cell: the middle one lies in all nine kernels.
    EXPECT_EQ(at(*hit, 1, 1), 9.0f);
}

TEST(KernelBuilders, MakeTheirEngineForTheirTypeOnly) {
    KernelWorld w;
    int run = 0;
    CEngineBuilder_UNIK unik;
    CEngineBuilder_XMWK xmwk;
    // Runs through a range of type numbers: each builder must answer null for all but its own.
    for (int type = 0; type <= 10; ++type) {
        auto a = unik.mk_Engine(static_cast<enumAnalysisType>(type), w.model, run);
        auto b = xmwk.mk_Engine(static_cast<enumAnalysisType>(type), w.model, run);
        EXPECT_EQ(a != nullptr, type == ANALYSIS_UNIK);
        EXPECT_EQ(b != nullptr, type == ANALYSIS_XMWK);
        if (b) {
            EXPECT_TRUE(dynamic_cast<CEngine_XMWK*>(b.get()));
        }
        if (a) {
            // CEngine_XMWK derives from the uniform-points engine, so a non-null pointer alone
            // would not show that the wrong kind was built.
            EXPECT_FALSE(dynamic_cast<CEngine_XMWK*>(a.get()));
        }
    }
}

} // namespace
