#include "grid_fixture.h"
#include "scan_compare.h"

#include "core/services/qtr_exception.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace qtr_test;

namespace {

// Patterns whose patches cross many bands: a snake of one class winding down the grid,
// vertical stripes, a checkerboard whose classes join only diagonally, and classes met
// first in later bands, outside the landscape before their patches or only outside.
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
            else if (kind == 2)
                v = (r + c) % 2 ? 3 : 6;
            else if (r >= 200 && c % 10 == 7)
                v = 13; // a class first met as a seed far down
            else if (r >= 150 && c == 3)
                v = -14; // a class met only outside
            else if (r >= 90 && c % 10 == 5)
                v = 4 + (r - 30) / 60; // seeds of a class met outside 30 rows before
            else if (r >= 60 && c % 10 == 0)
                v = -(4 + r / 60);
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
    for (int kind = 0; kind < 4; ++kind)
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
