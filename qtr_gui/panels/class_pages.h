#pragma once

// The class notebook's pages but "Shape" (shape_pages.h).

#include "qtr_gui/panels/metric_page.h"
#include "qtr_gui/panels/parameter_pages.h"

// clang-format off
QTR_METRIC_FORM_BASE(CPNL_ClassAreaEdgeBASE, ClassAreaEdge)
    QTR_EDGE_SHARE_MEMBERS
};
QTR_METRIC_FORM_BASE(CPNL_ClassCoreAreaBASE, ClassCoreArea)
};
QTR_METRIC_FORM_BASE(CPNL_ClassContrastBASE, ClassContrast)
};
QTR_METRIC_FORM_BASE(CPNL_ClassAggregationBASE, ClassAggregation)
    QTR_AGGREGATION_MEMBERS
};
// clang-format on

namespace qtr {

class CPNL_ClassAreaEdge : public CEdgeSharePage<CPNL_ClassAreaEdgeBASE> {};
class CPNL_ClassCoreArea : public CMetricPage<CPNL_ClassCoreAreaBASE> {};
class CPNL_ClassContrast : public CMetricPage<CPNL_ClassContrastBASE> {};
class CPNL_ClassAggregation : public CAggregationPage<CPNL_ClassAggregationBASE> {};

} // namespace qtr
