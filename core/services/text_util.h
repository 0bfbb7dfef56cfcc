// Text helpers shared by the tables, the model and the drivers. Letter case and white
// space are ASCII only, whatever the locale, so files read the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qtr {

// Space, tab, line feed, carriage return, vertical tab and form feed.
bool is_Space(wchar_t c);
bool is_Digit(wchar_t c);
// White space removed from both ends.
std::wstring trim(std::wstring const& s);
// An empty line or a "#" comment, once trimmed.
bool is_Skipped(std::wstring const& trimmed);
// Moves pos past white space.
void skip_Space(std::wstring const& s, std::size_t& pos);

std::wstring to_lower(std::wstring s);
bool equals_NoCase(std::wstring const& a, std::wstring const& b);
bool starts_With(std::wstring const& s, std::wstring const& prefix);
bool starts_WithNoCase(std::wstring const& s, std::wstring const& prefix);
// Letter case included.
bool ends_With(std::wstring const& text, std::wstring const& tail);

// Reads an optionally signed decimal integer of the 32-bit range starting exactly at pos;
// on success pos moves past it. Nothing is skipped before it.
bool scan_Int32(std::wstring const& s, std::size_t& pos, std::int32_t& value);

// The whole text is one such integer; `value` changes only then.
bool parse_Int32(std::wstring const& text, std::int32_t& value);

// Reads the text of a real number at pos: [sign] digits with an optional point (at least
// one digit), then an exponent when it is complete ("1e" stops before the "e"). On
// success pos moves past it and `text` holds it in ASCII; nothing is converted.
bool scan_RealText(std::wstring const& s, std::size_t& pos, std::string& text);

// The same, converted without the locale; a value beyond the double range becomes what a
// stream extraction gives: the largest finite value of its sign, or zero when too small.
bool scan_Real(std::wstring const& s, std::size_t& pos, double& value);

} // namespace qtr
