#pragma once

#include "core/engine/engine_builders.h"
#include "core/model/model_ids.h"
#include "core/sampling/sample_engine.h"

#include <memory>

namespace qtr {

// Analysis type 4: every landscape cut into square tiles of one size in map units, each
// valid tile analysed as a landscape of its own, then the tile-id grid written.
class CEngine_XUNI : public CEngine_SAMPLE {
public:
    CEngine_XUNI(std::shared_ptr<IModel_CAT> model, int& run_id);

    int get_CellsLevelID() const override { return DO_XUNI_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_XUNI_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_XUNI_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_XUNI_LANDS_LEVEL_STATS; }
    // 1 when a tile was analysed; 10, the reason logged, when the tile size is below the
    // cell size, no tile fits or none held a landscape to analyse.
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;

    int ProcessTILE(std::shared_ptr<ILayer_INT32> const& tile,
                    std::shared_ptr<IScanner> const& scanner,
                    std::shared_ptr<IResultsetSTD> const& unused) {
        return ProcessSAMPLE(tile, scanner, unused);
    }
};

} // namespace qtr

// The builder of the uniform-tile engine (type 4).
class CEngineBuilder_XUNI : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_XUNI;
};
