#pragma once

#include "core/engine/engine_base.h"
#include "core/engine/engine_builders.h"
#include "core/model/model_ids.h"

#include <future>
#include <memory>
#include <string>

namespace qtr {

// Analysis type 1: every grid of the batch analysed as one landscape, with the
// patch-id grid on request.
class CEngine_NSTD : public CEngine_BASE {
public:
    CEngine_NSTD(std::shared_ptr<IModel_CAT> model, int& run_id);
    ~CEngine_NSTD() override;

    int get_CellsLevelID() const override { return DO_NSTD_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_NSTD_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_NSTD_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_NSTD_LANDS_LEVEL_STATS; }
    // 1 success, 10 when the grid holds no landscape.
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;

    // The empty patch-id layer for the grid, or an empty pointer when the output is off.
    std::shared_ptr<ILayer_INT32> prep_LayerPID(ILayer_INFO<int> const* info);
    void save_LayerPID(std::shared_ptr<ILayer_INT32> pid_layer);
    // "lake.tif" under rule 8 gives "lake_id8.tif"; "lake" under rule 4 "lake_id4".
    static std::wstring Mk_PathPID(std::wstring name, int rule);

private:
    // Frees a grid's patch records on a thread of its own while the run goes on: the
    // result files can be written meanwhile. The next grid waits for it.
    void release_Later(std::shared_ptr<void> records);
    void wait_Released();
    std::future<void> m_Release;
};

} // namespace qtr

// The builder of the whole-landscape engine (type 1).
class CEngineBuilder_NSTD : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_NSTD;
};
