#include "core/services/text_util.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <system_error>

namespace qtr {

bool is_Space(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

bool is_Digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

std::wstring trim(std::wstring const& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && is_Space(s[b]))
        ++b;
    while (e > b && is_Space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool is_Skipped(std::wstring const& trimmed) {
    return trimmed.empty() || trimmed[0] == L'#';
}

void skip_Space(std::wstring const& s, std::size_t& pos) {
    while (pos < s.size() && is_Space(s[pos]))
        ++pos;
}

namespace {
wchar_t lower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}
} // namespace

std::wstring to_lower(std::wstring s) {
    for (wchar_t& c : s)
        c = lower(c);
    return s;
}

bool equals_NoCase(std::wstring const& a, std::wstring const& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool starts_With(std::wstring const& s, std::wstring const& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool starts_WithNoCase(std::wstring const& s, std::wstring const& prefix) {
    return s.size() >= prefix.size() && equals_NoCase(s.substr(0, prefix.size()), prefix);
}

bool ends_With(std::wstring const& text, std::wstring const& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool scan_Int32(std::wstring const& s, std::size_t& pos, std::int32_t& value) {
    std::size_t p = pos;
    bool negative = false;
    if (p < s.size() && (s[p] == L'+' || s[p] == L'-'))
        negative = s[p++] == L'-';
    if (p >= s.size() || !is_Digit(s[p]))
        return false;
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; p < s.size() && is_Digit(s[p]); ++p) {
        magnitude = magnitude * 10 + (s[p] - L'0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    pos = p;
    return true;
}

bool parse_Int32(std::wstring const& text, std::int32_t& value) {
    std::size_t pos = 0;
    std::int32_t v = 0;
    if (!scan_Int32(text, pos, v) || pos != text.size())
        return false;
    value = v;
    return true;
}

bool scan_RealText(std::wstring const& s, std::size_t& pos, std::string& text) {
    std::size_t p = pos;
    std::string out;
    if (p < s.size() && (s[p] == L'+' || s[p] == L'-'))
        out += static_cast<char>(s[p++]);
    std::size_t digits = 0;
    for (; p < s.size() && is_Digit(s[p]); ++p, ++digits)
        out += static_cast<char>(s[p]);
    if (p < s.size() && s[p] == L'.') {
        out += '.';
        for (++p; p < s.size() && is_Digit(s[p]); ++p, ++digits)
            out += static_cast<char>(s[p]);
    }
    if (digits == 0)
        return false;
    if (p < s.size() && (s[p] == L'e' || s[p] == L'E')) {
        std::size_t q = p + 1;
        std::string exponent = "e";
        if (q < s.size() && (s[q] == L'+' || s[q] == L'-'))
            exponent += static_cast<char>(s[q++]);
        if (q < s.size() && is_Digit(s[q])) {
            for (; q < s.size() && is_Digit(s[q]); ++q)
                exponent += static_cast<char>(s[q]);
            out += exponent;
            p = q;
        }
    }
    text = out;
    pos = p;
    return true;
}

bool scan_Real(std::wstring const& s, std::size_t& pos, double& value) {
    std::string text;
    if (!scan_RealText(s, pos, text))
        return false;
    // from_chars takes no leading "+".
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double v = 0;
    auto res = std::from_chars(first, text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        in >> v;
    }
    value = v;
    return true;
}

} // namespace qtr
