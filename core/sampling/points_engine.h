#pragma once

#include "core/engine/engine_builders.h"
#include "core/model/model_ids.h"
#include "core/sampling/sample_engine.h"

#include <memory>

namespace qtr {

class CStencil;

// The window parameters of one point strategy.
struct CWindowParams {
    int shape_id;
    wchar_t const* shape_name;
    int square_id;
    wchar_t const* square_name;
    int circle_id;
    wchar_t const* circle_name;
};

// The strategy's window stencil for a grid of the given cell size: a square side is
// halved in integers first, then divided by the cell size and truncated. Throws
// qtr_exception ("Parameter error: ") for a shape other than square and circle and for a
// negative size.
std::shared_ptr<CStencil> Mk_WindowStencil(IModel_CAT& model, CWindowParams const& params,
                                           double cell_size);

// Analysis type 5: one window around each point of the user's point table or grid.
class CEngine_PUPP : public CEngine_SAMPLE {
public:
    CEngine_PUPP(std::shared_ptr<IModel_CAT> model, int& run_id);

    int get_CellsLevelID() const override { return DO_PUPP_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_PUPP_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_PUPP_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_PUPP_LANDS_LEVEL_STATS; }
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;
};

// What the two random-point engines share: the draw, the walk and the sample-id grid.
class CEngine_RAND : public CEngine_SAMPLE {
public:
    using CEngine_SAMPLE::CEngine_SAMPLE;

protected:
    // 10 when no window held a landscape to analyse, the reason logged.
    int DoRandom(std::shared_ptr<ILayer_INT32> const& layer, CWindowParams const& params,
                 int count_id, wchar_t const* count_name, int border_id, bool overlap,
                 wchar_t const* analysed);
};

// Analysis type 6: windows around random class cells, which may overlap.
class CEngine_RWOV : public CEngine_RAND {
public:
    CEngine_RWOV(std::shared_ptr<IModel_CAT> model, int& run_id);

    int get_CellsLevelID() const override { return DO_RWOV_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_RWOV_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_RWOV_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_RWOV_LANDS_LEVEL_STATS; }
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;
};

// Analysis type 7: windows around random class cells that never overlap.
class CEngine_RNOV : public CEngine_RAND {
public:
    CEngine_RNOV(std::shared_ptr<IModel_CAT> model, int& run_id);

    int get_CellsLevelID() const override { return DO_RNOV_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_RNOV_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_RNOV_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_RNOV_LANDS_LEVEL_STATS; }
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override;
};

} // namespace qtr

// Builders of the point engines (types 5, 6 and 7).
template <class Engine, qtr::enumAnalysisType Code>
class CEngineBuilder_POINTS : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override {
        if (type != m_Code)
            return nullptr;
        return std::make_shared<Engine>(std::move(model), run_id);
    }

private:
    int m_Code = Code;
};

class CEngineBuilder_PUPP : public CEngineBuilder_POINTS<qtr::CEngine_PUPP, qtr::ANALYSIS_PUPP> {};
class CEngineBuilder_RWOV : public CEngineBuilder_POINTS<qtr::CEngine_RWOV, qtr::ANALYSIS_RWOV> {};
class CEngineBuilder_RNOV : public CEngineBuilder_POINTS<qtr::CEngine_RNOV, qtr::ANALYSIS_RNOV> {};
