/*
 * Supplies the class shape page and the layout function behind it. One metric column comes first
 * and the distribution statistics grid follows below it; build_Metrics does nothing but call that
 * function.
 */
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/shape_pages.h"

namespace {

constexpr qtr::PageFrame kFrame =
    qtr::shape_frame(qtr::MetricPage::ClassShape, "ID_CPNL_CLASS_SHAPE");

} // namespace

namespace qtr {

// Takes any CMetricForm and sits outside the anonymous namespace, so other shape pages can call
// it. It uses index 0 for the single column and index 1 for the statistics.
void build_shape_metrics(CMetricForm& form, wxWindow* parent, wxSizer* column) {
    auto* pafrac = new wxBoxSizer(wxHORIZONTAL);
    column->Add(pafrac, 0, wxALL, 5);
    pafrac->Add(build_single_column(form, parent, 0, nullptr), 0, wxALIGN_CENTER_VERTICAL);

    static StatisticColumns const grid{
        {10142, "Distribution Statistics", ""},
        {wxID_ANY, nullptr, ""},
        QTR_STATISTIC_HEADERS(10143, 10146, 10147, 10148, 10149, 10150)};
    column->Add(build_statistic_columns(form, parent, 1, grid), 0, wxALL, 5);
}

} // namespace qtr

QTR_METRIC_FORM_DEFINE(CPNL_ClassShapeBASE)

#define QTR_THIS_PAGE_ClassShape(x) x
#define QTR_EVENT_FORM CPNL_ClassShapeBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassShapeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassShapeBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_ClassShapeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_shape_metrics(*this, parent, column);
}
