/*
 * Checks the two process-wide holders, one for the log and one for the change tracker, by swapping
 * objects in and looking at what comes back. Every setter used here returns what it replaced, so a
 * test can install its own object and later hand the former one back. That last step matters
 * because the holders outlive a single test. Recording logs show which log was in force when a
 * line was written.
 */
#include "core/services/change_tracker.h"
#include "core/services/complaint_list.h"
#include "core/services/log.h"
#include "support/recording_log.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(LogHolder, SetReturnsThePreviousLog) {
    auto saved = qtr::get_Log();
    auto first = std::make_shared<qtr_test::RecordingLog>();
    auto second = std::make_shared<qtr_test::RecordingLog>();
    qtr::set_Log(first);
    EXPECT_EQ(qtr::set_Log(second), first);
    EXPECT_EQ(qtr::get_Log(), second);
    qtr::set_Log(saved);
}

TEST(LogHolder, LinesGoToTheLogInstalledAtTheTimeAndNowhereWithoutOne) {
    // The returned log is kept for the end of the test, and from here on no log is installed.
    auto saved = qtr::set_Log(nullptr);
    qtr::TComplaintList complaints;
    complaints.push_back(qtr::SEV_ERROR, L"complaint", true);
    // Without a log every form is silent rather than a null dereference.
    qtr::log_Add(qtr::SEV_INFO, L"lost");
    qtr::log_Add(qtr::SEV_INFO, qtr::TextList{L"lost"});
    complaints.log_all();

    auto first = std::make_shared<qtr_test::RecordingLog>();
    qtr::set_Log(first);
    qtr::log_Add(qtr::SEV_WARNING, L"one");
    qtr::log_Add(qtr::SEV_INFO, qtr::TextList{L"two", L"three"});
    auto second = std::make_shared<qtr_test::RecordingLog>();
    qtr::set_Log(second);
    // The complaint was already run through log_all without a log and still arrives here, so
    // log_all leaves the list filled.
    complaints.log_all();
    qtr::set_Log(saved);

    // One line from the single form plus two from the list form; the complaint is absent because
    // the second log had replaced this one.
    ASSERT_EQ(first->lines.size(), 3u);
    EXPECT_EQ(first->lines[0].level, qtr::SEV_WARNING);
    EXPECT_EQ(first->lines[2].text, L"three");
    ASSERT_EQ(second->lines.size(), 1u);
    EXPECT_EQ(second->lines[0].text, L"complaint");
}

TEST(LogHolder, AThreadsOwnLogTakesItsLinesAloneUntilReset) {
    auto process = std::make_shared<qtr_test::RecordingLog>();
    auto saved = qtr::set_Log(process);
    auto own = std::make_shared<qtr_test::RecordingLog>();
    std::thread worker([&] {
        // A new thread starts without a log of its own, hence the null result.
        EXPECT_EQ(qtr::set_ThreadLog(own), nullptr);
        qtr::log_Add(qtr::SEV_INFO, L"held");
        EXPECT_EQ(qtr::set_ThreadLog(nullptr), own);
        qtr::log_Add(qtr::SEV_INFO, L"after");
    });
    // Joining first fixes the order "after", "main" and keeps two threads from appending to the
    // unguarded vector at once.
    worker.join();
    qtr::log_Add(qtr::SEV_INFO, L"main");
    qtr::set_Log(saved);
    EXPECT_EQ(own->texts(), (std::vector<std::wstring>{L"held"}));
    EXPECT_EQ(process->texts(), (std::vector<std::wstring>{L"after", L"main"}));
}

TEST(ChangeTrackerHolder, StartsAsDoNothingTrackerAndCanBeReplaced) {
    auto initial = qtr::get_ChangeTracker();
    ASSERT_TRUE(initial);
    EXPECT_NE(dynamic_cast<qtr::CChangeTracker_NULL*>(initial.get()), nullptr);
    initial->set_Modified(true);
    initial->set_Modified(false);
    initial->pause();
    initial->resume();

    auto mine = std::make_shared<qtr::CChangeTracker_NULL>();
    // The same object must come back, since the test reinstalls it at the end.
    EXPECT_EQ(qtr::set_ChangeTracker(mine), initial);
    EXPECT_EQ(qtr::get_ChangeTracker(), mine);
    qtr::set_ChangeTracker(initial);
}

} // namespace
