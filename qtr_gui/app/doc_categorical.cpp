#include "qtr_gui/app/doc_categorical.h"

#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"

#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <filesystem>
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

void CQTR_DocCategorical::AnalysisRun() {
    wxBusyCursor busy;
    if (!m_Model->Check()) {
        wxMessageBox("Model cannot run in its current state, please review log messages for "
                     "details.",
                     wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
        return;
    }
}
