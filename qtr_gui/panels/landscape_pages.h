#pragma once

// The pages of the landscape notebook but "Shape" (shape_pages.h).

#include "qtr_gui/panels/metric_page.h"

#include <wx/button.h>
#include <wx/stattext.h>

QTR_METRIC_FORM_BASE(CPNL_LandscapeAreaEdgeBASE, LandscapeAreaEdge)
virtual void OnBTN_BkBgEdgeChangeClick(wxCommandEvent& event) {
    event.Skip();
}
wxStaticText* m_LBL_BkBgEdge = nullptr;
wxButton* m_BTN_BkBgEdgeChange = nullptr;
}
;
QTR_METRIC_FORM_BASE(CPNL_LandscapeCoreAreaBASE, LandscapeCoreArea)
}
;
QTR_METRIC_FORM_BASE(CPNL_LandscapeContrastBASE, LandscapeContrast)
}
;
QTR_METRIC_FORM_BASE(CPNL_LandscapeAggregationBASE, LandscapeAggregation)
virtual void OnBTN_SearchRadiusChangeClick(wxCommandEvent& event) {
    event.Skip();
}
virtual void OnBTN_ThresholdChangeClick(wxCommandEvent& event) {
    event.Skip();
}
wxStaticText* m_LBL_SearchRadius = nullptr;
wxButton* m_BTN_SearchRadiusChange = nullptr;
wxStaticText* m_LBL_Threshold = nullptr;
wxButton* m_BTN_ThresholdChange = nullptr;
}
;
QTR_METRIC_FORM_BASE(CPNL_LandscapeDiversityBASE, LandscapeDiversity)
virtual void OnBTN_MaxClassNumberChangeClick(wxCommandEvent& event) {
    event.Skip();
}
wxStaticText* m_LBL_MaxClassNumber = nullptr;
wxButton* m_BTN_MaxClassNumberChange = nullptr;
}
;

namespace qtr {

class CPNL_LandscapeAreaEdge : public CParameterPage<CPNL_LandscapeAreaEdgeBASE> {
public:
    void OnBTN_BkBgEdgeChangeClick(wxCommandEvent& event) override;
    void refresh_BkBgProportion();

protected:
    void show_Parameters(int code) override;
};

class CPNL_LandscapeCoreArea : public CMetricPage<CPNL_LandscapeCoreAreaBASE> {};
class CPNL_LandscapeContrast : public CMetricPage<CPNL_LandscapeContrastBASE> {};

class CPNL_LandscapeAggregation : public CParameterPage<CPNL_LandscapeAggregationBASE> {
public:
    void OnBTN_SearchRadiusChangeClick(wxCommandEvent& event) override;
    void OnBTN_ThresholdChangeClick(wxCommandEvent& event) override;

protected:
    void show_Parameters(int code) override;
};

// Keeps no owner: a new maximum refreshes this page alone.
class CPNL_LandscapeDiversity : public CMetricPage<CPNL_LandscapeDiversityBASE> {
public:
    void Data_Show(IUpdateableWND* owner, int code) override;
    void OnBTN_MaxClassNumberChangeClick(wxCommandEvent& event) override;
};

} // namespace qtr
