/*
 * Checks that parallel_for splits a range into chunks, hands each item out once and gives every
 * running chunk a worker number of its own. Further tests cover the progress callback, which
 * exception reaches the caller and how soon work stops after one. The last two deal with the
 * thread count: a process-wide value and a CLocalThreadCount that overrides it on one thread for a
 * scope. Both set the process-wide value back to 0 at the end, so the tests do not depend on their
 * order.
 */
#include "core/services/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qtr;

TEST(ParallelFor, EveryItemOnceAndNoWorkerInTwoChunks) {
    struct Case {
        std::size_t count, chunk;
        // The edge cases are no items at all, a chunk larger than the range (5 items, chunk 100),
        // a chunk of 0, and a short last chunk: 100 items in sevens leave 98 to 100 for the end.
        unsigned threads;
    } const cases[] = {{0, 4, 4},   {1, 4, 4},      {7, 3, 1},   {100, 1, 8},
                       {100, 7, 3}, {1000, 64, 16}, {5, 100, 4}, {33, 0, 2}};
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items, chunk " + std::to_string(c.chunk) + ", " +
                     std::to_string(c.threads) + " threads");
        std::vector<std::atomic<int>> hits(c.count);
        std::vector<std::atomic<int>> busy(c.threads);
        std::atomic<bool> overlap{false}, outside{false};
        parallel_for(c.count, c.chunk, c.threads, [&](std::size_t b, std::size_t e, unsigned w) {
            // An empty range counts as an error too, so with 0 items the body must not be called
            // at all. The flag is checked after the loop has ended.
            if (w >= c.threads || b >= e || e > c.count) {
                outside = true;
                return;
            }
            // fetch_add returns the former value, so anything but 0 means another chunk is running
            // under the same worker number. Callers may index per-worker scratch data by that
            // number only while this holds.
            if (busy[w].fetch_add(1) != 0)
                overlap = true;
            for (std::size_t i = b; i < e; ++i)
                hits[i].fetch_add(1);
            // Giving up the time slice while the worker is marked busy makes an overlap more
            // likely to show.
            std::this_thread::yield();
            busy[w].fetch_sub(1);
        });
        EXPECT_FALSE(outside);
        EXPECT_FALSE(overlap);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(hits[i].load(), 1) << "item " << i;
    }
}

// Although the chunk is 64, the body is called item by item here, with the progress call in front
// of each. Progress positions count from 1 and the body's from 0, so item 0 logs 1 and then 100.
// The plain vector needs no lock with one thread.
TEST(ParallelFor, OneThreadReportsEveryItemBeforeItRuns) {
    std::vector<std::size_t> log;
    parallel_for(
        4, 64, 1, [&](std::size_t b, std::size_t, unsigned) { log.push_back(100 + b); },
        [&](std::size_t position) { log.push_back(position); });
    EXPECT_EQ(log, (std::vector<std::size_t>{1, 100, 2, 101, 3, 102, 4, 103}));
}

TEST(ParallelFor, TheLowestFailingChunkIsRethrown) {
    for (unsigned threads : {1u, 2u, 8u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> after{0};
        try {
            // With chunks of 5, item 57 lies in chunk 11 (55 to 59), item 61 in chunk 12 and item
            // 300 in chunk 60. The lowest chunk must win, whichever one throws first.
            parallel_for(400, 5, threads, [&](std::size_t b, std::size_t e, unsigned) {
                for (std::size_t i = b; i < e; ++i) {
                    // Later chunks fail first in time; the single thread meets item 57 first.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    if (i == 57) {
                        // The extra wait gives chunk 12 time to throw first when several threads
                        // run.
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        throw std::runtime_error("item 57");
                    }
                    if (i == 61 || i == 300)
                        throw std::runtime_error("item " + std::to_string(i));
                    if (i > 300)
                        ++after;
                }
            });
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "item 57");
        }
        // A failure stops the workers: not every chunk behind it runs.
        EXPECT_LT(after.load(), 99);
    }
}

TEST(ParallelFor, ThrowingProgressStopsTheWorkSoon) {
    // 2,000 chunks of 2 ms on 4 threads would take a second; the first progress call
    // cancels, and only the chunks under way finish.
    std::atomic<std::size_t> ran{0};
    auto const start = std::chrono::steady_clock::now();
    // A type local to the test can only come from the progress callback, so catching it proves
    // that the callback's own exception is passed on.
    struct Cancelled {};
    EXPECT_THROW(parallel_for(
                     2000, 1, 4,
                     [&](std::size_t, std::size_t, unsigned) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                         ++ran;
                     },
                     [](std::size_t) { throw Cancelled(); }),
                 Cancelled);
    double const seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Both bounds are loose to tolerate a slow machine: a quarter of the chunks, and under a third
    // of the full second.
    EXPECT_LT(ran.load(), 500u);
    EXPECT_LT(seconds, 0.3);
}

TEST(ParallelFor, ThreadCountSwitch) {
    unsigned const machine = get_ThreadCount();
    EXPECT_GE(machine, 1u);
    set_ThreadCount(1);
    EXPECT_EQ(get_ThreadCount(), 1u);
    set_ThreadCount(3);
    EXPECT_EQ(get_ThreadCount(), 3u);
    // Zero removes the fixed count and brings back the machine's default.
    set_ThreadCount(0);
    EXPECT_EQ(get_ThreadCount(), machine);
}

TEST(ParallelFor, ALocalCountHoldsOnItsThreadAloneAndNestedWorkStaysThere) {
    set_ThreadCount(4);
    std::atomic<int> wider{0}, elsewhere{0};
    // One slot for each pair of outer and inner item, 8 x 8. A default id marks a slot that was
    // never filled or was filled from a foreign thread.
    std::vector<std::thread::id> ran(64);
    parallel_for(8, 1, 4, [&](std::size_t b, std::size_t, unsigned) {
        {
            CLocalThreadCount const alone(1);
            if (get_ThreadCount() != 1)
                ++wider;
            {
                // Overrides nest: when this one ends, the count must return to 1, the enclosing
                // override, and not to the process's 4.
                CLocalThreadCount const inner(3);
                if (get_ThreadCount() != 3)
                    ++wider;
            }
            if (get_ThreadCount() != 1)
                ++wider;
            std::thread::id const self = std::this_thread::get_id();
            parallel_for(8, 1, get_ThreadCount(), [&](std::size_t ib, std::size_t, unsigned) {
                // Outer item 3 and inner item 5 write slot 29. No two calls share a slot, so the
                // vector needs no lock.
                ran[b * 8 + ib] = std::this_thread::get_id() == self ? self : std::thread::id();
            });
        }
        if (get_ThreadCount() != 4)
            ++elsewhere;
    });
    EXPECT_EQ(wider.load(), 0);
    EXPECT_EQ(elsewhere.load(), 0) << "the count came back when the scope ended";
    for (std::thread::id const& id : ran)
        EXPECT_NE(id, std::thread::id());
    {
        // A local count of 0 is taken as 1, unlike set_ThreadCount(0), which selects the default.
        CLocalThreadCount const alone(0);
        EXPECT_EQ(get_ThreadCount(), 1u);
        // Other threads keep the process's count.
        unsigned seen = 0;
        std::thread([&] { seen = get_ThreadCount(); }).join();
        EXPECT_EQ(seen, 4u);
    }
    EXPECT_EQ(get_ThreadCount(), 4u);
    set_ThreadCount(0);
}
