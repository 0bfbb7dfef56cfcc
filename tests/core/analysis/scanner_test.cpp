/*
 * Checks the grid scanner on small grids drawn as text, one character per cell, and on long
 * generated ones. A test builds a grid, scans it under the 4- or 8-neighbour rule and compares
 * patch records, class list and border sums with values worked out by hand. The adjacency counts
 * share one parameterised test fed by a table, while the other tests each pin a narrower rule. A
 * frame surrounds the grid, so recorded coordinates start at 1 and cell sides on the rim count as
 * outside background. The last tests exercise a point stack and the reset of the landscape sums
 * without a grid.
 */
#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qtr_test;

namespace {

// Searches by id because the records are sorted by class, so an id is no index into them. An
// unknown id throws, which gtest reports as a failure of the running test.
CPatch const& patch_with_id(CLandscape const& land, int32_t id) {
    for (auto const& p : land.m_PatchRecords)
        if (p->PatchID == id)
            return *p;
    throw std::runtime_error("no such patch");
}

TEST(GridScanner, SingleCellAgainstTheFrame) {
    TestGrid g({"3"});
    for (int rule : {4, 8}) {
        auto land = g.scan(rule);
        EXPECT_TRUE(land);
        // EXPECT with continue, instead of ASSERT, lets the other neighbour rule still run after a
        // failure.
        if (!land)
            continue;
        EXPECT_EQ(land->m_PatchRecords.size(), 1u);
        if (land->m_PatchRecords.size() != 1u)
            continue;
        CPatch const& p = *land->m_PatchRecords[0];
        EXPECT_EQ(p.PatchID, 1);
        EXPECT_EQ(p.CellCount, 1.0);
        EXPECT_EQ(p.PerimeterSurfaceCount, 4);
        // All four sides face the frame, which counts as outside background.
        EXPECT_EQ(p.extBackAdj, 4.0);
        EXPECT_EQ(p.SHAPE, 1.0);
        EXPECT_EQ(p.CONTIG, 0.0);
        // The area is 1, whose logarithm is 0, so the quotient of logarithms has no value here and
        // the result must be set to 1.
        EXPECT_EQ(p.FRAC, 1.0); // cell size 1: exactly one square metre
        EXPECT_EQ(land->m_Sums.m_BorderPatchCount, 1.0);
        EXPECT_EQ(p.EdgeCells.size(), 1u);
        if (p.EdgeCells.size() != 1u)
            continue;
        EXPECT_EQ(land->get_FullClassCount(false), 1);
        EXPECT_EQ(land->get_LandClassCount(), 1);
    }
}

// The scan returns an empty pointer when it finds no patch, so callers have to test it before use.
TEST(GridScanner, NoLandscapeWhenOnlyBackground) {
    TestGrid g({"..", "##"});
    EXPECT_FALSE(g.scan(8));
}

// Two sums tie each row together. The perimeter equals the five adjacency counts other than
// intLike, and perimeter plus intLike equals four sides per cell. For the 2x2 block that is 2 + 6
// = 8 and 8 + 8 = 16. A like neighbour inside is counted from both cells; an outside cell of the
// same class still adds to the perimeter.
struct Expected {
    int32_t id;
    double cells, perimeter, intLike, intTrue, intBack, extLike, extTrue, extBack, contig_sum;
};

// Filled by position in the table below, so the field order must match its rows. back_border
// counts the sides of background cells on the frame: 12 for a 3x3 grid with only its centre
// filled, 0 when the background is enclosed.
struct ScanCase {
    char const* name;
    std::vector<std::string> grid;
    int rule;
    std::size_t patches;
    std::vector<Expected> expected;
    double back_border, border_patches;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ScanCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(ScanCase const& c, std::ostream* os) {
    *os << c.name;
}

class ScanCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanCases, CountersMatchHandWorkedValues) {
    ScanCase const& sc = GetParam();
    TestGrid g(sc.grid);
    // Rule 0: the same counts under both rules.
    for (int rule : sc.rule ? std::vector<int>{sc.rule} : std::vector<int>{4, 8}) {
        SCOPED_TRACE(rule);
        auto land = g.scan(rule);
        EXPECT_TRUE(land);
        if (!land)
            continue;
        EXPECT_EQ(land->m_PatchRecords.size(), sc.patches);
        // Skips the lookups below, which would throw for an id that does not exist.
        if (land->m_PatchRecords.size() != sc.patches)
            continue;
        for (Expected const& e : sc.expected) {
            CPatch const& p = patch_with_id(*land, e.id);
            EXPECT_EQ(p.CellCount, e.cells) << sc.name << " patch " << e.id;
            EXPECT_EQ(p.PerimeterSurfaceCount, static_cast<int64_t>(e.perimeter)) << sc.name;
            EXPECT_EQ(p.intLikeAdj, e.intLike) << sc.name;
            EXPECT_EQ(p.intTrueAdj, e.intTrue) << sc.name;
            EXPECT_EQ(p.intBackAdj, e.intBack) << sc.name;
            EXPECT_EQ(p.extLikeAdj, e.extLike) << sc.name;
            EXPECT_EQ(p.extTrueAdj, e.extTrue) << sc.name;
            EXPECT_EQ(p.extBackAdj, e.extBack) << sc.name;
            // A cell with all eight neighbours scores 1 + 4 x 2 + 4 x 1 = 13, so subtracting 1 and
            // dividing by 12 maps the mean onto 0 to 1. The 2x2 block gives (24 / 4 - 1) / 12 =
            // 5/12.
            EXPECT_DOUBLE_EQ(p.CONTIG, (e.contig_sum / e.cells - 1.0) / 12.0) << sc.name;
        }
        EXPECT_EQ(land->m_Sums.m_BackBorderLength, sc.back_border) << sc.name;
        EXPECT_EQ(land->m_Sums.m_BorderPatchCount, sc.border_patches) << sc.name;
    }
}

// Contiguity sums: 1 for the cell, 2 per orthogonal and 1 per diagonal neighbour of the
// class (whatever the rule).
INSTANTIATE_TEST_SUITE_P(
    HandWorked, ScanCases,
    ::testing::Values(
        ScanCase{"two classes in 2x2 blocks",
                 {"3344", "3344"},
                 0,
                 2,
                 {{1, 4, 8, 8, 2, 0, 0, 0, 6, 24}, {2, 4, 8, 8, 2, 0, 0, 0, 6, 24}},
                 0,
                 2},
        ScanCase{
            "diagonal cells, rule 8", {"3.", ".3"}, 8, 1, {{1, 2, 8, 0, 0, 4, 0, 0, 4, 4}}, 4, 1},
        ScanCase{"diagonal cells, rule 4",
                 {"3.", ".3"},
                 4,
                 2,
                 {{1, 1, 4, 0, 0, 2, 0, 0, 2, 2}, {2, 1, 4, 0, 0, 2, 0, 0, 2, 2}},
                 4,
                 2},
        ScanCase{"internal background",
                 {"333", "3.3", "333"},
                 0,
                 1,
                 {{1, 8, 16, 16, 0, 4, 0, 0, 12, 8 + 2 * 16 + 8}},
                 0,
                 1},
        ScanCase{"class away from the border",
                 {"...", ".3.", "..."},
                 0,
                 1,
                 {{1, 1, 4, 0, 0, 4, 0, 0, 0, 1}},
                 12,
                 0},
        ScanCase{"outside cells of the same and another class",
                 {"A3B"},
                 0,
                 1,
                 {{1, 1, 4, 0, 0, 0, 1, 1, 2, 1}},
                 0,
                 1},
        ScanCase{"one class only",
                 {"333", "333"},
                 0,
                 1,
                 {{1, 6, 10, 14, 0, 0, 0, 0, 10, 6 + 2 * 14 + 8}},
                 0,
                 1}));

TEST(GridScanner, ShapeUsesTheMinimumPerimeter) {
    struct {
        // The counts sit around the steps of the function: 6 cells fit a 2x3 block with perimeter
        // 10, while a seventh raises the minimum to 12.
        int64_t n, minP;
    } const cases[] = {{1, 4}, {2, 6}, {4, 8}, {5, 10}, {6, 10}, {7, 12}, {9, 12}, {10, 14}};
    for (auto const& c : cases)
        EXPECT_EQ(MinimumPerimeter(c.n), c.minP) << c.n;
    TestGrid g({"333"});
    auto land = g.scan(8);
    // Three cells have perimeter 8 in a row as well as in an L, so the strip is already as compact
    // as possible.
    EXPECT_DOUBLE_EQ(land->m_PatchRecords[0]->SHAPE, 8.0 / 8.0);
}

TEST(GridScanner, FracOfOneSquareMetreDespiteRounding) {
    // At 0.1 m cells s^2 x n is 1 only up to rounding.
    std::vector<std::string> block(10, std::string(10, '3'));
    TestGrid square(block, 0.1);
    EXPECT_EQ(square.scan(8)->m_PatchRecords[0]->FRAC, 1.0);
    // The perimeter is 20.2 m, so dividing by the logarithm of an area almost equal to 1 would
    // give a huge value instead of 1.
    TestGrid strip({std::string(100, '3')}, 0.1);
    EXPECT_EQ(strip.scan(8)->m_PatchRecords[0]->FRAC, 1.0);
    TestGrid other({"33"}, 10.0);
    CPatch const& p = *other.scan(8)->m_PatchRecords[0];
    // Six sides of 10 m and an area of 200 square metres: 2 ln 15 / ln 200, about 1.022.
    EXPECT_DOUBLE_EQ(p.FRAC, 2.0 * std::log(0.25 * 6 * 10.0) / std::log(200.0));
}

TEST(GridScanner, PatchIdsOrderAndClassRegistration) {
    // Under rule 4 the sweep, row by row, numbers the patches 4, 3, 4, 3, 3 as ids 1 to 5. The A
    // cells are outside cells of class 3 and join no patch.
    TestGrid g({"4.3A", "..4.", "3.A3"});
    std::vector<int32_t> pid(g.cells.size(), 0);
    auto land = g.scan(4, pid.data());
    ASSERT_TRUE(land);
    ASSERT_EQ(land->m_PatchRecords.size(), 5u);
    // Sorted by class, ids ascending within a class; the raw list keeps id order.
    std::vector<std::pair<int32_t, int32_t>> got;
    for (auto const& p : land->m_PatchRecords)
        got.emplace_back(p->get_ClassID(), p->PatchID);
    std::vector<std::pair<int32_t, int32_t>> want = {{3, 2}, {3, 4}, {3, 5}, {4, 1}, {4, 3}};
    EXPECT_EQ(got, want);
    for (std::size_t i = 0; i < land->m_PatchList.size(); ++i)
        EXPECT_EQ(land->m_PatchList[i]->PatchID, static_cast<int32_t>(i + 1));
    // The id array covers the frame too, so the 1-based start cell indexes it directly with the
    // view's column count.
    for (auto const& p : land->m_PatchRecords)
        EXPECT_EQ(pid[static_cast<std::size_t>(p->StartRow) * g.view.cols + p->StartCol],
                  p->PatchID);
    // The first entry is the frame corner, not the patch cell drawn at the top left.
    EXPECT_EQ(pid[0], 0);
    // Background first, then classes in the order the sweep meets them.
    ASSERT_EQ(land->m_Classes.size(), 3u);
    EXPECT_EQ(land->m_Classes[0]->m_ClassIDX, 2);
    EXPECT_FALSE(land->m_Classes[0]->m_IsLandscape);
    EXPECT_EQ(land->m_Classes[1]->m_ClassIDX, 4);
    EXPECT_EQ(land->m_Classes[2]->m_ClassIDX, 3);
    EXPECT_EQ(land->m_Classes[2]->m_Patches.size(), 3u);
    EXPECT_EQ(land->get_LandClassCount(), 2);
    EXPECT_EQ(land->get_FullClassCount(true), 3);
}

// B is an outside cell of class 4. Meeting it registers the class without making it a landscape
// class; the later patch must turn the same record into one, not add a second.
TEST(GridScanner, ClassMetOutsideFirstBecomesLandscapeClassLater) {
    TestGrid g({"B.4", "..."});
    auto land = g.scan(8);
    ASSERT_EQ(land->m_Classes.size(), 2u);
    EXPECT_EQ(land->m_Classes[1]->m_ClassIDX, 4);
    EXPECT_TRUE(land->m_Classes[1]->m_IsLandscape);
    EXPECT_EQ(land->get_LandClassCount(), 1);

    TestGrid only_outside({"C3", ".."});
    auto l2 = only_outside.scan(8);
    ASSERT_EQ(l2->m_Classes.size(), 3u);
    EXPECT_EQ(l2->m_Classes[1]->m_ClassIDX, 5);
    EXPECT_FALSE(l2->m_Classes[1]->m_IsLandscape);
    // Class 5 occurs only outside, so it keeps its place in the class list but owns no patch.
    EXPECT_TRUE(l2->m_Classes[1]->m_Patches.empty());
}

TEST(GridScanner, ColumnsBeyondSixteenBits) {
    std::vector<int32_t> row(40000, 2);
    row[39000] = 3;
    row[39001] = 3;
    TestGrid g(1.0, std::vector<std::vector<int32_t>>{row});
    auto land = g.scan(8);
    ASSERT_TRUE(land);
    ASSERT_EQ(land->m_PatchRecords.size(), 1u);
    CPatch const& p = *land->m_PatchRecords[0];
    // Column 39000 shifts by one for the frame. The value exceeds 32767, so a signed 16-bit
    // coordinate anywhere on the way would corrupt it.
    EXPECT_EQ(p.StartCol, 39001);
    EXPECT_EQ(p.MaxX, 39002);
    EXPECT_EQ(p.EdgeCells.back().col, 39002);
    EXPECT_EQ(p.CellCount, 2.0);
}

TEST(GridScanner, RowsBeyondSixteenBits) {
    std::vector<std::vector<int32_t>> column(40000, std::vector<int32_t>{2});
    column[39000][0] = 3;
    column[39001][0] = 3;
    TestGrid g(1.0, column);
    auto land = g.scan(8);
    ASSERT_TRUE(land);
    ASSERT_EQ(land->m_PatchRecords.size(), 1u);
    CPatch const& p = *land->m_PatchRecords[0];
    EXPECT_EQ(p.StartRow, 39001);
    EXPECT_EQ(p.MaxY, 39002);
    EXPECT_EQ(p.EdgeCells.back().row, 39002);
    EXPECT_EQ(p.CellCount, 2.0);
    // Two joined cells have eight sides, less the two they share.
    EXPECT_EQ(p.PerimeterSurfaceCount, 6);
    EXPECT_DOUBLE_EQ(p.ComputeRofG(g.view, 8), 0.5);
}

TEST(GridScanner, GyrationOfAStripLongerThanSixteenBits) {
    // 40,001 cells in a row: the median cell is the centre, distances 1 to 20,000 twice.
    TestGrid g(1.0, std::vector<std::vector<int32_t>>{std::vector<int32_t>(40001, 3)});
    auto land = g.scan(4);
    ASSERT_EQ(land->m_PatchRecords.size(), 1u);
    // The distances add up to 20000 x 20001, about 10000.25 per cell. The first factor is a double
    // because integer division would drop the fraction.
    EXPECT_DOUBLE_EQ(land->m_PatchRecords[0]->ComputeRofG(g.view, 4), 20000.0 * 20001 / 40001);
}

TEST(GridScanner, CancellationPassesThrough) {
    TestGrid g({"3", "4", "3"});
    CProgressHooks hooks;
    hooks.set_Position = [](int64_t pos) {
        // The scan has to report position 2 on this three-row grid, or nothing is thrown and the
        // test fails.
        if (pos == 2)
            throw std::runtime_error("cancelled");
    };
    CGridScanner scanner(hooks);
    EXPECT_THROW(scanner.Scan(g.view, g.info, 8), std::runtime_error);
}

TEST(GridScanner, LargePatchGrowsTheStack) {
    std::vector<std::string> rows(300, std::string(300, '5'));
    TestGrid g(rows);
    auto land = g.scan(4);
    ASSERT_EQ(land->m_PatchRecords.size(), 1u);
    EXPECT_EQ(land->m_PatchRecords[0]->CellCount, 90000.0);
    EXPECT_EQ(land->m_PatchRecords[0]->PerimeterSurfaceCount, 1200);
    // Four sides of 300 cells, with each of the four corners counted once: 1200 - 4.
    EXPECT_EQ(land->m_PatchRecords[0]->EdgeCells.size(), 1196u);
}

} // namespace

