#include "core/analysis/pair_search.h"

#include "grid_fixture.h"

#include <gtest/gtest.h>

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

} // namespace
