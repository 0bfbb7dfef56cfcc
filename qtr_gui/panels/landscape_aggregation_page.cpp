/*
 * Builds the landscape aggregation form and keeps two sentences on it, the search radius and the
 * threshold distance, in step with the model. The shared layout code receives the form's label and
 * button pointers, and the event table sends the two change buttons to their handlers. Those hand
 * the edit to the parameter row along with m_Owner, and show_Parameters rewrites the labels that
 * an update code affects.
 */
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

namespace {

constexpr int kSearchRadiusButtonId = 10255;
constexpr int kThresholdButtonId = 10256;

constexpr qtr::PageFrame kFrame =
    qtr::usual_frame(qtr::MetricPage::LandscapeAggregation, "ID_CPNL_LANDSCAPE_AGGREGATION", 10482,
                     "ID_SCROLLEDWINDOW10", 44, 37, -1, -1, 0, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeAggregationBASE, kFrame)

void CPNL_LandscapeAggregationBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    // Must run before show_Parameters, which uses the two label pointers without a null check.
    qtr::build_aggregation_metrics(
        *this, parent, column, "Distribution Statistics", "Contagion / Interspersion",
        {m_LBL_SearchRadius, m_BTN_SearchRadiusChange, m_LBL_Threshold, m_BTN_ThresholdChange});
}

namespace qtr {

// A new radius relabels the threshold sentence too, as on the class page.
void CPNL_LandscapeAggregation::show_Parameters(int code) {
    // UPDATE_SEARCH_RADIUS passes both tests, UPDATE_THRESHOLD_DISTANCE only the second, and a
    // code outside these and UPDATE_ALL changes neither label.
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS)
        m_LBL_SearchRadius->SetLabel(kSearchRadiusRow.sentence(*m_Model));
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS || code == UPDATE_THRESHOLD_DISTANCE)
        m_LBL_Threshold->SetLabel(kThresholdRow.sentence(*m_Model));
}

void CPNL_LandscapeAggregation::OnBTN_SearchRadiusChangeClick(wxCommandEvent&) {
    kSearchRadiusRow.edit(this, *m_Model, m_Owner);
}

void CPNL_LandscapeAggregation::OnBTN_ThresholdChangeClick(wxCommandEvent&) {
    kThresholdRow.edit(this, *m_Model, m_Owner);
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_LandscapeAggregation(x) x
#define QTR_EVENT_FORM CPNL_LandscapeAggregationBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeAggregationBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeAggregationBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kSearchRadiusButtonId, CPNL_LandscapeAggregationBASE::OnBTN_SearchRadiusChangeClick)
    EVT_BUTTON(kThresholdButtonId, CPNL_LandscapeAggregationBASE::OnBTN_ThresholdChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
