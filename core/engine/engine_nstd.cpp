/*
 * Analyses each grid as one landscape: scan it into patches, optionally save the patch-id grid,
 * check that memory suffices, then compute the metrics into a result set. The order in
 * DoStatistics matters, because each stage frees what the next does not need before more is
 * claimed. The finished landscape is handed to a background thread for release, and the next grid
 * or the destructor waits for that thread.
 */
#include "core/engine/engine_nstd.h"

#include "core/analysis/analyst.h"
#include "core/analysis/landscape.h"
#include "core/analysis/scanner.h"
#include "core/engine/memory_guard.h"
#include "core/model/model_cat.h"
#include "core/services/io_services.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/layer_pid.h"
#include "core/services/log.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/status.h"

namespace qtr {

CEngine_NSTD::CEngine_NSTD(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_BASE(std::move(model), run_id, Mk_ProgressReporter(false)) {}

CEngine_NSTD::~CEngine_NSTD() {
    wait_Released();
}

void CEngine_NSTD::release_Later(std::shared_ptr<void> records) {
    // One release runs at a time; the one before must end before its future is replaced.
    wait_Released();
    try {
        m_Release =
            std::async(std::launch::async, [r = std::move(records)]() mutable { r.reset(); });
    } catch (std::system_error const&) {
        // No thread to spare: the records go here, when the caller drops them.
    }
}

void CEngine_NSTD::wait_Released() {
    // A future is invalid before the first release and again after get, so repeated calls return
    // at once.
    if (m_Release.valid())
        m_Release.get();
}

std::wstring CEngine_NSTD::Mk_PathPID(std::wstring name, int rule) {
    std::wstring const suffix = L"_id" + std::to_wstring(rule);
    // The extension by the file-system rule: from the last "." of the last component,
    // none when that dot leads the component or the component is "." or "..".
    std::size_t const slash = name.find_last_of(L'/');
    // Dots in directories must not count: "/data.v2/lake" under rule 8 becomes
    // "/data.v2/lake_id8", and ".lake" becomes ".lake_id8".
    std::size_t const start = slash == std::wstring::npos ? 0 : slash + 1;
    std::wstring const last = name.substr(start);
    std::size_t const dot = last.find_last_of(L'.');
    if (last == L"." || last == L".." || dot == std::wstring::npos || dot == 0)
        return name + suffix;
    name.insert(start + dot, suffix);
    return name;
}

std::shared_ptr<ILayer_INT32> CEngine_NSTD::prep_LayerPID(ILayer_INFO<int> const* info) {
    if (!m_Model->get_OptionStatus(GENERATE_PATCH_ID_FILE, 0) || !info)
        return nullptr;
    // The names are changed on a clone, so the grid's own entry keeps its external name.
    std::shared_ptr<ILayer_INFO<int>> copy(info->get_CloneINT32());
    copy->set_FileORG(info->get_NameEXTERNAL());
    int const rule = m_Model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0);
    copy->set_NameEXTERNAL(Mk_PathPID(info->get_NameEXTERNAL(), rule).c_str());
    return Mk_LayerPID(copy);
}

void CEngine_NSTD::save_LayerPID(std::shared_ptr<ILayer_INT32> pid_layer) {
    if (!m_Model->get_OptionStatus(GENERATE_PATCH_ID_FILE, 0) || !pid_layer)
        return;
    std::wstring const name = pid_layer->get_LayerINFO()->get_NameEXTERNAL();
    // Stays a failure when there is no session to save through.
    int result = STATUS_FAILED;
    if (auto session = get_Session())
        result = session->IO_Services()->Save_LayerINT32(pid_layer, std::wstring());
    // Comes before the result is judged, so an interruption thrown here is not also counted as an
    // unwritten raster.
    check_RasterSaveInterrupt();
    if (result == STATUS_OK) {
        log_Add(SEV_INFO, L"Patch ID file saved as: " + name);
    } else {
        log_Add(SEV_ERROR, L"Failed to save Patch ID file as: " + name);
        ++m_Outcome.rasters_unwritten;
    }
}

int CEngine_NSTD::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    // The memory of the grid before is free again.
    wait_Released();
    auto const info = layer->get_LayerINFO();
    auto pid_layer = prep_LayerPID(info.get());
    auto scanner = Mk_Scanner(m_Model, m_Reporter);
    // Must be set before Scan, which it is meant to stop while patches are still piling up.
    scanner->set_MemoryCheck(mk_ScanMemoryCheck());
    auto landscape = scanner->Scan(layer, pid_layer);
    std::wstring const source = info->get_NameEXTERNAL();
    auto result_set = Mk_ResultsetSTD(get_RunID(), source);
    // Saved before the landscape is tested, then dropped so that its memory is free when the need
    // is checked below.
    save_LayerPID(pid_layer);
    pid_layer.reset();
    if (!landscape) {
        log_Add(SEV_ERROR,
                L"This dataset does not contain a landscape, please review the file content.");
        return STATUS_FAILED;
    }
    // Reads the patches' edge cells, so it must precede release_EdgeCells. Too little memory
    // throws std::bad_alloc, which Proceed records as out_of_memory.
    require_Memory(estimate_AnalysisNeed(measure_Landscape(*landscape)));
    landscape->Prepare(layer);
    landscape->Consolidate(layer, get_RunID());
    result_set->reg_AdjMatrix(landscape->gen_AdjMatrix(source, get_RunID()));
    landscape->release_EdgeCells();
    bool const patch = Patch_ON();
    bool const cls = Class_ON();
    bool const land = Lands_ON();
    auto analyst = Mk_QTRAnalyst(source, layer, result_set, m_Model, landscape);
    analyst->Proceed(patch, cls, land);
    // Added after the analyst returns, so an exception leaves just finished grids in the results.
    m_Results.push_back(result_set);
    // The analyst was given the landscape; it goes first so that the background thread can be the
    // one to free the records.
    analyst.reset();
    release_Later(std::move(landscape));
    return STATUS_OK;
}

} // namespace qtr

std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_NSTD::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    // make_shared forwards run_id as a reference, so the engine advances the caller's counter and
    // not a copy.
    return std::make_shared<qtr::CEngine_NSTD>(std::move(model), run_id);
}
