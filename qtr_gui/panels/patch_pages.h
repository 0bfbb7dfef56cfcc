#pragma once

// The five pages of the patch notebook.

#include "qtr_gui/panels/metric_page.h"

#include <wx/button.h>
#include <wx/stattext.h>

QTR_METRIC_FORM_BASE(CPNL_PatchAreaEdgeBASE, PatchAreaEdge)
}
;
QTR_METRIC_FORM_BASE(CPNL_PatchShapeBASE, PatchShape)
}
;
QTR_METRIC_FORM_BASE(CPNL_PatchCoreAreaBASE, PatchCoreArea)
}
;
QTR_METRIC_FORM_BASE(CPNL_PatchContrastBASE, PatchContrast)
}
;
QTR_METRIC_FORM_BASE(CPNL_PatchAggregationBASE, PatchAggregation)
virtual void OnBTN_SearchRadiusChangeClick(wxCommandEvent& event) {
    event.Skip();
}
wxStaticText* m_LBL_SearchRadius = nullptr;
wxButton* m_BTN_SearchRadiusChange = nullptr;
}
;

namespace qtr {

class CPNL_PatchAreaEdge : public CMetricPage<CPNL_PatchAreaEdgeBASE> {};
class CPNL_PatchShape : public CMetricPage<CPNL_PatchShapeBASE> {};
class CPNL_PatchCoreArea : public CMetricPage<CPNL_PatchCoreAreaBASE> {};
class CPNL_PatchContrast : public CMetricPage<CPNL_PatchContrastBASE> {};

class CPNL_PatchAggregation : public CParameterPage<CPNL_PatchAggregationBASE> {
public:
    void OnBTN_SearchRadiusChangeClick(wxCommandEvent& event) override;

protected:
    void show_Parameters(int code) override;
};

} // namespace qtr
