#pragma once

#include "qtr_gui/panels/metric_form.h"
#include "qtr_gui/panels/metric_page.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>

// The form of the connectivity page: the cell metrics of the kernel analysis (rows of the
// metric table, with its selection buttons), the source of cell probabilities and the
// hidden resistance inputs.
QTR_METRIC_FORM_BASE(CPNL_CellConnectednessBASE, CellConnectedness)
virtual void OnANYChange(wxCommandEvent& event) {
    event.Skip();
}
virtual void OnBTN_PROBABILITY_TABLEClick(wxCommandEvent& event) {
    event.Skip();
}
virtual void OnBTN_PROBABILITY_GRIDClick(wxCommandEvent& event) {
    event.Skip();
}
virtual void OnBTN_RESISTANCE_TABLEClick(wxCommandEvent& event) {
    event.Skip();
}
virtual void OnBTN_RESISTANCE_GRIDClick(wxCommandEvent& event) {
    event.Skip();
}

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
}
;

namespace qtr {

// The page "Connectivity" of the cell notebook.
class CPNL_CellConnectedness : public CMetricPage<CPNL_CellConnectednessBASE> {
public:
    // Stores the probability radios, then every box.
    void OnANYClick(wxCommandEvent& event) override;
    void OnANYChange(wxCommandEvent& event) override;
    void OnBTN_PROBABILITY_TABLEClick(wxCommandEvent& event) override;
    void OnBTN_PROBABILITY_GRIDClick(wxCommandEvent& event) override;
    void OnBTN_RESISTANCE_TABLEClick(wxCommandEvent& event) override;
    void OnBTN_RESISTANCE_GRIDClick(wxCommandEvent& event) override;

    // The boxes on code 0 only; the sources on every code.
    void Data_Show(IUpdateableWND* owner, int code) override;

    void ShowINFO_ProbabilityTableUNIK();
    void ShowINFO_ProbabilityGridUNIK();
    void ShowINFO_ResistanceTableUNIK();
    void ShowINFO_ResistanceGridUNIK();
};

} // namespace qtr
