/*
 * Assembles the tabbed books of setup and metric pages and lets each book act as one page towards
 * the view. The view hands over the model first and then calls Create, which runs the derived
 * CreateControls, which adds its pages through add_Page. The pages also enter m_Pages, over which
 * the refresh, save and model calls loop. The notebook destroys the pages as its child windows, so
 * that list owns nothing.
 */
#include "qtr_gui/app/notebooks.h"

#include "qtr_gui/panels/analysis_parameters.h"
#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/connectivity_page.h"
#include "qtr_gui/panels/inputs_page.h"
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/pages.h"
#include "qtr_gui/panels/patch_pages.h"
#include "qtr_gui/panels/shape_pages.h"

#include <wx/intl.h>

wxIMPLEMENT_CLASS(CQTR_NotebookOptionsCategorical, wxNotebook);
wxIMPLEMENT_CLASS(CQTR_NotebookCell, wxNotebook);
wxIMPLEMENT_CLASS(CQTR_NotebookPatch, wxNotebook);
wxIMPLEMENT_CLASS(CQTR_NotebookClass, wxNotebook);
wxIMPLEMENT_CLASS(CQTR_NotebookLandscapeCategorical, wxNotebook);

// Only a notebook created with id 20600 reaches the handler, so this number must match the id
// passed to its Create.
wxBEGIN_EVENT_TABLE(CQTR_NotebookOptionsCategorical, wxNotebook)
    EVT_NOTEBOOK_PAGE_CHANGING(20600, CQTR_NotebookOptionsCategorical::OnPageChanged)
        wxEND_EVENT_TABLE() wxBEGIN_EVENT_TABLE(CQTR_NotebookCell, wxNotebook) wxEND_EVENT_TABLE()
            wxBEGIN_EVENT_TABLE(CQTR_NotebookPatch, wxNotebook) wxEND_EVENT_TABLE()
                wxBEGIN_EVENT_TABLE(CQTR_NotebookClass, wxNotebook) wxEND_EVENT_TABLE()
                    wxBEGIN_EVENT_TABLE(CQTR_NotebookLandscapeCategorical, wxNotebook)
                        wxEND_EVENT_TABLE()

                            bool CQTR_NotebookModel::Create(wxWindow* parent, wxWindowID id,
                                                            wxPoint const& pos, wxSize const& size,
                                                            long style) {
    // The window must exist before CreateControls, because the pages take it as their parent.
    wxNotebook::Create(parent, id, pos, size, style, wxNotebookNameStr);
    CreateControls();
    return true;
}

void CQTR_NotebookModel::Data_Show(qtr::IUpdateableWND* owner, int code) {
    for (auto* page : m_Pages)
        page->Data_Show(owner, code);
}

// Pages on hidden tabs save too, so a run started after this sees the edits of all tabs.
void CQTR_NotebookModel::Data_Save() {
    for (auto* page : m_Pages)
        page->Data_Save();
}

void CQTR_NotebookModel::SetModel(std::shared_ptr<qtr::IModel_CAT> model) {
    // Kept for pages that add_Page makes later. Nothing is refreshed here; the caller follows with
    // Data_Show when the pages are already on screen.
    m_Model = model;
    for (auto* page : m_Pages)
        page->SetModel(model);
}

template <typename Page>
void CQTR_NotebookModel::add_Page(wxString const& title, wxWindowID id, long style) {
    auto* page = new Page;
    // The page gets the model before Create, so that building its controls can already use it.
    page->SetModel(m_Model);
    page->Create(this, id, wxDefaultPosition, wxDefaultSize, style);
    // Titles are translated here, so callers pass them untranslated.
    AddPage(page, wxGetTranslation(title), false);
    m_Pages.push_back(page);
}

void CQTR_NotebookOptionsCategorical::CreateControls() {
    add_Page<qtr::CPNL_InputsCategorical>("Input layers", 10380, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_AnalysisParametersCategorical>("Analysis parameters", 10339,
                                                      wxBORDER_SUNKEN);
    // The view names the notebook again after Create, which replaces this name.
    SetName("ID_NOTE_OPTIONS_CATEGORICAL");
}

void CQTR_NotebookOptionsCategorical::OnPageChanged(wxBookCtrlEvent&) {
    // Runs before the switch, so the page coming up is already refreshed. The event is not vetoed,
    // and the switch goes ahead.
    Data_Show(nullptr, qtr::UPDATE_ALL);
}

void CQTR_NotebookCell::CreateControls() {
    add_Page<qtr::CPNL_CellConnectedness>("Connectivity", 10075, wxBORDER_SUNKEN);
    SetName("ID_NOTE_CELL");
}

void CQTR_NotebookPatch::CreateControls() {
    add_Page<qtr::CPNL_PatchAreaEdge>("Area - Edge", 10098, wxBORDER_NONE);
    add_Page<qtr::CPNL_PatchShape>("Shape", 10235, wxBORDER_NONE);
    add_Page<qtr::CPNL_PatchCoreArea>("Core area", 10363, wxBORDER_NONE);
    add_Page<qtr::CPNL_PatchContrast>("Contrast", 10449, wxBORDER_NONE);
    add_Page<qtr::CPNL_PatchAggregation>("Aggregation", 10409, wxBORDER_NONE);
    SetName("ID_NOTEBOOK_PATCH");
}

void CQTR_NotebookClass::CreateControls() {
    add_Page<qtr::CPNL_ClassAreaEdge>("Area - Edge", 10031, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_ClassShape>("Shape", 10095, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_ClassCoreArea>("Core area", 10193, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_ClassContrast>("Contrast", 10310, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_ClassAggregation>("Aggregation", 10257, wxBORDER_SUNKEN);
    SetName("ID_NOTE");
}

void CQTR_NotebookLandscapeCategorical::CreateControls() {
    // The first five ids are also those of the class notebook's pages, so a search by id must
    // start at the notebook, not at a common parent.
    add_Page<qtr::CPNL_LandscapeAreaEdge>("Area - Edge", 10031, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_LandscapeShape>("Shape", 10095, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_LandscapeCoreArea>("Core area", 10193, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_LandscapeContrast>("Contrast", 10310, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_LandscapeAggregation>("Aggregation", 10257, wxBORDER_SUNKEN);
    add_Page<qtr::CPNL_LandscapeDiversity>("Diversity", 10103, wxBORDER_SUNKEN);
    SetName("ID_NOTE_LANDSCAPE_CATEGORICAL");
}
