/*
 * Checks the text helpers for number scanning, trimming, ASCII letter case and message formatting,
 * mostly by looping over tables of inputs and expected results. The integer and real scanners take
 * a position and an output by reference, and the position moves past what was read only when the
 * scan succeeds. Text left over after a number is therefore normal for the scanners, while
 * whole-number parsing rejects it. The formatting cases at the end compare finished strings and
 * include patterns that do not fit their arguments.
 */
#include "core/services/message_format.h"
#include "core/services/text_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using qtr::scan_Int32;
using qtr::scan_Real;
using qtr::scan_RealText;

// Rows with ok false carry 0 in value and end as filler, because the loop then checks against the
// start position and its own preset value.
struct IntCase {
    const wchar_t* text;
    std::size_t start;
    bool ok;
    std::int32_t value;
    std::size_t end; // where pos stands afterwards (unchanged on failure)
};

TEST(TextUtil, ScanInt32ReadsOneSignedNumberOfThe32BitRange) {
    // With "x-17," and start 1, the scan takes the sign and two digits and stops on the comma at
    // index 4. A second sign, as in "+-3", is a failure, and leading zeros do not change the base:
    // "007x" gives 7.
    const IntCase cases[] = {
        {L"42", 0, true, 42, 2},
        {L"x-17,", 1, true, -17, 4},
        {L"+5 6", 0, true, 5, 2},
        {L"2147483647", 0, true, 2147483647, 10},
        {L"-2147483648", 0, true, INT32_MIN, 11},
        {L"2147483648", 0, false, 0, 0},
        {L"-2147483649", 0, false, 0, 0},
        {L" 4", 0, false, 0, 0}, // nothing is skipped before the number
        {L"+-3", 0, false, 0, 0},
        {L"-", 0, false, 0, 0},
        {L"", 0, false, 0, 0},
        {L"007x", 0, true, 7, 3},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(std::wstring(c.text));
        std::size_t pos = c.start;
        // No row expects -99, so a scan that fails but still writes its output is noticed.
        std::int32_t value = -99;
        EXPECT_EQ(scan_Int32(c.text, pos, value), c.ok);
        EXPECT_EQ(pos, c.ok ? c.end : c.start);
        EXPECT_EQ(value, c.ok ? c.value : -99);
    }
}

