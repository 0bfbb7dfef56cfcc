/*
 * Makes numbered output folders beside a grid and removes them again if they stay empty.
 * prep_BaseFolder forms the names and make_NumberedFolder takes the first free one; a
 * CEmptyFolderRemover held by the caller announces the folder through set_RunFolder and cleans up
 * when its scope ends.
 */
#include "core/sampling/base_folder.h"

#include "core/services/qtr_exception.h"
#include "core/services/save_guard.h"
#include "core/services/wide_narrow.h"

#include <locale>
#include <system_error>

namespace qtr {

namespace fs = std::filesystem;

std::wstring lower_Name(std::wstring const& name) {
    std::locale const loc;
    auto const& ctype = std::use_facet<std::ctype<wchar_t>>(loc);
    std::wstring out = name;
    for (auto& c : out)
        c = ctype.tolower(c);
    return out;
}

fs::path make_NumberedFolder(fs::path const& parent,
                             std::function<std::wstring(int)> const& name_of, int last) {
    for (int i = 1; i <= last; ++i) {
        fs::path const candidate = parent / to_path(lower_Name(name_of(i)));
        if (fs::exists(fs::symlink_status(candidate)))
            continue;
        // Answers false if the folder has appeared since the test above; the search then ends with
        // an empty path instead of trying the next number.
        if (fs::create_directory(candidate))
            return candidate;
        return fs::path();
    }
    return fs::path();
}

void remove_FolderIfEmpty(std::wstring const& folder) {
    if (folder.empty())
        return;
    std::error_code ec;
    fs::path const path = to_path(folder);
    // The error_code overloads keep file-system errors from throwing, which matters because a
    // destructor calls this. A link to a folder is not followed and stays.
    if (fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec)
        fs::remove(path, ec);
}

CEmptyFolderRemover::CEmptyFolderRemover(std::wstring folder) : m_Folder(std::move(folder)) {
    if (!m_Folder.empty())
        set_RunFolder(m_Folder);
}

CEmptyFolderRemover::~CEmptyFolderRemover() {
    if (m_Folder.empty())
        return;
    // Withdrawn first, so that the announced path does not outlive the folder.
    set_RunFolder(std::wstring());
    remove_FolderIfEmpty(m_Folder);
}

std::wstring prep_BaseFolder(std::wstring const& base, std::wstring const& pattern) {
    if (base.empty())
        throw qtr_exception(L"IO error: ", L"cannot create empty base folder.");
    fs::path const out = to_path(base).parent_path() / "_out";
    fs::create_directory(out);
    // Only the counter goes in; nothing else of the pattern is read as a format.
    std::wstring::size_type const at = pattern.find(L"%d");
    // With "uniform_%d" and i = 3 this gives "uniform_3"; a pattern without "%d" gives the same
    // name for each i.
    auto const name_of = [&](int i) {
        std::wstring name = pattern;
        if (at != std::wstring::npos)
            name.replace(at, 2, std::to_wstring(i));
        return name;
    };
    fs::path const made = make_NumberedFolder(out, name_of, 10000);
    if (made.empty())
        throw qtr_exception(L"Filesystem error: ", L"cannot create output folder");
    return from_path(made);
}

} // namespace qtr
