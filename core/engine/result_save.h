#pragma once

#include "core/engine/resultset_std.h"

#include <list>
#include <string>
#include <vector>

namespace qtr {

class IQTR_Engine;
class IResultStore;

// What one save of a run's result files came to. The caller decides how to show it.
struct SSaveReport {
    // False when the run gave nothing to save; nothing was then looked at or moved.
    bool attempted = false;
    // Problems of the base name's folder, of moving old files aside and of giving the new
    // files their names, oldest first; nothing was saved.
    std::list<std::wstring> folder_problems;
    // A result file could not be created; nothing was saved.
    bool not_created = false;
    // Files whose text did not reach the disk in full; nothing was saved.
    std::vector<std::wstring> failed;
    // The signal that interrupted the save (SIGINT, SIGTERM), 0 when none; nothing was saved.
    int interrupted = 0;
    // The saved files, in listing order (patch, class, landscape, adjacency).
    std::vector<std::wstring> written;

    bool complete() const {
        return folder_problems.empty() && !not_created && failed.empty() && interrupted == 0;
    }
};

// False for a base name without a file name part ("res/", "res/.."), which would give
// hidden result files named only by their extension.
bool base_NamesAFile(std::wstring const& base);

// Problems of the base name found before a run, empty when it can be used: its folder
// must exist and be writable, and every result, temporary and backup name must fit the
// file system.
std::list<std::wstring> check_ResultFolder(std::wstring const& base);

// The files one save writes, in the order of the result paths' entries.
struct SSaveLevels {
    bool cell = false;
    bool patch = false;
    bool cls = false;
    bool land = false;
    bool adj = false;
};

// Writes every result set of run `run_id` that the store holds under `base`. The files
// are written under temporary names in the target folder and given their names only when
// all of them are complete. With `backups` old files are moved aside first and never
// replaced; without, the new files replace them, and an existing name that is not a plain
// file counts as a file that could not be created. Nothing is written on any failure.
SSaveReport save_Run(IResultStore& store, int run_id, std::wstring const& base,
                     SSaveLevels const& levels, bool backups, bool catch_signals = false);

// Writes the run's result sets under `base` with the engine's level switches. The files
// are written under temporary names in the target folder; only when all of them are
// complete are old files moved aside to backups and the new ones given their names, one
// run at a time per folder and never replacing a file. On any failure, or on SIGINT or
// SIGTERM during the save when `catch_signals` is set, the temporaries are removed and
// earlier results stay where they were.
SSaveReport save_Results(IQTR_Engine& engine, ResultSets& results, IResultStore& store,
                         std::wstring const& base, bool catch_signals = false);

} // namespace qtr
