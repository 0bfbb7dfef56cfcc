#pragma once

#include "core/engine/engine.h"
#include "core/engine/result_store.h"
#include "core/model/model_cat.h"
#include "core/services/change_tracker.h"

#include <wx/docview.h>

#include <memory>
#include <set>
#include <vector>

class CQTR_DocCategorical;

namespace qtr {

// Marks its document modified on every model change. It stays installed after its
// document is gone and then does nothing; it never clears the flag, and ignores notices
// that come from any thread but the GUI thread.
class CChangeTracker_Doc : public IChangeTracker {
public:
    explicit CChangeTracker_Doc(CQTR_DocCategorical* document) : m_Document(document) {}

    void set_Modified(bool changed) override;
    void pause() override { m_Enabled = false; }
    void resume() override { m_Enabled = true; }
    ~CChangeTracker_Doc() override = default;

    // Called by the document's destructor.
    void detach() { m_Document = nullptr; }

    bool m_Enabled = true;
    CQTR_DocCategorical* m_Document;
};

} // namespace qtr

// The document manager of the one model: an Open reads the chosen file before the open
// document is closed, so that a file that is no model leaves that document as it was.
class CQTR_DocManager : public wxDocManager {
public:
    CQTR_DocManager() : wxDocManager(0, true) {}
    wxDocument* CreateDocument(wxString const& path, long flags = 0) override;
};

// The one open analysis model, the engine of its latest run and the results of its runs.
class CQTR_DocCategorical : public wxDocument {
    wxDECLARE_DYNAMIC_CLASS(CQTR_DocCategorical);

public:
    CQTR_DocCategorical();
    ~CQTR_DocCategorical() override;

    bool OnSaveDocument(wxString const& path) override;
    bool OnOpenDocument(wxString const& path) override;
    bool OnNewDocument() override;
    // Before the toolkit's question on the model: runs computed and not written since.
    bool OnSaveModified() override;

    // The run command: checks the model, runs it on the worker under the run dialog,
    // keeps and saves what ran and logs the time.
    void AnalysisRun();
    // Keeps the run's sets and, with automatic saving on, writes them.
    void save_Results(std::vector<std::shared_ptr<qtr::IResultsetSTD>>& results);
    void log_Time(double seconds);
    // The last line of a run that ran: the time, or what kept it from giving results.
    void log_RunEnd(qtr::SRunOutcome const& outcome, double seconds);

    // The run numbers, in store order, of the runs in the store that were never written
    // completely since they were computed.
    std::vector<int> unsaved_Runs();
    void mark_RunSaved(int run);
    // Lets the unsaved runs go without asking.
    void discard_UnsavedRuns() { m_UnsavedRuns.clear(); }

    std::shared_ptr<qtr::IModel_CAT> m_Model;
    std::shared_ptr<qtr::IQTR_Engine> m_Engine;
    std::shared_ptr<qtr::IResultStore> m_ResultStore;

private:
    // Asks what to do with the unsaved runs; false: the user keeps the document open.
    bool ask_UnsavedRuns();

    std::set<int> m_UnsavedRuns;
    std::weak_ptr<qtr::CChangeTracker_Doc> m_Tracker;
};
