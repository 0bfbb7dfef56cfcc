#include "core/services/row_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace qtr;

namespace {

// A writer waiting for the rows below `end` on a thread of its own: whether it came back
// and what it answered.
struct Waiter {
    Waiter(CRowGate const& gate, int end)
        : thread([this, &gate, end] {
              answer = gate.wait(end);
              back = true;
          }) {}
    ~Waiter() { thread.join(); }
    bool came_Back() const {
        for (int i = 0; i < 200 && !back; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return back;
    }
    std::atomic<bool> back{false};
    std::atomic<bool> answer{false};
    std::thread thread;
};

} // namespace

// Bands finish in any order; a row is let through once every row above it is done.
TEST(RowGate, LetsARowThroughOnceEveryRowAboveIsDone) {
    CRowGate gate(10);
    gate.done(0, 2);
    EXPECT_TRUE(gate.wait(2));
    Waiter waiter(gate, 6);
    gate.done(4, 8); // a later band first
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(waiter.back);
    gate.done(2, 4);
    ASSERT_TRUE(waiter.came_Back());
    EXPECT_TRUE(waiter.answer);
    // Rows past the end count as done once the rest are.
    gate.finish();
    EXPECT_TRUE(gate.wait(50));
}

TEST(RowGate, AGateGivenUpLetsItsWritersGoWithFalse) {
    CRowGate gate(10);
    Waiter waiter(gate, 10);
    gate.done(0, 9);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(waiter.back);
    gate.abandon();
    ASSERT_TRUE(waiter.came_Back());
    EXPECT_FALSE(waiter.answer);
    EXPECT_FALSE(gate.wait(1));
}
