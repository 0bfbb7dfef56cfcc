#pragma once

#include <string>

namespace qtr {

// The first path "<folder>/<pattern formed with n>", n = 1, 2, ..., that does not exist.
// The folder is the parent of `location` when that names an existing non-folder entry,
// otherwise `location` itself (empty: the current folder). Nothing is created. File-system
// errors other than "does not exist" propagate as std::filesystem::filesystem_error.
// `pattern` holds exactly one integer placeholder. With an `extension` (".tif"), a name is
// free only when the name followed by the extension does not exist either: a driver that
// appends its extension on save must not land on an existing file.
std::wstring unique_file_name(std::wstring const& location, std::wstring const& pattern,
                              std::wstring const& extension = std::wstring());

// Whether `path`, or `path` followed by `extension` when one is given, names an entry.
bool file_name_taken(std::wstring const& path, std::wstring const& extension = std::wstring());

// Claims the first free name of the same series, "<folder>/<pattern with n><extension>",
// by creating it as an empty file with a create that fails when the name exists, so that
// two runs at once never take one name. A name also counts as taken when it exists
// without the extension. Returns the claimed path, extension included; the caller writes
// over it or removes it. Throws std::filesystem::filesystem_error when the folder refuses
// the creation for any other reason than an existing name.
std::wstring claim_unique_file_name(std::wstring const& location, std::wstring const& pattern,
                                    std::wstring const& extension = std::wstring());

} // namespace qtr
