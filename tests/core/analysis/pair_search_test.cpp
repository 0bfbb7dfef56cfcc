#include "core/analysis/pair_search.h"

#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace qtr_test;

namespace {

std::vector<std::pair<int32_t, int64_t>> as_pairs(std::vector<CPairHit> const& hits) {
    std::vector<std::pair<int32_t, int64_t>> out;
    for (CPairHit const& h : hits)
        out.emplace_back(h.other, h.d2);
    return out;
}

// Three patches of one class, two and five columns from the first, and one of another
// class below the first.
class PairGrid : public testing::Test {
protected:
    TestGrid g{{"3.3..3", "4....."}};
    std::shared_ptr<CLandscape> land = g.scan(8);
    std::vector<CPatch*> patches = sorted_patches(*land);
};

// The grid's search: the bound is inclusive, the position range and the searching
// patch are left out, and the findings come in ascending position.
TEST_F(PairGrid, SmallestDistancesWithinTheBoundInAscendingPosition) {
    ASSERT_EQ(patches.size(), 4u);
    CPairGrid grid(g.view, patches);
    using Found = std::vector<std::pair<int32_t, int64_t>>;
    struct {
        int32_t self;
        int64_t bound;
        int32_t lo, hi;
        Found expected;
    } const cases[] = {
        {0, 3, 0, 3, Found{{3, 1}}},
        {0, 4, 0, 3, Found{{1, 4}, {3, 1}}},
        {0, 24, 1, 2, Found{{1, 4}}},
        {0, 25, 1, 2, Found{{1, 4}, {2, 25}}},
        {0, 1000, 2, 3, Found{{2, 25}, {3, 1}}},
        {2, 9, 0, 3, Found{{1, 9}}},
        {2, 26, 0, 3, Found{{0, 25}, {1, 9}, {3, 26}}},
        {3, 0, 0, 3, Found{}},
    };
    // Marked in another order, the grid holds the same positions.
    std::vector<uint32_t> const reversed{3, 2, 1, 0};
    CPairGrid const marked(g.view, patches, 2, &reversed);
    CPairGrid::Scratch scratch;
    for (auto const& c : cases) {
        for (CPairGrid const* searched : {static_cast<CPairGrid const*>(&grid), &marked}) {
            std::vector<CPairHit> out;
            searched->collect(patches, c.self, c.bound, c.lo, c.hi, scratch, out);
            EXPECT_EQ(as_pairs(out), c.expected) << "patch " << c.self << " bound " << c.bound;
        }
    }
}

// The same patches searched for their pairs: those before the searching patch come too, in
// ascending position with the later ones, and the nearest patch is looked for only in the
// class.
TEST_F(PairGrid, SearchFindsPairsOnBothSidesAndTheNearestInTheClass) {
    ASSERT_EQ(patches.size(), 4u);
    CPairGrid grid(g.view, patches);
    using Found = std::vector<std::pair<int32_t, int64_t>>;
    struct {
        int32_t self;
        bool nearest, pairs;
        int64_t bound;
        int32_t pair_lo, pair_hi;
        int64_t expected_nearest;
        Found expected_pairs;
    } const cases[] = {
        {1, true, true, 5, 0, 3, 4, Found{{0, 4}, {3, 5}}},
        {2, true, false, 0, 0, -1, 9, Found{}},
        {2, false, true, 25, 0, 2, kNoPair, Found{{0, 25}, {1, 9}}},
        {3, false, true, 5, 0, 3, kNoPair, Found{{0, 1}, {1, 5}}},
        {3, false, true, 4, 0, 3, kNoPair, Found{{0, 1}}},
    };
    CPairGrid::Scratch scratch;
    CPairFindings found;
    for (auto const& c : cases) {
        CPairQuery q;
        q.cls_lo = 0;
        q.cls_hi = 2;
        q.nearest = c.nearest;
        q.pairs = c.pairs;
        q.pair_bound = c.bound;
        q.pair_lo = c.pair_lo;
        q.pair_hi = c.pair_hi;
        SearchPairs(grid, patches, c.self, q, scratch, found);
        EXPECT_EQ(found.nearest, c.expected_nearest) << "patch " << c.self;
        EXPECT_EQ(as_pairs(found.pairs), c.expected_pairs) << "patch " << c.self;
    }
}

// Random landscapes against every pair of edge cells: wide grids, where most discs lie
// whole on the grid, and narrow ones, where they are cut by its sides; discs from one cell
// to beyond the grid; all patches or one class's. One scratch searches every grid with one
// bound after the other, so that its disc is made again when only the grid's width changes.
TEST(PairGridLandscapes, EveryPatchFindsWhatAllEdgeCellPairsGive) {
    struct Case {
        int32_t h, w, classes;
        double cluster;
        unsigned seed;
        int32_t rule;
    };
    Case const cases[] = {
        {30, 40, 3, 0.7, 1, 8}, {30, 40, 3, 0.7, 1, 4}, {25, 60, 2, 0.5, 2, 8},
        {1, 30, 2, 0.4, 3, 4},  {40, 3, 2, 0.4, 4, 8},  {12, 12, 4, 0.2, 5, 4},
    };
    struct Searched {
        TestGrid g;
        std::shared_ptr<CLandscape> land;
        std::vector<CPatch*> patches;
        std::unique_ptr<CPairGrid> grid;
        std::vector<int64_t> d2; // smallest squared distance of every pair, over all cells
    };
    std::vector<std::unique_ptr<Searched>> searched;
    for (Case const& c : cases) {
        auto s = std::make_unique<Searched>(
            Searched{TestGrid(1.0, random_landscape(c.h, c.w, c.classes, c.cluster, c.seed)),
                     nullptr,
                     {},
                     nullptr,
                     {}});
        s->land = s->g.scan(c.rule);
        s->patches = sorted_patches(*s->land);
        std::size_t const n = s->patches.size();
        ASSERT_GT(n, 2u) << c.h << " x " << c.w;
        s->grid = std::make_unique<CPairGrid>(s->g.view, s->patches);
        s->d2.assign(n * n, kNoPair);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (j != i)
                    for (Coordinates const& a : s->patches[i]->EdgeCells)
                        for (Coordinates const& b : s->patches[j]->EdgeCells) {
                            int64_t const dr = a.row - b.row, dc = a.col - b.col;
                            s->d2[i * n + j] = std::min(s->d2[i * n + j], dr * dr + dc * dc);
                        }
        searched.push_back(std::move(s));
    }
    CPairGrid::Scratch scratch;
    for (int64_t bound : {1, 2, 5, 11, 18, 40, 100000})
        for (std::size_t k = 0; k < searched.size(); ++k) {
            Searched const& s = *searched[k];
            int32_t const n = static_cast<int32_t>(s.patches.size());
            for (int32_t self = 0; self < n; ++self) {
                auto const cls_of = [&](int32_t i) {
                    return s.patches[static_cast<std::size_t>(i)]->get_ClassID();
                };
                int32_t cls_lo = self, cls_hi = self;
                while (cls_lo > 0 && cls_of(cls_lo - 1) == cls_of(self))
                    --cls_lo;
                while (cls_hi + 1 < n && cls_of(cls_hi + 1) == cls_of(self))
                    ++cls_hi;
                for (auto const& range :
                     {std::make_pair(0, n - 1), std::make_pair(cls_lo, cls_hi)}) {
                    std::vector<std::pair<int32_t, int64_t>> expected;
                    for (int32_t j = range.first; j <= range.second; ++j) {
                        int64_t const d2 =
                            s.d2[static_cast<std::size_t>(self) * static_cast<std::size_t>(n) +
                                 static_cast<std::size_t>(j)];
                        if (d2 <= bound)
                            expected.emplace_back(j, d2);
                    }
                    std::vector<CPairHit> out;
                    s.grid->collect(s.patches, self, bound, range.first, range.second, scratch,
                                    out);
                    ASSERT_EQ(as_pairs(out), expected)
                        << "landscape " << k << " patch " << self << " bound " << bound << " range "
                        << range.first << "-" << range.second;
                }
            }
        }
}

} // namespace
