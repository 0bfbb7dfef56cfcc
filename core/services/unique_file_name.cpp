#include "core/services/unique_file_name.h"

#include "core/services/message_format.h"
#include "core/services/wide_narrow.h"

#include <filesystem>

namespace qtr {

std::wstring unique_file_name(std::wstring const& location, std::wstring const& pattern) {
    namespace fs = std::filesystem;
    fs::path folder = to_path(location);
    // The throwing forms: "does not exist" is an answer, any other error propagates.
    if (!location.empty() && fs::exists(folder) && !fs::is_directory(folder))
        folder = folder.parent_path();
    for (int n = 1;; ++n) {
        fs::path candidate = folder / to_path(format_Message(pattern, n));
        if (!fs::exists(fs::symlink_status(candidate)))
            return from_path(candidate);
    }
}

} // namespace qtr
