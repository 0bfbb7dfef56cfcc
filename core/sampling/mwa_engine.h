#pragma once

#include "core/engine/engine_base.h"
#include "core/engine/engine_builders.h"
#include "core/model/model_ids.h"

#include <memory>

namespace qtr {

// Analysis type 2: a window moves over every cell of each grid, and the class- and
// landscape-level values of each window go into the centre cell of one float raster per
// metric (and class), in a numbered folder beside the grid.
class CEngine_XMWA : public CEngine_BASE {
public:
    CEngine_XMWA(std::shared_ptr<IModel_CAT> model, int& run_id);

    int get_CellsLevelID() const override { return UNAVAILABLE_LEVEL_STATS; }
    int get_PatchLevelID() const override { return UNAVAILABLE_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_XMWA_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_XMWA_LANDS_LEVEL_STATS; }
    // 1 when every pass ran and every raster was written, 10 when a raster was not.
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;

    // The count-based road for selections that need no patches; on by default. Tests and
    // benchmarks switch it off to run the window-by-window analysis.
    void set_FastRoad(bool on) { m_FastRoad = on; }
    // Whether the last grid went the count-based road.
    bool took_FastRoad() const { return m_TookFast; }
    // Whether the last grid's metrics came from the cell counts by class alone.
    bool took_TallyRoad() const { return m_TookTally; }

private:
    bool m_FastRoad = true;
    bool m_TookFast = false;
    bool m_TookTally = false;
};

} // namespace qtr

class CEngineBuilder_XMWA : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_XMWA;
};
