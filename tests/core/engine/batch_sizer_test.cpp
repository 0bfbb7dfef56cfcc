/*
 * Checks how many outputs per batch CBatchSizer allows for a landscape of a given size, capped by
 * the number asked for. FakeMemory sets the free amount and ScopedLog collects the log, so each
 * sizer is built and called while both guards are in scope. The last test works without a guard
 * and reads the figures of the machine itself.
 */
#include "core/engine/batch_sizer.h"
#include "core/services/qtr_exception.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace qtr;

namespace {
using MemGuard = qtr_test::FakeMemory;
} // namespace

TEST(BatchSizer, WorkedExampleAndLog) {
    qtr_test::ScopedLog logs;
    MemGuard mem(8000000ull * 1024);
    // 4000 * 5000 cells of 4 bytes make 78125k. 8000000 / 78125 is 102.4, and two landscapes are
    // held back, which leaves 100, below the cap of 120.
    EXPECT_EQ(CBatchSizer(4000, 5000, 3, 3)(120), 100);
    EXPECT_EQ(logs.log->texts(),
              (std::vector<std::wstring>{L"Physical memory: 16777216k, available: 8000000k",
                                         L"Landscape size: 4000 rows, 5000 columns (78125k)",
                                         L"Window size: 3 rows, 3 columns (0k)",
                                         L"Number of outputs per batch: 100"}));
}

TEST(BatchSizer, Answers) {
    struct Case {
        std::uint64_t free_kib;
        int rows, cols, wnd, cap, expected; // expected 0: throws
    } const cases[] = {
        {8000000, 4000, 5000, 3, 120, 100},
        {8000000, 4000, 5000, 101, 120, 100}, // the window takes no part
        {8000000, 4000, 5000, 3, 40, 40},     // more memory than needed: the cap
        {234374, 4000, 5000, 3, 10, 0},       // below three landscapes
        {100000, 4000, 5000, 3, 10, 0},       // below two landscapes
        {8000000, 4000, 5000, 3, 0, 0},       // nothing registered
        {8000000, 10, 10, 3, 7, 7},           // under 256 cells: the cap
        {0, 10, 10, 3, 7, 7},
        {8000000, 10, 10, 3, 0, 0},                        // tiny landscape, cap 0 still throws
        {1ull << 40, 50000, 50000, 3, 2000000000, 112587}, // sizes past 32 bits
    };
    qtr_test::ScopedLog logs;
    for (auto const& c : cases) {
        MemGuard mem(c.free_kib * 1024);
        CBatchSizer sizer(c.rows, c.cols, c.wnd, c.wnd);
        // Zero can mark the throwing cases because a count of zero is itself reported by the
        // exception.
        if (c.expected == 0) {
            try {
                sizer(c.cap);
                ADD_FAILURE() << "no exception for " << c.free_kib << " " << c.cap;
            } catch (qtr_exception const& e) {
                EXPECT_EQ(e.message, L"Not enough memory for the Moving Windows analysis.");
            }
        } else {
            EXPECT_EQ(sizer(c.cap), c.expected) << c.free_kib << " " << c.rows << " " << c.cap;
        }
    }
}

TEST(BatchSizer, ThreeLinesBeforeTheMemoryException) {
    qtr_test::ScopedLog logs;
    MemGuard mem(1024);
    // With 1k free the throw comes before the line with the number of outputs, so just three lines
    // are logged.
    EXPECT_THROW(CBatchSizer(4000, 5000, 3, 3)(5), qtr_exception);
    EXPECT_EQ(logs.log->lines.size(), 3u);
}

TEST(BatchSizer, SystemMemoryIsReported) {
    auto const mem = get_MemINFO();
    EXPECT_GT(mem.first, 0u);
    EXPECT_LE(mem.second, mem.first);
}
