/*
 * Edits a percentage through three radio buttons, where the two extremes have a button each and
 * the values between come from a spin control. The base class builds the controls in its
 * constructor; the derived class translates between them and a single number. A caller sets the
 * number, shows the dialog and reads the number back. Reading looks at the controls themselves, so
 * the result of ShowModal has to be checked first to tell an accepted value from a cancelled one.
 */
#include "qtr_gui/dialogs/dlg_background_proportion.h"

#include "qtr_gui/dialogs/dialog_buttons.h"

#include <wx/sizer.h>
#include <wx/statline.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_BackgroundProportionBASE, wxDialog);

// The entries name the base method, but it is virtual, so a click on a radio button runs the
// override in the derived dialog.
wxBEGIN_EVENT_TABLE(CDLG_BackgroundProportionBASE, wxDialog)
    EVT_RADIOBUTTON(10096, CDLG_BackgroundProportionBASE::OnANYClick)
        EVT_RADIOBUTTON(10099, CDLG_BackgroundProportionBASE::OnANYClick)
            EVT_RADIOBUTTON(10105, CDLG_BackgroundProportionBASE::OnANYClick) wxEND_EVENT_TABLE()

                CDLG_BackgroundProportionBASE::CDLG_BackgroundProportionBASE(
                    wxWindow* parent, wxWindowID id, wxString const& caption, wxPoint const& pos,
                    wxSize const& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetName(wxT("ID_TDLG_BACKGROUNDPROPORTION"));
    // Needs the finished sizer, hence after CreateControls; it fits the dialog to its controls
    // whatever size was passed in.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

void CDLG_BackgroundProportionBASE::CreateControls() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    main->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto const spacer_flags = wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL;
    m_RAD_NoEdge = new wxRadioButton(this, 10096, _("Do not count any as edge"), wxDefaultPosition,
                                     wxDefaultSize, 0);
    m_RAD_NoEdge->SetName(wxT("ID_RAD_BGND_NO_EDGE"));
    m_RAD_NoEdge->SetValue(true);
    grid->Add(m_RAD_NoEdge, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the second column, so that the next radio button starts a new row and the spin control
    // ends up beside the third one.
    grid->Add(5, 5, 0, spacer_flags, 5);

    m_RAD_AllEdge =
        new wxRadioButton(this, 10099, _("Count all as edge"), wxDefaultPosition, wxDefaultSize, 0);
    m_RAD_AllEdge->SetName(wxT("ID_RAD_BGND_ALL_EDGE"));
    m_RAD_AllEdge->SetValue(false);
    grid->Add(m_RAD_AllEdge, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(5, 5, 0, spacer_flags, 5);

    m_RAD_PartEdge = new wxRadioButton(this, 10105, _("Specify the proportion to treat as edge"),
                                       wxDefaultPosition, wxDefaultSize, 0);
    m_RAD_PartEdge->SetName(wxT("ID_RAD_BGND_PART_EDGE"));
    m_RAD_PartEdge->SetValue(false);
    grid->Add(m_RAD_PartEdge, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_SPIN_PartEdge = new wxSpinCtrl(this, 10078, wxT("0"), wxDefaultPosition, wxSize(60, -1),
                                     wxSP_ARROW_KEYS, 0, 100, 0);
    m_SPIN_PartEdge->SetName(wxT("ID_SPIN_BGND_PART_EDGE_VAL"));
    grid->Add(m_SPIN_PartEdge, 0, spacer_flags, 5);

    auto* line =
        new wxStaticLine(this, wxID_STATIC, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    line->SetName(wxT("wxID_STATIC"));
    main->Add(line, 0, wxGROW | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    main->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxButton* ok = nullptr;
    row->Add(qtr::mk_OkCancel(this, &ok), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    qtr::mk_ValueEditor(ok);
}

namespace qtr {

CDLG_BackgroundProportion::CDLG_BackgroundProportion(wxWindow* parent)
    : CDLG_BackgroundProportionBASE(parent, 10256, _("Background / boundary edge proportion"),
                                    wxDefaultPosition, wxSize(400, 300),
                                    wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX |
                                        wxTAB_TRAVERSAL) {}

int CDLG_BackgroundProportion::ShowModal() {
    fit_Title(this);
    return CDLG_BackgroundProportionBASE::ShowModal();
}

// 0 selects the first button, 100 the second, and a value such as 35 the third with the spin
// control enabled.
void CDLG_BackgroundProportion::set_Proportion(int p) {
    m_SPIN_PartEdge->SetValue(p);
    if (p == 0)
        m_RAD_NoEdge->SetValue(true);
    else if (p == 100)
        m_RAD_AllEdge->SetValue(true);
    else
        m_RAD_PartEdge->SetValue(true);
    // Setting a radio button from code sends no click event, so OnANYClick does not run and the
    // state is updated here.
    m_SPIN_PartEdge->Enable(m_RAD_PartEdge->GetValue());
}

// The spin value counts only with the third button: with 35 left in it and "Count all as edge"
// chosen, the result is 100.
int CDLG_BackgroundProportion::get_Proportion() const {
    if (m_RAD_PartEdge->GetValue())
        return m_SPIN_PartEdge->GetValue();
    return m_RAD_AllEdge->GetValue() ? 100 : 0;
}

void CDLG_BackgroundProportion::OnANYClick(wxCommandEvent&) {
    m_SPIN_PartEdge->Enable(m_RAD_PartEdge->GetValue());
}

} // namespace qtr
