#include "grid_fixture.h"

#include "core/services/qtr_exception.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qtr_test;

namespace {

struct Scanned {
    std::shared_ptr<CLandscape> land;
    std::vector<int32_t> ids;
};

Scanned scan_with(TestGrid const& g, int rule, unsigned threads) {
    Threads th(threads);
    Scanned s;
    s.ids.assign(g.cells.size(), 0);
    s.land = g.scan(rule, s.ids.data());
    return s;
}

void expect_same_patch(CPatch const& a, CPatch const& b) {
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
         {&CPatch::CellCount, &CPatch::SHAPE, &CPatch::FRAC, &CPatch::PARA, &CPatch::CONTIG,
          &CPatch::intLikeAdj, &CPatch::intTrueAdj, &CPatch::intBackAdj, &CPatch::extLikeAdj,
          &CPatch::extTrueAdj, &CPatch::extBackAdj})
        EXPECT_EQ(bits_of(b.*field), bits_of(a.*field));
    ASSERT_EQ(b.EdgeCells.size(), a.EdgeCells.size());
    for (std::size_t k = 0; k < a.EdgeCells.size(); ++k) {
        ASSERT_EQ(b.EdgeCells[k].row, a.EdgeCells[k].row) << "edge cell " << k;
        ASSERT_EQ(b.EdgeCells[k].col, a.EdgeCells[k].col) << "edge cell " << k;
    }
}

void expect_same_scan(Scanned const& one, Scanned const& many) {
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
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Patterns whose patches cross many bands: a snake of one class winding down the grid,
// vertical stripes, and a checkerboard whose classes join only diagonally.
std::vector<std::vector<int32_t>> pattern(int kind, int32_t h, int32_t w) {
    std::vector<std::vector<int32_t>> g(static_cast<std::size_t>(h),
                                        std::vector<int32_t>(static_cast<std::size_t>(w), 4));
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            int32_t& v = g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (kind == 0)
                v = r % 4 == 0 || (r % 8 == 1 && c == w - 1) || (r % 8 == 5 && c == 0) ? 3 : 4;
            else if (kind == 1)
                v = c % 3 == 0 ? 3 : (c % 3 == 1 ? 2 : 5);
            else
                v = (r + c) % 2 ? 3 : 6;
        }
    return g;
}

} // namespace

// The scan by row bands against the one-thread scan: the same patch ids, records, edge
// cells in fill order, class registration and border counts.
TEST(ScannerBands, SameRecordsAsTheOneThreadScan) {
    struct Case {
        std::string what;
        std::vector<std::vector<int32_t>> cells;
    };
    std::vector<Case> cases;
    for (int round = 0; round < 6; ++round)
        cases.push_back({"random " + std::to_string(round),
                         random_landscape(300 + 37 * round, 250 + 11 * round, 3 + round,
                                          0.15 * round, 40 + round)});
    cases.push_back({"large patches", random_landscape(400, 300, 4, 0.95, 7)});
    for (int kind = 0; kind < 3; ++kind)
        cases.push_back({"pattern " + std::to_string(kind), pattern(kind, 333, 129)});
    for (auto const& c : cases)
        for (int rule : {4, 8}) {
            SCOPED_TRACE(testing::Message() << c.what << ", rule " << rule);
            TestGrid g(1.0, c.cells);
            Scanned const one = scan_with(g, rule, 1);
            ASSERT_GE(one.land->m_PatchRecords.size(), 2u);
            for (unsigned threads : {2u, 5u, 16u}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                expect_same_scan(one, scan_with(g, rule, threads));
                if (HasFatalFailure())
                    return;
            }
        }
}

TEST(ScannerBands, CancellationStopsTheBandedScan) {
    TestGrid g(1.0, random_landscape(600, 600, 6, 0.3, 3));
    Threads th(4);
    CProgressHooks hooks;
    int calls = 0;
    hooks.set_Position = [&](int64_t) {
        if (++calls == 2)
            throw user_interruption(L"");
    };
    CGridScanner scanner(hooks);
    EXPECT_THROW(scanner.Scan(g.view, g.info, 8), user_interruption);
    EXPECT_EQ(calls, 2);
}
