// The four-decimal formatter against the C library's "%12.4f", on chosen values, on
// halfway values (odd multiples of 1/32, the only doubles exactly halfway between two
// four-decimal numbers) with their neighbours, and on millions of random values.

#include "core/engine/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The formatter's text padded as "%12.4f" pads.
std::string padded(double v) {
    char buf[qtr::kFixed4Max + 1];
    char* const end = qtr::format_Fixed4(buf, v);
    if (!end)
        return "(none)";
    std::string text(buf, end);
    return text.size() < 12 ? std::string(12 - text.size(), ' ') + text : text;
}

std::string printed(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12.4f", v);
    return buf;
}

// Counts the values that differ, showing the first few.
struct Mismatches {
    int count = 0;
    void check(double v) {
        std::string const got = padded(v);
        std::string const want = printed(v);
        if (got == want)
            return;
        if (++count <= 5)
            ADD_FAILURE() << "value " << std::hexfloat << v << ": '" << got << "' instead of '"
                          << want << "'";
    }
};

TEST(FixedFormat, ChosenValuesAsPrintfWritesThem) {
    double const values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.03125, // halfway: to the even 0.0312
                             0.09375, // halfway: to the even 0.0938
                             -0.15625,
                             2.96875,
                             0.00005,
                             -0.00004,
                             0.99995,
                             0.999951,
                             9.99999,
                             123456.78905,
                             1e-5,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::ldexp(1.0, 53),
                             std::ldexp(1.0, 53) + 2.0,
                             std::nextafter(std::ldexp(1.0, 63), 0.0),
                             -std::nextafter(std::ldexp(1.0, 63), 0.0),
                             std::ldexp(1.0, -64) * 3,
                             1.0 / 3.0,
                             2.0 / 3.0,
                             314.15926535};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(padded(v), printed(v));
    }
}

TEST(FixedFormat, LeavesWhatItCannotWriteToTheCaller) {
    double const values[] = {std::ldexp(1.0, 63),
                             -std::ldexp(1.0, 63),
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        char buf[qtr::kFixed4Max + 1] = "untouched";
        EXPECT_EQ(qtr::format_Fixed4(buf, v), nullptr) << v;
        EXPECT_STREQ(buf, "untouched");
    }
}

TEST(FixedFormat, HalfwayValuesAndTheirNeighbours) {
    std::mt19937_64 gen(7);
    Mismatches m;
    for (int i = 0; i < 500000; ++i) {
        // Whole parts from 0 to 2^k for k up to 40 keep the 32nds exact.
        int const k = static_cast<int>(gen() % 41);
        double const whole = static_cast<double>(gen() % ((std::uint64_t(1) << k) + 1));
        double const v = whole + static_cast<double>(2 * (gen() % 16) + 1) / 32.0;
        for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
            m.check(x);
            m.check(-x);
        }
    }
    EXPECT_EQ(m.count, 0);
}

TEST(FixedFormat, RandomValuesOfEveryMagnitude) {
    std::mt19937_64 gen(11);
    Mismatches m;
    for (int i = 0; i < 1500000; ++i) {
        // Random mantissa bits under an exponent from 2^-40 to 2^62.
        std::uint64_t const mantissa = gen() & ((std::uint64_t(1) << 52) - 1);
        std::uint64_t const biased = 1023 - 40 + gen() % 103;
        std::uint64_t const bits = (gen() & (std::uint64_t(1) << 63)) | (biased << 52) | mantissa;
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        m.check(v);
    }
    // Values as the metrics give them: ratios and sums near four-decimal numbers.
    for (int i = 0; i < 1000000; ++i) {
        double const ratio =
            static_cast<double>(gen() % 1000000) / static_cast<double>(1 + gen() % 997);
        double const near = static_cast<double>(gen() % 100000000) / 10000.0 + 0.00005;
        m.check(ratio);
        m.check(near);
        m.check(std::nextafter(near, 0.0));
    }
    EXPECT_EQ(m.count, 0);
}

// Every binary exponent the scaled fraction meets (where it is rounded to zero, where it
// is scaled by 625 or 10^4), and whole parts of every length near powers of ten, where
// the rounding carries into the next digit.
TEST(FixedFormat, PowersOfTwoAndOfTen) {
    Mismatches m;
    for (int k = -80; k <= 62; ++k) {
        double const p = std::ldexp(1.0, k);
        for (double f : {1.0, 1.5, 1.75, 1.0 + 1.0 / 3.0, 1.9999}) {
            double const v = p * f;
            for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
                m.check(x);
                m.check(-x);
            }
        }
    }
    double ten = 1.0;
    for (int j = 0; j <= 18; ++j, ten *= 10.0) {
        for (double v : {ten, ten - 0.00005, ten - 0.00004, ten - 0.00006, ten - 1.0, ten + 0.5,
                         0.99995 * ten, 0.00005 / ten}) {
            for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
                m.check(x);
                m.check(-x);
            }
        }
    }
    EXPECT_EQ(m.count, 0);
}

TEST(FixedFormat, SubnormalAndSmallValues) {
    std::mt19937_64 gen(13);
    Mismatches m;
    for (int i = 0; i < 100000; ++i) {
        // Exponents from the subnormals up to 2^-11, around the last decimal kept.
        std::uint64_t const bits = ((gen() % (1023 - 10)) << 52) | (gen() >> 12);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        m.check(v);
        m.check(-v);
    }
    EXPECT_EQ(m.count, 0);
}

} // namespace
