#pragma once

#include <filesystem>
#include <string>

namespace qtr {

// File names are wide in the core and UTF-8 on disk. The conversion is written out by
// hand because the standard library converts wide paths with the "C" locale and throws
// for any non-ASCII character.
//
// Bytes that are not valid UTF-8 map to U+DC80..U+DCFF and back, so every narrow name
// survives a round trip and two different names never become the same one.
std::string to_utf8(std::wstring const& wide);
std::wstring from_utf8(std::string const& narrow);

// Text (not file names) for a reader: every character without a UTF-8 form, the escaped
// bytes above included, becomes U+FFFD.
std::string to_utf8_replacing(std::wstring const& wide);
// Writes the UTF-8 form of one code point (the caller has checked that it has one) into
// `out`, which has room for 4 bytes, and answers the number of bytes.
int encode_utf8(char32_t c, char* out);
void append_utf8(std::string& out, char32_t c);

// A file-system path for a wide name, and the wide name of a path.
std::filesystem::path to_path(std::wstring const& wide);
std::wstring from_path(std::filesystem::path const& path);

} // namespace qtr
