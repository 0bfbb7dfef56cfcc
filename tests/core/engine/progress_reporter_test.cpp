/*
 * These tests fix the contract between an engine that reports progress and whoever watches or
 * cancels it. A cancel request is a status; once it is stored, the calls that set message, file
 * name, range or position still store their value and then throw user_interruption, while
 * set_Status reports the request through its return value. The last test covers the pass-through
 * reporter, which ignores all of this.
 */
#include "core/engine/progress_reporter.h"
#include "core/services/qtr_exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace qtr;

TEST(ProgressReporter, NewReporterIsIdle) {
    CProgressReporter r;
    EXPECT_EQ(r.get_Status(), ENGINE_NEW);
    EXPECT_EQ(r.get_Range(), 0);
    EXPECT_EQ(r.get_Position(), 0);
    EXPECT_FALSE(r.got_Message());
    EXPECT_EQ(r.get_Message(), L"");
    EXPECT_EQ(r.get_FileName(), L"");
}

// In each row the answer is true exactly when a cancel request stands after the call. A request
// that comes after the finish still replaces it, as the fourth row shows.
TEST(ProgressReporter, OnlyFinishedReplacesCancelRequest) {
    struct Case {
        enumEngineStatus before, set, after;
        bool answer;
    } const cases[] = {
        {ENGINE_CANCEL_REQUESTED, ENGINE_RUNNING, ENGINE_CANCEL_REQUESTED, true},
        {ENGINE_CANCEL_REQUESTED, ENGINE_NEW, ENGINE_CANCEL_REQUESTED, true},
        {ENGINE_CANCEL_REQUESTED, ENGINE_FINISHED, ENGINE_FINISHED, false},
        {ENGINE_FINISHED, ENGINE_CANCEL_REQUESTED, ENGINE_CANCEL_REQUESTED, true},
        {ENGINE_RUNNING, ENGINE_FINISHED, ENGINE_FINISHED, false},
    };
    for (auto const& c : cases) {
        CProgressReporter r;
        r.set_Status(c.before);
        EXPECT_EQ(r.set_Status(c.set), c.answer) << c.before << "->" << c.set;
        EXPECT_EQ(r.get_Status(), c.after) << c.before << "->" << c.set;
    }
}

// The percentage is (value - lo) * 100 / (hi - lo), cut toward zero: 7 in 2..12 gives 500 / 10 =
// 50. The product needs more than an int, since 21,500,000 * 100 is already past INT_MAX, and the
// empty range must give 0 without dividing.
TEST(ProgressReporter, PositionIsPercentOfRange) {
    struct Case {
        int lo, hi, value, expected;
    } const cases[] = {
        {0, 100, -1, -1},
        {0, 1000, -1, 0}, // truncation toward zero
        {2, 12, 7, 50},
        {2, 12, 2, 0},
        {5, 5, 5, 0},                // empty range
        {0, 30000000, 21500000, 71}, // patch counts past 21 million
        {INT_MIN, INT_MAX, 0, 50},   // span wider than int
    };
    for (auto const& c : cases) {
        CProgressReporter r;
        r.set_Range(c.lo, c.hi);
        r.set_Position(c.value);
        EXPECT_EQ(r.get_Position(), c.expected) << c.lo << ".." << c.hi << " @" << c.value;
    }
}

TEST(ProgressReporter, CancelThrowsAfterStoringEveryProgressCall) {
    CProgressReporter r;
    r.set_Status(ENGINE_RUNNING);
    r.set_Status(ENGINE_CANCEL_REQUESTED);
    try {
        r.set_Message(L"m");
        FAIL() << "no interruption";
    } catch (user_interruption const& e) {
        EXPECT_EQ(e.message, L"Analysis interrupted by user.");
    }
    // The flag and the text are there although the call threw, so a watcher still sees the last
    // message of a cancelled run. Reading the message clears the flag.
    EXPECT_TRUE(r.got_Message());
    EXPECT_EQ(r.get_Message(), L"m");
    EXPECT_FALSE(r.got_Message());
    EXPECT_THROW(r.set_FileName(L"f.tif"), user_interruption);
    EXPECT_EQ(r.get_FileName(), L"f.tif");
    EXPECT_THROW(r.set_Range(0, 10), user_interruption);
    EXPECT_EQ(r.get_Range(), 10);
    EXPECT_THROW(r.set_Position(5), user_interruption);
    EXPECT_EQ(r.get_Position(), 50);
    // The status call stays usable under a cancel, so an engine can still report its finish while
    // it unwinds.
    EXPECT_NO_THROW(r.set_Status(ENGINE_RUNNING));
}

TEST(ProgressReporter, FileNameAndMessageShareThePendingFlag) {
    CProgressReporter r;
    r.set_FileName(L"a");
    EXPECT_TRUE(r.got_Message());
    // Reading the message clears the flag that the file name raised, so a watcher who finds it set
    // has to fetch both texts or may miss one.
    r.get_Message();
    EXPECT_FALSE(r.got_Message());
    r.set_Message(L"b");
    r.get_FileName();
    EXPECT_FALSE(r.got_Message());
}

TEST(ProgressReporter, FactoryAndPassThrough) {
    auto real = Mk_ProgressReporter(false);
    EXPECT_NE(dynamic_cast<CProgressReporter*>(real.get()), nullptr);
    auto pass = Mk_ProgressReporter(true);
    ASSERT_NE(dynamic_cast<CProgressReporterPassThrough*>(pass.get()), nullptr);
    // Even a cancel request gets the answer false, and the progress calls after it do not throw,
    // so work under this reporter cannot be interrupted through it.
    EXPECT_FALSE(pass->set_Status(ENGINE_CANCEL_REQUESTED));
    EXPECT_NO_THROW(pass->set_Message(L"x"));
    EXPECT_NO_THROW(pass->set_Range(0, 0));
    EXPECT_NO_THROW(pass->set_Position(3));
    EXPECT_EQ(pass->get_Status(), ENGINE_FINISHED);
    EXPECT_EQ(pass->get_Position(), 100);
    EXPECT_EQ(pass->get_Range(), 100);
    EXPECT_FALSE(pass->got_Message());
}
