#include "core/services/unique_file_name.h"

#include "core/services/message_format.h"
#include "core/services/wide_narrow.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qtr {

namespace {

std::filesystem::path series_folder(std::wstring const& location) {
    namespace fs = std::filesystem;
    fs::path folder = to_path(location);
    // The throwing forms: "does not exist" is an answer, any other error propagates.
    if (!location.empty() && fs::exists(folder) && !fs::is_directory(folder))
        folder = folder.parent_path();
    return folder;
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
    std::filesystem::path const folder = series_folder(location);
    for (int n = 1;; ++n) {
        std::wstring const candidate = from_path(folder / to_path(format_Message(pattern, n)));
        if (!file_name_taken(candidate, extension))
            return candidate;
    }
}

std::wstring claim_unique_file_name(std::wstring const& location, std::wstring const& pattern,
                                    std::wstring const& extension) {
    namespace fs = std::filesystem;
    fs::path const folder = series_folder(location);
    for (int n = 1;; ++n) {
        std::wstring const bare = from_path(folder / to_path(format_Message(pattern, n)));
        if (!extension.empty() && fs::exists(fs::symlink_status(to_path(bare))))
            continue;
        fs::path const claimed = to_path(bare + extension);
        // O_EXCL: of two runs that find the name free, only one creates it.
        int const fd = ::open(claimed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return from_path(claimed);
        }
        if (errno != EEXIST)
            throw fs::filesystem_error("cannot create", claimed,
                                       std::error_code(errno, std::generic_category()));
    }
}

} // namespace qtr
