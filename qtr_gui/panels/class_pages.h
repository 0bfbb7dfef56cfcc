#pragma once

// The class notebook's pages but "Shape".

#include "qtr_gui/panels/metric_page.h"

#include <wx/button.h>
#include <wx/stattext.h>

QTR_METRIC_FORM_BASE(CPNL_ClassAreaEdgeBASE, ClassAreaEdge)
virtual void OnBTN_BkBgEdgeChangeClick(wxCommandEvent& event) {
    event.Skip();
}
wxStaticText* m_LBL_BkBgEdge = nullptr;
wxButton* m_BTN_BkBgEdgeChange = nullptr;
}
;
QTR_METRIC_FORM_BASE(CPNL_ClassCoreAreaBASE, ClassCoreArea)
}
;
QTR_METRIC_FORM_BASE(CPNL_ClassContrastBASE, ClassContrast)
}
;
QTR_METRIC_FORM_BASE(CPNL_ClassAggregationBASE, ClassAggregation)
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

namespace qtr {

class CPNL_ClassAreaEdge : public CParameterPage<CPNL_ClassAreaEdgeBASE> {
public:
    void OnBTN_BkBgEdgeChangeClick(wxCommandEvent& event) override;
    void refresh_BkBgProportion();

protected:
    void show_Parameters(int code) override;
};

class CPNL_ClassCoreArea : public CMetricPage<CPNL_ClassCoreAreaBASE> {};
class CPNL_ClassContrast : public CMetricPage<CPNL_ClassContrastBASE> {};

class CPNL_ClassAggregation : public CParameterPage<CPNL_ClassAggregationBASE> {
public:
    void OnBTN_SearchRadiusChangeClick(wxCommandEvent& event) override;
    void OnBTN_ThresholdChangeClick(wxCommandEvent& event) override;

protected:
    void show_Parameters(int code) override;
};

} // namespace qtr
