#include "qtr_gui/dialogs/dlg_about.h"

#include "core/services/version.h"

#include <wx/font.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stopwatch.h>

#include <memory>

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_AboutBASE, wxDialog);

wxBEGIN_EVENT_TABLE(CDLG_AboutBASE, wxDialog) EVT_INIT_DIALOG(CDLG_AboutBASE::OnInitDialog)
    wxEND_EVENT_TABLE()

        CDLG_AboutBASE::CDLG_AboutBASE(wxWindow* parent, wxWindowID id, wxString const& caption,
                                       wxPoint const& pos, wxSize const& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CDLG_ABOUTBASE"));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void CDLG_AboutBASE::CreateControls() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    // The faces are asked for by name; the toolkit falls back when they are missing.
    auto* product =
        new wxStaticText(this, wxID_STATIC, _("QUILTRA"), wxDefaultPosition, wxDefaultSize, 0);
    product->SetName(wxT("wxID_STATIC"));
    product->SetForegroundColour(wxColour(255, 0, 0));
    product->SetFont(wxFont(48, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, false,
                            wxT("Tahoma")));
    main->Add(product, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* link_row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(link_row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxString const address = qtr::about_SiteAddress();
    auto* link = new wxHyperlinkCtrl(this, 10331,
                                     _("A Spatial Pattern Analysis Program for Categorical Maps"),
                                     address, wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE);
    link->SetName(wxT("ID_HYPERLINKCTRL"));
    link->SetToolTip(address);
    link->SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                         wxT("Courier New")));
    link_row->Add(link, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_LBL_Version = new wxStaticText(this, 10555, _("Version and build numbers"), wxDefaultPosition,
                                     wxDefaultSize, 0);
    m_LBL_Version->SetName(wxT("wxID_VERSION"));
    main->Add(m_LBL_Version, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* line =
        new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line->SetName(wxT("wxID_STATIC"));
    main->Add(line, 0, wxGROW | wxALL, 5);

    m_LBL_Rights =
        new wxStaticText(this, 10554, _("Copyright notice"), wxDefaultPosition, wxDefaultSize, 0);
    m_LBL_Rights->SetName(wxT("wxID_COPYRIGHT"));
    m_LBL_Rights->SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                 false, wxT("Courier New")));
    main->Add(m_LBL_Rights, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

namespace qtr {

wxString about_SiteAddress() {
    return wxString::FromUTF8(QTR_SITE_ROOT_URL);
}

CDLG_About::CDLG_About(wxWindow* parent)
    : CDLG_AboutBASE(parent, 10330, _("About Quiltra"), wxDefaultPosition, wxSize(500, 300),
                     wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL) {}

void CDLG_About::OnInitDialog(wxInitDialogEvent&) {
    auto const version = Mk_QTR_Version();
    m_LBL_Version->SetLabel(version->get_Version());
    m_LBL_Rights->SetLabel(version->get_Copyright());
    Layout();
    fit_WhileOpening();
}

// GTK measures the fonts asked for only once the box is on screen, and the rights notice is
// wider than its placeholder, so the fit made before is too small. Fit and centre again;
// the window manager may still be placing the box and undo one or the other, so for a
// short while each change it makes is answered with another fit.
void CDLG_About::fit_WhileOpening() {
    if (!GetSizer())
        return;
    auto const opening = std::make_shared<wxStopWatch>();
    auto const wanted = std::make_shared<wxRect>();
    auto const fit = [this, wanted] {
        GetSizer()->SetSizeHints(this);
        Centre(wxBOTH);
        *wanted = GetRect();
    };
    fit();
    auto const check = [this, opening, wanted, fit](wxEvent& event) {
        event.Skip();
        if (opening->Time() < 1500 && GetRect() != *wanted)
            CallAfter(fit);
    };
    Bind(wxEVT_SIZE, check);
    Bind(wxEVT_MOVE, check);
}

} // namespace qtr
