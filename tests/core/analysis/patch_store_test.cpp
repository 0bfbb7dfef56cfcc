#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qtr_test;

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

template <class List> Cells cells_of(List const& list) {
    Cells out;
    for (Coordinates const& c : list)
        out.emplace_back(c.row, c.col);
    return out;
}

// Cells (i, 2i + k) for i < n: every list of a test different from the others.
std::vector<Coordinates> numbered(std::size_t n, int32_t k) {
    std::vector<Coordinates> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(Coordinates{static_cast<int32_t>(i), 2 * static_cast<int32_t>(i) + k});
    return out;
}

TEST(EdgeCellList, AViewIsNeverWrittenThroughAndCopiesOfOwnCellsAreDeep) {
    std::vector<Coordinates> const pooled = numbered(3, 0);
    CEdgeCellList view;
    view.set_View(pooled.data(), pooled.size());
    EXPECT_EQ(view.begin(), pooled.data()) << "a view copies nothing";

    CEdgeCellList grown = view;
    grown.push_back(Coordinates{9, 9});
    EXPECT_EQ(cells_of(view), cells_of(pooled)) << "adding to a copy leaves the viewed cells";
    ASSERT_EQ(grown.size(), 4u);
    EXPECT_EQ(grown.back().col, 9);
    EXPECT_EQ(grown.front().col, pooled.front().col);

    CEdgeCellList copy = grown;
    copy.push_back(Coordinates{7, 7});
    EXPECT_NE(copy.begin(), grown.begin());
    EXPECT_EQ(grown.size(), 4u);
    CEdgeCellList moved = std::move(copy);
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[4].row, 7);

    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.assign(pooled.data(), pooled.data() + 2);
    EXPECT_EQ(cells_of(moved), cells_of(numbered(2, 0)));
}

TEST(PatchStore, KeepsEveryListWholeAcrossBlocksAndJoins) {
    // Lists short and long, past a block of cells and many patches past a block of records.
    std::vector<std::size_t> const lengths = {1, 5, 70000, 3, 20000, 1, 65536, 2};
    auto first = std::make_unique<CPatchStore>();
    CPatchStore second;
    std::vector<CPatch*> patches;
    std::vector<std::vector<Coordinates>> want;
    want.reserve(300 * lengths.size());
    for (int32_t round = 0; round < 300; ++round)
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            CPatchStore& store = k % 2 ? second : *first;
            int32_t const id = static_cast<int32_t>(patches.size() + 1);
            CPatch* p = store.make_Patch(3, id, round, 0);
            std::size_t const n = round < 2 ? lengths[k] : lengths[k] % 97;
            want.push_back(numbered(n, id));
            p->EdgeCells.set_View(store.keep_EdgeCells(want.back().data(), n), n);
            patches.push_back(p);
        }
    first->join(std::move(second));
    EXPECT_EQ(second.get_PatchCount(), 0u);
    CPatchStore joined(std::move(*first));
    first.reset();
    EXPECT_EQ(joined.get_PatchCount(), patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        ASSERT_EQ(patches[i]->PatchID, static_cast<int32_t>(i + 1));
        ASSERT_EQ(cells_of(patches[i]->EdgeCells), cells_of(want[i])) << "patch " << i + 1;
    }
}

TEST(PatchStore, ARecordHandedOutKeepsItsCellsAfterTheLandscapeGoes) {
    for (int32_t rule : {4, 8}) {
        SCOPED_TRACE(rule);
        TestGrid g({"33.44", "3..4.", "33.44"});
        auto land = g.scan(rule);
        ASSERT_TRUE(land);
        std::vector<Cells> want;
        std::vector<std::shared_ptr<CPatch>> kept = land->m_PatchRecords;
        for (auto const& p : kept)
            want.push_back(cells_of(p->EdgeCells));
        land.reset();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(cells_of(kept[i]->EdgeCells), want[i]);
            EXPECT_EQ(kept[i]->EdgeCells.front().row, kept[i]->StartRow);
        }
    }
}

TEST(PatchStore, ReleasedEdgeCellsLeaveEveryListEmptyAndTheRecordsWhole) {
    TestGrid g({"333.4", "3.3.4", "33344"});
    auto land = g.scan(8);
    ASSERT_TRUE(land);
    std::vector<double> cells;
    for (auto const& p : land->m_PatchRecords)
        cells.push_back(p->CellCount);
    land->release_EdgeCells();
    land->release_EdgeCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_TRUE(land->m_PatchRecords[i]->EdgeCells.empty());
        EXPECT_EQ(land->m_PatchRecords[i]->CellCount, cells[i]);
    }
}

} // namespace
