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

// A file-system path for a wide name, and the wide name of a path.
std::filesystem::path to_path(std::wstring const& wide);
std::wstring from_path(std::filesystem::path const& path);

} // namespace qtr
