/*
 * Joins the landscape contrast form to the shared contrast layout, with a frame description and an
 * event table. It has no parameter sentence, so there is no page-specific handler here.
 */
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

// The frame is constexpr at file scope and in an unnamed namespace, so each page's source can use
// the name kFrame without a clash.
constexpr qtr::PageFrame kFrame{qtr::MetricPage::LandscapeContrast,
                                "ID_CPNL_LANDSCAPE_CONTRAST",
                                10483,
                                "ID_SCROLLEDWINDOW11",
                                266,
                                153,
                                -1,
                                -1,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeContrastBASE)

#define QTR_THIS_PAGE_LandscapeContrast(x) x
#define QTR_EVENT_FORM CPNL_LandscapeContrastBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeContrastBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeContrastBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_LandscapeContrastBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_contrast_metrics(*this, parent, column);
}
