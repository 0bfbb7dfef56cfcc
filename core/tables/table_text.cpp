#include "core/tables/table_text.h"

#include "core/services/text_catalogue.h"
#include "core/services/wide_narrow.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <system_error>

namespace qtr {
namespace tbltxt {

std::wstring catalogue(int id) {
    return get_text(id, LANG_ENGLISH);
}

bool differs(double a, double b) {
    return std::isnan(a) || std::isnan(b) || a != b;
}

bool is_Space(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

std::wstring trim(const std::wstring& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && is_Space(s[b]))
        ++b;
    while (e > b && is_Space(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool is_Skipped(const std::wstring& trimmed) {
    return trimmed.empty() || trimmed[0] == L'#';
}

bool starts_With(const std::wstring& s, const std::wstring& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

namespace {
wchar_t lower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c;
}

bool is_Digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
} // namespace

bool equals_NoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool starts_WithNoCase(const std::wstring& s, const std::wstring& prefix) {
    return s.size() >= prefix.size() && equals_NoCase(s.substr(0, prefix.size()), prefix);
}

void skip_Space(const std::wstring& s, std::size_t& pos) {
    while (pos < s.size() && is_Space(s[pos]))
        ++pos;
}

bool scan_Int32(const std::wstring& s, std::size_t& pos, std::int32_t& value) {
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

bool scan_Real(const std::wstring& s, std::size_t& pos, double& value) {
    std::size_t p = pos;
    std::string text;
    if (p < s.size() && (s[p] == L'+' || s[p] == L'-'))
        text += static_cast<char>(s[p++]);
    std::size_t digits = 0;
    for (; p < s.size() && is_Digit(s[p]); ++p, ++digits)
        text += static_cast<char>(s[p]);
    if (p < s.size() && s[p] == L'.') {
        text += '.';
        for (++p; p < s.size() && is_Digit(s[p]); ++p, ++digits)
            text += static_cast<char>(s[p]);
    }
    if (digits == 0)
        return false;
    // The exponent belongs to the number only when it is complete.
    if (p < s.size() && (s[p] == L'e' || s[p] == L'E')) {
        std::size_t q = p + 1;
        std::string exponent = "e";
        if (q < s.size() && (s[q] == L'+' || s[q] == L'-'))
            exponent += static_cast<char>(s[q++]);
        if (q < s.size() && is_Digit(s[q])) {
            for (; q < s.size() && is_Digit(s[q]); ++q)
                exponent += static_cast<char>(s[q]);
            text += exponent;
            p = q;
        }
    }
    // Locale-free conversion; a leading "+" is not part of its syntax.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double v = 0;
    auto res = std::from_chars(first, text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: what a stream extraction gives (infinity or zero).
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        in >> v;
    }
    value = v;
    pos = p;
    return true;
}

std::wstring fill(const std::wstring& format, const std::wstring& value) {
    for (std::size_t i = 0; i + 1 < format.size(); ++i)
        if (format[i] == L'%' && (format[i + 1] == L's' || format[i + 1] == L'd'))
            return format.substr(0, i) + value + format.substr(i + 2);
    return format;
}

std::wstring fill(const std::wstring& format, long long value) {
    return fill(format, std::to_wstring(value));
}

CLineReader::CLineReader(const std::wstring& path) : m_in(to_path(path), std::ios::binary) {}

bool CLineReader::next(std::wstring& line) {
    if (!std::getline(m_in, m_raw))
        return false;
    line = from_utf8(m_raw);
    return true;
}

bool open_ForWriting(std::ofstream& out, const std::wstring& path) {
    out.open(to_path(path), std::ios::binary | std::ios::trunc);
    return out.is_open();
}

bool write_AndClose(std::ofstream& out, const std::string& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    const bool written = static_cast<bool>(out);
    out.close();
    return written && !out.fail();
}

std::string to_FileText(const std::wstring& text) {
    return to_utf8(text);
}

} // namespace tbltxt
} // namespace qtr
