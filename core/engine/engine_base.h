#pragma once

#include "core/engine/engine.h"

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class IModel_CAT;
class ILayer_INT32;
template <typename T> class ILayer_INFO;

// What the nine engines share: the run counter, the status on the reporter, the walk
// over the batch, the per-grid road and the turning of every failure into a log line.
// A concrete engine adds its four level options and DoStatistics.
class CEngine_BASE : public IQTR_Engine {
public:
    // The reporter is the one the run's status and progress go to; never empty.
    CEngine_BASE(std::shared_ptr<IModel_CAT> model, int& run_id,
                 std::shared_ptr<IProgressReporter> reporter);
    ~CEngine_BASE() override;
    CEngine_BASE(CEngine_BASE const&) = delete;
    CEngine_BASE& operator=(CEngine_BASE const&) = delete;

    bool Cells_ON() override;
    bool Patch_ON() override;
    bool Class_ON() override;
    bool Lands_ON() override;
    std::shared_ptr<IProgressReporter> get_ProgressReporter() override { return m_Reporter; }
    std::vector<std::shared_ptr<IResultsetSTD>> Proceed() override;
    SRunOutcome get_RunOutcome() const override { return m_Outcome; }

    virtual int get_CellsLevelID() const = 0;
    virtual int get_PatchLevelID() const = 0;
    virtual int get_ClassLevelID() const = 0;
    virtual int get_LandsLevelID() const = 0;
    // Analyses one loaded, prepared grid: 1 success, anything else failure. May throw.
    virtual int DoStatistics(std::shared_ptr<ILayer_INT32> layer) = 0;
    virtual void Process_Batch();
    virtual void Process_Layer(std::shared_ptr<ILayer_INFO<int>> entry);

    int get_RunID() const { return m_RunID; }
    std::shared_ptr<IModel_CAT> get_Model() const { return m_Model; }
    void report_SimBGN();
    void report_SimEND();

protected:
    bool level_ON(int option, int level);

    int& m_RunID;
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<IProgressReporter> m_Reporter;
    std::vector<std::shared_ptr<IResultsetSTD>> m_Results;
    SRunOutcome m_Outcome;
};

} // namespace qtr

// Gives a batch entry back the external name it had, however its analysis ends.
class CLayerNameKEEPER {
public:
    explicit CLayerNameKEEPER(std::shared_ptr<qtr::ILayer_INFO<int>> entry);
    ~CLayerNameKEEPER();
    CLayerNameKEEPER(CLayerNameKEEPER const&) = delete;
    CLayerNameKEEPER& operator=(CLayerNameKEEPER const&) = delete;

private:
    std::wstring m_Name;
    std::shared_ptr<qtr::ILayer_INFO<int>> m_Entry;
};
