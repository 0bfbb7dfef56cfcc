/*
 * Converts wide text with one code point per element to UTF-16 and back, one element at a time.
 * Lengths are explicit, so zeros inside a text pass through and no terminator is looked for.
 */
#include "core/model/sqlite_utf16.h"

#include <cstdint>

namespace sqlite3x {

namespace {
constexpr char16_t REPLACEMENT = 0xFFFD;

bool is_high(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
} // namespace

std::u16string to_utf16(const wchar_t* text, std::size_t length) {
    std::u16string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Through uint32 so that a negative wchar_t is simply out of range.
        const auto c = static_cast<std::uint32_t>(text[i]);
        if (c < 0x10000) {
            out.push_back(is_high(c) || is_low(c) ? REPLACEMENT : static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            // U+1F600 leaves v = 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten,
            // 0x200, give 0xDE00.
            const std::uint32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(REPLACEMENT);
        }
    }
    return out;
}

std::u16string to_utf16(const std::wstring& text) {
    return to_utf16(text.data(), text.size());
}

std::wstring from_utf16(const char16_t* text, std::size_t units) {
    std::wstring out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // becomes U+FFFD. A lone one uses up only itself; the unit after it is decoded on its own.
        if (is_high(u) && i + 1 < units && is_low(text[i + 1])) {
            const std::uint32_t lo = text[++i];
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
        } else if (is_high(u) || is_low(u)) {
            out.push_back(static_cast<wchar_t>(REPLACEMENT));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

} // namespace sqlite3x
