#include "core/services/unique_file_name.h"

#include "core/services/message_format.h"
#include "core/services/wide_narrow.h"

#include <filesystem>

namespace qtr {

bool file_name_taken(std::wstring const& path, std::wstring const& extension) {
    namespace fs = std::filesystem;
    if (fs::exists(fs::symlink_status(to_path(path))))
        return true;
    return !extension.empty() && fs::exists(fs::symlink_status(to_path(path + extension)));
}

std::wstring unique_file_name(std::wstring const& location, std::wstring const& pattern,
                              std::wstring const& extension) {
    namespace fs = std::filesystem;
    fs::path folder = to_path(location);
    // The throwing forms: "does not exist" is an answer, any other error propagates.
    if (!location.empty() && fs::exists(folder) && !fs::is_directory(folder))
        folder = folder.parent_path();
    for (int n = 1;; ++n) {
        std::wstring const candidate = from_path(folder / to_path(format_Message(pattern, n)));
        if (!file_name_taken(candidate, extension))
            return candidate;
    }
}

} // namespace qtr
