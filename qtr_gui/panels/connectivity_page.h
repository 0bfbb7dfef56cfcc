#pragma once

#include "qtr_gui/panels/updateable_wnd.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>

// The form of the connectivity page: the cell metrics of the kernel analysis, the source of
// cell probabilities and the hidden resistance inputs.
class CPNL_CellConnectednessBASE : public wxPanel {
    wxDECLARE_DYNAMIC_CLASS(CPNL_CellConnectednessBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CPNL_CellConnectednessBASE() = default;
    bool Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                long style);
    void CreateControls();

    virtual void OnBTN_SELECT_ALLClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_DESELECT_ALLClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_INVERT_SELECTIONClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnANYClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnANYChange(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_PROBABILITY_TABLEClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_PROBABILITY_GRIDClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_RESISTANCE_TABLEClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_RESISTANCE_GRIDClick(wxCommandEvent& event) { event.Skip(); }

    // In the order of the form: conductance, traversability (hidden), kernel similarity,
    // diversity, edge density, contrast-weighted edge density.
    wxCheckBox* m_Metrics[6] = {};
    wxRadioButton* m_RadProbabilityTable = nullptr;
    wxRadioButton* m_RadProbabilityGrid = nullptr;
    wxRadioButton* m_RadProbabilityNone = nullptr;
    wxRadioButton* m_RadResistanceTable = nullptr;
    wxRadioButton* m_RadResistanceGrid = nullptr;
    // Never shown, stored or read: switched on when neither resistance option is.
    wxRadioButton* m_RadResistanceNeither = nullptr;
    wxTextCtrl* m_EdtProbabilityTable = nullptr;
    wxTextCtrl* m_EdtProbabilityGrid = nullptr;
    wxTextCtrl* m_EdtResistanceTable = nullptr;
    wxTextCtrl* m_EdtResistanceGrid = nullptr;
    wxButton* m_BtnProbabilityTable = nullptr;
    wxButton* m_BtnProbabilityGrid = nullptr;
    wxButton* m_BtnResistanceTable = nullptr;
    wxButton* m_BtnResistanceGrid = nullptr;
};

namespace qtr {

// The page "Connectivity" of the cell notebook.
class CPNL_CellConnectedness : public CPNL_CellConnectednessBASE, public IUpdateableWND {
public:
    CPNL_CellConnectedness() = default;
    ~CPNL_CellConnectedness() override = default;

    void OnBTN_SELECT_ALLClick(wxCommandEvent& event) override;
    void OnBTN_DESELECT_ALLClick(wxCommandEvent& event) override;
    void OnBTN_INVERT_SELECTIONClick(wxCommandEvent& event) override;
    void OnANYClick(wxCommandEvent& event) override;
    void OnANYChange(wxCommandEvent& event) override;
    void OnBTN_PROBABILITY_TABLEClick(wxCommandEvent& event) override;
    void OnBTN_PROBABILITY_GRIDClick(wxCommandEvent& event) override;
    void OnBTN_RESISTANCE_TABLEClick(wxCommandEvent& event) override;
    void OnBTN_RESISTANCE_GRIDClick(wxCommandEvent& event) override;

    void Data_Show(IUpdateableWND* owner, int code) override;
    void Data_Save() override;
    void SetModel(std::shared_ptr<IModel_CAT> model) override;

    void ShowINFO_ProbabilityTableUNIK();
    void ShowINFO_ProbabilityGridUNIK();
    void ShowINFO_ResistanceTableUNIK();
    void ShowINFO_ResistanceGridUNIK();

    std::shared_ptr<IModel_CAT> m_Model;

private:
    // Sets the six boxes, then stores as a click would.
    void set_Boxes(wxCommandEvent& event, int how);
};

} // namespace qtr
