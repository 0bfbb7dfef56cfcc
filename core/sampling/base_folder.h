#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qtr {

// A name lower-cased character by character with the global locale's mapping.
std::wstring lower_Name(std::wstring const& name);

// Makes the first folder parent/name_of(i), i = 1 .. last, whose lower-cased name is free.
// Any entry, a dangling link included, counts as taken. Answers the folder made, or an
// empty path when every name is taken or the creation made nothing. File-system errors
// propagate as std::filesystem::filesystem_error.
std::filesystem::path make_NumberedFolder(std::filesystem::path const& parent,
                                          std::function<std::wstring(int)> const& name_of,
                                          int last);

// Makes "_out" beside the grid `base` and a numbered folder inside it, `pattern` with the
// counter in place of its "%d" (e.g. "uniform_%d"). Answers the new folder's path.
std::wstring prep_BaseFolder(std::wstring const& base, std::wstring const& pattern);

// Removes `folder` when it holds nothing, so that a run that wrote no raster there leaves
// no empty numbered folder; an empty path, or a folder with entries, stays as it is.
void remove_FolderIfEmpty(std::wstring const& folder);

// Removes a numbered folder at the end of its scope when it stays empty, however the
// scope is left.
class CEmptyFolderRemover {
public:
    CEmptyFolderRemover() = default;
    explicit CEmptyFolderRemover(std::wstring folder);
    ~CEmptyFolderRemover();
    CEmptyFolderRemover(CEmptyFolderRemover const&) = delete;
    CEmptyFolderRemover& operator=(CEmptyFolderRemover const&) = delete;

private:
    std::wstring m_Folder;
};

} // namespace qtr
