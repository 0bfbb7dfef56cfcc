#pragma once

#include <cstddef>
#include <string>

namespace sqlite3x {

// SQLite's UTF-16 calls take and give native-order UTF-16; the core's wide texts hold one
// code point per element. Both directions stay within the given length: a value UTF-16
// cannot carry (a surrogate code point, or one above U+10FFFF) encodes as U+FFFD, and an
// unpaired surrogate decodes as U+FFFD.
std::u16string to_utf16(const wchar_t* text, std::size_t length);
std::u16string to_utf16(const std::wstring& text);
std::wstring from_utf16(const char16_t* text, std::size_t units);

} // namespace sqlite3x
