#include "qtr_gui/app/doc_categorical.h"

#include "core/engine/engine_runner.h"
#include "core/engine/result_save.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "qtr_gui/dialogs/dlg_run.h"

#include <boost/timer/timer.hpp>

#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <filesystem>
#include <iomanip>
#include <locale>
#include <sstream>
#include <system_error>

wxIMPLEMENT_DYNAMIC_CLASS(CQTR_DocCategorical, wxDocument);

namespace {

constexpr int TRAVERSABILITY = 10377;
constexpr int STORE_FAILED = 10;

void set_ActiveModel(std::shared_ptr<qtr::IModel_CAT> const& model) {
    if (auto session = qtr::get_Session())
        session->ActiveModel()->set_AM(model);
}

bool is_RegularFile(wxString const& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(qtr::to_path(path.ToStdWstring()), ec);
}

} // namespace

namespace qtr {

void CChangeTracker_Doc::set_Modified(bool changed) {
    // Only an edit marks the document; clearing is for open, new and save. A notice from a
    // worker thread must not reach the toolkit.
    if (!changed || !m_Enabled || !m_Document || !wxThread::IsMain())
        return;
    m_Document->Modify(true);
}

} // namespace qtr

CQTR_DocCategorical::CQTR_DocCategorical() : wxDocument(nullptr) {
    auto tracker = std::make_shared<qtr::CChangeTracker_Doc>(this);
    m_Tracker = tracker;
    qtr::set_ChangeTracker(tracker);
    m_Model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    m_ResultStore = qtr::Mk_ResultStore();
    if (auto session = qtr::get_Session())
        session->reset_RunID(0);
    set_ActiveModel(m_Model);
    m_Model->SetMetricStatus(TRAVERSABILITY, false);
    UpdateAllViews(nullptr, nullptr);
}

CQTR_DocCategorical::~CQTR_DocCategorical() {
    if (auto tracker = m_Tracker.lock())
        tracker->detach();
}

bool CQTR_DocCategorical::OnNewDocument() {
    Modify(false);
    return wxDocument::OnNewDocument();
}

bool CQTR_DocCategorical::OnOpenDocument(wxString const& path) {
    wxBusyCursor busy;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto store = qtr::Mk_SQLite3DB();
    Modify(false);
    // Loading a path that is not there would create an empty file.
    int const status =
        is_RegularFile(path) ? store->Load(model, path.ToStdWstring()) : STORE_FAILED;
    if (status == STORE_FAILED) {
        wxMessageBox("Model file cannot be loaded, please check that it exists and is a Quiltra "
                     "4 model file.",
                     "Error", wxOK | wxCENTRE, nullptr);
        return false;
    }
    m_Model = model;
    set_ActiveModel(m_Model);
    m_Model->SetMetricStatus(TRAVERSABILITY, false);
    Modify(false);
    SetFilename(path, true);
    SetDocumentSaved(true);
    UpdateAllViews(nullptr, nullptr);
    return true;
}

bool CQTR_DocCategorical::OnSaveDocument(wxString const& path) {
    wxBusyCursor busy;
    int const status = qtr::Mk_SQLite3DB()->SaveAs(m_Model, path.ToStdWstring(), true);
    if (status == STORE_FAILED)
        return false;
    set_ActiveModel(m_Model);
    Modify(false);
    SetFilename(path, false);
    SetDocumentSaved(true);
    return true;
}

namespace {

// Joins the worker on every way out of the run command once its system thread exists,
// before the runner and the vector go.
class CJoinGuard {
public:
    explicit CJoinGuard(wxThread& thread) : m_Thread(thread) {}
    ~CJoinGuard() { join(); }
    CJoinGuard(CJoinGuard const&) = delete;
    CJoinGuard& operator=(CJoinGuard const&) = delete;

    void join() {
        if (m_Created) {
            m_Created = false;
            m_Thread.Wait();
        }
    }
    bool m_Created = false;

private:
    wxThread& m_Thread;
};

void log_Error(std::wstring const& text) {
    qtr::log_Add(qtr::SEV_ERROR, text);
}

} // namespace

void CQTR_DocCategorical::AnalysisRun() {
    wxBusyCursor busy;
    try {
        if (!m_Model->Check()) {
            wxMessageBox("Model cannot run in its current state, please review log messages "
                         "for details.",
                         wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
            return;
        }
        boost::timer::cpu_timer timer;
        std::vector<std::shared_ptr<qtr::IResultsetSTD>> results;
        m_Engine = qtr::get_Session()->EngineFactory()->mk_Engine();
        if (!m_Engine) {
            log_Error(L"Unknown or unsupported analysis type.");
            return;
        }
        // Only the object: the dialog creates and starts its thread on Proceed.
        auto runner = std::make_unique<qtr::CEngineRunner>(m_Engine, results);
        CJoinGuard guard(*runner);
        int answer = wxID_CANCEL;
        {
            qtr::CDLG_Run dialog(*runner, timer, m_Model, m_Engine->get_ProgressReporter());
            struct Note {
                CJoinGuard& guard;
                qtr::CDLG_Run& dialog;
                ~Note() { guard.m_Created = dialog.thread_Created(); }
            } const note{guard, dialog};
            answer = dialog.ShowModal();
        }
        if (answer == wxID_OK) {
            guard.join();
            save_Results(results);
            log_Time(static_cast<double>(timer.elapsed().wall) / 1000000000.0);
        } else if (answer == wxID_CANCEL) {
            qtr::log_Add(qtr::SEV_INFO, L"Run cancelled by user.");
        }
    } catch (std::exception const& e) {
        log_Error(L"Analysis stopped due to an unrecoverable error: " + qtr::from_utf8(e.what()));
    } catch (...) {
        log_Error(L"Analysis stopped due to an unrecoverable error.");
    }
}

void CQTR_DocCategorical::save_Results(std::vector<std::shared_ptr<qtr::IResultsetSTD>>& results) {
    int const before = m_ResultStore->idx_end();
    qtr::SSaveReport report;
    std::wstring const base = m_Model->get_StringProperty(qtr::OUTPUT_FOLDER_PATH, 0);
    if (!results.empty() && m_Engine && m_Model->get_OptionStatus(qtr::AUTO_SAVE_RESULTS, 0))
        report = qtr::save_Results(*m_Engine, results, *m_ResultStore, base);
    // The save road keeps the sets only once their folder passed; they stay in any case.
    if (m_ResultStore->idx_end() == before)
        m_ResultStore->append(results);
    if (!report.attempted)
        return;
    if (!report.folder_problems.empty())
        qtr::log_Add(qtr::SEV_ERROR, report.folder_problems);
    if (report.not_created)
        log_Error(L"Error(s) encountered while trying to create output files.");
    for (auto const& name : report.failed)
        log_Error(L"Results could not be written completely to: " + name);
    if (report.complete())
        qtr::log_Add(qtr::SEV_INFO, L"Results saved using base file name: " + base + L".");
}

void CQTR_DocCategorical::log_Time(double seconds) {
    int const h = static_cast<int>(seconds / 3600);
    double const rest = seconds - h * 3600.0;
    int const m = static_cast<int>(rest / 60);
    double const s = rest - m * 60.0;
    std::wostringstream text;
    text.imbue(std::locale::classic());
    text << L"Run completed in ";
    if (h != 0)
        text << L' ' << h << L"h :";
    if (h != 0 || m != 0)
        text << L' ' << m << L"m :";
    text << L' ' << std::fixed << std::setprecision(2) << s << L"s, please review the results.";
    qtr::log_Add(qtr::SEV_INFO, text.str());
}
