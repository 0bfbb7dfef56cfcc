#pragma once

#include <wx/dialog.h>

// Form of the result-file conflict dialog: a message and three buttons.
class CDLG_ResultFileConflictBASE : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CDLG_ResultFileConflictBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_ResultFileConflictBASE() = default;
    CDLG_ResultFileConflictBASE(wxWindow* parent, wxWindowID id, wxString const& caption,
                                wxPoint const& pos, wxSize const& size, long style);

    void CreateControls();

    virtual void OnBTN_OverwriteCLICK(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_PickAgainCLICK(wxCommandEvent& event) { event.Skip(); }
};

namespace qtr {

// Asks what to do when result files about to be written exist already.
class CDLG_ResultFileConflict : public CDLG_ResultFileConflictBASE {
public:
    explicit CDLG_ResultFileConflict(wxWindow* parent);

    void OnBTN_OverwriteCLICK(wxCommandEvent& event) override;
    void OnBTN_PickAgainCLICK(wxCommandEvent& event) override;

    // 2: overwrite, 1: pick another base name; meaningful only after OK.
    int m_Choice = 0;
};

} // namespace qtr
