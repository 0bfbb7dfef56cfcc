#pragma once

namespace qtr {

// Longest text format_Fixed4 writes, without a terminator.
constexpr int kFixed4Max = 26;

// Writes `value` with four decimals exactly as printf's "%.4f" does in the C locale
// (the exact binary value rounded half to even, "-" kept on a negative value that rounds
// to zero) and returns the end of the text. Returns nullptr, writing nothing, for
// non-finite values and for magnitudes of 2^63 and more; the caller formats those
// another way.
char* format_Fixed4(char* out, double value);

} // namespace qtr
