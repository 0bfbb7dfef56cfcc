/*
 * Formats a double with four decimals using integer arithmetic alone. The bits are split into
 * sign, exponent and mantissa, the whole part is shifted out, and the rest is scaled to
 * ten-thousandths and rounded. Digits are then copied in pairs from a table built at compile time.
 */
#include "core/engine/fixed_format.h"

#include <cstdint>
#include <cstring>

namespace qtr {

namespace {

// "00" to "99": two digits a step halve the divisions.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs kPairs;

// v must be below 100, as it indexes the table directly.
void put_Pair(char* out, unsigned v) {
    std::memcpy(out, kPairs.text + 2 * v, 2);
}

// Digits of v, most significant first; at least one.
char* put_Unsigned(char* out, std::uint64_t v) {
    if (v < 10) {
        *out = static_cast<char>('0' + v);
        return out + 1;
    }
    if (v < 100) {
        put_Pair(out, static_cast<unsigned>(v));
        return out + 2;
    }
    char tmp[20];
    int n = 20;
    // Fills tmp from its end: 12345 stores "45", then "23", and the "1" left over is added below.
    while (v >= 100) {
        n -= 2;
        put_Pair(tmp + n, static_cast<unsigned>(v % 100));
        v /= 100;
    }
    if (v >= 10) {
        n -= 2;
        put_Pair(tmp + n, static_cast<unsigned>(v));
    } else {
        tmp[--n] = static_cast<char>('0' + v);
    }
    std::memcpy(out, tmp + n, static_cast<std::size_t>(20 - n));
    return out + (20 - n);
}

} // namespace

char* format_Fixed4(char* out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bool const negative = (bits >> 63) != 0;
    int const biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0x7FF)
        return nullptr;
    // value = mantissa * 2^exponent, mantissa below 2^53.
    int exponent = -1074;
    // Zero and subnormal numbers have no implicit leading bit and keep the exponent -1074.
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    std::uint64_t whole = 0;
    unsigned fraction = 0; // ten-thousandths
    if (exponent >= 0) {
        // A mantissa below 2^53 shifted by at most 10 stays below 2^63.
        if (exponent > 10)
            return nullptr;
        whole = mantissa << exponent;
    } else if (exponent > -68) {
        // Below 2^-15 (shift 68 and more) the value rounds to zero.
        int const shift = -exponent;
        std::uint64_t rest = mantissa;
        // Shifting a 64-bit value by 64 or more is undefined; there the whole part is 0 and the
        // mantissa is all fraction.
        if (shift < 64) {
            whole = mantissa >> shift;
            rest = mantissa & ((std::uint64_t(1) << shift) - 1);
        }
        // rest * 10^4 = 16 * rest * 625, and rest * 625 < 2^63: the exact scaled fraction
        // in 64 bits, then rounded half to even.
        std::uint64_t scaled = rest * 10000u;
        int s = shift;
        // Takes the factor 16 out of the shift. Smaller shifts keep the plain product, so s stays
        // at least 1 for the half below.
        if (shift >= 5) {
            scaled = rest * 625u;
            s = shift - 4;
        }
        std::uint64_t q = scaled >> s;
        std::uint64_t const r = scaled & ((std::uint64_t(1) << s) - 1);
        // 0.03125 scales to 312.5, exactly half, and the even 312 stays: "0.0312".
        std::uint64_t const half = std::uint64_t(1) << (s - 1);
        if (r > half || (r == half && (q & 1) != 0))
            ++q;
        // 0.99996 rounds up to 10000 ten-thousandths, which carries over to "1.0000".
        if (q == 10000) {
            q = 0;
            ++whole;
        }
        fraction = static_cast<unsigned>(q);
    }
    if (negative)
        *out++ = '-';
    out = put_Unsigned(out, whole);
    *out++ = '.';
    // Two pairs keep the leading zeros: 5 gives "00" and "05".
    put_Pair(out, fraction / 100);
    put_Pair(out + 2, fraction % 100);
    return out + 4;
}

} // namespace qtr
