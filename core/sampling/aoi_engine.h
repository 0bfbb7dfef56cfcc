#pragma once

#include "core/engine/engine_builders.h"
#include "core/model/model_ids.h"
#include "core/sampling/sample_engine.h"

#include <memory>

namespace qtr {

class IAOI_Group;

// Analysis type 3: every landscape divided by the user's tile grid; the cells of each
// tile id, in ascending order, analysed as a landscape of their own.
class CEngine_XUPT : public CEngine_SAMPLE {
public:
    // How one tile id is cut out. BOX copies the bounding box of the id's areas into a
    // layer of its own; WHOLE masks and rescans the whole landscape for every id, restoring
    // it from a snapshot in between. Both give the same results and log lines; BOX costs
    // the size of each tile rather than that of the landscape.
    enum enumRoad : int { ROAD_BOX = 0, ROAD_WHOLE = 1 };

    CEngine_XUPT(std::shared_ptr<IModel_CAT> model, int& run_id, enumRoad road = ROAD_BOX);

    int get_CellsLevelID() const override { return DO_XUPT_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_XUPT_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_XUPT_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_XUPT_LANDS_LEVEL_STATS; }
    // 1 when a tile was analysed; 10, the reason logged, when the tile grid line is
    // invalid, the grid cannot be loaded or does not lie on the landscape, no tile holds a
    // landscape, the landscape cannot be buffered or the temporary cell file fails.
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;

    int ProcessAOI(std::shared_ptr<ILayer_INT32> const& layer,
                   std::shared_ptr<IScanner> const& scanner,
                   std::shared_ptr<IResultsetSTD> const& unused) {
        return ProcessSAMPLE(layer, scanner, unused);
    }

private:
    int by_Box(std::shared_ptr<ILayer_INT32> const& layer, IAOI_Group& group,
               std::shared_ptr<IScanner> const& scanner, int& skipped);
    int by_Whole(std::shared_ptr<ILayer_INT32> const& layer, IAOI_Group& group,
                 std::shared_ptr<IScanner> const& scanner, int& skipped);

    enumRoad m_Road;
};

} // namespace qtr

// The builder of the user-tile engine (type 3).
class CEngineBuilder_XUPT : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_XUPT;
};
