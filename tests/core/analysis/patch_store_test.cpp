/*
 * Checks how edge cells and core areas are stored, apart from the measures that use them. A
 * CPatchStore makes the patch records and takes in their edge cells, after which a patch's list is
 * read back through iterators, by index or with front and back. The tests cover lists that view
 * foreign cells, lists that own theirs, packed and unpacked lists, and the lifetime of both when
 * stores are joined or moved or a landscape is destroyed. The expected cells are kept in separate
 * vectors, so no comparison reads the storage under test twice.
 */
#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qtr_test;

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Turns any list of coordinates into plain pairs, which compare with == and which the test library
// can print on a mismatch.
template <class List> Cells cells_of(List const& list) {
    Cells out;
    for (Coordinates const& c : list)
        out.emplace_back(c.row, c.col);
    return out;
}

// Cells (k + i, ±2i) for i < n, leftwards for odd k: every list of a test different from
// the others, and the longer ones too wide to pack.
std::vector<Coordinates> numbered(std::size_t n, int32_t k) {
    std::vector<Coordinates> out;
    for (std::size_t i = 0; i < n; ++i) {
        // At i = 16,385 the column is 32,770 away from the first one, to either side, which no
        // longer fits a signed 16-bit offset.
        int32_t const c = 2 * static_cast<int32_t>(i);
        out.push_back(Coordinates{k + static_cast<int32_t>(i), k % 2 ? 50000 - c : c});
    }
    return out;
}

TEST(EdgeCellList, AViewIsNeverWrittenThroughAndCopiesOfOwnCellsAreDeep) {
    std::vector<Coordinates> const pooled = numbered(3, 0);
    CEdgeCellList view;
    view.set_View(pooled.data(), pooled.size());

    // The copy starts out on the same pooled cells, so adding to it has to give it cells of its
    // own first.
    CEdgeCellList grown = view;
    grown.push_back(Coordinates{9, 9});
    EXPECT_EQ(cells_of(view), cells_of(pooled)) << "adding to a copy leaves the viewed cells";
    ASSERT_EQ(grown.size(), 4u);
    EXPECT_EQ(grown.back().col, 9);
    EXPECT_EQ(grown.front().col, pooled.front().col);

    CEdgeCellList copy = grown;
    copy.push_back(Coordinates{7, 7});
    EXPECT_EQ(grown.size(), 4u);
    EXPECT_EQ(cells_of(copy).front(), cells_of(grown).front());
    // The five cells are the three pooled ones, then (9, 9) and (7, 7), so index 4 is the last one
    // added.
    CEdgeCellList moved = std::move(copy);
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[4].row, 7);

    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.assign(pooled.data(), pooled.data() + 2);
    EXPECT_EQ(cells_of(moved), cells_of(numbered(2, 0)));
}

TEST(CoreAreaList, KeepsEveryAreaInOrderWhetherHeldInPlaceOrBehindItsPointer) {
    // The single values 0.0 and 4e-320 are the delicate ones: the first has all bits clear and the
    // second has the bits of a small integer, so neither may be taken for an empty list or a
    // pointer. In {7.0, 0.0} the trailing zero must still count as an area.
    std::vector<std::vector<double>> const cases = {
        {}, {6.0}, {1.0, 1.0}, {0.0}, {4e-320}, {1e12, 3.0, 8.0, 1.0, 9.0}, {7.0, 0.0}};
    for (auto const& areas : cases) {
        CCoreAreaList list;
        for (double a : areas)
            list.push_back(a);
        EXPECT_EQ(list.size(), areas.size());
        EXPECT_EQ(std::vector<double>(list.begin(), list.end()), areas);
        CCoreAreaList copy = list;
        CCoreAreaList moved = std::move(list);
        EXPECT_TRUE(copy == areas && moved == areas);
        copy.push_back(2.0);
        EXPECT_EQ(copy.size(), areas.size() + 1);
        EXPECT_EQ(copy[areas.size()], 2.0);
        EXPECT_TRUE(moved == areas);
        moved.clear();
        EXPECT_TRUE(moved.empty());
    }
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
            // Lists go to the two stores in turn while the ids run on across both, so patches[i]
            // has id i + 1 whichever store made it.
            CPatchStore& store = k % 2 ? second : *first;
            int32_t const id = static_cast<int32_t>(patches.size() + 1);
            CPatch* p = store.make_Patch(3, id, round, 0);
            // The full lengths are used in two rounds; afterwards 70000, 20000 and 65536 shrink to
            // 63, 18 and 61, which gives many records without many cells.
            std::size_t const n = round < 2 ? lengths[k] : lengths[k] % 97;
            want.push_back(numbered(n, id));
            store.keep_EdgeCells(p->EdgeCells, want.back().data(), n);
            patches.push_back(p);
        }
    first->join(std::move(second));
    EXPECT_EQ(second.get_PatchCount(), 0u);
    // The pointers collected above are read after the join, this move and the end of the first
    // store, so neither the records nor their cells may change address in between.
    CPatchStore joined(std::move(*first));
    first.reset();
    EXPECT_EQ(joined.get_PatchCount(), patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) {
        ASSERT_EQ(patches[i]->PatchID, static_cast<int32_t>(i + 1));
        ASSERT_EQ(cells_of(patches[i]->EdgeCells), cells_of(want[i])) << "patch " << i + 1;
    }
}

