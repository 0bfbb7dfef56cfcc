#pragma once

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/textctrl.h>

// Form of the value editor: one text field bound to m_Value.
class CDLG_ChangeValueBASE : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CDLG_ChangeValueBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_ChangeValueBASE() = default;
    CDLG_ChangeValueBASE(wxWindow* parent, wxWindowID id, wxString const& caption,
                         wxPoint const& pos, wxSize const& size, long style);

    void CreateControls();

    wxTextCtrl* m_TXT_Value = nullptr;
    wxString m_Value;
};

namespace qtr {

// The caller presets m_Value, shows the dialog and reads m_Value back after OK.
class CDLG_ChangeValue : public CDLG_ChangeValueBASE {
public:
    explicit CDLG_ChangeValue(wxWindow* parent);
    ~CDLG_ChangeValue() override = default;
    // Opens wide enough for the title the caller gave it.
    int ShowModal() override;
};

} // namespace qtr
