#include "core/services/unique_file_name.h"

#include "core/services/wide_narrow.h"

#include <cwchar>
#include <filesystem>
#include <vector>

namespace qtr {

namespace {

std::wstring format_pattern(std::wstring const& pattern, int n) {
    std::vector<wchar_t> buffer(pattern.size() + 32);
    for (;;) {
        int const written = std::swprintf(buffer.data(), buffer.size(), pattern.c_str(), n);
        if (written >= 0 && static_cast<std::size_t>(written) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(written));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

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
        std::wstring const candidate = from_path(folder / to_path(format_pattern(pattern, n)));
        if (!file_name_taken(candidate, extension))
            return candidate;
    }
}

} // namespace qtr
