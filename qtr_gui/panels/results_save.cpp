/*
 * Turns one result set's store index into a save of its whole run: the run number is looked up,
 * the levels present in any of its sets are gathered, and the files are written. The base name is
 * checked by a separate call, which belongs before the write because the write itself does not ask
 * about existing files.
 */
#include "qtr_gui/panels/results_save.h"

#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"
#include "core/metrics/parameter_metric.h"
#include "core/services/log.h"

namespace qtr {

// The header's extern declaration gives this const pointer external linkage, so keep that include.
wchar_t const* const SAVE_FAILED_TEXT =
    L"Error(s) encountered while trying to create output files.";

SSaveLevels run_SaveLevels(IResultStore& store, int run_id, bool adj) {
    SSaveLevels levels;
    levels.adj = adj;
    for (int i = store.idx_bgn(); i < store.idx_end(); ++i) {
        auto const set = store.get_ResultSet(i);
        if (!set || set->get_RunID() != run_id)
            continue;
        // Flags only ever turn on: one set with patch values and another with class values select
        // both files.
        levels.patch = levels.patch || set->has_Level(ML_PATCH);
        levels.cls = levels.cls || set->has_Level(ML_CLASS);
        levels.land = levels.land || set->has_Level(ML_LANDSCAPE);
    }
    return levels;
}

enumBaseCheck check_SaveBase(std::wstring const& base) {
    CResultPaths const paths(base);
    if (!paths.m_Messages.empty()) {
        log_Add(SEV_ERROR, paths.m_Messages);
        log_Add(SEV_ERROR, SAVE_FAILED_TEXT);
        return enumBaseCheck::REFUSED;
    }
    return paths.chk_NoConflicts() ? enumBaseCheck::FREE : enumBaseCheck::TAKEN;
}

bool write_Run(IResultStore& store, int index, std::wstring const& base, bool adj) {
    int const run_id = store.get_ResultSet(index)->get_RunID();
    SSaveReport const report =
        save_Run(store, run_id, base, run_SaveLevels(store, run_id, adj), false);
    if (report.complete())
        return true;
    if (!report.folder_problems.empty())
        log_Add(SEV_ERROR, report.folder_problems);
    for (auto const& name : report.failed)
        log_Add(SEV_ERROR, L"Results could not be written completely to: " + name);
    // Used when no file was named as failed, even if folder problems were logged above.
    if (report.failed.empty())
        log_Add(SEV_ERROR, SAVE_FAILED_TEXT);
    return false;
}

} // namespace qtr
