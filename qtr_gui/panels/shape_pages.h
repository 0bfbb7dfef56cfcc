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

} // namespace qtr
