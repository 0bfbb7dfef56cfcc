/*
 * Checks the conversion between wide text and UTF-8 bytes, first on strings and then on real files
 * in a temporary folder. Valid text must convert exactly both ways, and bytes that are not valid
 * UTF-8 must still come back unchanged.
 */
#include "core/services/wide_narrow.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(WideNarrow, Utf8BothWays) {
    const struct {
        std::wstring wide;
        std::string narrow;
    } cases[] = {
        {L"", ""},
        {L"plain/path.asc", "plain/path.asc"},
        {L"é", "\xC3\xA9"},
        {L"€", "\xE2\x82\xAC"},
        {L"森", "\xE6\xA3\xAE"},
        {L"\U0001F332", "\xF0\x9F\x8C\xB2"},
        {L"Forêt/Ωmega_\U0001F332.tif", "For\xC3\xAAt/\xCE\xA9mega_\xF0\x9F\x8C\xB2.tif"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(qtr::to_utf8(c.wide), c.narrow);
        EXPECT_EQ(qtr::from_utf8(c.narrow), c.wide);
    }
}

TEST(WideNarrow, InvalidBytesSurviveARoundTripAndStayDistinct) {
    // The samples break UTF-8 in different ways: Latin-1 bytes, a lone lead byte, an overlong
    // form, an encoded surrogate and a code point above U+10FFFF.
    const std::string names[] = {"\xE9t\xE9", "\xFF",           "\xC3",
                                 "\xC0\xAF",  "a\xED\xA0\x80z", "\xF4\x90\x80\x80"};
    for (auto const& n : names)
        EXPECT_EQ(qtr::to_utf8(qtr::from_utf8(n)), n);
    // A Latin-1 name and its UTF-8 spelling are different files.
    EXPECT_NE(qtr::from_utf8("\xE9"), qtr::from_utf8("\xC3\xA9"));
    // Two different non-ASCII names never narrow to the same text.
    EXPECT_NE(qtr::to_utf8(L"é"), qtr::to_utf8(L"è"));
}

TEST(WideNarrow, NonAsciiPathOpensTheFileItNames) {
    qtr_test::TempDir dir;
    // The two names differ in one accented letter only. If narrowing lost it, both would open the
    // same file and "second" would replace "first".
    std::wstring const name = qtr::from_path(dir.path()) + L"/données_ü_森林.txt";
    std::wstring const other = qtr::from_path(dir.path()) + L"/données_ö_森林.txt";
    {
        // The inner block closes the stream, so the text is on disk before it is read back.
        std::ofstream out(qtr::to_path(name));
        ASSERT_TRUE(out.is_open());
        out << "first";
    }
    {
        std::ofstream out(qtr::to_path(other));
        out << "second";
    }
    // The file on disk carries the UTF-8 spelling of the name.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "donn\xC3\xA9"
                                                     "es_\xC3\xBC_\xE6\xA3\xAE\xE6\x9E\x97.txt"));
    std::ifstream in(qtr::to_path(name));
    std::string text;
    in >> text;
    EXPECT_EQ(text, "first");
    int files = 0;
    // Names listed by the file system must convert back to the very wide strings they were made
    // from.
    for (auto const& entry : std::filesystem::directory_iterator(dir.path())) {
        std::wstring const back = qtr::from_path(entry.path());
        EXPECT_TRUE(back == name || back == other);
        ++files;
    }
    EXPECT_EQ(files, 2);
}

} // namespace
