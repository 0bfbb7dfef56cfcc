#include "core/analysis/far_search.h"

#include "core/analysis/edge_index.h"
#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace qtr_test;

namespace {

// Smallest squared distance over all pairs of edge cells of patches[self] and another
// patch of [lo, hi]; kNoPair when there is none.
int64_t all_pairs(std::vector<CPatch*> const& patches, int32_t self, int32_t lo, int32_t hi) {
    int64_t best = kNoPair;
    for (int32_t j = lo; j <= hi; ++j) {
        if (j == self)
            continue;
        for (Coordinates const& a : patches[static_cast<std::size_t>(self)]->EdgeCells)
            for (Coordinates const& b : patches[static_cast<std::size_t>(j)]->EdgeCells) {
                int64_t const dr = a.row - b.row, dc = a.col - b.col;
                best = std::min(best, dr * dr + dc * dc);
            }
    }
    return best;
}

// The positions [lo, hi] of every class of the sorted patches.
std::vector<std::pair<int32_t, int32_t>> class_ranges(std::vector<CPatch*> const& patches) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (std::size_t lo = 0, hi = 0; lo < patches.size(); lo = hi) {
        while (hi < patches.size() && patches[hi]->get_ClassID() == patches[lo]->get_ClassID())
            ++hi;
        out.emplace_back(static_cast<int32_t>(lo), static_cast<int32_t>(hi - 1));
    }
    return out;
}

std::vector<std::vector<int32_t>> scattered(int rows, int cols, double density, int classes,
                                            unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> cls(3, 2 + classes);
    std::vector<std::vector<int32_t>> g(static_cast<std::size_t>(rows),
                                        std::vector<int32_t>(static_cast<std::size_t>(cols), 2));
    for (auto& row : g)
        for (auto& v : row)
            if (u(gen) < density)
                v = cls(gen);
    return g;
}

// Two patches of one class in opposite corners, one touching each border, among a
// clustered class that fills the middle.
std::vector<std::vector<int32_t>> corners() {
    auto g = random_landscape(60, 80, 1, 0.7, 5);
    for (auto& row : g)
        for (auto& v : row)
            v = v == 3 ? 4 : 2;
    g[0][0] = g[0][1] = 3;
    g[59][79] = 3;
    for (int c = 0; c < 80; ++c)
        g[1][c] = g[58][c] = 2;
    for (int r = 0; r < 60; ++r)
        g[r][1] = g[r][2] = g[r][78] = 2;
    g[0][1] = 3;
    return g;
}

// A named landscape of a table of cases.
struct Landscape {
    char const* what;
    std::vector<std::vector<int32_t>> cells;
};

} // namespace

// With budget to spare every wanted patch is settled with the smallest distance over all
// cell pairs, on one thread and on several, whatever disc was searched before.
TEST(FarSearch, SettlesEveryPatchWithTheSmallestDistanceOverAllCellPairs) {
    Landscape const cases[] = {
        {"single cells scattered", scattered(90, 110, 0.01, 3, 3)},
        {"a clustered landscape", random_landscape(70, 70, 4, 0.8, 9)},
        {"two patches in opposite corners", corners()},
    };
    for (auto const& c : cases)
        for (int rule : {4, 8})
            for (int64_t searched : {0, 8, 18}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", rule " << rule << ", searched " << searched);
                TestGrid g(1.0, c.cells);
                auto land = g.scan(rule);
                std::vector<CPatch*> const patches = sorted_patches(*land);
                CPairGrid const grid(g.view, patches);
                std::size_t wanted_count = 0;
                for (auto const& [lo, hi] : class_ranges(patches)) {
                    if (lo == hi)
                        continue;
                    std::vector<int32_t> wanted;
                    std::vector<int64_t> expected;
                    for (int32_t i = lo; i <= hi; ++i) {
                        int64_t const d2 = all_pairs(patches, i, lo, hi);
                        if (d2 > searched) {
                            wanted.push_back(i);
                            expected.push_back(d2);
                        }
                    }
                    wanted_count += wanted.size();
                    for (unsigned threads : {1u, 4u}) {
                        SCOPED_TRACE(testing::Message()
                                     << "class "
                                     << patches[static_cast<std::size_t>(lo)]->get_ClassID() << ", "
                                     << threads << " threads");
                        for (int32_t i : wanted)
                            patches[static_cast<std::size_t>(i)]->ENN = -1.0;
                        EXPECT_TRUE(SearchFar(grid, patches, wanted, lo, hi, searched, threads, {},
                                              uint64_t(1) << 40)
                                        .empty());
                        for (std::size_t k = 0; k < wanted.size(); ++k)
                            ASSERT_EQ(bits_of(patches[static_cast<std::size_t>(wanted[k])]->ENN),
                                      bits_of(std::sqrt(static_cast<double>(expected[k]))))
                                << "patch " << wanted[k];
                    }
                }
                EXPECT_GT(wanted_count, searched ? 0u : 10u);
            }
}

