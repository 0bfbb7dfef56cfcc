#include "core/metrics/metrics.h"

#include <gtest/gtest.h>

// Its own program: no registry may have been built before this runs.
TEST(CaptionMap, EmptyUntilTheFirstRegistryAndKeptAfterTheLast) {
    for (int n : {10001, 10004, 10382, 4})
        EXPECT_EQ(qtr::get_NameGUI(n), L"BAD_ID_VALUE") << n;
    qtr::Mk_Metrics();
    EXPECT_EQ(qtr::get_NameGUI(10004), L"AREA");
    EXPECT_EQ(qtr::get_NameGUI(10382), L"KCWEDI");
}
