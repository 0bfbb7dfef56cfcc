#pragma once

// The one part of the core that uses wxWidgets (base): the windowed program runs its
// analyses on this worker thread. Linked as qtr_core_engine_runner.

#include "core/engine/engine.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <vector>

namespace qtr {

// Runs one engine's Proceed on a joinable worker thread and hands the result sets to
// the caller's vector, which must outlive the thread and is read only after Wait.
class CEngineRunner : public wxThread {
public:
    CEngineRunner(std::shared_ptr<IQTR_Engine> engine,
                  std::vector<std::shared_ptr<IResultsetSTD>>& results);
    ~CEngineRunner() override;

    // Set as Entry's last step, once the results are in the caller's vector.
    bool has_Ended() const { return m_Ended.load(); }

protected:
    ExitCode Entry() override;

private:
    std::shared_ptr<IQTR_Engine> m_Engine;
    std::vector<std::shared_ptr<IResultsetSTD>>& m_Results;
    std::atomic<bool> m_Ended{false};
};

// What Entry does, without the thread: every exception that leaves Proceed is logged
// with the check-point history and leaves `results` as it was; the engine's reporter
// ends in status 4 on every way out.
void run_Engine(IQTR_Engine& engine, std::vector<std::shared_ptr<IResultsetSTD>>& results);

} // namespace qtr
