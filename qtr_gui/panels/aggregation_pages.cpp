// The class and landscape "Aggregation" pages: one layout with the search-radius and
// threshold rows; the pages differ in their boxes and the captions of two groups.

#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

// Both pages use the same two ids. Each event table belongs to its own panel class, so the clicks
// of one page don't reach the other's handlers.
constexpr int kSearchRadiusButtonId = 10255;
constexpr int kThresholdButtonId = 10256;

// The form definition and the button rows of the event table both take this frame, so the ids they
// use can't drift apart.
constexpr qtr::PageFrame kClassFrame =
    qtr::usual_frame(qtr::MetricPage::ClassAggregation, "ID_CPNL_CLASS_AGGREGATION", 10482,
                     "ID_SCROLLEDWINDOW10", 66, 61, -1, -1, 0, false);
constexpr qtr::PageFrame kLandscapeFrame =
    qtr::usual_frame(qtr::MetricPage::LandscapeAggregation, "ID_CPNL_LANDSCAPE_AGGREGATION", 10482,
                     "ID_SCROLLEDWINDOW10", 44, 37, -1, -1, 0, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassAggregationBASE, kClassFrame)
QTR_METRIC_FORM_DEFINE(CPNL_LandscapeAggregationBASE, kLandscapeFrame)

void CPNL_ClassAggregationBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    // The braces pass the controls of the two rows in a fixed order: search radius before
    // threshold, and in each row the label before its button.
    qtr::build_aggregation_metrics(
        *this, parent, column, "Isolation", "Aggregation",
        {m_LBL_SearchRadius, m_BTN_SearchRadiusChange, m_LBL_Threshold, m_BTN_ThresholdChange});
}

void CPNL_LandscapeAggregationBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_aggregation_metrics(
        *this, parent, column, "Distribution Statistics", "Contagion / Interspersion",
        {m_LBL_SearchRadius, m_BTN_SearchRadiusChange, m_LBL_Threshold, m_BTN_ThresholdChange});
}

// clang-format off
#define QTR_THIS_PAGE_ClassAggregation(x) x
// This macro and the page macro above it have to be set before metric_box_events.inc is included,
// because they tell the shared text which page it is for. The landscape table sets its own pair
// before including the same text again.
#define QTR_EVENT_FORM CPNL_ClassAggregationBASE
// The include has to stay between the begin and end macros, since its text becomes rows of this
// table. Only the two change buttons are written out by hand.
wxBEGIN_EVENT_TABLE(CPNL_ClassAggregationBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassAggregationBASE, kClassFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kSearchRadiusButtonId, CPNL_ClassAggregationBASE::OnBTN_SearchRadiusChangeClick)
    EVT_BUTTON(kThresholdButtonId, CPNL_ClassAggregationBASE::OnBTN_ThresholdChangeClick)
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_LandscapeAggregation(x) x
#define QTR_EVENT_FORM CPNL_LandscapeAggregationBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeAggregationBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeAggregationBASE, kLandscapeFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kSearchRadiusButtonId, CPNL_LandscapeAggregationBASE::OnBTN_SearchRadiusChangeClick)
    EVT_BUTTON(kThresholdButtonId, CPNL_LandscapeAggregationBASE::OnBTN_ThresholdChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