TEST(PatchStore, ListsAtTheLimitsOfTheirPackedFormReadBackWhole) {
    // Offsets count from the first cell. The farthest that pack are 65,535 rows down, 32,767
    // columns right and 32,768 left; the next four cases go one step past a limit, with 65,536,
    // -1, 32,768 and -32,769.
    struct Case {
        char const* what;
        std::vector<Coordinates> cells;
    } const cases[] = {
        {"one cell", {{7, 40000}}},
        {"the farthest offsets that pack", {{3, 40000}, {65538, 72767}, {65538, 7232}, {3, 40000}}},
        {"a row too far below", {{3, 40000}, {65539, 40000}}},
        {"a row above the first", {{3, 40000}, {2, 40000}}},
        {"a column too far right", {{3, 40000}, {3, 72768}}},
        {"a column too far left", {{3, 40000}, {4, 7231}}},
    };
    CPatchStore store;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        CPatch* p = store.make_Patch(3, 1, 0, 0);
        store.keep_EdgeCells(p->EdgeCells, c.cells.data(), c.cells.size());
        EXPECT_EQ(cells_of(p->EdgeCells), cells_of(c.cells));
        ASSERT_EQ(p->EdgeCells.size(), c.cells.size());
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(p->EdgeCells[i].row, c.cells[i].row) << i;
            EXPECT_EQ(p->EdgeCells[i].col, c.cells[i].col) << i;
        }
        EXPECT_EQ(p->EdgeCells.back().col, c.cells.back().col);
        CEdgeCellList grown = p->EdgeCells;
        grown.push_back(Coordinates{1, 1});
        std::vector<Coordinates> want = c.cells;
        want.push_back(Coordinates{1, 1});
        EXPECT_EQ(cells_of(grown), cells_of(want));
        EXPECT_EQ(cells_of(p->EdgeCells), cells_of(c.cells));
    }
}

TEST(PatchStore, ARecordHandedOutKeepsItsCellsAfterTheLandscapeGoes) {
    for (int32_t rule : {4, 8}) {
        SCOPED_TRACE(rule);
        TestGrid g({"33.44", "3..4.", "33.44"});
        auto land = g.scan(rule);
        ASSERT_TRUE(land);
        std::vector<Cells> want;
        // Copying the vector shares ownership of the records, so they outlive the landscape, and
        // their edge cells must do so too.
        std::vector<std::shared_ptr<CPatch>> kept = land->m_PatchRecords;
        for (auto const& p : kept)
            want.push_back(cells_of(p->EdgeCells));
        land.reset();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(cells_of(kept[i]->EdgeCells), want[i]);
            // A patch starts in its topmost row, and the first edge cell lies in that row as well.
            EXPECT_EQ(kept[i]->EdgeCells.front().row, kept[i]->StartRow);
        }
    }
}

// Through the store's blocks, and through the list when the landscape keeps no store (the
// records hold it).
TEST(PatchStore, ReleasedEdgeCellsLeaveEveryListEmptyAndTheRecordsWhole) {
    for (bool by_store : {true, false}) {
        SCOPED_TRACE(by_store ? "by the store" : "by the list");
        TestGrid g({"333.4", "3.3.4", "33344"});
        auto land = g.scan(8);
        ASSERT_TRUE(land);
        if (!by_store)
            land->m_PatchStore.reset();
        std::vector<double> cells;
        for (auto const& p : land->m_PatchRecords)
            cells.push_back(p->CellCount);
        land->release_EdgeCells();
        // The second call finds the lists already empty and must change nothing.
        land->release_EdgeCells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_TRUE(land->m_PatchRecords[i]->EdgeCells.empty());
            EXPECT_EQ(land->m_PatchRecords[i]->CellCount, cells[i]);
        }
    }
}

} // namespace
