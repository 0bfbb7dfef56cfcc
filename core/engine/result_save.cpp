/*
 * Saves one run's result files as a unit: the store writes its rows into temporaries, and only a
 * complete set is renamed to the final names, with the folder locked. Both save functions build
 * the result paths first and go on to save_Files only when these raise no problem; save_Files
 * records how it went in the report they return. A separate folder check tries the names and the
 * folder itself, using a probe file that it removes again.
 */
#include "core/engine/result_save.h"

#include "core/engine/engine.h"
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"
#include "core/services/message_format.h"
#include "core/services/save_guard.h"
#include "core/services/wide_narrow.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qtr {

namespace {

// An exclusive lock on the folder while names are taken, so that runs saving into one
// folder take turns and each moves the previous run's complete set aside.
class CFolderLock {
public:
    explicit CFolderLock(fs::path const& folder)
        : m_Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // A signal may break off the wait for another run, so EINTR asks again. A folder that
        // cannot be opened leaves -1 here, and no lock is taken.
        if (m_Fd >= 0)
            while (::flock(m_Fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~CFolderLock() {
        // Closing the descriptor also gives up the lock, so the next waiting run can go on.
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    // A copy would close the same descriptor a second time and end the lock early.
    CFolderLock(CFolderLock const&) = delete;
    CFolderLock& operator=(CFolderLock const&) = delete;

private:
    int m_Fd;
};

fs::path folder_Of(std::wstring const& base) {
    fs::path const folder = to_path(base).parent_path();
    // A bare base such as "res" has no parent path; "." stands in because an empty path can be
    // neither opened nor queried.
    return folder.empty() ? fs::path(".") : folder;
}

std::wstring system_Reason(int err) {
    return from_utf8(std::strerror(err));
}

void remove_All(std::vector<std::wstring> const& names) {
    for (auto const& name : names) {
        // The error is dropped on purpose: this cleans up after another failure, and names already
        // renamed away are simply not found.
        std::error_code ec;
        fs::remove(to_path(name), ec);
    }
}

// The result paths of `base`; a path the file system cannot examine becomes a folder
// problem like a missing folder.
std::optional<CResultPaths> make_Paths(std::wstring const& base,
                                       std::list<std::wstring>& problems) {
    try {
        CResultPaths paths(base);
        // A missing folder does not throw: the paths come back together with messages. Callers
        // must therefore test both the optional and the problem list.
        problems = paths.m_Messages;
        return paths;
    } catch (fs::filesystem_error const& e) {
        problems.push_back(format_Message(L"'%s' cannot be examined: %s.",
                                          quoted_Path(from_path(e.path1())),
                                          from_utf8(e.code().message())));
        return std::nullopt;
    }
}

bool stream_Good(std::shared_ptr<CResultStream> const& stream) {
    return stream && stream->good();
}

} // namespace

bool base_NamesAFile(std::wstring const& base) {
    fs::path const name = to_path(CResultPaths::clear_BASE(base)).filename();
    return !name.empty() && name != "." && name != "..";
}

std::list<std::wstring> check_ResultFolder(std::wstring const& base) {
    std::list<std::wstring> problems;
    auto const paths = make_Paths(base, problems);
    if (!paths || !problems.empty())
        return problems;

    fs::path const folder = folder_Of(paths->get_Base());
    long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both on an error and when there is no fixed limit.
    if (name_max <= 0)
        name_max = NAME_MAX;
    auto const too_long = [&](std::wstring const& name) {
        fs::path const path = to_path(name);
        // Lengths count the path's native units, not wide characters. PATH_MAX includes the
        // closing null, hence >=: with a limit of 4096, 4095 still fits. The name limit excludes
        // it, so a name of exactly name_max passes.
        return path.filename().native().size() > static_cast<std::size_t>(name_max) ||
               path.native().size() >= PATH_MAX;
    };
    // The backup with the highest number (as long as a temporary) is the longest name a
    // save may need.
    for (wchar_t const* ending : {L"", L"_bk1000"}) {
        for (auto const& entry : paths->get_Entries()) {
            std::wstring const name = entry.file_name + ending;
            if (too_long(name)) {
                problems.push_back(
                    format_Message(L"'%s' is longer than the file system allows: %s.", name,
                                   system_Reason(ENAMETOOLONG)));
                // One message is enough, as the names share the base and would mostly fail
                // together.
                return problems;
            }
        }
    }

    // Writable means a file can be made there, whatever the permission bits claim.
    std::wstring const probe = mk_Temporary(from_path(folder / ".qtr_write_test"));
    if (probe.empty()) {
        // errno is kept before the message is built, since the calls in between may change it.
        int const err = errno;
        problems.push_back(format_Message(L"'%s' cannot be written: %s.",
                                          quoted_Path(from_path(folder)), system_Reason(err)));
        return problems;
    }
    remove_All({probe});
    return problems;
}

namespace {

// A name the new file may replace when no backups are kept: nothing, or a plain file.
bool replaceable(std::wstring const& name) {
    std::error_code ec;
    // The link itself is looked at, not its target, so a symbolic link is refused even when it
    // leads to a plain file.
    auto const status = fs::symlink_status(to_path(name), ec);
    return !fs::exists(status) || fs::is_regular_file(status);
}

void save_Files(SSaveReport& report, CSaveSignals const& signals, IResultStore& store, int run_id,
                CResultPaths& paths, SSaveLevels const& levels, bool backups) {
    // Same order as the path entries and the streams array below: index 0 is cell, 4 is adjacency.
    // A change to one must be made in all three.
    bool const on[5] = {levels.cell, levels.patch, levels.cls, levels.land, levels.adj};

    // This runs before any temporary exists, so a refusal has nothing to clean up.
    if (!backups)
        for (std::size_t i = 0; i < 5; ++i)
            if (on[i] && !replaceable(paths.m_Entries[i].file_name)) {
                report.not_created = true;
                return;
            }

    // Every file is written under a name of its own first; nothing another run made is
    // ever opened, let alone emptied.
    CResultPaths temporary = paths;
    // Each temporary is listed as soon as it exists, so every later failure can remove those made
    // so far.
    std::vector<std::wstring> made;
    for (std::size_t i = 0; i < 5; ++i) {
        if (!on[i])
            continue;
        // Deriving the temporary from the final name keeps both in one folder, which lets a rename
        // put it in place without copying.
        std::wstring const name = mk_Temporary(paths.m_Entries[i].file_name);
        if (name.empty()) {
            report.not_created = true;
            remove_All(made);
            return;
        }
        made.push_back(name);
        temporary.m_Entries[i].file_name = name;
    }

    {
        // The block ends the streams' life before the temporaries are renamed or removed.
        COutFiles files(temporary, on[0], on[1], on[2], on[3], on[4]);
        // Adjacency is tested only when it is wanted. The other four streams must be good even if
        // their level is off, or the save counts as not created.
        bool const created = (!files.m_WithAdj || stream_Good(files.m_Adj)) &&
                             stream_Good(files.m_Patch) && stream_Good(files.m_Class) &&
                             stream_Good(files.m_Lands) && stream_Good(files.m_Cell);
        if (!created) {
            report.not_created = true;
            remove_All(made);
            return;
        }
        bool const saved = store.save_run(files, run_id);
        std::shared_ptr<CResultStream> const streams[5] = {
            files.m_Cell, files.m_Patch, files.m_Class, files.m_Lands, files.m_Adj};
        for (std::size_t i = 0; i < 5; ++i) {
            if (!on[i])
                continue;
            // What is still buffered must reach the file before it counts as written;
            // the cell file counts like the others.
            streams[i]->close();
            if (!streams[i]->good())
                report.failed.push_back(paths.m_Entries[i].file_name);
        }
        // A write the store lost without a stream noticing still loses results.
        if (!saved && report.failed.empty())
            for (std::size_t i = 0; i < 5; ++i)
                if (on[i])
                    report.failed.push_back(paths.m_Entries[i].file_name);
    }
    // Asked once, after all writing and before an old file is touched, so an interrupted save has
    // only temporaries to remove.
    report.interrupted = signals.caught();
    if (!report.failed.empty() || report.interrupted != 0) {
        remove_All(made);
        return;
    }

    // Declared before the lock, so on leaving the lock is released first and the hold on signals
    // ends last.
    CHoldSignals const hold;
    CFolderLock const lock(folder_Of(paths.get_Base()));
    // A failed call has already put back what it moved, so only the temporaries remain to be
    // removed.
    if (backups && !paths.solve_Conflicts()) {
        report.folder_problems = paths.m_Messages;
        remove_All(made);
        return;
    }
    std::vector<std::wstring> placed;
    for (std::size_t i = 0; i < 5; ++i) {
        if (!on[i])
            continue;
        auto& entry = paths.m_Entries[i];
        std::wstring const& from = temporary.m_Entries[i].file_name;
        enumMoveResult moved = enumMoveResult::FAILED;
        if (backups) {
            // One move and up to ten retries, each after moving the newcomer aside. If that fails,
            // `moved` stays TARGET_EXISTS and is handled as a failure below.
            moved = move_NoReplace(from, entry.file_name);
            // A file that took the name meanwhile is moved aside like the others.
            for (int retry = 0; moved == enumMoveResult::TARGET_EXISTS && retry < 10; ++retry) {
                if (!paths.rename_to_bak(entry))
                    break;
                moved = move_NoReplace(from, entry.file_name);
            }
        } else {
            std::error_code ec;
            // A rename replaces an existing file in one step, so the name is not missing in
            // between.
            fs::rename(to_path(from), to_path(entry.file_name), ec);
            moved = ec ? enumMoveResult::FAILED : enumMoveResult::MOVED;
        }
        if (moved != enumMoveResult::MOVED) {
            // Placed files go first to free their names for the backups that revert_changes moves
            // back. If the class file fails, cell and patch are in `placed`; their temporary names
            // are gone already, which remove_All ignores.
            remove_All(placed);
            remove_All(made);
            paths.revert_changes();
            // Copied after the revert, so that problems met while moving backups back are reported
            // too.
            report.folder_problems = paths.m_Messages;
            report.folder_problems.push_back(
                format_Message(L"Cannot rename '%s' -> %s. Please check folder permissions.", from,
                               entry.file_name));
            return;
        }
        placed.push_back(entry.file_name);
    }
    // Starts at 1: the cell file is saved like the others but not listed.
    for (std::size_t i = 1; i < 5; ++i)
        if (on[i])
            report.written.push_back(paths.m_Entries[i].file_name);
}

} // namespace

SSaveReport save_Run(IResultStore& store, int run_id, std::wstring const& base,
                     SSaveLevels const& levels, bool backups, bool catch_signals) {
    SSaveReport report;
    report.attempted = true;
    // Created before the paths are examined and alive until the return, so it spans the whole
    // save.
    CSaveSignals const signals(catch_signals);
    auto paths = make_Paths(base, report.folder_problems);
    if (paths && report.folder_problems.empty())
        save_Files(report, signals, store, run_id, *paths, levels, backups);
    return report;
}

SSaveReport save_Results(IQTR_Engine& engine, ResultSets& results, IResultStore& store,
                         std::wstring const& base, bool catch_signals) {
    SSaveReport report;
    // The first set supplies the run number below, so an empty list or a null first entry ends
    // here with `attempted` still false.
    if (results.empty() || !results.front())
        return report;
    report.attempted = true;
    CSaveSignals const signals(catch_signals);

    auto paths = make_Paths(base, report.folder_problems);
    if (!paths || !report.folder_problems.empty())
        return report;

    int const run_id = results.front()->get_RunID();
    // Appended only after the paths proved usable, and before has_adj, which must see the new
    // sets. They stay in the store even if the save fails.
    store.append(results);
    SSaveLevels const levels{engine.Cells_ON(), engine.Patch_ON(), engine.Class_ON(),
                             engine.Lands_ON(), store.has_adj(run_id)};
    save_Files(report, signals, store, run_id, *paths, levels, true);
    return report;
}

} // namespace qtr
