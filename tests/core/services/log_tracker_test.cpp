#include "core/services/change_tracker.h"
#include "core/services/log.h"
#include "support/recording_log.h"

#include <gtest/gtest.h>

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

TEST(ChangeTrackerHolder, StartsAsDoNothingTrackerAndCanBeReplaced) {
    auto initial = qtr::get_ChangeTracker();
    ASSERT_TRUE(initial);
    EXPECT_NE(dynamic_cast<qtr::CChangeTracker_NULL*>(initial.get()), nullptr);
    initial->set_Modified(true);
    initial->set_Modified(false);
    initial->pause();
    initial->resume();

    auto mine = std::make_shared<qtr::CChangeTracker_NULL>();
    EXPECT_EQ(qtr::set_ChangeTracker(mine), initial);
    EXPECT_EQ(qtr::get_ChangeTracker(), mine);
    qtr::set_ChangeTracker(initial);
}

} // namespace
