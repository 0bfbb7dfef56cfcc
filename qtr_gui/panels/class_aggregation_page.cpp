#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

namespace {

constexpr int kSearchRadiusButtonId = 10255;
constexpr int kThresholdButtonId = 10256;

constexpr qtr::PageFrame kFrame =
    qtr::usual_frame(qtr::MetricPage::ClassAggregation, "ID_CPNL_CLASS_AGGREGATION", 10482,
                     "ID_SCROLLEDWINDOW10", 66, 61, -1, -1, 0, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassAggregationBASE, kFrame)

void CPNL_ClassAggregationBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_aggregation_metrics(
        *this, parent, column, "Isolation", "Aggregation",
        {m_LBL_SearchRadius, m_BTN_SearchRadiusChange, m_LBL_Threshold, m_BTN_ThresholdChange});
}

namespace qtr {

void CPNL_ClassAggregation::show_Parameters(int code) {
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS)
        m_LBL_SearchRadius->SetLabel(kSearchRadiusRow.sentence(*m_Model));
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS || code == UPDATE_THRESHOLD_DISTANCE)
        m_LBL_Threshold->SetLabel(kThresholdRow.sentence(*m_Model));
}

void CPNL_ClassAggregation::OnBTN_SearchRadiusChangeClick(wxCommandEvent&) {
    kSearchRadiusRow.edit(this, *m_Model, m_Owner);
}

void CPNL_ClassAggregation::OnBTN_ThresholdChangeClick(wxCommandEvent&) {
    kThresholdRow.edit(this, *m_Model, m_Owner);
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_ClassAggregation(x) x
#define QTR_EVENT_FORM CPNL_ClassAggregationBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassAggregationBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassAggregationBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kSearchRadiusButtonId, CPNL_ClassAggregationBASE::OnBTN_SearchRadiusChangeClick)
    EVT_BUTTON(kThresholdButtonId, CPNL_ClassAggregationBASE::OnBTN_ThresholdChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
