#pragma once

#include "qtr_gui/panels/updateable_wnd.h"

#include <wx/notebook.h>

#include <memory>
#include <vector>

namespace qtr {
class CPageProtocol;
}

// What the five model notebooks share: they build their pages, keep them in tab order
// and pass every refresh call on to all of them.
class CQTR_NotebookModel : public wxNotebook, public qtr::IUpdateableWND {
public:
    bool Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                long style);
    virtual void CreateControls() = 0;

    void Data_Show(qtr::IUpdateableWND* owner, int code) override;
    void Data_Save() override;
    void SetModel(std::shared_ptr<qtr::IModel_CAT> model) override;

    std::vector<qtr::IUpdateableWND*> const& Pages() const { return m_Pages; }

protected:
    // Makes, hands the model to, creates and adds one page.
    template <typename Page> void add_Page(wxString const& title, wxWindowID id, long style);

    std::shared_ptr<qtr::IModel_CAT> m_Model;
    std::vector<qtr::IUpdateableWND*> m_Pages;
};

class CQTR_NotebookOptionsCategorical : public CQTR_NotebookModel {
    wxDECLARE_CLASS(CQTR_NotebookOptionsCategorical);
    wxDECLARE_EVENT_TABLE();

public:
    void CreateControls() override;
    // Both setup pages reload whenever the tab is about to change.
    void OnPageChanged(wxBookCtrlEvent& event);
};

class CQTR_NotebookCell : public CQTR_NotebookModel {
    wxDECLARE_CLASS(CQTR_NotebookCell);
    wxDECLARE_EVENT_TABLE();

public:
    void CreateControls() override;
};

class CQTR_NotebookPatch : public CQTR_NotebookModel {
    wxDECLARE_CLASS(CQTR_NotebookPatch);
    wxDECLARE_EVENT_TABLE();

public:
    void CreateControls() override;
};

class CQTR_NotebookClass : public CQTR_NotebookModel {
    wxDECLARE_CLASS(CQTR_NotebookClass);
    wxDECLARE_EVENT_TABLE();

public:
    void CreateControls() override;
};

class CQTR_NotebookLandscapeCategorical : public CQTR_NotebookModel {
    wxDECLARE_CLASS(CQTR_NotebookLandscapeCategorical);
    wxDECLARE_EVENT_TABLE();

public:
    void CreateControls() override;
};
