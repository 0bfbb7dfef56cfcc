// The four-decimal formatter of the result files: compares it with snprintf("%.4f") on
// many values (random bits of every magnitude, odd multiples of 1/32 and their
// neighbours, ratios) and times it against std::to_chars and snprintf.
//
//   fixed_format_bench [MILLIONS]     (default 100 million values compared)

#include "core/engine/fixed_format.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double value_Of(std::mt19937_64& gen, std::uint64_t i) {
    switch (i % 4) {
    case 0: {
        // A random sign, a biased exponent from 983 to 1085 and 52 fraction bits give magnitudes
        // from 2^-40 to just under 2^63. The exponent field never reaches 0 or 2047, so no zero,
        // subnormal, infinity or NaN comes out.
        std::uint64_t const bits =
            (gen() & (std::uint64_t(1) << 63)) | ((1023 - 40 + gen() % 103) << 52) | (gen() >> 12);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 1: {
        double const whole = static_cast<double>(gen() % (std::uint64_t(1) << (gen() % 41)));
        // An odd multiple of 1/32 has five decimals and ends in 5, an exact tie at the fourth:
        // with ties to even, 0.03125 gives 0.0312 and 0.09375 gives 0.0938. The whole part stays
        // below 2^40, so the sum is exact.
        double const v = whole + static_cast<double>(2 * (gen() % 16) + 1) / 32.0;
        int const side = static_cast<int>(gen() % 3);
        // One representable step down or up breaks the tie, so digits far behind the fifth decide
        // the rounding.
        return side == 0 ? v : std::nextafter(v, side == 1 ? 0.0 : 1e300);
    }
    case 2:
        return static_cast<double>(gen() % 1000000) / static_cast<double>(1 + gen() % 997);
    default:
        // Halves of the last decimal place, such as 1.23455, mostly have no exact double; the
        // stored value lies just beside the tie.
        return static_cast<double>(gen() % 100000000) / 10000.0 + 0.00005;
    }
}

template <class Format> double seconds_For(std::vector<double> const& values, Format format) {
    char buf[64];
    std::size_t sink = 0;
    auto const t0 = Clock::now();
    for (double v : values)
        sink += static_cast<std::size_t>(format(buf, v) - buf) + static_cast<unsigned char>(buf[0]);
    double const s = std::chrono::duration<double>(Clock::now() - t0).count();
    // Testing the sum makes the results count, so the optimiser cannot drop the formatting loop.
    if (sink == 1)
        std::puts("");
    return s;
}

} // namespace

int main(int argc, char** argv) {
    long const millions = argc > 1 ? std::atol(argv[1]) : 100;
    if (millions < 1) {
        std::fprintf(stderr, "usage: fixed_format_bench [MILLIONS]\n");
        return 1;
    }
    std::mt19937_64 gen(2026);
    std::uint64_t const n = static_cast<std::uint64_t>(millions) * 1000000u;
    std::uint64_t differ = 0;
    auto const t0 = Clock::now();
    for (std::uint64_t i = 0; i < n; ++i) {
        double const v = value_Of(gen, i);
        char mine[64];
        char theirs[64];
        char* const end = qtr::format_Fixed4(mine, v);
        int const len = std::snprintf(theirs, sizeof theirs, "%.4f", v);
        // A null end counts as a difference. Length and bytes are compared, so the formatter need
        // not write a terminator.
        if (!end || end - mine != len || std::memcmp(mine, theirs, static_cast<std::size_t>(len))) {
            if (++differ <= 10)
                std::printf("differs: %a: %.*s against %s\n", v, end ? int(end - mine) : 0, mine,
                            theirs);
        }
    }
    double const compare_s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%llu values compared with snprintf in %.1f s: %llu differ\n",
                static_cast<unsigned long long>(n), compare_s,
                static_cast<unsigned long long>(differ));

    // Drawn before the clocks start, so that the three formatters are timed on the same values
    // without the cost of the generator.
    std::vector<double> values(10000000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = value_Of(gen, i);
    double const fixed =
        seconds_For(values, [](char* b, double v) { return qtr::format_Fixed4(b, v); });
    double const chars = seconds_For(values, [](char* b, double v) {
        return std::to_chars(b, b + 64, v, std::chars_format::fixed, 4).ptr;
    });
    double const printf_s =
        seconds_For(values, [](char* b, double v) { return b + std::snprintf(b, 64, "%.4f", v); });
    // Seconds for 10^7 values times 100 are nanoseconds a value: 0.25 s is 25 ns.
    std::printf("10 million values, ns a value: format_Fixed4 %.1f, to_chars %.1f, snprintf %.1f\n",
                fixed * 100, chars * 100, printf_s * 100);
    return differ == 0 ? 0 : 1;
}