// Unlike the scanner, which stops quietly at the first foreign character, the parser refuses the
// text if anything stands before or after the number.
TEST(TextUtil, ParseInt32TakesOnlyAWholeNumber) {
    struct Case {
        const wchar_t* text;
        bool ok;
    };
    const Case cases[] = {{L"-12", true}, {L"12 ", false}, {L" 12", false},
                          {L"1x", false}, {L"", false},    {L"+0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.text));
        std::int32_t value = 77;
        EXPECT_EQ(qtr::parse_Int32(c.text, value), c.ok);
        // Only the failing rows check the output, which must keep its preset 77; for accepted
        // texts just the return value is compared.
        if (!c.ok) {
            EXPECT_EQ(value, 77);
        }
    }
}

// The scanned text is narrow and normalised, so an upper case "E" is expected back as "e".
struct RealCase {
    const wchar_t* text;
    bool ok;
    const char* scanned;
    std::size_t end;
};

TEST(TextUtil, ScanRealTextTakesAnExponentOnlyWhenItIsComplete) {
    // One digit on either side of the point is enough, so "-.5" and "+3." pass and "." fails. An
    // exponent without digits is given back: "2e+" yields "2" and leaves the position at 1, on the
    // "e".
    const RealCase cases[] = {
        {L"1.5", true, "1.5", 3},   {L"-.5;", true, "-.5", 3},   {L"+3.", true, "+3.", 3},
        {L"2e10", true, "2e10", 4}, {L"2E-3x", true, "2e-3", 4}, {L"2e", true, "2", 1},
        {L"2e+", true, "2", 1},     {L".", false, "", 0},        {L"-", false, "", 0},
        {L"e5", false, "", 0},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(std::wstring(c.text));
        std::size_t pos = 0;
        std::string text;
        EXPECT_EQ(scan_RealText(c.text, pos, text), c.ok);
        EXPECT_EQ(text, c.scanned);
        EXPECT_EQ(pos, c.end);
    }
}

TEST(TextUtil, ScanRealConvertsWithoutTheLocaleAndClampsOutOfRange) {
    struct Case {
        const wchar_t* text;
        double value;
    };
    // A magnitude too large for a double still counts as success and becomes the largest finite
    // value with its sign, not infinity. One too small becomes 0.0.
    const Case cases[] = {
        {L"+2.25", 2.25},
        {L"-1e2", -100.0},
        {L"1e999", std::numeric_limits<double>::max()},
        {L"-1e999", -std::numeric_limits<double>::max()},
        {L"1e-999", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.text));
        std::size_t pos = 0;
        double value = -1.0;
        ASSERT_TRUE(scan_Real(c.text, pos, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(TextUtil, SpaceAndLetterCaseAreAsciiOnly) {
    EXPECT_EQ(qtr::trim(L" \t\r\n\v\fa b\f\v\n\r\t "), L"a b");
    // A no-break space is part of the text, not white space.
    EXPECT_EQ(qtr::trim(L"\u00a0a\u00a0"), L"\u00a0a\u00a0");
    EXPECT_EQ(qtr::to_lower(L"AbZ\u00c9"), L"abz\u00c9");
    EXPECT_TRUE(qtr::equals_NoCase(L"QSQ_Table", L"qsq_TABLE"));
    EXPECT_FALSE(qtr::equals_NoCase(L"\u00c9", L"\u00e9"));
    EXPECT_TRUE(qtr::starts_WithNoCase(L"HEADER(1)", L"header"));
    EXPECT_FALSE(qtr::starts_WithNoCase(L"head", L"header"));
    EXPECT_TRUE(qtr::starts_With(L"#sig", L"#si"));
    EXPECT_FALSE(qtr::starts_With(L"#Sig", L"#si"));
    EXPECT_TRUE(qtr::ends_With(L"map.tif", L".tif"));
    EXPECT_FALSE(qtr::ends_With(L"map.TIF", L".tif"));
    EXPECT_FALSE(qtr::ends_With(L"if", L".tif"));
    EXPECT_TRUE(qtr::is_Skipped(L""));
    EXPECT_TRUE(qtr::is_Skipped(L"# note"));
    EXPECT_FALSE(qtr::is_Skipped(L"1 # note"));
}

} // namespace

namespace {

TEST(MessageFormat, FillsPlaceholdersInOrderWhateverTheValueType) {
    using qtr::format_Message;
    // The "% p" inside this value would read as a conversion if the finished text were formatted a
    // second time.
    const std::wstring name = L"a 100% path";
    struct Case {
        std::wstring got;
        std::wstring expected;
    };
    // 4294967296 is 2^32, so it survives only if the argument stays 64 bits wide. 0.0004 rounds to
    // 0.000 at three decimals.
    const Case cases[] = {
        // A catalogue text's "%s" takes a wide text; the value's own "%" stays as it is.
        {format_Message(L"Mismatched classes: %s", name), L"Mismatched classes: a 100% path"},
        {format_Message(L"File does not exist: %ls", name.c_str()),
         L"File does not exist: a 100% path"},
        {format_Message(L"Class %d [%s] twice", -7, std::wstring(L"urban")),
         L"Class -7 [urban] twice"},
        {format_Message(L"(+/-%lld)", 4294967296LL), L"(+/-4294967296)"},
        {format_Message(L"Invalid cell size: %.3f", -1.0), L"Invalid cell size: -1.000"},
        {format_Message(L"Invalid cell size: %.3f", 0.0004), L"Invalid cell size: 0.000"},
        {format_Message(L"Starting run %d.", 12), L"Starting run 12."},
        {format_Message(L"no placeholder"), L"no placeholder"},
        // Patterns that do not fit their values come back unchanged.
        {format_Message(L"Run %d of %d", 1), L"Run %d of %d"},
        {format_Message(L"Run %d", 1, 2), L"Run %d"},
        {format_Message(L"broken %", 1), L"broken %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

} // namespace
