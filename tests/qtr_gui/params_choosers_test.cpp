// The field forms of the choosers: what a read-only field shows of a stored batch line or
// path.

#include "qtr_gui/panels/choosers.h"

#include <gtest/gtest.h>

namespace {

// The line is cut at its first comma, without quoting or escaping: a path that itself contains a
// comma is shown shortened, as /data/a. A line without a comma is shown whole.
TEST(ChooserFields, BatchLineShowsItsFirstField) {
    struct Case {
        std::wstring line, shown;
    } const cases[] = {
        {L"/data/land.tif, 30.0000, 0, x, x, 1, x, GTiff", L"/data/land.tif"},
        {L"/data/a,b.tif, 30.0000, 0, x, x, 1, x, GTiff", L"/data/a"},
        {L"/data/land.tif", L"/data/land.tif"},
        {L",x", L""},
        {L"", L""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.shown, qtr::batch_line_head(c.line)) << c.line;
}

// Only a forward slash separates folders, so a path with backslashes stays whole, and a trailing
// slash leaves nothing to show.
TEST(ChooserFields, PathShowsItsFileName) {
    struct Case {
        std::wstring path, shown;
    } const cases[] = {
        {L"/home/user/tables/points.qpt", L"points.qpt"},
        {L"points.qpt", L"points.qpt"},
        {L"/home/user/", L""},
        {L"C:\\data\\points.qpt", L"C:\\data\\points.qpt"},
        {L"", L""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.shown, qtr::path_tail(c.path)) << c.path;
}

} // namespace
