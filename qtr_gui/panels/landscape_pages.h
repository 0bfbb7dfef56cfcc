#pragma once

// The pages of the landscape notebook but "Shape" (shape_pages.h).

#include "qtr_gui/panels/metric_page.h"
#include "qtr_gui/panels/parameter_pages.h"

#include <wx/button.h>
#include <wx/stattext.h>

// clang-format off
QTR_METRIC_FORM_BASE(CPNL_LandscapeAreaEdgeBASE, LandscapeAreaEdge)
    QTR_EDGE_SHARE_MEMBERS
};
QTR_METRIC_FORM_BASE(CPNL_LandscapeCoreAreaBASE, LandscapeCoreArea)
};
QTR_METRIC_FORM_BASE(CPNL_LandscapeContrastBASE, LandscapeContrast)
};
QTR_METRIC_FORM_BASE(CPNL_LandscapeAggregationBASE, LandscapeAggregation)
    QTR_AGGREGATION_MEMBERS
};
QTR_METRIC_FORM_BASE(CPNL_LandscapeDiversityBASE, LandscapeDiversity)
    virtual void OnBTN_MaxClassNumberChangeClick(wxCommandEvent& event) { event.Skip(); }
    wxStaticText* m_LBL_MaxClassNumber = nullptr;
    wxButton* m_BTN_MaxClassNumberChange = nullptr;
};
// clang-format on

namespace qtr {

class CPNL_LandscapeAreaEdge : public CEdgeSharePage<CPNL_LandscapeAreaEdgeBASE> {};
class CPNL_LandscapeCoreArea : public CMetricPage<CPNL_LandscapeCoreAreaBASE> {};
class CPNL_LandscapeContrast : public CMetricPage<CPNL_LandscapeContrastBASE> {};
class CPNL_LandscapeAggregation : public CAggregationPage<CPNL_LandscapeAggregationBASE> {};

// Keeps no owner: a new maximum refreshes this page alone.
class CPNL_LandscapeDiversity : public CMetricPage<CPNL_LandscapeDiversityBASE> {
public:
    void Data_Show(IUpdateableWND* owner, int code) override;
    void OnBTN_MaxClassNumberChangeClick(wxCommandEvent& event) override;
};

} // namespace qtr
