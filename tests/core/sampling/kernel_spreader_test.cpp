/*
 * Checks which cells a budget spread over a resistance surface reaches and what each keeps, then
 * the neighbour orders and step weights such spreads use. Each table row gives a small grid, a
 * focal cell, a budget, a radius and a cost rule. The parameterised test builds a layer and a
 * surface from it, spreads twice with one spreader and compares the records with the expected
 * cells. Tables and rules use zero-based user positions, while layer, surface and spreader calls
 * are shifted by one for the frame. Two plain tests at the end need no layer.
 */
#include "kernel_fixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using namespace qtr_test;

// Resistance from a rule over the entered cell's user position and the census index of
// the cell left.
class RuleResistance : public qtr::IProvider_Resistance {
public:
    using Rule = std::function<double(int from, int row, int col)>;
    explicit RuleResistance(Rule rule) : m_Rule(std::move(rule)) {}
    double get_Resistance(int from, int row, int col) override {
        // The spreader passes framed positions, so one is taken off each; `from` is a class, not a
        // position, and goes through unchanged.
        return m_Rule(from, row - 1, col - 1);
    }
    void set_unprovidedClassVALUE(double) override {}

private:
    Rule m_Rule;
};

// With `present` false the cell must have no record at all, and `budget` and `isolated` are not
// read.
struct Expect {
    int row, col;
    bool present;
    double budget;
    // Tells a cell the spread could not get to from one it touched but could not pay for: both
    // keep budget 0, but only the first is isolated.
    bool isolated;
};

struct SpreadCase {
    char const* name;
    Rows rows;
    int row, col; // focal cell, user coordinates
    double budget;
    double radius;
    RuleResistance::Rule resistance;
    std::vector<Expect> expect;
    // Counts repeated records too, which the lookup by position would hide. A quarter circle of
    // radius 3 has 4 + 3 + 3 + 1 = 11 cells in rows 0 to 3.
    int records; // -1: not checked
};

Rows open_Grid(int n, int v = 1) {
    return Rows(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), v));
}

// A wall of no-data in column 3 cuts columns 4 to 6 off from the focal cell.
Rows walled_Grid() {
    Rows g = open_Grid(7);
    for (auto& row : g)
        row[3] = ND;
    return g;
}

double one(int, int, int) {
    return 1.0;
}

// A step costs the resistance of the entered cell, times 1.4 on a diagonal: from budget 5 one
// diagonal step leaves 3.6, and from 3.5 two leave 0.7.
std::vector<SpreadCase> const kCases = {
    {"orthogonal and diagonal steps",
     open_Grid(11),
     5,
     5,
     5.0,
     5.0,
     one,
     {{1, 5, true, 1.0, false}, {4, 4, true, 3.6, false}, {5, 7, true, 3.0, false}},
     -1},
    {"a step costing the whole remaining budget does not enter; the rim is not isolated",
     open_Grid(11),
     5,
     5,
     5.0,
     5.0,
     one,
     {{0, 5, true, 0.0, false},
      {10, 5, true, 0.0, false},
      {5, 0, true, 0.0, false},
      {5, 10, true, 0.0, false},
      {0, 0, false, 0.0, false}},
     -1},
    // Via (1, 0) the cell (1, 1) keeps 3; via (0, 1), popped later, it would keep 3.00005.
    {"of two paths within 0.0001 the first keeps the cell",
     {{1, 3}, {4, 5}},
     0,
     0,
     5.0,
     5.0,
     [](int from, int r, int c) {
         // The cost of 100 closes the direct diagonal from the focal cell, so (1, 1) can be
         // entered only through its two orthogonal neighbours: 5 - 1 - 1 = 3 or 5 - 1.00005 -
         // 0.9999 = 3.00005.
         if (r == 1 && c == 1)
             return from == 4 ? 1.0 : (from == 3 ? 0.9999 : 100.0);
         return (r == 0 && c == 1) ? 1.00005 : 1.0;
     },
     {{1, 1, true, 3.0, false}, {0, 1, true, 3.99995, false}, {1, 0, true, 4.0, false}},
     4},
    {"a corner focal cell returns the quarter circle",
     open_Grid(11),
     0,
     0,
     3.5,
     3.0,
     one,
     {{0, 3, true, 0.5, false}, {2, 2, true, 0.7, false}, {3, 1, false, 0.0, false}},
     11},
    {"cells cut off by no-data are isolated",
     walled_Grid(),
     3,
     1,
     5.0,
     5.0,
     one,
     {{3, 5, true, 0.0, true}, {3, 4, true, 0.0, true}, {3, 2, true, 4.0, false}},
     -1},
    {"a negative resistance is a barrier",
     open_Grid(7),
     3,
     1,
     5.0,
     5.0,
     [](int, int, int c) { return c == 3 ? -2.0 : 1.0; },
     {{3, 3, true, 0.0, false}, {3, 4, true, 0.0, true}, {3, 2, true, 4.0, false}},
     -1},
    {"a free step keeps the budget",
     open_Grid(5),
     2,
     0,
     2.0,
     4.0,
     [](int, int, int c) { return c == 1 ? 0.0 : 1.0; },
     {{2, 1, true, 2.0, false}, {2, 2, true, 1.0, false}},
     -1},
};