// Patches the class's budget cannot take far enough are left to the class's index, and
// once it has to be built it serves them all: a near single cell is settled in the first
// ring and a far one left after it; beside a large patch the budget takes no ring at all.
TEST(FarSearch, LeavesToTheIndexWhatTheBudgetCannotReach) {
    std::vector<std::vector<int32_t>> cells(30, std::vector<int32_t>(30, 2));
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            cells[r][c] = 3;
    cells[4][15] = 3;  // 6 columns from the block
    cells[27][27] = 3; // 18 rows and columns from the block's corner
    cells[27][26] = 4; // another class beside it
    TestGrid g(1.0, cells);
    auto land = g.scan(8);
    std::vector<CPatch*> const patches = sorted_patches(*land);
    ASSERT_EQ(patches.size(), 4u);
    ASSERT_EQ(patches[0]->EdgeCells.size(), 36u) << "the block comes first";
    CPairGrid const grid(g.view, patches);
    struct {
        std::vector<int32_t> wanted;
        uint64_t probes_per_cell;
        std::vector<int64_t> expected; // -1: left to the index
    } const cases[] = {
        {{1, 2}, 0, {-1, -1}},
        {{1, 2}, 16, {36, -1}},
        {{0, 1, 2}, 16, {-1, -1, -1}},
        {{0, 1, 2}, uint64_t(1) << 40, {36, 36, 18 * 18 + 18 * 18}},
    };
    CEdgeBuckets index;
    index.assign(patches, 0, 3, 1);
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.wanted.size() << " wanted, " << c.probes_per_cell << " probes a cell");
        for (CPatch* p : patches)
            p->ENN = -1.0;
        std::vector<int32_t> left;
        for (std::size_t k = 0; k < c.wanted.size(); ++k)
            if (c.expected[k] < 0)
                left.push_back(c.wanted[k]);
        EXPECT_EQ(SearchFar(grid, patches, c.wanted, 0, 2, 0, 2, {}, c.probes_per_cell), left);
        for (std::size_t k = 0; k < c.wanted.size(); ++k) {
            CPatch const& p = *patches[static_cast<std::size_t>(c.wanted[k])];
            if (c.expected[k] >= 0) {
                EXPECT_EQ(bits_of(p.ENN), bits_of(std::sqrt(static_cast<double>(c.expected[k]))));
                continue;
            }
            EXPECT_EQ(p.ENN, -1.0) << "left untouched";
            // The index finds what the rings would have.
            std::vector<CEdgeIndex::Query> queries;
            for (Coordinates const& e : p.EdgeCells)
                queries.push_back(CEdgeIndex::Query{e.row, e.col, CEdgeIndex::Window()});
            EXPECT_EQ(index.nearest_to(queries, c.wanted[k]),
                      all_pairs(patches, c.wanted[k], 0, 2));
        }
    }
}

// Of many wanted patches a sample is searched first: when it needs the index, the others
// are left to it unsearched, though the first ring would have settled them.
TEST(FarSearch, ASampleThatNeedsTheIndexLeavesTheOthersToIt) {
    // In one row, 16 times: a single cell 40 columns from a group of 15 cells 5 apart.
    std::vector<int32_t> row;
    for (int block = 0; block < 16; ++block) {
        row.push_back(3);
        for (int k = 0; k < 15; ++k) {
            row.insert(row.end(), k ? 4 : 39, 2);
            row.push_back(3);
        }
        row.insert(row.end(), 39, 2);
    }
    TestGrid g(1.0, {row});
    auto land = g.scan(8);
    std::vector<CPatch*> const patches = sorted_patches(*land);
    ASSERT_EQ(patches.size(), 256u);
    CPairGrid const grid(g.view, patches);
    std::vector<int32_t> wanted(256);
    std::iota(wanted.begin(), wanted.end(), 0);
    for (uint64_t probes : {uint64_t(1000), uint64_t(1) << 40}) {
        SCOPED_TRACE(testing::Message() << probes << " probes a cell");
        for (CPatch* p : patches)
            p->ENN = -1.0;
        std::vector<int32_t> const left =
            SearchFar(grid, patches, wanted, 0, 255, 18, 3, {}, probes);
        bool const enough = probes > 1000;
        EXPECT_EQ(left, enough ? std::vector<int32_t>{} : wanted);
        for (int32_t i : wanted)
            ASSERT_EQ(patches[static_cast<std::size_t>(i)]->ENN,
                      enough ? (i % 16 ? 5.0 : 40.0) : -1.0)
                << "patch " << i;
    }
}

