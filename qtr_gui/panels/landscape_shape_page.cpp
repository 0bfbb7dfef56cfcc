/*
 * Joins the landscape shape form to the shape layout: shape_frame needs only the page and its
 * name, and build_shape_metrics places the boxes.
 */
#include "qtr_gui/panels/shape_pages.h"

namespace {

constexpr qtr::PageFrame kFrame =
    qtr::shape_frame(qtr::MetricPage::LandscapeShape, "ID_CPNL_LANDSCAPE_SHAPE");

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeShapeBASE)

#define QTR_THIS_PAGE_LandscapeShape(x) x
#define QTR_EVENT_FORM CPNL_LandscapeShapeBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeShapeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeShapeBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_LandscapeShapeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_shape_metrics(*this, parent, column);
}
