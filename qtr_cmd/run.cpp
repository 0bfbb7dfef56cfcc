/*
 * Runs the active model and turns what happened into log lines and an exit code; the batch loading
 * and folder check are separate steps that DoAnalysis does not call. DoAnalysis prepares the
 * signal handling, lets the engine compute, hands its result sets to the save and passes the
 * report to log_SaveReport, whose answer can still change the code. A missing engine or an
 * interrupted save returns early, without the closing time line.
 */
#include "qtr_cmd/run.h"

#include "qtr_cmd/exit_codes.h"

#include "core/engine/engine.h"
#include "core/engine/result_save.h"
#include "core/engine/result_store.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/status.h"

#include <boost/timer/timer.hpp>

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace qtr {

int load_Batch(std::shared_ptr<IModel_CAT> model, std::wstring const& file_name) {
    auto batch = model->get_GrdBatch();
    int const result = batch->load_file(file_name, false);
    // An empty batch counts as failure whatever the loader answered, so a file that reads well but
    // holds no grid is still refused.
    if (batch->idx_end() == batch->idx_bgn())
        return STATUS_FAILED;
    return result;
}

bool needs_BaseName(std::shared_ptr<IModel_CAT> model) {
    switch (model->get_AnalysisType()) {
    case ANALYSIS_NSTD:
    case ANALYSIS_XUPT:
    case ANALYSIS_XUNI:
    case ANALYSIS_PUPP:
    case ANALYSIS_RWOV:
    case ANALYSIS_RNOV:
        return true;
    default:
        return false;
    }
}

bool check_BaseFolder(std::shared_ptr<IModel_CAT> model) {
    auto const problems = check_ResultFolder(model->get_StringProperty(OUTPUT_FOLDER_PATH, 0));
    if (problems.empty())
        return true;
    log_Add(SEV_ERROR, problems);
    return false;
}

bool log_SaveReport(SSaveReport const& report) {
    if (!report.folder_problems.empty())
        log_Add(SEV_ERROR, report.folder_problems);
    if (report.not_created)
        log_Add(SEV_ERROR, L"Error(s) encountered while trying to create output files.");
    for (auto const& name : report.failed)
        log_Add(SEV_ERROR, L"Results could not be written completely to: " + name);
    if (!report.written.empty()) {
        log_Add(SEV_INFO, L"Results were saved in the following files:");
        for (auto const& name : report.written)
            log_Add(SEV_INFO, name);
    }
    // A save that was not attempted passes here, even if problems were logged above.
    return !report.attempted || report.complete();
}

// Zero, negative and NaN times all read as 0h : 0m : 0.000000s.
std::wstring fmt_RunCompleted(double t) {
    // Rounded to the microseconds shown before it is split, so that 119.9999996 s reads
    // 2m : 0.000000s and never 1m : 60.000000s.
    long long const micro = t > 0 ? std::llround(t * 1e6) : 0;
    long long const h = micro / 3600000000LL;
    long long const m = micro % 3600000000LL / 60000000LL;
    // Whole hours are whole minutes too, so the total can be used directly: 3725.5 s is
    // 3725500000, giving h = 1, m = 2 and s = 5500000, shown as 5.500000.
    long long const s = micro % 60000000LL;
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << L"Run completed in " << h << L"h : " << m << L"m : " << s / 1000000 << L'.'
        << std::setw(6) << std::setfill(L'0') << s % 1000000 << L"s, please review the results.";
    return out.str();
}

int DoAnalysis(std::shared_ptr<IModel_CAT> model) {
    boost::timer::cpu_timer timer;
    // Output rasters, like result files, are left whole or not at all when the run is
    // interrupted while they are saved.
    set_RasterSignalsNoted(true);
    // Clears any signal number noted earlier, since a nonzero value after Proceed ends the run as
    // interrupted.
    set_RasterSaveInterrupt(0);
    // Nor does a run stopped while it computes leave an empty numbered folder.
    remove_RunFolderOnSignal();
    auto store = Mk_ResultStore();
    auto engine = get_Session()->EngineFactory()->mk_Engine();
    if (!engine) {
        log_Add(SEV_ERROR, L"Unknown or unsupported analysis type.");
        return CMD_MODEL_REFUSED;
    }
    ResultSets results = engine->Proceed();
    if (int const sig = get_RasterSaveInterrupt()) {
        log_Add(SEV_ERROR, L"The run was interrupted while its output rasters were being saved: "
                           L"nothing was saved of the rasters under way.");
        return CMD_INTERRUPTED + sig;
    }
    SRunOutcome const outcome = engine->get_RunOutcome();
    // The tests run from weakest to strongest, each overwriting the last: unwritten rasters win
    // over exhausted memory, which wins over a halted run.
    int code = (outcome.halted || outcome.grids_analysed == 0) ? CMD_RUN_FAILED : CMD_OK;
    if (outcome.out_of_memory)
        code = CMD_OUT_OF_MEMORY;
    if (outcome.rasters_unwritten != 0)
        code = CMD_RESULTS_NOT_WRITTEN;

    // Reached even when code already holds a failure, so sets returned by a halted run still go to
    // the save.
    SSaveReport const report = save_Results(*engine, results, *store,
                                            model->get_StringProperty(OUTPUT_FOLDER_PATH, 0), true);
    if (report.interrupted != 0) {
        log_Add(SEV_ERROR, L"The run was interrupted while its results were being saved: "
                           L"nothing was saved.");
        return CMD_INTERRUPTED + report.interrupted;
    }
    // Only a failed save changes the code; a good one leaves an earlier failure standing.
    if (!log_SaveReport(report))
        code = CMD_RESULTS_NOT_WRITTEN;

    // Wall time in nanoseconds, counted from the top of the function and so including the save.
    double const seconds = static_cast<double>(timer.elapsed().wall) / 1000000000.0;
    log_Add(SEV_INFO, fmt_RunCompleted(seconds));
    return code;
}

} // namespace qtr
