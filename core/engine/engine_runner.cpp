/*
 * Runs an engine to its end on a worker thread and keeps exceptions from leaving it. Entry calls
 * run_Engine, which moves the result sets to the caller, logs what escapes Proceed and then marks
 * the reporter finished; after that the ended flag is raised.
 */
#include "core/engine/engine_runner.h"

#include "core/services/checkpoint_history.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"

#include <exception>
#include <string>

namespace qtr {

namespace {

// A failure's line carries the recent check points.
void log_Failure(std::string const& text) {
    log_Add(SEV_ERROR, from_utf8(text + "CPH: " + kvx::get_CPH()->get_HistoryA(100)));
}

// The run dialog closes on status 4 only; it must see it however the worker ends.
void mark_Finished(IQTR_Engine& engine) noexcept {
    try {
        if (auto reporter = engine.get_ProgressReporter())
            reporter->set_Status(ENGINE_FINISHED);
    } catch (...) {
    }
}

} // namespace

void run_Engine(IQTR_Engine& engine, std::vector<std::shared_ptr<IResultsetSTD>>& results) {
    try {
        auto sets = engine.Proceed();
        // Assigned after Proceed has returned, so a throw leaves the caller's vector untouched.
        results = std::move(sets);
    } catch (std::exception const& e) {
        // Building or writing the log line may itself throw; that is swallowed so that
        // mark_Finished is still reached.
        try {
            log_Failure(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            log_Failure("Unknown error encountered. Model execution halted.");
        } catch (...) {
        }
    }
    mark_Finished(engine);
}

CEngineRunner::CEngineRunner(std::shared_ptr<IQTR_Engine> engine,
                             std::vector<std::shared_ptr<IResultsetSTD>>& results)
    : wxThread(wxTHREAD_JOINABLE), m_Engine(std::move(engine)), m_Results(results) {}

CEngineRunner::~CEngineRunner() {
    m_Engine.reset();
}

wxThread::ExitCode CEngineRunner::Entry() {
    if (m_Engine)
        run_Engine(*m_Engine, m_Results);
    m_Ended = true;
    return static_cast<ExitCode>(nullptr);
}

} // namespace qtr
