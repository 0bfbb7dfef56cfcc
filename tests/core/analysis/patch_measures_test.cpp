/*
 * Scans small character grids into patches and checks the measures a patch computes for itself
 * against values worked out by hand. In the tests that use a grid, TestGrid holds the raster,
 * scan(rule) returns a landscape that owns the patch records, and the measure is then called on
 * one record with g.view. The measures read the raster again, so the grid must outlive the calls.
 * Expected sizes and distances are in cells, while core depths are in metres.
 */
#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qtr_test;

namespace {

// Returns the first record of the class and does not check that it is the only one. The reference
// points into a record held by the landscape, so the landscape must stay alive while it is used.
CPatch& only_patch_of(CLandscape& land, int32_t cls) {
    for (auto& p : land.m_PatchRecords)
        if (p->get_ClassID() == cls)
            return *p;
    throw std::runtime_error("no patch of that class");
}

TEST(PatchRecord, FreshAndRegisteredCells) {
    CPatch p(3, 7, 5, 9);
    EXPECT_EQ(p.CellCount, 0.0);
    EXPECT_EQ(p.ENN, -1.0);
    EXPECT_TRUE(p.EdgeCells.empty());
    // The first argument is the row and feeds the Y limits, the second is the column and feeds the
    // X limits. The flag decides whether the cell joins EdgeCells, so the two later calls with
    // false leave that list at one cell.
    p.register_Cell(5, 9, true);
    EXPECT_EQ(p.CellCount, 1.0);
    ASSERT_EQ(p.EdgeCells.size(), 1u);
    p.register_Cell(6, 8, false);
    p.register_Cell(5, 9, false);
    EXPECT_EQ(p.MinX, 8);
    EXPECT_EQ(p.MaxY, 6);
    EXPECT_EQ(p.MinY, 5);
    EXPECT_EQ(p.MaxX, 9);
    EXPECT_EQ(p.EdgeCells.size(), 1u);
    EXPECT_EQ(p.get_CAI(), 0.0);
    // Deviate fields are reachable by block and slot.
    p.Deviates.at(CPatchDATA::blockLPS, CPatchDATA::slotECON) = 4.5;
    EXPECT_EQ(p.Deviates->LPS_ECON, 4.5);
    EXPECT_EQ(p.Deviates.at(CPatchDATA::blockCSD, CPatchDATA::slotAREA), 0.0);
}

// The expected value is the mean distance of the cell centres from the patch centre: "333" gives
// (1 + 0 + 1) / 3. A single cell is the exception, with 0.5 instead of a mean of 0.
TEST(PatchMeasures, RadiusOfGyration) {
    struct {
        std::vector<std::string> grid;
        double expected;
    } const cases[] = {
        {{"3"}, 0.5},
        {{"33"}, 0.5},
        {{"333"}, 2.0 / 3.0},
        {{"33", "33"}, std::sqrt(0.5)},
        {{"333", "333", "333"}, (4 * 1.0 + 4 * std::sqrt(2.0)) / 9.0},
    };
    for (auto const& c : cases)
        for (int rule : {4, 8}) {
            TestGrid g(c.grid);
            auto land = g.scan(rule);
            CPatch const& p = *land->m_PatchRecords[0];
            EXPECT_NEAR(p.ComputeRofG(g.view, rule), c.expected, 1e-12) << c.grid.size();
        }
    EXPECT_NEAR((4 * 1.0 + 4 * std::sqrt(2.0)) / 9.0, 1.07298, 1e-5);
}

TEST(PatchMeasures, GyrationUsesOnlyTheOwnCells) {
    // Under rule 4 the diagonal cell is another patch of the same class inside the box.
    TestGrid g({"33.", "3.3"});
    auto land = g.scan(4);
    ASSERT_EQ(land->m_PatchRecords.size(), 2u);
    CPatch const& p = *land->m_PatchRecords[0];
    // The corner cell lies 0.25 from the centre on both axes, which gives sqrt(0.125). The other
    // two lie 0.25 and 0.75 away, which gives sqrt(0.625) each.
    EXPECT_EQ(p.CellCount, 3.0);
    // L of three cells: median centre (0.75, 0.75) in box units.
    EXPECT_NEAR(p.ComputeRofG(g.view, 4), (std::sqrt(0.125) + 2 * std::sqrt(0.625)) / 3.0, 1e-12);
}

TEST(PatchMeasures, EdgeContrastAgainstOneClassAndTheFrame) {
    TestGrid g({"44444", "43344", "44444"});
    auto land = g.scan(8);
    CPairTable contrast(16, 0.5);
    // The frame counts as class 2 here, so a side of class 4 on the frame weighs 0.25 and other
    // sides 0.5. ComputeECON returns the frame's share alone, while ECON holds the total: 4 and 7
    // for the surrounding patch.
    contrast.SetValue(4, 2, 0.25);
    CPatch& p = only_patch_of(*land, 3);
    EXPECT_EQ(p.ComputeECON(g.view, contrast, 0.7, *g.info), 0.0);
    EXPECT_DOUBLE_EQ(p.ECON, 0.5 * static_cast<double>(p.PerimeterSurfaceCount));
    // The surrounding patch faces the frame on 16 sides and class 3 on 6.
    CPatch& q = only_patch_of(*land, 4);
    EXPECT_DOUBLE_EQ(q.ComputeECON(g.view, contrast, 0.7, *g.info), 16 * 0.25);
    EXPECT_DOUBLE_EQ(q.ECON, 16 * 0.25 + 6 * 0.5);
}

TEST(PatchMeasures, NeighbourListIsUniqueAndSortedByValue) {
    // The three cells of class 3 have eight outer sides but seven bordering cells, because (3,2)
    // touches both (2,2) and (3,1) and must be listed once.
    TestGrid g({"A..", "33.", "3.4"});
    auto land = g.scan(4);
    CPatch const& p = only_patch_of(*land, 3);
    std::vector<CCell> cells;
    ASSERT_TRUE(p.BuildNeighborList(g.view, cells));
    // Bordering cells: (1,1)=A(-3), (1,2)=., frame (2,0) (3,0) (4,1), (2,3)=., (3,2)=.
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[0].get_Val(), -3.0f);
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_LE(cells[i - 1].get_Val(), cells[i].get_Val());
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = i + 1; j < cells.size(); ++j)
            EXPECT_FALSE(cells[i].get_Row() == cells[j].get_Row() &&
                         cells[i].get_Col() == cells[j].get_Col());
}

