/*
 * Offers three ways out of a name clash and reports the answer in two parts: the result of
 * ShowModal separates an answer from a cancel, and m_Choice tells which answer it was. The base
 * class builds the form and routes the clicks; the derived class records the choice and ends the
 * dialog.
 */
#include "qtr_gui/dialogs/dlg_result_file_conflict.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_ResultFileConflictBASE, wxDialog);

// Only the two answers have entries here. Cancel is left to wxDialog, which ends the dialog with
// wxID_CANCEL and does not touch m_Choice.
wxBEGIN_EVENT_TABLE(CDLG_ResultFileConflictBASE,
                    wxDialog) EVT_BUTTON(10085, CDLG_ResultFileConflictBASE::OnBTN_OverwriteCLICK)
    EVT_BUTTON(10086, CDLG_ResultFileConflictBASE::OnBTN_PickAgainCLICK) wxEND_EVENT_TABLE()

        CDLG_ResultFileConflictBASE::CDLG_ResultFileConflictBASE(wxWindow* parent, wxWindowID id,
                                                                 wxString const& caption,
                                                                 wxPoint const& pos,
                                                                 wxSize const& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetName(wxT("ID_CDLG_RESULTFILECONFLICTBASE"));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void CDLG_ResultFileConflictBASE::CreateControls() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    auto* text = new wxStaticText(
        this, wxID_STATIC,
        _("Some of the result files about to be written already exist.\nSelect an action to be "
          "taken below:"),
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE);
    text->SetName(wxT("wxID_STATIC"));
    main->Add(text, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    struct Button {
        wxWindowID id;
        wxString label;
        char const* name;
    };
    // The buttons appear from left to right in this order; the first two ids must match those in
    // the event table, or a click does nothing.
    for (Button const& b : {Button{10085, _("Overwrite"), "ID_BTN_OVERWRITE"},
                            Button{10086, _("Pick another base filename"), "ID_BTN_PICK_AGAIN"},
                            Button{wxID_CANCEL, _("Cancel"), "wxID_CANCEL"}}) {
        auto* button = new wxButton(this, b.id, b.label, wxDefaultPosition, wxDefaultSize, 0);
        button->SetName(b.name);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
}

namespace qtr {

CDLG_ResultFileConflict::CDLG_ResultFileConflict(wxWindow* parent)
    : CDLG_ResultFileConflictBASE(
          parent, 10084, _("File conflict resolution"), wxDefaultPosition, wxSize(400, 300),
          wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL) {}

// Overwrite returns wxID_OK with m_Choice 2. The choice is stored before EndModal, so it is in
// place when ShowModal returns.
void CDLG_ResultFileConflict::OnBTN_OverwriteCLICK(wxCommandEvent&) {
    m_Choice = 2;
    EndModal(wxID_OK);
}

void CDLG_ResultFileConflict::OnBTN_PickAgainCLICK(wxCommandEvent&) {
    // Also ends with wxID_OK below, so a caller that tests only the result cannot tell this answer
    // from an overwrite.
    m_Choice = 1;
    EndModal(wxID_OK);
}

} // namespace qtr
