#pragma once

#include <string>

namespace qtr {

// The first path "<folder>/<pattern formed with n>", n = 1, 2, ..., that does not exist.
// The folder is the parent of `location` when that names an existing non-folder entry,
// otherwise `location` itself (empty: the current folder). Nothing is created. File-system
// errors other than "does not exist" propagate as std::filesystem::filesystem_error.
// `pattern` holds exactly one integer placeholder.
std::wstring unique_file_name(std::wstring const& location, std::wstring const& pattern);

} // namespace qtr
