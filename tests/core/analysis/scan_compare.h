/*
 * Scans a grid on a chosen number of threads and checks that two such results agree, so a test can
 * hold a scan on several threads to the one-thread result. The landscape-wide sums and lists are
 * compared first, then the patch records go pair by pair to the patch comparison. Lists are
 * matched by position, so a different order fails even when the contents are the same. Both scans
 * must hold a landscape, as the comparison dereferences it at once.
 */
#pragma once

// Two scans of one grid compared record by record: patch ids, fill counters, edge cells
// in fill order, class registration and border counts.

#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qtr_test {

struct Scanned {
    std::shared_ptr<CLandscape> land;
    std::vector<int32_t> ids;
};

inline Scanned scan_with(TestGrid const& g, int rule, unsigned threads) {
    Threads th(threads);
    Scanned s;
    // Zeroed first, so that cells to which the scan writes no id compare equal.
    s.ids.assign(g.cells.size(), 0);
    s.land = g.scan(rule, s.ids.data());
    return s;
}

inline void expect_same_patch(CPatch const& a, CPatch const& b) {
    ASSERT_EQ(b.PatchID, a.PatchID);
    EXPECT_EQ(b.m_Class, a.m_Class);
    EXPECT_EQ(b.StartRow, a.StartRow);
    EXPECT_EQ(b.StartCol, a.StartCol);
    EXPECT_EQ(b.MinX, a.MinX);
    EXPECT_EQ(b.MaxX, a.MaxX);
    EXPECT_EQ(b.MinY, a.MinY);
    EXPECT_EQ(b.MaxY, a.MaxY);
    EXPECT_EQ(b.PerimeterSurfaceCount, a.PerimeterSurfaceCount);
    for (auto field :
         {&CPatch::CellCount, &CPatch::SHAPE, &CPatch::FRAC, &CPatch::PARA, &CPatch::CONTIG})
        EXPECT_EQ(bits_of(b.*field), bits_of(a.*field));
    for (auto field : {&CPatch::intLikeAdj, &CPatch::intTrueAdj, &CPatch::intBackAdj,
                       &CPatch::extLikeAdj, &CPatch::extTrueAdj, &CPatch::extBackAdj})
        EXPECT_EQ(bits_of(b.*field), bits_of(a.*field));
    // The sizes must match before the loop indexes both lists with one counter.
    ASSERT_EQ(b.EdgeCells.size(), a.EdgeCells.size());
    for (std::size_t k = 0; k < a.EdgeCells.size(); ++k) {
        ASSERT_EQ(b.EdgeCells[k].row, a.EdgeCells[k].row) << "edge cell " << k;
        ASSERT_EQ(b.EdgeCells[k].col, a.EdgeCells[k].col) << "edge cell " << k;
    }
}

inline void expect_same_scan(Scanned const& one, Scanned const& many) {
    CLandscape const& a = *one.land;
    CLandscape const& b = *many.land;
    EXPECT_EQ(many.ids, one.ids);
    EXPECT_EQ(bits_of(b.m_Sums.m_BackBorderLength), bits_of(a.m_Sums.m_BackBorderLength));
    EXPECT_EQ(bits_of(b.m_Sums.m_BorderPatchCount), bits_of(a.m_Sums.m_BorderPatchCount));
    EXPECT_EQ(b.get_LandClassCount(), a.get_LandClassCount());
    ASSERT_EQ(b.m_Classes.size(), a.m_Classes.size());
    for (std::size_t k = 0; k < a.m_Classes.size(); ++k) {
        CClass const& x = *a.m_Classes[k];
        CClass const& y = *b.m_Classes[k];
        // Class k must be the same class on both sides, or comparing its patches would mean
        // nothing.
        ASSERT_EQ(y.m_ClassIDX, x.m_ClassIDX) << "class " << k;
        EXPECT_EQ(y.m_IsLandscape, x.m_IsLandscape);
        ASSERT_EQ(y.m_Patches.size(), x.m_Patches.size());
        for (std::size_t i = 0; i < x.m_Patches.size(); ++i)
            ASSERT_EQ(y.m_Patches[i]->PatchID, x.m_Patches[i]->PatchID);
    }
    ASSERT_EQ(b.m_PatchList.size(), a.m_PatchList.size());
    for (std::size_t i = 0; i < a.m_PatchList.size(); ++i)
        ASSERT_EQ(b.m_PatchList[i]->PatchID, a.m_PatchList[i]->PatchID);
    ASSERT_EQ(b.m_PatchRecords.size(), a.m_PatchRecords.size());
    for (std::size_t i = 0; i < a.m_PatchRecords.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "patch " << i);
        expect_same_patch(*a.m_PatchRecords[i], *b.m_PatchRecords[i]);
        // A failed ASSERT returns only from expect_same_patch; without this check the loop would
        // go on through the remaining patches.
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace qtr_test