namespace {

TEST(PointStack, PushPopAndReserve) {
    EXPECT_THROW(qtr::CPointStack(-1), std::length_error);
    // The check above proves that it throws; this block only reads the message.
    try {
        qtr::CPointStack bad(-1);
    } catch (std::length_error const& e) {
        EXPECT_STREQ(e.what(), "vector::reserve");
    }
    qtr::CPointStack s(0);
    int32_t c = 7, r = 9;
    // Popping an empty stack returns false and leaves the arguments as they were.
    EXPECT_FALSE(s.Pop(c, r));
    EXPECT_EQ(c, 7);
    // Starting from a reserve of 0, these pushes force the stack to grow, and the last pair must
    // come off first.
    for (int32_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(s.Push(i, -i));
    ASSERT_TRUE(s.Pop(c, r));
    EXPECT_EQ(c, 4999);
    EXPECT_EQ(r, -4999);
}

// The border length and border patch count are results of the scan, so a plain reset clears
// computed measures such as m_mnAREA but must leave those counts for the next computation.
TEST(LandscapeData, ResetKeepsTheScannerCountsUnlessAll) {
    qtr::CLandscapeDATA d;
    d.m_BackBorderLength = 3;
    d.m_BackContrast = 0.5;
    d.m_BorderPatchCount = 2;
    d.m_mnAREA = 4;
    d.Reset(false);
    EXPECT_EQ(d.m_mnAREA, 0.0);
    EXPECT_EQ(d.m_BackBorderLength, 3.0);
    EXPECT_EQ(d.m_BackContrast, 0.5);
    EXPECT_EQ(d.m_BorderPatchCount, 2.0);
    d.Reset(true);
    EXPECT_EQ(d.m_BackBorderLength, 0.0);
    EXPECT_EQ(d.m_BorderPatchCount, 0.0);
}

} // namespace
