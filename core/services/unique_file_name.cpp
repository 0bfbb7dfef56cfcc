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

std::wstring unique_file_name(std::wstring const& location, std::wstring const& pattern) {
    namespace fs = std::filesystem;
    fs::path folder = to_path(location);
    // The throwing forms: "does not exist" is an answer, any other error propagates.
    if (!location.empty() && fs::exists(folder) && !fs::is_directory(folder))
        folder = folder.parent_path();
    for (int n = 1;; ++n) {
        fs::path candidate = folder / to_path(format_pattern(pattern, n));
        if (!fs::exists(fs::symlink_status(candidate)))
            return from_path(candidate);
    }
}

} // namespace qtr