// The depth is in metres, the core and its areas are in cells.
struct CoreCase {
    char const* name;
    std::vector<std::string> grid;
    double depth_m;
    double core;
    std::vector<double> areas;
};

TEST(PatchMeasures, CoreAreas) {
    std::vector<std::string> block3 = {".....", ".333.", ".333.", ".333.", "....."};
    // At a depth of one cell each 5 x 5 block keeps its inner 9 cells and the cell beside the
    // neck, whose four direct neighbours are all class 3. The neck cell has background above and
    // below and goes, so two areas of 10 remain under either rule.
    std::vector<std::string> necked = {".............", ".33333.33333.", ".33333.33333.",
                                       ".33333333333.", ".33333.33333.", ".33333.33333.",
                                       "............."};
    std::vector<std::string> strip = {".......", ".33333.", "......."};
    CoreCase const cases[] = {
        {"depth 0", block3, 0.0, 9, {9}},
        {"below one cell", block3, 9.0, 9, {9}},
        {"one cell", block3, 10.0, 1, {1}},
        {"one and a half cells", block3, 15.0, 1, {1}},
        {"two cells", block3, 20.0, 0, {}},
        {"two blocks joined by a neck", necked, 10.0, 20, {10, 10}},
        {"one-cell strip", strip, 10.0, 0, {}},
        {"depth far beyond the patch", block3, 1e6, 0, {}},
    };
    for (auto const& c : cases)
        for (int rule : {4, 8}) {
            TestGrid g(c.grid, 10.0);
            auto land = g.scan(rule);
            CPatch& p = only_patch_of(*land, 3);
            CPairTable depth = CPairTable::Fixed(c.depth_m);
            EXPECT_TRUE(p.ComputeCORE(g.view, rule, depth));
            EXPECT_EQ(p.CORE, c.core) << c.name << " rule " << rule;
            EXPECT_EQ(p.CoreAreas, c.areas) << c.name << " rule " << rule;
        }
}

TEST(PatchMeasures, VariableDepthByNeighbourClass) {
    // 3 x 3 patch with class 4 on its left and background elsewhere: only the side of
    // class 4 erodes, by one cell.
    TestGrid g({"4333.", "4333.", "4333."}, 10.0);
    auto land = g.scan(8);
    CPatch& p = only_patch_of(*land, 3);
    CPairTable depth(16, 0.0);
    // The patch's own class comes first in the pair and the neighbour's second. The left column of
    // three cells is lost and 6 of 9 remain.
    depth.SetValue(3, 4, 10.0);
    p.ComputeCORE(g.view, 8, depth);
    EXPECT_EQ(p.CORE, 6.0);
    EXPECT_EQ(p.CoreAreas, std::vector<double>{6.0});
}

TEST(PatchMeasures, CoreTouchesTheFrame) {
    // The frame erodes patches at the border of the user area.
    TestGrid g({"333", "333", "333"}, 1.0);
    auto land = g.scan(8);
    CPatch& p = *land->m_PatchRecords[0];
    CPairTable depth = CPairTable::Fixed(1.0);
    p.ComputeCORE(g.view, 8, depth);
    EXPECT_EQ(p.CORE, 1.0);
}

} // namespace

TEST(PatchMeasures, DeviateRecordIsMadeAtFirstWriteAndCopiedWithThePatch) {
    CPatch p(3, 1, 5, 8);
    // Reading through a const reference cannot use a writing accessor, so the zeros must come from
    // a patch whose deviates were never written.
    CPatch const& unwritten = p;
    EXPECT_EQ(unwritten.Deviates.at(CPatchDATA::blockLSD, CPatchDATA::slotENN), 0.0);
    EXPECT_EQ(unwritten.Deviates->CPS_AREA, 0.0);
    p.Deviates.at(CPatchDATA::blockCSD, CPatchDATA::slotAREA) = 1.5;
    CPatch copy = p;
    copy.Deviates.at(CPatchDATA::blockCSD, CPatchDATA::slotAREA) = -2.0;
    EXPECT_EQ(p.Deviates->CSD_AREA, 1.5);
    EXPECT_EQ(copy.Deviates->CSD_AREA, -2.0);
}
