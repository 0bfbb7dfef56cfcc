#include "core/sampling/partition.h"

#include "core/services/unique_file_name.h"
#include "core/services/wide_narrow.h"

#include <filesystem>

namespace qtr {

std::wstring Mk_IdGridPath(ILayer_INFO<int> const& landscape, std::wstring const& pattern) {
    std::wstring const folder = from_path(to_path(landscape.get_NameEXTERNAL()).parent_path());
    return unique_file_name(folder, pattern, landscape.get_FileEXT());
}

bool IdGridPathTaken(ILayer_INFO<int> const& landscape, std::wstring const& path) {
    return file_name_taken(path, landscape.get_FileEXT());
}

} // namespace qtr
