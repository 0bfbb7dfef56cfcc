/*
 * Works out which statistics levels and which costly measures a run needs, from the analysis type,
 * the options and the selected metrics. CTasks first reads the level flags, then asks the model
 * about each measure, and the model answers by scanning fixed ranges of metric ids. Core, edge and
 * similarity count only metrics of levels that are on; the other three measures ignore the levels.
 * The flags are a snapshot: the model is not kept, so later changes to it show only after another
 * CheckTasks.
 */
#include "core/model/tasks.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat_impl.h"

namespace qtr {

namespace {

// Inclusive identifier ranges; a single metric is a range of one. A patch metric's range
// takes in its four companion scores, which are computed from the same measure.
struct IdRange {
    int first, last;
};

// Stops at the first selected metric. The scan visits each number between first and last, so the
// ranges rely on the numeric order of the ids: renumbering them, or placing a new metric between
// two ends, changes what triggers a measure.
template <size_t N> bool any_selected(IModel_CAT* model, const IdRange (&ranges)[N]) {
    for (const auto& r : ranges)
        for (int id = r.first; id <= r.last; ++id)
            if (model->get_MetricStatus(id, 0))
                return true;
    return false;
}

const IdRange kNnePatch[] = {{pENN, pENN_LPS}};
const IdRange kNneClass[] = {{cENN_MN, cENN_CV}};
const IdRange kNneLand[] = {{lENN_MN, lENN_CV}};
const IdRange kProxPatch[] = {{pPROX, pPROX_LPS}};
const IdRange kProxClass[] = {{cPROX_MN, cPROX_CV}};
const IdRange kProxLand[] = {{lPROX_MN, lPROX_CV}};
const IdRange kGyratePatch[] = {{pGYRATE, pGYRATE_LPS}};
const IdRange kGyrateClass[] = {{cGYRATE_MN, cGYRATE_CV}};
const IdRange kGyrateLand[] = {{lGYRATE_MN, lGYRATE_CV}};
const IdRange kSimPatch[] = {{pSIMI, pSIMI_LPS}};
const IdRange kSimClass[] = {{cSIMI_MN, cSIMI_CV}};
const IdRange kSimLand[] = {{lSIMI_MN, lSIMI_CV}};
const IdRange kEdgePatch[] = {{pECON, pECON_LPS}};
// Two ranges, so that ids numbered between cTECI and cECON_MN do not request the edge computation
// by themselves.
const IdRange kEdgeClass[] = {{cCWED, cTECI}, {cECON_MN, cECON_CV}};
const IdRange kEdgeLand[] = {{lCWED, lTECI}, {lECON_MN, lECON_CV}};
const IdRange kCorePatch[] = {{pCORE, pCAI_LPS}};
// cTCA to cCAI_CV, cCPLAND included.
const IdRange kCoreClass[] = {{cTCA, cCAI_CV}};
// lCPLAND is not part of the landscape list.
const IdRange kCoreLand[] = {{lTCA, lTCA}, {lNDCA, lCAI_CV}};

} // namespace

// Takes no level flags: one selected metric at any of the three levels is enough, even when that
// level is switched off.
bool CModel_CAT::IsNNERequested() {
    return any_selected(this, kNnePatch) || any_selected(this, kNneClass) ||
           any_selected(this, kNneLand);
}

bool CModel_CAT::IsProxRequested() {
    return any_selected(this, kProxPatch) || any_selected(this, kProxClass) ||
           any_selected(this, kProxLand);
}

bool CModel_CAT::IsGyrateRequested() {
    return any_selected(this, kGyratePatch) || any_selected(this, kGyrateClass) ||
           any_selected(this, kGyrateLand);
}

// A level that is off hides its metrics: with patch false, a selected pSIMI does not count, but a
// selected cSIMI_MN still does if cls is true.
bool CModel_CAT::IsSimRequested(bool patch, bool cls, bool land) {
    return (patch && any_selected(this, kSimPatch)) || (cls && any_selected(this, kSimClass)) ||
           (land && any_selected(this, kSimLand));
}

bool CModel_CAT::IsEdgeRequested(bool patch, bool cls, bool land) {
    return (patch && any_selected(this, kEdgePatch)) || (cls && any_selected(this, kEdgeClass)) ||
           (land && any_selected(this, kEdgeLand));
}

bool CModel_CAT::IsCoreRequested(bool patch, bool cls, bool land) {
    return (patch && any_selected(this, kCorePatch)) || (cls && any_selected(this, kCoreClass)) ||
           (land && any_selected(this, kCoreLand));
}

CTasks::CTasks(IModel_CAT* model) {
    CheckTasks(model);
}

// The pointer is used only during this call; no share of the model is kept.
CTasks::CTasks(const std::shared_ptr<IModel_CAT>& model) {
    CheckTasks(model.get());
}

namespace {

// Level options per analysis type: cell, patch, class, landscape; 0 means always off.
struct LevelOptions {
    int cell, patch, cls, land;
};

// The values follow the field order cell, patch, cls, land. A type that is not listed gets four
// zeros, so all its levels stay off.
LevelOptions level_options(int type) {
    switch (type) {
    case ANALYSIS_NSTD:
        return {DO_NSTD_CELL_LEVEL_STATS, DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS,
                DO_NSTD_LANDS_LEVEL_STATS};
    case ANALYSIS_XMWA:
        return {0, 0, DO_XMWA_CLASS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS};
    case ANALYSIS_XUPT:
        return {DO_XUPT_CELL_LEVEL_STATS, DO_XUPT_PATCH_LEVEL_STATS, DO_XUPT_CLASS_LEVEL_STATS,
                DO_XUPT_LANDS_LEVEL_STATS};
    case ANALYSIS_XUNI:
        return {DO_XUNI_CELL_LEVEL_STATS, DO_XUNI_PATCH_LEVEL_STATS, DO_XUNI_CLASS_LEVEL_STATS,
                DO_XUNI_LANDS_LEVEL_STATS};
    case ANALYSIS_PUPP:
        return {DO_PUPP_CELL_LEVEL_STATS, DO_PUPP_PATCH_LEVEL_STATS, DO_PUPP_CLASS_LEVEL_STATS,
                DO_PUPP_LANDS_LEVEL_STATS};
    case ANALYSIS_RWOV:
        return {DO_RWOV_CELL_LEVEL_STATS, DO_RWOV_PATCH_LEVEL_STATS, DO_RWOV_CLASS_LEVEL_STATS,
                DO_RWOV_LANDS_LEVEL_STATS};
    case ANALYSIS_RNOV:
        return {DO_RNOV_CELL_LEVEL_STATS, DO_RNOV_PATCH_LEVEL_STATS, DO_RNOV_CLASS_LEVEL_STATS,
                DO_RNOV_LANDS_LEVEL_STATS};
    case ANALYSIS_UNIK:
        return {DO_UNIK_CELL_LEVEL_STATS, 0, 0, 0};
    case ANALYSIS_XMWK:
        return {DO_XMWK_CELL_LEVEL_STATS, 0, 0, 0};
    default:
        return {0, 0, 0, 0};
    }
}

// The zero test comes first, so the model is never asked for the status of option 0.
bool option_on(IModel_CAT* model, int id) {
    return id != 0 && model->get_OptionStatus(id, 0);
}

} // namespace

// Overwrites all ten flags, so it can be called again after the model changes. The model must not
// be null.
void CTasks::CheckTasks(IModel_CAT* model) {
    const LevelOptions o = level_options(model->get_AnalysisType());
    m_Cell = option_on(model, o.cell);
    m_Patch = option_on(model, o.patch);
    m_Class = option_on(model, o.cls);
    m_Land = option_on(model, o.land);
    // The level flags must be set by now, as they decide which metrics count. For ANALYSIS_UNIK
    // patch, class and landscape are off, so core, edge and similarity come out false whatever is
    // selected.
    m_Core = model->IsCoreRequested(m_Patch, m_Class, m_Land);
    m_Edge = model->IsEdgeRequested(m_Patch, m_Class, m_Land);
    m_Gyrate = model->IsGyrateRequested();
    m_Prox = model->IsProxRequested();
    m_Sim = model->IsSimRequested(m_Patch, m_Class, m_Land);
    m_NNE = model->IsNNERequested();
}

} // namespace qtr
