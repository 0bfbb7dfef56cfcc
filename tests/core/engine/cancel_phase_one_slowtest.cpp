#include "core/engine/engine_nstd.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

#include "bench/landscape_gen.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace qtr;
using qtr_test::EngineWorld;

namespace {

using Clock = std::chrono::steady_clock;

// The generator returns one flat array with a frame one cell wide, so each stored row has side + 2
// cells. Row r starts at (r + 1) * (side + 2) + 1: for side 5000, row 0 starts at index 5003.
std::vector<std::vector<int>> clustered_rows(int32_t side) {
    std::vector<int32_t> const framed = qtr_bench::generate_clustered(side, 5);
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(side));
    for (int32_t r = 0; r < side; ++r) {
        int32_t const* row = framed.data() + static_cast<std::size_t>(r + 1) * (side + 2) + 1;
        rows[static_cast<std::size_t>(r)].assign(row, row + side);
    }
    return rows;
}

} // namespace

// The run dialog's Cancel pressed during phase I of a 5,000² landscape, in the pass over
// each patch's own measures and in the pass between patches: the engine stops within a
// second and logs its cancellation.
TEST(CancelPhaseOne, StopsWithinASecondOnA5000SquareLandscape) {
    auto const rows = clustered_rows(5000);
    struct Case {
        char const* pass;
        int percent; // of phase I's positions: each pass is half of them
    } const cases[] = {{"own measures", 20}, {"between patches", 70}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pass);
        EngineWorld w;
        w.io->cell_size = 10.0;
        w.io->rows = rows;
        w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, 8);
        w.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
        w.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 30.0);
        w.model->set_DoubleProperty(pclSEARCH_RADIUS, 90.0);
        for (int metric : {10014, 10049, 10084})
            w.model->set_MetricStatus(metric, true);
        w.batch({L"big.tif"});
        CEngine_NSTD engine(w.model, w.run_counter);
        auto reporter = engine.get_ProgressReporter();

        std::atomic<bool> finished{false}, requested{false};
        Clock::time_point asked;
        std::thread dialog([&] {
            // Kept between polls, because the message is compared only when a new one has arrived.
            bool phase_one = false;
            while (!finished) {
                if (reporter->got_Message())
                    phase_one = reporter->get_Message() ==
                                L"Processing landscape: phase I (patch level analysis).";
                // The position may jump past the exact percentage between two polls, hence >=.
                if (phase_one && reporter->get_Position() >= c.percent) {
                    asked = Clock::now();
                    requested = true;
                    reporter->set_Status(ENGINE_CANCEL_REQUESTED);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        auto const sets = engine.Proceed();
        // Taken before the join, so that the polling thread's sleep is not counted.
        Clock::time_point const stopped = Clock::now();
        // Ends the polling loop when the percentage was never reached; without it the join would
        // wait forever.
        finished = true;
        dialog.join();
        // Stands after the join because a failed ASSERT returns at once, and destroying a thread
        // that is still joinable terminates the program. Without a request, asked holds no usable
        // time.
        ASSERT_TRUE(requested) << "phase I ended before the cancel";
        double const seconds = std::chrono::duration<double>(stopped - asked).count();
        EXPECT_LT(seconds, 1.0);
        EXPECT_TRUE(sets.empty());
        EXPECT_TRUE(engine.get_RunOutcome().cancelled);
        EXPECT_TRUE(w.logs.log->has(L"Model execution cancelled by user."));
        std::cout << c.pass << ": stopped " << seconds << " s after the request\n";
    }
}
