#pragma once

// The "Shape" pages of the class and landscape notebooks, which share their boxes and
// layout; only the class page shows tool tips.

#include "qtr_gui/panels/metric_page.h"

QTR_METRIC_FORM_BASE(CPNL_ClassShapeBASE, ClassShape)
}
;
QTR_METRIC_FORM_BASE(CPNL_LandscapeShapeBASE, LandscapeShape)
}
;

namespace qtr {

class CPNL_ClassShape : public CMetricPage<CPNL_ClassShapeBASE> {};
class CPNL_LandscapeShape : public CMetricPage<CPNL_LandscapeShapeBASE> {};

// The layout of both: the PAFRAC box on its own row above the five-row statistic grid.
void build_shape_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column);

// The frame of both; only the page's window name differs.
constexpr PageFrame shape_frame(MetricPage page, char const* name) {
    return {page, name,         10487,          "ID_SCROLLEDWINDOW15", 44,   37, -1, -1,
            0,    kSelectAllId, kDeselectAllId, kInvertSelectionId,    false};
}

} // namespace qtr
