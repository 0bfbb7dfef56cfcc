#include "core/metrics/metrics.h"
#include "core/sampling/mwa_engine.h"
#include "core/services/parallel.h"
#include "core/services/progress_reporter.h"

#include "bench/landscape_gen.h"
#include "mwa_world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace qtr;
using namespace qtr_test;

namespace {

using Clock = std::chrono::steady_clock;

Rows clustered_Rows(int side) {
    std::vector<std::int32_t> const framed = qtr_bench::generate_clustered(side, 5);
    Rows rows(static_cast<std::size_t>(side));
    for (int r = 0; r < side; ++r) {
        std::int32_t const* row = framed.data() + static_cast<std::size_t>(r + 1) * (side + 2) + 1;
        rows[static_cast<std::size_t>(r)].assign(row, row + side);
    }
    return rows;
}

} // namespace

// The run dialog's Cancel pressed a moment into the sweep of large windows: on one thread
// and on several, on both roads, the engine stops within a second, logs its cancellation
// and writes none of the interrupted pass's rasters.
TEST(MwaCancel, StopsWithinASecondOnEveryThreadCount) {
    // The counts road sweeps a larger landscape in the time the window road takes for a
    // small one, and is cancelled sooner into it.
    Rows const rows = clustered_Rows(600);
    Rows const large = clustered_Rows(1400);
    struct Restore {
        ~Restore() { set_ThreadCount(0); }
    } const restore;
    struct Case {
        unsigned threads;
        bool fast;
    } const cases[] = {{1, false}, {0, false}, {1, true}, {0, true}};
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "threads " << c.threads << " fast " << c.fast);
        set_ThreadCount(c.threads);
        MwaWorld w;
        w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_XMWA, 410); // radius 20
        w.grid("big.tif", c.fast ? large : rows);
        w.select(c.fast ? std::vector<int>{cPLAND, lSHDI, lED} : std::vector<int>{cNP, lAREA_MN});
        CEngine_XMWA engine(w.model, w.run_counter);
        auto const reporter = engine.get_ProgressReporter();

        std::atomic<bool> finished{false}, requested{false};
        Clock::time_point asked;
        std::thread dialog([&] {
            while (!finished) {
                if (reporter->got_Message() &&
                    reporter->get_Message().rfind(L"Processing ", 0) == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.fast ? 10 : 200));
                    asked = Clock::now();
                    requested = true;
                    reporter->set_Status(ENGINE_CANCEL_REQUESTED);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        engine.Proceed();
        Clock::time_point const stopped = Clock::now();
        finished = true;
        dialog.join();
        ASSERT_TRUE(requested) << "the sweep ended before the cancel";
        double const seconds = std::chrono::duration<double>(stopped - asked).count();
        EXPECT_LT(seconds, 1.0);
        EXPECT_TRUE(engine.get_RunOutcome().cancelled);
        EXPECT_TRUE(w.logs.log->has(L"Model execution cancelled by user."));
        EXPECT_TRUE(w.io->saved.empty());
        std::cout << "threads " << get_ThreadCount() << (c.fast ? ", counts" : ", windows")
                  << ": stopped " << seconds << " s after the request\n";
    }
}
