/*
 * Checks that a store keeps result sets in the order they arrive, finds them by index and by run
 * number, and drops them by run or all at once.
 */
#include "core/engine/result_store.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace qtr;

TEST(ResultStore, NewStoreIsEmpty) {
    auto store = Mk_ResultStore();
    EXPECT_EQ(store->idx_bgn(), 0);
    EXPECT_EQ(store->idx_end(), 0);
    EXPECT_FALSE(store->has_adj(1));
    EXPECT_TRUE(store->get_RunResults(1).empty());
}

TEST(ResultStore, RunsByNumberInArrivalOrder) {
    auto store = Mk_ResultStore();
    auto a = Mk_ResultsetSTD(1, L"a");
    auto b = Mk_ResultsetSTD(2, L"b");
    auto c = Mk_ResultsetSTD(1, L"c");
    // The null entry is skipped, so four entries become three stored sets at indexes 0, 1 and 2.
    ResultSets sets{a, nullptr, b, c};
    store->append(sets);
    EXPECT_EQ(sets.size(), 4u);
    EXPECT_EQ(store->idx_end(), 3);
    EXPECT_EQ(store->get_RunResults(1), (ResultSets{a, c}));
    EXPECT_EQ((*store)[1], b);
    EXPECT_EQ(store->get_ResultSet(2), c);
    // No set has run 5, so nothing goes; dropping run 1 removes a and c, and b moves from index 1
    // to 0.
    store->drop_run(5);
    EXPECT_EQ(store->idx_end(), 3);
    store->drop_run(1);
    ASSERT_EQ(store->idx_end(), 1);
    EXPECT_EQ(store->get_ResultSet(0), b);
    store->append(b); // the same set twice is held twice
    EXPECT_EQ(store->get_RunResults(2).size(), 2u);
    store->drop_all();
    EXPECT_EQ(store->idx_end(), 0);
}

TEST(ResultStore, AdjacencyPerRun) {
    auto store = Mk_ResultStore();
    auto a = Mk_ResultsetSTD(1, L"a");
    auto b = Mk_ResultsetSTD(2, L"b");
    b->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(2, L""));
    store->append(a);
    store->append(b);
    EXPECT_FALSE(store->has_adj(1));
    EXPECT_TRUE(store->has_adj(2));
}
