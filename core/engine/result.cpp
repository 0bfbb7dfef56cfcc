/*
 * Turns stored metric values into display text. Both append_Result overloads end in the append_Any
 * template, which picks the format by type, so wide text and UTF-8 bytes follow the same rules.
 * Numbers are normally made as plain ASCII in a local buffer, then padded on the left and
 * converted to the target character type. CResult::to_s adds a cache on top and asks the decoder
 * only for a RESULT_TEXT value.
 */
#include "core/engine/result.h"

#include "core/engine/fixed_format.h"

#include <boost/numeric/conversion/converter_policies.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qtr {

CResult::CResult(int run_id, int type, double value, std::wstring const&)
    : m_RunID(run_id), m_Type(type), m_Value(value) {}

CResult::CResult(int run_id, int type, double value, int text_id)
    : m_RunID(run_id), m_Type(type), m_Value(value), m_TextID(text_id) {}

namespace {

template <typename Char>
void append_Padded(std::basic_string<Char>& out, char const* first, char const* last, int width) {
    auto const n = last - first;
    // A width that is negative or smaller than the text gives no padding; digits are never cut
    // off.
    auto const pad = width > n ? width - n : 0;
    // Millions of values a file: one append each.
    Char buf[96];
    if (pad + n <= static_cast<std::ptrdiff_t>(sizeof buf / sizeof buf[0])) {
        Char* to = buf;
        for (std::ptrdiff_t k = 0; k < pad; ++k)
            *to++ = Char(' ');
        for (; first != last; ++first)
            *to++ = static_cast<Char>(*first);
        out.append(buf, static_cast<std::size_t>(to - buf));
        return;
    }
    // Fields wider than the local buffer take this slower way with the same outcome.
    out.append(static_cast<std::size_t>(pad), Char(' '));
    for (; first != last; ++first)
        out += static_cast<Char>(*first);
}

template <typename Char> void append_Real(std::basic_string<Char>& out, double value, int width) {
    // Exact, rounded as printf's "%.4f" rounds, and locale-free; to_chars from 2^63 on.
    char buf[64];
    // A null return means the value was not handled. Finite values then try to_chars, which
    // reports an error when the digits do not fit: 1e100 alone has 101 before the point.
    // Infinities and NaN skip it and go to the stream.
    char* last = format_Fixed4(buf, value);
    if (!last && std::isfinite(value)) {
        auto const r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
        if (r.ec == std::errc())
            last = r.ptr;
    }
    if (last) {
        // A value that rounds to zero is zero, whatever side it came from.
        char const* first = buf;
        // -0.00001 is formatted as "-0.0000"; with the sign skipped, "0.0000" remains and gets six
        // spaces at width 12. "-0.5000" has another digit and keeps its sign. This must come
        // before the padding, which counts the characters.
        if (*first == '-' && std::all_of(first + 1, static_cast<char const*>(last),
                                         [](char c) { return c == '0' || c == '.'; }))
            ++first;
        append_Padded(out, first, last, width);
        return;
    }
    // Huge values and non-numbers: the stream, whose fixed format is printf's.
    std::basic_ostringstream<Char> os;
    // The classic locale keeps a global locale from adding digit grouping or another decimal
    // point.
    os.imbue(std::locale::classic());
    os << std::fixed << std::setprecision(4) << std::right << std::setw(width) << value;
    out += os.str();
}

template <typename Char> void append_Integer(std::basic_string<Char>& out, int value, int width) {
    char buf[16];
    // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of room
    // and its error code is not looked at.
    auto const r = std::to_chars(buf, buf + sizeof buf, value);
    append_Padded(out, buf, r.ptr, width);
}

template <typename Char>
void append_Text(std::basic_string<Char>& out, std::basic_string<Char> const& text, int width) {
    // The sign is tested first because -1 cast to size_t would be a huge width.
    if (width >= 0 && static_cast<std::size_t>(width) > text.size())
        out.append(static_cast<std::size_t>(width) - text.size(), Char(' '));
    out += text;
}

// Cuts toward zero, so the limits lie one past the int range: 2147483647.9 still gives 2147483647
// and -2147483648.5 gives -2147483648. NaN needs its own test, as it compares false with both
// limits, and casting it to int is undefined.
int to_Int(double value) {
    if (std::isnan(value))
        throw boost::numeric::bad_numeric_cast();
    if (value <= -2147483649.0)
        throw boost::numeric::negative_overflow();
    if (value >= 2147483648.0)
        throw boost::numeric::positive_overflow();
    return static_cast<int>(value);
}

} // namespace

std::wstring format_Real(double value, int width) {
    std::wstring out;
    append_Real(out, value, width);
    return out;
}

std::wstring format_Integer(int value, int width) {
    std::wstring out;
    append_Integer(out, value, width);
    return out;
}

namespace {

template <typename Char>
void append_Any(std::basic_string<Char>& out, int type, double value,
                std::basic_string<Char> const& text, int width) {
    // Width -1 stands for the default layout: 12 for numbers, no padding for texts.
    int const num_width = width == -1 ? 12 : width;
    int const text_width = width == -1 ? -1 : width;
    // Spelled out character by character so that one definition serves both char and wchar_t.
    static Char const na[] = {'N', '/', 'A', 0};
    static Char const type_error[] = {'T', 'y', 'p', 'e', ' ', 'e', 'r', 'r', 'o', 'r', 0};
    switch (type) {
    case RESULT_REAL:
        append_Real(out, value, num_width);
        break;
    case RESULT_INTEGER:
        append_Integer(out, to_Int(value), num_width);
        break;
    case RESULT_TEXT:
        append_Text(out, text, text_width);
        break;
    case RESULT_NONE:
        append_Text(out, std::basic_string<Char>(na), text_width);
        break;
    default:
        // An unknown type is reported in the text itself, unpadded, and does not throw.
        out += type_error;
        break;
    }
}

} // namespace

void append_Result(std::wstring& out, int type, double value, std::wstring const& text, int width) {
    append_Any(out, type, value, text, width);
}

void append_Result(std::string& out, int type, double value, std::string const& text) {
    append_Any(out, type, value, text, -1);
}

std::wstring CResult::to_s(StringDecoder& decoder, int width) {
    if (m_Cached && (width == -1 || static_cast<std::size_t>(width) == m_Text.size()))
        return m_Text;
    std::wstring text;
    int const type = get_Type();
    append_Result(text, type, m_Value, type == RESULT_TEXT ? decoder(m_TextID) : std::wstring(),
                  width);
    // Reached only when formatting did not throw, so an integer out of range is never cached and
    // throws again at the next call.
    m_Text = text;
    m_Cached = true;
    return text;
}

std::shared_ptr<IResult> Mk_Result(int run_id, int type, double value, std::wstring const& text) {
    return std::make_shared<CResult>(run_id, type, value, text);
}

std::shared_ptr<IResult> Mk_Result(int run_id, int type, double value, int text_id) {
    return std::make_shared<CResult>(run_id, type, value, text_id);
}

} // namespace qtr

// The map is only pointed to and must outlive the decoder; a null map counts as one without texts.
std::wstring ResultStringDecoder::operator()(int const& text_id) {
    if (!m_Texts)
        return std::wstring();
    auto const it = m_Texts->find(text_id);
    return it == m_Texts->end() ? std::wstring() : it->second;
}