class Spreads : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(Spreads, KeepTheBudgetsAndFlagsOfTheirKernelAndRestoreTheSurface) {
    SpreadCase const& sc = GetParam();
    KernelWorld w;
    // Class values 1, 3, 4, 5 become census indices 3, 4, 5, 6 in the order first met.
    auto layer = w.grid(sc.rows);
    int const rows = layer->get_RowCount(), cols = layer->get_ColCount();
    // The frame and cells with a census index of 2 or less keep -2.0; the loop below opens the
    // others with 0.0.
    std::vector<double> cells(static_cast<std::size_t>(rows * cols), -2.0);
    TArrayWrapper_2D<double> surface(cells.data(), -1.0, rows, cols);
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r)
        for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c)
            if (layer->get_Cell(r, c) > 2)
                surface(r, c) = 0.0;
    // Copied after the open cells are set, so the comparison after each round is with the surface
    // the spreader was given.
    std::vector<double> const before = cells;
    auto rule = sc.resistance;
    auto census = layer->get_Census();
    // The rules name classes by value; the spreader hands over census indices.
    auto resistance = std::make_shared<RuleResistance>(
        [rule, census](int from, int r, int c) { return rule(census->revert_cell(from), r, c); });
    CKernelSpreader spreader(layer, surface, sc.budget, resistance, sc.radius, true);
    // The second round reuses both spreader and surface, so budgets or marks left behind by the
    // first would change its records.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first spread" : "second spread on the same surface");
        auto const& records = spreader.start_From(sc.row + 1, sc.col + 1);
        std::map<std::pair<int, int>, SpreadOutputCell> by_cell;
        for (auto const& rec : records)
            by_cell[{rec.row - 1, rec.col - 1}] = rec;
        for (auto const& e : sc.expect) {
            SCOPED_TRACE(testing::Message() << "cell " << e.row << ", " << e.col);
            auto it = by_cell.find({e.row, e.col});
            // Must be an ASSERT: a missing record would otherwise be dereferenced below.
            ASSERT_EQ(it != by_cell.end(), e.present);
            if (!e.present)
                continue;
            // The tolerance has to stay well under 0.00005, the gap between the two paths' budgets
            // in the case of near-equal paths.
            EXPECT_NEAR(it->second.budget, e.budget, 1e-9);
            EXPECT_EQ(it->second.isolated, e.isolated);
            EXPECT_DOUBLE_EQ(it->second.distance, std::hypot(e.row - sc.row, e.col - sc.col));
        }
        if (sc.records >= 0) {
            EXPECT_EQ(static_cast<int>(records.size()), sc.records);
        }
        // Looks at all records, not just the listed cells, so one outside the circle fails even
        // where no count is given.
        for (auto const& rec : records)
            EXPECT_LE(std::hypot(rec.row - 1 - sc.row, rec.col - 1 - sc.col),
                      std::floor(sc.radius));
        EXPECT_EQ(cells, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernel, Spreads, ::testing::ValuesIn(kCases),
                         [](testing::TestParamInfo<SpreadCase> const& info) {
                             std::string n;
                             // googletest accepts only letters, digits and underscores in these
                             // names, so spaces and punctuation become underscores. Case names
                             // must still differ after that. The cast is needed because
                             // `std::isalnum` is undefined for negative `char` values.
                             for (char const* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(NeighbourGroups, ListWestNorthEastSouthThenTheDiagonals) {
    CHoodGroupEIGHT eight(5, 7);
    std::vector<std::pair<int, int>> cells;
    for (auto it = eight.begin(); it != eight.end(); ++it)
        cells.emplace_back(it->row, it->col);
    // Compared as a sequence, so the order is pinned as well as the set; the diagonals run
    // north-west, north-east, south-east, south-west.
    std::vector<std::pair<int, int>> const expected = {{5, 6}, {4, 7}, {5, 8}, {6, 7},
                                                       {4, 6}, {4, 8}, {6, 8}, {6, 6}};
    EXPECT_EQ(cells, expected);
    CHoodGroupFOUR four(5, 7);
    EXPECT_EQ(four.end() - four.begin(), 4);
    EXPECT_EQ(eight.get_FocalROW(), 5);
    EXPECT_EQ(eight.get_FocalCOL(), 7);
}

TEST(StepNeighbourhood, IteratesOrthogonalStepsFirstWithDiagonalWeight) {
    std::vector<double> cells(9, 0.0);
    // Index 0 is (0, 0), the north-west neighbour of the centre (1, 1) expanded below.
    cells[0] = -2.0;
    TArrayWrapper_2D<double> surface(cells.data(), -1.0, 3, 3);
    CNeighborhood hood(surface, 8, true);
    hood.expand(1, 1);
    std::vector<std::string> names;
    for (int i = 0; i < hood.get_Count(); ++i)
        names.push_back(hood[i].name);
    // This order differs from that of the neighbour groups above, so an index into one does not
    // name the same direction in the other.
    EXPECT_EQ(names, (std::vector<std::string>{"N", "S", "E", "W", "NE", "NW", "SE", "SW"}));
    EXPECT_EQ(hood[0].step_weight, 1.0);
    EXPECT_EQ(hood[4].step_weight, 1.4);
    EXPECT_FALSE(hood[5].in_grid); // NW holds -2
    EXPECT_TRUE(hood[4].in_grid);
    CNeighborhood four(surface, 4, false);
    EXPECT_EQ(four.get_Count(), 4);
    EXPECT_EQ(four.get_Rule(), 4);
    // With the last argument false a diagonal weighs the same as an orthogonal step, even under
    // the rule of eight.
    EXPECT_EQ(CNeighborhood(surface, 8, false)[4].step_weight, 1.0);
}

} // namespace
