#pragma once

#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

// Form of the edge-share editor: three radio buttons and the share in percent.
class CDLG_BackgroundProportionBASE : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CDLG_BackgroundProportionBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_BackgroundProportionBASE() = default;
    CDLG_BackgroundProportionBASE(wxWindow* parent, wxWindowID id, wxString const& caption,
                                  wxPoint const& pos, wxSize const& size, long style);

    void CreateControls();

    virtual void OnANYClick(wxCommandEvent& event) { event.Skip(); }

    wxRadioButton* m_RAD_NoEdge = nullptr;
    wxRadioButton* m_RAD_AllEdge = nullptr;
    wxRadioButton* m_RAD_PartEdge = nullptr;
    wxSpinCtrl* m_SPIN_PartEdge = nullptr;
};

namespace qtr {

// The share of background and boundary interfaces counted as edge, 0 to 100.
class CDLG_BackgroundProportion : public CDLG_BackgroundProportionBASE {
public:
    explicit CDLG_BackgroundProportion(wxWindow* parent);
    // Opens wide enough for its title.
    int ShowModal() override;

    void set_Proportion(int p);
    int get_Proportion() const;

    void OnANYClick(wxCommandEvent& event) override;
};

} // namespace qtr
