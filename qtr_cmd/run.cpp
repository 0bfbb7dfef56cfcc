#include "qtr_cmd/run.h"

#include "qtr_cmd/exit_codes.h"

#include "core/engine/engine.h"
#include "core/engine/result_save.h"
#include "core/engine/result_store.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/session.h"
#include "core/services/status.h"

#include <boost/timer/timer.hpp>

#include <iomanip>
#include <locale>
#include <sstream>

namespace qtr {

int load_Batch(std::shared_ptr<IModel_CAT> model, std::wstring const& file_name) {
    auto batch = model->get_GrdBatch();
    int const result = batch->load_file(file_name, false);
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
    return !report.attempted || report.complete();
}

std::wstring fmt_RunCompleted(double t) {
    int const h = static_cast<int>(t / 3600);
    t -= h * 3600.0;
    int const m = static_cast<int>(t / 60);
    double const s = t - m * 60.0;
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << L"Run completed in " << h << L"h : " << m << L"m : " << std::fixed
        << std::setprecision(6) << s << L"s, please review the results.";
    return out.str();
}

int DoAnalysis(std::shared_ptr<IModel_CAT> model) {
    boost::timer::cpu_timer timer;
    auto store = Mk_ResultStore();
    auto engine = get_Session()->EngineFactory()->mk_Engine();
    if (!engine) {
        log_Add(SEV_ERROR, L"Unknown or unsupported analysis type.");
        return CMD_MODEL_REFUSED;
    }
    ResultSets results = engine->Proceed();
    SRunOutcome const outcome = engine->get_RunOutcome();
    int code = (outcome.halted || outcome.grids_analysed == 0) ? CMD_RUN_FAILED : CMD_OK;
    if (outcome.out_of_memory)
        code = CMD_OUT_OF_MEMORY;
    if (outcome.rasters_unwritten != 0)
        code = CMD_RESULTS_NOT_WRITTEN;

    SSaveReport const report = save_Results(*engine, results, *store,
                                            model->get_StringProperty(OUTPUT_FOLDER_PATH, 0), true);
    if (report.interrupted != 0) {
        log_Add(SEV_ERROR, L"The run was interrupted while its results were being saved: "
                           L"nothing was saved.");
        return CMD_INTERRUPTED + report.interrupted;
    }
    if (!log_SaveReport(report))
        code = CMD_RESULTS_NOT_WRITTEN;

    double const seconds = static_cast<double>(timer.elapsed().wall) / 1000000000.0;
    log_Add(SEV_INFO, fmt_RunCompleted(seconds));
    return code;
}

} // namespace qtr
