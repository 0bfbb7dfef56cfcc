#include "qtr_cmd/run.h"

#include "qtr_cmd/exit_codes.h"

#include "core/engine/engine.h"
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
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
#include <vector>

namespace qtr {

namespace {

bool stream_Good(std::shared_ptr<std::wofstream> const& stream) {
    return stream && stream->good();
}

} // namespace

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
    CResultPaths const paths(model->get_StringProperty(OUTPUT_FOLDER_PATH, 0));
    if (paths.m_Messages.empty())
        return true;
    log_Add(SEV_ERROR, paths.m_Messages);
    return false;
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

    if (!results.empty() && results.front()) {
        CResultPaths paths(model->get_StringProperty(OUTPUT_FOLDER_PATH, 0));
        if (!paths.solve_Conflicts()) {
            log_Add(SEV_ERROR, paths.m_Messages);
            code = CMD_RESULTS_NOT_WRITTEN;
        } else {
            int const run_id = results.front()->get_RunID();
            store->append(results);
            bool const with_adj = store->has_adj(run_id);
            bool const patch = engine->Patch_ON();
            bool const cls = engine->Class_ON();
            bool const land = engine->Lands_ON();
            COutFiles files(paths, engine->Cells_ON(), patch, cls, land, with_adj);
            bool const created = (!files.m_WithAdj || stream_Good(files.m_Adj)) &&
                                 stream_Good(files.m_Patch) && stream_Good(files.m_Class) &&
                                 stream_Good(files.m_Lands);
            if (!created) {
                log_Add(SEV_ERROR, L"Error(s) encountered while trying to create output files.");
                code = CMD_RESULTS_NOT_WRITTEN;
            } else {
                store->save_run(files, run_id);
                struct Written {
                    bool on;
                    wchar_t const* name;
                    std::shared_ptr<std::wofstream> stream;
                };
                Written const written[] = {
                    {patch, paths.get_PathPATCH(), files.m_Patch},
                    {cls, paths.get_PathCLASS(), files.m_Class},
                    {land, paths.get_PathLAND(), files.m_Lands},
                    {with_adj, paths.get_PathADJ(), files.m_Adj},
                };
                std::vector<std::wstring> listed;
                for (auto const& w : written) {
                    if (!w.on)
                        continue;
                    std::wstring const name = w.name ? w.name : L"";
                    // What is still buffered must reach the file before it counts as written.
                    w.stream->flush();
                    if (w.stream->good()) {
                        listed.push_back(name);
                    } else {
                        log_Add(SEV_ERROR, L"Results could not be written completely to: " + name);
                        code = CMD_RESULTS_NOT_WRITTEN;
                    }
                }
                if (!listed.empty()) {
                    log_Add(SEV_INFO, L"Results were saved in the following files:");
                    for (auto const& name : listed)
                        log_Add(SEV_INFO, name);
                }
            }
        }
    }

    double const seconds = static_cast<double>(timer.elapsed().wall) / 1000000000.0;
    log_Add(SEV_INFO, fmt_RunCompleted(seconds));
    return code;
}

} // namespace qtr
