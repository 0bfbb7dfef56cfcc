#include "qtr_gui/app/doc_categorical.h"

#include "core/engine/engine_runner.h"
#include "core/engine/result_save.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "qtr_gui/app/view_categorical.h"
#include "qtr_gui/dialogs/dlg_run.h"
#include "qtr_gui/panels/results_page.h"

#include <boost/timer/timer.hpp>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>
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

// Pauses the installed change tracker while the pages take in a loaded model: what they
// store while showing it is no edit of the user's.
class CTrackerPause {
public:
    CTrackerPause() : m_Tracker(qtr::get_ChangeTracker()) {
        if (m_Tracker)
            m_Tracker->pause();
    }
    ~CTrackerPause() {
        if (m_Tracker)
            m_Tracker->resume();
    }
    CTrackerPause(CTrackerPause const&) = delete;
    CTrackerPause& operator=(CTrackerPause const&) = delete;

private:
    std::shared_ptr<qtr::IChangeTracker> m_Tracker;
};

bool is_RegularFile(wxString const& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(qtr::to_path(path.ToStdWstring()), ec);
}

char const* const LOAD_FAILED_TEXT = "Model file cannot be loaded, please check that it exists and "
                                     "is a Quiltra 4 model file.";

// A fresh model read from the file, or none. The installed tracker is paused: the model
// being read is nobody's edit.
std::shared_ptr<qtr::IModel_CAT> load_Model(wxString const& path) {
    wxBusyCursor busy;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    CTrackerPause const pause;
    // Loading a path that is not there would create an empty file.
    int const status =
        is_RegularFile(path) ? qtr::Mk_SQLite3DB()->Load(model, path.ToStdWstring()) : STORE_FAILED;
    return status == STORE_FAILED ? nullptr : model;
}

void show_LoadFailed() {
    wxMessageBox(LOAD_FAILED_TEXT, "Error", wxOK | wxCENTRE, nullptr);
}

// Keeps what is logged while a file is read before any view of it exists, to hand it on
// to the log of the view that then stands.
class CHeldLog : public wxLog {
public:
    CHeldLog() : m_Previous(wxLog::SetActiveTarget(this)) {}
    ~CHeldLog() override { release(); }
    CHeldLog(CHeldLog const&) = delete;
    CHeldLog& operator=(CHeldLog const&) = delete;

    // Gives the target back; the records stay until replayed.
    void release() {
        if (m_Released)
            return;
        m_Released = true;
        wxLog::SetActiveTarget(m_Previous);
    }
    // The held records, to the target active now.
    void replay() {
        release();
        for (auto const& r : m_Records)
            wxLog::OnLog(r.level, r.text, r.info);
        m_Records.clear();
    }

protected:
    void DoLogRecord(wxLogLevel level, wxString const& text, wxLogRecordInfo const& info) override {
        m_Records.push_back({level, text, info});
    }

private:
    struct Record {
        wxLogLevel level;
        wxString text;
        wxLogRecordInfo info;
    };
    wxLog* m_Previous;
    std::vector<Record> m_Records;
    bool m_Released = false;
};

// The model the document manager read for the document it is about to open.
struct SPreloaded {
    wxString path;
    std::shared_ptr<qtr::IModel_CAT> model;
};
SPreloaded g_Preloaded;

} // namespace

wxDocument* CQTR_DocManager::CreateDocument(wxString const& path, long flags) {
    if (flags & wxDOC_NEW)
        return wxDocManager::CreateDocument(path, flags);
    wxString chosen = path;
    if (chosen.empty()) {
        if (flags & wxDOC_SILENT)
            return wxDocManager::CreateDocument(path, flags);
        std::vector<wxDocTemplate*> templates;
        for (auto* node : GetTemplatesVector())
            if (node->IsVisible())
                templates.push_back(node);
        if (templates.empty() ||
            !SelectDocumentPath(templates.data(), static_cast<int>(templates.size()), chosen,
                                flags) ||
            chosen.empty())
            return nullptr;
    }
    // A path of no template, or of the open document, takes the toolkit's own road.
    if (!FindTemplateForPath(chosen) || FindDocumentByPath(chosen))
        return wxDocManager::CreateDocument(chosen, flags | wxDOC_SILENT);
    // What the read logs belongs in the activity log of the document that then stands; with
    // none, the failure's box says it all.
    CHeldLog held;
    auto model = load_Model(chosen);
    held.release();
    if (!model) {
        if (GetCurrentDocument())
            held.replay();
        show_LoadFailed();
        return nullptr;
    }
    g_Preloaded = SPreloaded{chosen, model};
    wxDocument* const opened = wxDocManager::CreateDocument(chosen, flags | wxDOC_SILENT);
    g_Preloaded = SPreloaded{};
    if (GetCurrentDocument())
        held.replay();
    return opened;
}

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
    Modify(false);
    std::shared_ptr<qtr::IModel_CAT> model;
    if (g_Preloaded.model && g_Preloaded.path == path)
        model = std::move(g_Preloaded.model);
    else
        model = load_Model(path);
    if (!model) {
        show_LoadFailed();
        return false;
    }
    m_Model = model;
    set_ActiveModel(m_Model);
    m_Model->SetMetricStatus(TRAVERSABILITY, false);
    Modify(false);
    SetFilename(path, true);
    SetDocumentSaved(true);
    {
        CTrackerPause const pause;
        UpdateAllViews(nullptr, nullptr);
    }
    return true;
}

