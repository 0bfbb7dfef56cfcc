/*
 * Derives the five result file names from a base name and moves existing files of those names
 * aside. The constructor strips result extensions from the base and fills the entries, or leaves a
 * message when the folder is missing. solve_Conflicts then renames each enabled file that exists
 * to a numbered backup and, when one rename fails, tries to undo the earlier ones. An entry's
 * backup_name records a rename that can still be undone.
 */
#include "core/engine/result_paths.h"

#include "core/services/wide_narrow.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

#ifndef RENAME_NOREPLACE
// For C library headers that do not define the flag.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace fs = std::filesystem;

namespace qtr {

namespace {

// The position here is the index into m_Entries, so the order and the count of five must stay in
// step with it.
wchar_t const* const EXTENSIONS[] = {L"cell", L"patch", L"class", L"land", L"adj"};
constexpr int MAX_BACKUPS = 1000;

// One hook for the whole process, created empty at first use.
std::function<void(std::wstring const&)>& backup_hook() {
    static std::function<void(std::wstring const&)> hook;
    return hook;
}

// Plain existence of any kind of entry; an empty name never exists. Errors other than
// a missing entry propagate.
bool exists_Entry(std::wstring const& name) {
    if (name.empty())
        return false;
    // The link itself is examined, not its target, so a dangling symbolic link also counts as a
    // taken name.
    return fs::exists(fs::symlink_status(to_path(name)));
}

} // namespace

// Backslashes are escaped along with quotes, so the two stay distinguishable: a"b becomes "a\"b".
std::wstring quoted_Path(std::wstring const& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"')
            out += L'\\';
        out += c;
    }
    out += L'"';
    return out;
}

void set_BackupMoveHook(std::function<void(std::wstring const&)> hook) {
    backup_hook() = std::move(hook);
}

enumMoveResult move_NoReplace(std::wstring const& from, std::wstring const& to) {
    std::string const src = to_path(from).native();
    std::string const dst = to_path(to).native();
    // The kernel tests the target and renames in one step, which leaves no gap for another process
    // to create the target in between.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return enumMoveResult::MOVED;
    int const err = errno;
    if (err == EEXIST)
        return enumMoveResult::TARGET_EXISTS;
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // No such rename on this file system.
        if (std::rename(src.c_str(), dst.c_str()) == 0)
            return enumMoveResult::MOVED;
    }
    return enumMoveResult::FAILED;
}

// One pass in the order of EXTENSIONS: "x.land.cell" loses .cell and then .land and becomes "x",
// while "x.cell.land" loses only .land, since .cell was tried before it.
std::wstring CResultPaths::clear_BASE(std::wstring const& base) {
    std::wstring out = base;
    for (wchar_t const* ext : EXTENSIONS) {
        std::wstring const ending = std::wstring(L".") + ext;
        if (out.size() >= ending.size() &&
            out.compare(out.size() - ending.size(), ending.size(), ending) == 0)
            out.erase(out.size() - ending.size());
    }
    return out;
}

CResultPaths::CResultPaths(std::wstring const& base) : m_Entries(5) {
    m_Base = clear_BASE(base);
    fs::path const base_path = to_path(m_Base);
    fs::path const folder = base_path.parent_path();
    // A bare name lives in the working folder.
    if (fs::exists(folder.empty() ? fs::path(".") : folder)) {
        for (std::size_t i = 0; i < m_Entries.size(); ++i) {
            fs::path name = base_path;
            // Any extension the base still has is replaced, not extended: "run.tif" gives
            // "run.cell".
            name.replace_extension(fs::path(std::string(".") + to_utf8(EXTENSIONS[i])));
            m_Entries[i].file_name = from_path(name);
        }
    } else {
        // The file names stay empty in this case, and the message makes solve_Conflicts refuse at
        // once.
        m_Messages.push_back(L"'" + quoted_Path(from_path(folder)) +
                             L"' must be an existing folder.");
    }
}

// Looks at disabled entries too, which solve_Conflicts passes over.
bool CResultPaths::chk_NoConflicts() const {
    for (auto const& entry : m_Entries)
        if (exists_Entry(entry.file_name))
            return false;
    return true;
}

// Takes the lowest free number: with run.cell_bk1 and run.cell_bk2 present, run.cell becomes
// run.cell_bk3.
bool CResultPaths::rename_to_bak(FilePaths& entry) {
    for (int n = 1; n <= MAX_BACKUPS; ++n) {
        std::wstring const candidate = entry.file_name + L"_bk" + std::to_wstring(n);
        if (exists_Entry(candidate))
            continue;
        // Runs after the name was found free and before the move, so whatever the hook does to
        // that name is met by the move below.
        if (backup_hook())
            backup_hook()(candidate);
        switch (move_NoReplace(entry.file_name, candidate)) {
        case enumMoveResult::MOVED:
            // Set only once the move has succeeded, so that revert_changes touches nothing that
            // was not moved.
            entry.backup_name = candidate;
            return true;
        case enumMoveResult::TARGET_EXISTS:
            // Appeared since the test: never replace it, try the next number.
            continue;
        case enumMoveResult::FAILED:
            m_Messages.push_back(L"Cannot create backup for file '" + entry.file_name + L"' -> " +
                                 candidate + L". Please check folder permissions.");
            revert_changes();
            return false;
        }
    }
    m_Messages.push_back(L"Too many backups for file '" + entry.file_name + L"'");
    return false;
}

bool CResultPaths::revert_changes() {
    for (auto& entry : m_Entries) {
        if (entry.backup_name.empty())
            continue;
        // A backup that has disappeared leaves nothing to move back and does not count as an
        // error.
        if (!exists_Entry(entry.backup_name))
            continue;
        // A file that has meanwhile taken the original name is never replaced.
        if (move_NoReplace(entry.backup_name, entry.file_name) != enumMoveResult::MOVED) {
            m_Messages.push_back(L"Unexpected error while reverting file backup '" +
                                 entry.backup_name + L"' -> " + entry.file_name +
                                 L". Please check folder permissions.");
            return false;
        }
        // Makes a repeated call harmless: solve_Conflicts reverts again after rename_to_bak may
        // already have done so, and restored entries are then skipped.
        entry.backup_name.clear();
    }
    return true;
}

bool CResultPaths::solve_Conflicts() {
    // A message from the constructor or from an earlier attempt blocks the renames.
    if (!m_Messages.empty())
        return false;
    for (auto& entry : m_Entries) {
        if (!entry.enabled || !exists_Entry(entry.file_name))
            continue;
        if (!rename_to_bak(entry)) {
            // Needed for the case of too many backups, where rename_to_bak returns without
            // reverting: if the third file fails, the first two should get their names back.
            revert_changes();
            return false;
        }
    }
    return true;
}

} // namespace qtr
