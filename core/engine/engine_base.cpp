/*
 * Drives one run over a batch of grids and turns whatever ends it into an outcome record. Proceed
 * calls Process_Batch, which hands each entry to Process_Layer, and that loads and prepares the
 * grid before the concrete engine's DoStatistics analyses it. A grid that merely reports failure
 * is logged and the walk goes on; an exception ends the walk. Small guard objects undo per-grid
 * changes on both roads, and the results gathered up to that point are still returned.
 */
#include "core/engine/engine_base.h"

#include "core/metrics/parameter_metric.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/services/io_services.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/message_format.h"
#include "core/services/qtr_exception.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/status.h"
#include "core/services/text_catalogue.h"

#include <new>
#include <string>

namespace qtr {

namespace {

// Going through unsigned char keeps bytes of 128 and more positive: 0xE9 becomes 0x00E9. A null
// pointer gives an empty string.
std::wstring widen(char const* text) {
    std::wstring out;
    for (char const* p = text; p && *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

} // namespace

// The run counter is held by reference: it must outlive the engine, and the caller sees it
// advance.
CEngine_BASE::CEngine_BASE(std::shared_ptr<IModel_CAT> model, int& run_id,
                           std::shared_ptr<IProgressReporter> reporter)
    : m_RunID(run_id), m_Model(std::move(model)), m_Reporter(std::move(reporter)) {}

CEngine_BASE::~CEngine_BASE() {
    if (m_Model)
        m_Model->CleanUp();
}

// A level is on when its option is set and the model counts at least one metric for it. A level
// switched off is not counted.
bool CEngine_BASE::level_ON(int option, int level) {
    return m_Model->get_OptionStatus(option, 0) && m_Model->get_MetricCount(level, true) != 0;
}

bool CEngine_BASE::Cells_ON() {
    return level_ON(get_CellsLevelID(), ML_CELL);
}
bool CEngine_BASE::Patch_ON() {
    return level_ON(get_PatchLevelID(), ML_PATCH);
}
bool CEngine_BASE::Class_ON() {
    return level_ON(get_ClassLevelID(), ML_CLASS);
}
bool CEngine_BASE::Lands_ON() {
    return level_ON(get_LandsLevelID(), ML_LANDSCAPE);
}

void CEngine_BASE::report_SimBGN() {
    log_Add(SEV_INFO, format_Message(get_text(MSG_RUN_STARTING, LANG_ENGLISH), m_RunID));
}

void CEngine_BASE::report_SimEND() {
    log_Add(SEV_INFO, format_Message(get_text(MSG_RUN_ENDED, LANG_ENGLISH), m_RunID));
}

std::vector<std::shared_ptr<IResultsetSTD>> CEngine_BASE::Proceed() {
    m_Reporter->set_Status(ENGINE_RUNNING);
    // Advanced before the batch starts, so the start and end messages and the result sets carry
    // the same number.
    ++m_RunID;
    m_Outcome = SRunOutcome();
    try {
        Process_Batch();
        m_Outcome.completed = true;
    } catch (save_interruption const&) {
        // A signal during an output raster's save; the program that noted it reports it.
        m_Outcome.cancelled = true;
    } catch (user_interruption const&) {
        m_Outcome.cancelled = true;
        log_Add(SEV_INFO, L"Model execution cancelled by user.");
    } catch (qtr_exception const& e) {
        m_Outcome.halted = true;
        log_Add(SEV_ERROR, L"[" + e.message + L"]. Model execution halted.");
    } catch (std::bad_alloc const&) {
        // std::bad_alloc derives from std::exception, so its handler must stay ahead of that one
        // or out_of_memory would not be set.
        m_Outcome.halted = true;
        m_Outcome.out_of_memory = true;
        log_Add(SEV_ERROR, L"Quiltra cannot allocate memory for analysis. Model execution halted.");
    } catch (std::exception const& e) {
        m_Outcome.halted = true;
        log_Add(SEV_ERROR, L"Unexpected error encountered: [" + widen(e.what()) +
                               L"]. Model execution halted.");
    } catch (...) {
        m_Outcome.halted = true;
        log_Add(SEV_ERROR, L"Unknown error encountered. Model execution halted.");
    }
    // The handlers above swallow what they catch, so a cancelled or halted run gets here too and
    // its watchers see it end.
    m_Reporter->set_Status(ENGINE_FINISHED);
    return m_Results;
}

void CEngine_BASE::Process_Batch() {
    report_SimBGN();
    auto batch = m_Model->get_GrdBatch();
    for (int i = batch->idx_bgn(); i < batch->idx_end(); ++i) {
        auto entry = batch->get_Layer(i);
        m_Reporter->set_FileName(entry->get_NameEXTERNAL());
        // Must be made before Process_Layer runs, so that its destructor restores the name even
        // when an exception leaves the loop.
        CLayerNameKEEPER keeper(entry);
        Process_Layer(entry);
    }
    // Reached when the walk completes; a run ended by an exception logs no end message.
    report_SimEND();
}

namespace {

// The model's CleanUp on every way out of one grid's analysis.
class CModelCleaner {
public:
    explicit CModelCleaner(IModel_CAT& model) : m_Model(model) {}
    ~CModelCleaner() { m_Model.CleanUp(); }
    // A copy would call CleanUp a second time.
    CModelCleaner(CModelCleaner const&) = delete;
    CModelCleaner& operator=(CModelCleaner const&) = delete;

private:
    IModel_CAT& m_Model;
};

} // namespace

void CEngine_BASE::Process_Layer(std::shared_ptr<ILayer_INFO<int>> entry) {
    std::wstring const name = entry->get_NameEXTERNAL();
    log_Add(SEV_INFO, L"Analyzing file: " + name);
    m_Reporter->set_Message(L"Loading dataset.");
    m_Reporter->set_Range(0, 100);
    m_Reporter->set_Position(-1);
    std::shared_ptr<ILayer_INT32> layer;
    if (auto session = get_Session())
        layer = session->IO_Services()->Load_LayerINT32(entry);
    // Stands before Prepare, so a refused or half-finished preparation is cleaned up as well.
    CModelCleaner cleaner(*m_Model);
    m_Reporter->set_Message(L"Preparing dataset.");
    if (layer && m_Model->Prepare(layer)) {
        m_Reporter->set_Message(L"Analysing dataset.");
        if (DoStatistics(layer) == STATUS_OK) {
            ++m_Outcome.grids_analysed;
            return;
        }
    }
    // Three cases meet here: no layer was loaded (also when there is no session), Prepare refused
    // it, or DoStatistics returned another status.
    log_Add(SEV_INFO, L"Analysis failed for file: " + name);
}

} // namespace qtr

// m_Name is declared before m_Entry and so initialised first, while the entry has not yet been
// moved from. Swapping the members would read an empty pointer.
CLayerNameKEEPER::CLayerNameKEEPER(std::shared_ptr<qtr::ILayer_INFO<int>> entry)
    : m_Name(entry->get_NameEXTERNAL()), m_Entry(std::move(entry)) {}

CLayerNameKEEPER::~CLayerNameKEEPER() {
    m_Entry->set_NameEXTERNAL(m_Name.c_str());
}