// A lone patch of its range finds nothing, however far the rings go.
TEST(FarSearch, ALonePatchFindsNothing) {
    TestGrid g({"3....", ".....", ".....", ".....", "4...4"});
    auto land = g.scan(8);
    std::vector<CPatch*> const patches = sorted_patches(*land);
    ASSERT_EQ(patches.size(), 3u);
    CPairGrid const grid(g.view, patches);
    EXPECT_EQ(SearchFar(grid, patches, {0}, 0, 0, 0, 1, {}, uint64_t(1) << 40),
              std::vector<int32_t>{0});
    EXPECT_EQ(patches[0]->ENN, -1.0);
    EXPECT_TRUE(SearchFar(grid, patches, {1, 2}, 1, 2, 0, 1, {}, uint64_t(1) << 40).empty());
    EXPECT_EQ(patches[1]->ENN, 4.0);
    EXPECT_EQ(patches[2]->ENN, 4.0);
}

// The rings hold every offset between their discs once.
TEST(FarSearch, RingsHoldTheOffsetsBetweenTheirDiscs) {
    for (auto const& [inner, outer] :
         {std::pair<int64_t, int64_t>{0, 64}, {18, 72}, {83, 332}, {0, 1}, {50, 50}}) {
        uint64_t count = 0;
        for (int64_t dr = -20; dr <= 20; ++dr)
            for (int64_t dc = -20; dc <= 20; ++dc)
                count += dr * dr + dc * dc > inner && dr * dr + dc * dc <= outer;
        EXPECT_EQ(CFarRing(inner, outer, 1000).offsets, count) << inner << " to " << outer;
    }
}

// The walk over the class's marked cells finds, from every patch and in every ring, what the
// walk over the grid's cells finds: the same cells are skipped, the patch's own included.
// Where nothing lies within the inner disc, the rows and the box both give the smallest
// distance over all cell pairs within the outer disc.
TEST(FarSearch, MarkedCellsGiveTheRingsTheirPlainResult) {
    Landscape const cases[] = {
        {"single cells scattered", scattered(90, 150, 0.02, 3, 4)},
        {"a clustered landscape", random_landscape(70, 131, 4, 0.8, 11)},
        {"small patches, many classes", random_landscape(64, 200, 9, 0.35, 12)},
        {"two patches in opposite corners", corners()},
    };
    for (auto const& c : cases)
        for (int rule : {4, 8}) {
            SCOPED_TRACE(testing::Message() << c.what << ", rule " << rule);
            TestGrid g(1.0, c.cells);
            auto land = g.scan(rule);
            std::vector<CPatch*> const patches = sorted_patches(*land);
            CPairGrid const grid(g.view, patches);
            int32_t const reach = std::max(grid.rows(), grid.cols());
            std::vector<uint64_t> marks;
            std::size_t found = 0;
            for (auto const& [lo, hi] : class_ranges(patches)) {
                grid.mark_Range(patches, lo, hi, true, marks, 3);
                for (auto const& [inner, outer] : {std::pair<int64_t, int64_t>{0, 64},
                                                   {2, 9},
                                                   {11, 64},
                                                   {64, 256},
                                                   {256, 40000}})
                    for (int32_t i = lo; i <= hi; ++i) {
                        CFarRing const ring(inner, outer, reach);
                        int64_t const plain =
                            grid.nearest_in(patches, i, ring, lo, hi, nullptr, CFarWalk::rows);
                        ASSERT_EQ(
                            grid.nearest_in(patches, i, ring, lo, hi, marks.data(), CFarWalk::rows),
                            plain)
                            << "patch " << i << ", ring " << inner << " to " << outer;
                        found += plain != kNoPair;
                        int64_t const all = all_pairs(patches, i, lo, hi);
                        if (all <= inner)
                            continue;
                        int64_t const want = all <= outer ? all : kNoPair;
                        ASSERT_EQ(plain, want) << "patch " << i;
                        for (CFarWalk walk : {CFarWalk::box, CFarWalk::cheaper})
                            for (uint64_t const* m : {static_cast<uint64_t const*>(nullptr),
                                                      static_cast<uint64_t const*>(marks.data())})
                                ASSERT_EQ(grid.nearest_in(patches, i, ring, lo, hi, m, walk), want)
                                    << "patch " << i << ", ring " << inner << " to " << outer
                                    << (walk == CFarWalk::box ? ", box" : ", cheaper")
                                    << (m ? ", marked" : "");
                    }
                // Cleared again, the bits serve the next class.
                grid.mark_Range(patches, lo, hi, false, marks, 1);
                ASSERT_TRUE(std::all_of(marks.begin(), marks.end(), [](uint64_t w) { return !w; }));
            }
            EXPECT_GT(found, 0u);
        }
}
