#pragma once

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace qtr {

// The five result file names of one save under a base name, the check that its folder
// exists, and the moving aside of existing files to "_bk%d" names. Problems it finds are
// recorded in `m_Messages`, which the caller logs; only an existence test that the file
// system cannot answer (a folder on the way that may not be searched) throws.
class CResultPaths {
public:
    struct FilePaths {
        bool enabled = true;
        std::wstring file_name;
        // Where this object moved the existing file; empty while not moved.
        std::wstring backup_name;
    };

    explicit CResultPaths(std::wstring const& base);

    // Null when the entry is disabled; otherwise the name (empty after a failed folder
    // check), valid while this object lives.
    wchar_t const* get_PathCELL() const { return path_of(0); }
    wchar_t const* get_PathPATCH() const { return path_of(1); }
    wchar_t const* get_PathCLASS() const { return path_of(2); }
    wchar_t const* get_PathLAND() const { return path_of(3); }
    wchar_t const* get_PathADJ() const { return path_of(4); }

    // True when none of the five files exists.
    bool chk_NoConflicts() const;
    // Moves every existing file aside; on failure undoes every move of this object.
    bool solve_Conflicts();
    bool rename_to_bak(FilePaths& entry);
    bool revert_changes();
    static std::wstring clear_BASE(std::wstring const& base);

    std::wstring const& get_Base() const { return m_Base; }
    std::vector<FilePaths> const& get_Entries() const { return m_Entries; }

    std::wstring m_Base;
    std::vector<FilePaths> m_Entries;
    std::list<std::wstring> m_Messages;

private:
    wchar_t const* path_of(std::size_t i) const {
        return m_Entries[i].enabled ? m_Entries[i].file_name.c_str() : nullptr;
    }
};

// Result of a move that never replaces an existing target.
enum class enumMoveResult { MOVED, TARGET_EXISTS, FAILED };

// Renames `from` to `to` unless something exists under `to`. Where the file system has
// no such rename, a plain rename is made.
enum enumMoveResult move_NoReplace(std::wstring const& from, std::wstring const& to);

// The path in double quotes, with backslashes and double quotes escaped.
std::wstring quoted_Path(std::wstring const& text);

// Test seam: called with the candidate name right before each backup move.
void set_BackupMoveHook(std::function<void(std::wstring const&)> hook);

} // namespace qtr
