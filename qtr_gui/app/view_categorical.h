/*
 * The document framework drives this class through OnCreate, OnUpdate, OnDraw and OnClose, while
 * the panels reach it as an IUpdateableWND through Data_Show, Data_Save and SetModel. The Create
 * methods each take a parent window and return the control they stand for, and the members keep
 * pointers to the main ones. The log target state spans the life of the view, so creation and
 * close have to stay matched.
 */
#pragma once

#include "qtr_gui/panels/updateable_wnd.h"

#include <wx/docview.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/toolbook.h>

#include <vector>

class CQTR_MainFrame;
class CQTR_DocCategorical;
class CQTR_NotebookOptionsCategorical;
namespace qtr {
class CPNL_ResultsCategorical;
}

// wxWidgets matches events to handlers by id, so windows whose events reach the same event table
// need different values.
enum {
    ID_SPLITTER_WINDOW_1 = 20001,
    ID_SPLITTER_WINDOW_2 = 20002,
    ID_NOTEBOOK_RIGHT = 20003,
    ID_NOTEBOOK_CELL = 20006,
    ID_NOTEBOOK_PATCH = 20007,
    ID_NOTEBOOK_CLASS = 20008,
    ID_NOTEBOOK_LANDSCAPE = 20009,
    ID_NOTEBOOK_OUTPUTS = 20010,
    ID_TEXTCTRL_LOGGER = 20012,
    ID_NOTEBOOK_OPTIONS_CATEGORICAL = 20600,
};

// The view of the open model: options on the left, the metric notebooks and results on
// the right, the activity log below. The root of the refresh protocol.
class CQTR_ViewCategorical : public wxView, public qtr::IUpdateableWND {
    wxDECLARE_DYNAMIC_CLASS(CQTR_ViewCategorical);
    wxDECLARE_EVENT_TABLE();

public:
    // The dynamic class macro creates views through this constructor, so members get their
    // starting values from the initialisers below.
    CQTR_ViewCategorical() = default;
    ~CQTR_ViewCategorical() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;
    // wxView leaves this pure virtual, so a view that is to be created must define it.
    void OnDraw(wxDC* dc) override;
    bool OnClose(bool delete_window) override;

    virtual void OnClick_CHOOSE_PATCH_METRICS(wxCommandEvent& event);
    virtual void OnClick_CHOOSE_CLASS_METRICS(wxCommandEvent& event);
    virtual void OnClick_CHOOSE_LANDSCAPE_METRICS(wxCommandEvent& event);
    virtual void OnClick_RESULTS_VIEW(wxCommandEvent& event);

    void Data_Show(qtr::IUpdateableWND* owner, int code) override;
    void Data_Save() override;
    void SetModel(std::shared_ptr<qtr::IModel_CAT> model) override;

    void OnAnalysisRunClick(wxCommandEvent& event);
    void OnNOTEBOOK_AREA_DENSITY_EDGEPageChanging(wxNotebookEvent& event);

    CQTR_NotebookOptionsCategorical* CreateNotebookOptions(wxWindow* parent);
    wxToolbook* CreateToolbook_RIGHT(wxWindow* parent);
    wxNotebook* CreateNotebookCell(wxWindow* parent, long style);
    wxNotebook* CreateNotebookPatch(wxWindow* parent, long style);
    wxNotebook* CreateNotebookClass(wxWindow* parent, long style);
    wxNotebook* CreateNotebookLandscape(wxWindow* parent, long style);
    qtr::CPNL_ResultsCategorical* CreateResultsPanel(wxWindow* parent);
    wxNotebook* CreateNotebook_DOWN(wxWindow* parent);

    CQTR_MainFrame* m_Frame = nullptr;
    CQTR_DocCategorical* m_Doc = nullptr;
    wxLog* m_OldLogTarget = nullptr;
    CQTR_NotebookOptionsCategorical* m_NotebookOptions = nullptr;
    qtr::CPNL_ResultsCategorical* m_ResultsPanel = nullptr;
    wxToolbook* m_Toolbook = nullptr;
    wxNotebook* m_NotebookDown = nullptr;
    // Plain pointers: clearing the vector destroys no window, and an entry must not be used once
    // its window is gone.
    std::vector<qtr::IUpdateableWND*> m_Children;

private:
    // Declared without a body, so a source file that calls it needs the definition in sight.
    template <typename Notebook>
    Notebook* make_Notebook(wxWindow* parent, wxWindowID id, wxString const& name, long style);
    void select_Page(int index);

    // The view's own log target: active from creation until the close hands back the
    // previous one, deleted with the view.
    wxLog* m_OwnLogTarget = nullptr;
    bool m_LogTargetActive = false;
};
