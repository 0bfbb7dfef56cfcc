#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

// Form of the about box, built with placeholder texts.
class CDLG_AboutBASE : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CDLG_AboutBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_AboutBASE() = default;
    CDLG_AboutBASE(wxWindow* parent, wxWindowID id, wxString const& caption, wxPoint const& pos,
                   wxSize const& size, long style);

    void CreateControls();

    virtual void OnInitDialog(wxInitDialogEvent& event) { event.Skip(); }

    wxStaticText* m_LBL_Version = nullptr;
    wxStaticText* m_LBL_Rights = nullptr;
};

namespace qtr {

// Product name, site link, and the version and rights texts of this build.
class CDLG_About : public CDLG_AboutBASE {
public:
    explicit CDLG_About(wxWindow* parent);

    void OnInitDialog(wxInitDialogEvent& event) override;

private:
    void fit_WhileOpening();
};

// The address the about box links to.
wxString about_SiteAddress();

} // namespace qtr
