/*
 * Turns single results into fixed-width text and compares it with the expected characters. A
 * result is made from a kind and a value, and to_s gets texts through a decoder that looks them up
 * by id or passes them on. The tests fix the padding, the rounding to four decimals, the range of
 * integers and the text a result keeps after its first call.
 */
#include "core/engine/result.h"
#include "core/engine/resultset_std.h"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <vector>

using namespace qtr;

namespace {
struct FormatCase {
    int type;
    double value;
    // A width of -1 asks for the default: 12 characters for numbers, no padding for N/A. Longer
    // text is not cut, so 123456789.0000 keeps its 14 characters.
    int width;
    std::wstring expected;
};
} // namespace

TEST(ResultFormat, ValuesAsDisplayText) {
    FormatCase const cases[] = {
        {RESULT_REAL, 3.14159, -1, L"      3.1416"},
        {RESULT_REAL, 1234.56789, -1, L"   1234.5679"},
        {RESULT_REAL, 123456789.0, -1, L"123456789.0000"},
        {RESULT_REAL, -0.00004, -1, L"      0.0000"},
        {RESULT_REAL, 2.5, 8, L"  2.5000"},
        {RESULT_INTEGER, 42, -1, L"          42"},
        {RESULT_INTEGER, -7, -1, L"          -7"},
        {RESULT_INTEGER, 42, 4, L"  42"},
        {RESULT_NONE, 0, -1, L"N/A"},
        {RESULT_NONE, 0, 6, L"   N/A"},
        {0, 0, -1, L"Type error"},
        {5, 0, -1, L"Type error"},
    };
    StringDecoder decoder;
    for (auto const& c : cases) {
        auto r = Mk_Result(1, c.type, c.value, std::wstring());
        EXPECT_EQ(r->to_s(decoder, c.width), c.expected) << c.type << " " << c.value;
    }
}

namespace {
// A decimal comma and digit grouping, as many desktop locales have.
struct CommaPunct : std::numpunct<wchar_t> {
    wchar_t do_decimal_point() const override { return L','; }
    wchar_t do_thousands_sep() const override { return L'.'; }
    // The byte value 3 means groups of three digits, repeated leftwards: 1234567 would read
    // 1.234.567 if the text followed the locale.
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST(ResultFormat, DecimalPointStaysDotUnderACommaLocale) {
    std::locale const previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    StringDecoder decoder;
    auto const real = Mk_Result(1, RESULT_REAL, 1234.5, std::wstring())->to_s(decoder, -1);
    auto const integer = Mk_Result(1, RESULT_INTEGER, 1234567, std::wstring())->to_s(decoder, -1);
    // Put back before the checks, so that messages and later tests do not run under the comma
    // locale.
    std::locale::global(previous);
    EXPECT_EQ(real, L"   1234.5000");
    EXPECT_EQ(integer, L"     1234567");
}

TEST(ResultFormat, IntegerOutOfRangeThrowsAndTheSetShowsErr) {
    StringDecoder decoder;
    EXPECT_THROW(Mk_Result(1, RESULT_INTEGER, 3000000000.0, std::wstring())->to_s(decoder, -1),
                 boost::numeric::positive_overflow);
    EXPECT_THROW(Mk_Result(1, RESULT_INTEGER, -2147483649.0, std::wstring())->to_s(decoder, -1),
                 boost::numeric::negative_overflow);
    // The fraction is cut off before the range counts: 2147483647.9 becomes the largest 32-bit
    // integer and passes, while 3000000000 is still too large.
    EXPECT_EQ(Mk_Result(1, RESULT_INTEGER, 2147483647.9, std::wstring())->to_s(decoder, -1),
              L"  2147483647");
    EXPECT_EQ(Mk_Result(1, RESULT_INTEGER, -2147483648.5, std::wstring())->to_s(decoder, -1),
              L" -2147483648");
}

TEST(ResultFormat, CacheKeepsFirstTextUntilAnotherWidthIsAsked) {
    std::map<int, std::wstring> texts{{0, L"forest"}};
    ResultStringDecoder decoder(&texts);
    auto r = Mk_Result(1, RESULT_TEXT, 0.0, 0);
    EXPECT_EQ(r->to_s(decoder, -1), L"forest");
    texts[0] = L"water";
    EXPECT_EQ(r->to_s(decoder, -1), L"forest");
    EXPECT_EQ(r->to_s(decoder, 6), L"forest"); // cached text is six characters long
    // Width 8 differs from the six cached characters, so the text is decoded again and the changed
    // map shows.
    EXPECT_EQ(r->to_s(decoder, 8), L"   water");
}

TEST(ResultFormat, DecodersNeverAddTexts) {
    std::map<int, std::wstring> texts{{0, L"a"}};
    ResultStringDecoder decoder(&texts);
    // Id 7 is not in the map. It reads as empty text, and the size check below shows that the
    // lookup inserted no entry.
    EXPECT_EQ(Mk_Result(1, RESULT_TEXT, 0.0, 7)->to_s(decoder, -1), L"");
    EXPECT_EQ(Mk_Result(1, RESULT_TEXT, 0.0, 7)->to_s(decoder, 3), L"   ");
    EXPECT_EQ(texts.size(), 1u);
    std::wstring t = L"x";
    EXPECT_EQ(decoder(t), L"OOPS");
    StringDecoder base;
    EXPECT_EQ(base(t), L"x");
    EXPECT_EQ(base(0), L"OOPS");
}

TEST(ResultFormat, ValuesThatRoundToZeroCarryNoSign) {
    struct Case {
        double value;
        wchar_t const* text;
    };
    // The sign depends on the rounded digits: -0.000049 rounds to zero and loses it, -0.00006
    // rounds to -0.0001 and keeps it.
    for (Case const& c : {Case{-0.0, L"      0.0000"}, Case{-0.00004, L"      0.0000"},
                          Case{-0.000049, L"      0.0000"}, Case{-0.00006, L"     -0.0001"},
                          Case{-1e-300, L"      0.0000"}, Case{0.00004, L"      0.0000"}})
        EXPECT_EQ(format_Real(c.value, 12), c.text) << c.value;
}

TEST(ResultFormat, RealsAreDigitForDigitPrintfFixedFormat) {
    // Ties at the fifth decimal, negative zero, values near a carry, huge ones, then a
    // spread of values over many magnitudes.
    std::vector<double> values = {1.03125,   -1.03125, 0.00005,   0.00015,  -0.00005, -0.0,
                                  0.99995,   9.99995,  1e15 + .5, 1e22,     1e300,    -1e300,
                                  123.45675, 5e-324,   0.1 + 0.2, 2.0 / 3.0};
    // A fixed seed gives the same values on each run; it must not be zero, since xorshift would
    // then stay at zero.
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // The shift leaves 53 bits, and dividing by 2 to the power 53 gives a value from 0 up to
        // but not including 1.
        double const mantissa = static_cast<double>(x >> 11) / 9007199254740992.0;
        values.push_back((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, i % 19 - 6));
    }
    for (double v : values) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%12.4f", v);
        std::wstring expected(buf, buf + std::strlen(buf));
        // printf keeps the sign of a negative zero; the results do not.
        if (expected == L"     -0.0000")
            expected = L"      0.0000";
        EXPECT_EQ(format_Real(v, 12), expected) << buf;
    }
}
