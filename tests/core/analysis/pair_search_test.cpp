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
// class below the first: the bound is inclusive, the position range and the searching
// patch are left out, and the findings come in ascending position.
TEST(PairGrid, SmallestDistancesWithinTheBoundInAscendingPosition) {
    TestGrid g({"3.3..3", "4....."});
    auto land = g.scan(8);
    std::vector<CPatch*> patches;
    for (auto const& p : land->m_PatchRecords)
        patches.push_back(p.get());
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
    CPairGrid::Scratch scratch;
    for (auto const& c : cases) {
        std::vector<CPairHit> out;
        grid.collect(patches, c.self, c.bound, c.lo, c.hi, scratch, out);
        EXPECT_EQ(as_pairs(out), c.expected) << "patch " << c.self << " bound " << c.bound;
    }
}

} // namespace