std::vector<int> CQTR_DocCategorical::unsaved_Runs() {
    std::vector<int> runs;
    for (int i = m_ResultStore->idx_bgn(); i < m_ResultStore->idx_end(); ++i) {
        int const run = m_ResultStore->get_ResultSet(i)->get_RunID();
        if (m_UnsavedRuns.count(run) && std::find(runs.begin(), runs.end(), run) == runs.end())
            runs.push_back(run);
    }
    return runs;
}

void CQTR_DocCategorical::mark_RunSaved(int run) {
    m_UnsavedRuns.erase(run);
}

bool CQTR_DocCategorical::OnSaveModified() {
    return ask_UnsavedRuns() && wxDocument::OnSaveModified();
}

bool CQTR_DocCategorical::ask_UnsavedRuns() {
    std::vector<int> const runs = unsaved_Runs();
    if (runs.empty())
        return true;
    wxString names;
    for (int run : runs)
        names += wxString::Format(names.empty() ? "R-%03d" : ", R-%03d", run);
    wxString const text =
        wxString::Format(runs.size() == 1 ? _("The results of run %s have not been saved.")
                                          : _("The results of runs %s have not been saved."),
                         names) +
        "\n" + _("Do you want to save them before they are lost?");
    wxMessageDialog box(nullptr, text, wxTheApp->GetAppDisplayName(),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCENTRE);
    box.SetYesNoCancelLabels(_("Save run as..."), _("Discard"), _("Cancel"));
    switch (box.ShowModal()) {
    case wxID_YES:
        break;
    case wxID_NO:
        m_UnsavedRuns.clear();
        return true;
    default:
        return false;
    }
    // Each run through the results page's own save; the page's box decides on the ADJ file.
    auto* view = dynamic_cast<CQTR_ViewCategorical*>(GetFirstView());
    auto* page = view ? view->m_ResultsPanel : nullptr;
    bool const adj = page && page->m_SaveAdj->GetValue();
    for (int run : runs) {
        int index = m_ResultStore->idx_bgn();
        while (index < m_ResultStore->idx_end() &&
               m_ResultStore->get_ResultSet(index)->get_RunID() != run)
            ++index;
        if (qtr::save_RunAs(page, *m_ResultStore, index, adj) != qtr::enumRunSave::SAVED)
            return false;
        mark_RunSaved(run);
    }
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
            double const seconds = static_cast<double>(timer.elapsed().wall) / 1000000000.0;
            log_RunEnd(m_Engine->get_RunOutcome(), seconds);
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
    // A run counts as kept once every file of it is written.
    if (m_ResultStore->idx_end() > before && !(report.attempted && report.complete()))
        m_UnsavedRuns.insert(m_ResultStore->get_ResultSet(before)->get_RunID());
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

void CQTR_DocCategorical::log_RunEnd(qtr::SRunOutcome const& outcome, double seconds) {
    // What the worker logged comes first, so that this is the run's last line.
    wxLog::FlushActive();
    // A run that analysed nothing has no results to review.
    if (outcome.cancelled) {
        qtr::log_Add(qtr::SEV_INFO, L"Run cancelled.");
        return;
    }
    if (outcome.grids_analysed == 0) {
        log_Error(L"Run failed: no grid was analysed.");
        wxMessageBox("Run failed: no grid was analysed, please review log messages for details.",
                     "Error", wxOK | wxCENTRE, nullptr);
        return;
    }
    log_Time(seconds);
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
