#include "core/engine/fixed_format.h"

#include <cstdint>
#include <cstring>

namespace qtr {

namespace {

// Digits of v, most significant first; at least one.
char* put_Unsigned(char* out, std::uint64_t v) {
    char tmp[20];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        *out++ = tmp[--n];
    return out;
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
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    std::uint64_t whole = 0;
    unsigned fraction = 0; // ten-thousandths
    if (exponent >= 0) {
        if (exponent > 10)
            return nullptr;
        whole = mantissa << exponent;
    } else if (exponent >= -120) {
        __extension__ typedef unsigned __int128 u128;
        int const shift = -exponent;
        whole = shift >= 64 ? 0 : mantissa >> shift;
        u128 const one = u128(1) << shift;
        u128 const rest = u128(mantissa) & (one - 1);
        // rest * 10^4 < 2^67: the exact scaled fraction, then rounded half to even.
        u128 const scaled = rest * 10000u;
        auto q = static_cast<std::uint64_t>(scaled >> shift);
        u128 const r = scaled & (one - 1);
        u128 const half = one >> 1;
        if (r > half || (r == half && (q & 1) != 0))
            ++q;
        if (q == 10000) {
            q = 0;
            ++whole;
        }
        fraction = static_cast<unsigned>(q);
    }
    // Below 2^-120 the value rounds to zero.
    if (negative)
        *out++ = '-';
    out = put_Unsigned(out, whole);
    *out++ = '.';
    out[0] = static_cast<char>('0' + fraction / 1000);
    out[1] = static_cast<char>('0' + fraction / 100 % 10);
    out[2] = static_cast<char>('0' + fraction / 10 % 10);
    out[3] = static_cast<char>('0' + fraction % 10);
    return out + 4;
}

} // namespace qtr
