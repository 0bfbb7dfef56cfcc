/*
 * Runs one sample layer through scan, preparation and analysis as a landscape of its own, and
 * keeps its result set only when the scan found a landscape.
 */
#include "core/sampling/sample_engine.h"

#include "core/analysis/analyst.h"
#include "core/analysis/landscape.h"
#include "core/analysis/scanner.h"
#include "core/engine/resultset_std.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/status.h"

namespace qtr {

int CEngine_SAMPLE::ProcessSAMPLE(std::shared_ptr<ILayer_INT32> const& layer,
                                  std::shared_ptr<IScanner> const& scanner,
                                  std::shared_ptr<IResultsetSTD> const&) {
    auto landscape = scanner->Scan(layer, nullptr);
    std::wstring const source = layer->get_LayerINFO()->get_NameEXTERNAL();
    auto result_set = Mk_ResultsetSTD(get_RunID(), source);
    if (!landscape)
        return 10;
    // The analyst is handed this same landscape, so both steps come before it is made.
    landscape->Prepare(layer);
    landscape->Consolidate(layer, get_RunID());
    bool const patch = Patch_ON();
    bool const cls = Class_ON();
    bool const land = Lands_ON();
    auto analyst = Mk_QTRAnalyst(source, layer, result_set, m_Model, landscape);
    analyst->Proceed(patch, cls, land);
    // A sample without a landscape has already returned 10, so its result set is not added to
    // m_Results.
    m_Results.push_back(result_set);
    return 1;
}

int CEngine_SAMPLE::no_Sample(std::wstring const& reason) {
    log_Add(SEV_ERROR, reason);
    return STATUS_FAILED;
}

} // namespace qtr
