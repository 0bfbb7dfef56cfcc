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
    // Problems of the base name's folder and of moving old files aside, oldest first;
    // nothing was written.
    std::list<std::wstring> folder_problems;
    // A result file could not be created; nothing was written.
    bool not_created = false;
    // Complete files, in listing order (patch, class, landscape, adjacency).
    std::vector<std::wstring> written;
    // Files whose text did not reach the disk in full.
    std::vector<std::wstring> failed;

    bool complete() const { return folder_problems.empty() && !not_created && failed.empty(); }
};

// Problems of the folder of `base`, as found before a run; empty when it can be used.
std::list<std::wstring> check_ResultFolder(std::wstring const& base);

// Writes the run's result sets under `base`, with the engine's level switches: moves old
// files aside to backups, appends the sets to the store, opens and checks the files,
// writes and flushes them.
SSaveReport save_Results(IQTR_Engine& engine, ResultSets& results, IResultStore& store,
                         std::wstring const& base);

} // namespace qtr
