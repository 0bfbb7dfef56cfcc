#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qtr_test;

namespace {

// Classes drawn cell by cell from `classes`, so that they come in no order, with a few
// cells outside the landscape.
std::vector<std::vector<int32_t>> shuffled(int side, std::vector<int32_t> const& classes,
                                           unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::size_t> pick(0, classes.size() - 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<int32_t>> g(static_cast<std::size_t>(side),
                                        std::vector<int32_t>(static_cast<std::size_t>(side)));
    for (auto& row : g)
        for (auto& v : row)
            v = u(gen) < 0.02 ? -3 : classes[pick(gen)];
    return g;
}

} // namespace

// The scan's patch list is ordered by class as a stable sort of the registration order
// orders it: patches of a class keep the order they were found in.
TEST(SortPatches, SameOrderAsAStableSortByClass) {
    struct Case {
        char const* what;
        int side;
        std::vector<int32_t> classes;
        int32_t idx_end;
    } const cases[] = {
        {"one class", 40, {7}, 16},
        {"a few patches", 12, {9, 3, 5}, 16},
        {"many parts of the list, classes in no order", 700, {12, 3, 8, 5, 2, 4, 11}, 16},
        {"class ids far apart", 500, {3, 4800, 700, 4}, 5000},
    };
    for (auto const& c : cases)
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
            TestGrid g(1.0, shuffled(c.side, c.classes, 31), c.idx_end);
            Threads th(threads);
            auto land = g.scan(4);
            std::vector<CPatch*> expected(land->m_PatchList.begin(), land->m_PatchList.end());
            std::stable_sort(expected.begin(), expected.end(), [](CPatch* a, CPatch* b) {
                return a->get_ClassID() < b->get_ClassID();
            });
            if (c.side == 700) {
                ASSERT_GT(expected.size(), 200000u);
            }
            EXPECT_EQ(sorted_patches(*land), expected);
        }
}
