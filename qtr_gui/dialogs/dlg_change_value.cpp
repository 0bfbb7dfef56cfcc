/*
 * Edits one value as text, with a validator carrying it between the field and m_Value. The
 * transfer into the field happens when the dialog opens and the transfer back when OK is pressed,
 * so a value preset after construction is still shown and Cancel leaves m_Value as it was.
 */
#include "qtr_gui/dialogs/dlg_change_value.h"

#include "qtr_gui/dialogs/dialog_buttons.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_ChangeValueBASE, wxDialog);

wxBEGIN_EVENT_TABLE(CDLG_ChangeValueBASE, wxDialog) wxEND_EVENT_TABLE()

    CDLG_ChangeValueBASE::CDLG_ChangeValueBASE(wxWindow* parent, wxWindowID id,
                                               wxString const& caption, wxPoint const& pos,
                                               wxSize const& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetName(wxT("ID_TDLG_CHANGEVALUE"));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void CDLG_ChangeValueBASE::CreateControls() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    auto* box = new wxStaticBox(this, wxID_ANY, _("New value:"));
    auto* box_sizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    main->Add(box_sizer, 0, wxGROW | wxALL, 5);

    m_TXT_Value = new wxTextCtrl(this, 10254, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    m_TXT_Value->SetName(wxT("ID_TEXTCTRL5"));
    box_sizer->Add(m_TXT_Value, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxButton* ok = nullptr;
    row->Add(qtr::mk_OkCancel(this, &ok), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    qtr::mk_ValueEditor(ok);

    // The validator keeps the address of m_Value, which lives as long as the dialog that owns the
    // field. Its filter looks at characters, and the result stays text, so the caller still has to
    // convert it.
    m_TXT_Value->SetValidator(wxTextValidator(wxFILTER_NUMERIC, &m_Value));
}

namespace qtr {

CDLG_ChangeValue::CDLG_ChangeValue(wxWindow* parent)
    : CDLG_ChangeValueBASE(parent, 10253, _("Change value "), wxDefaultPosition, wxSize(400, 300),
                           wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX |
                               wxTAB_TRAVERSAL) {}

int CDLG_ChangeValue::ShowModal() {
    // Done here and not in the constructor, because the title may change in between.
    fit_Title(this);
    return CDLG_ChangeValueBASE::ShowModal();
}

} // namespace qtr
