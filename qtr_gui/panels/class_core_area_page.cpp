/*
 * Sets up the class core-area page from a constant frame, an event table and a shared layout. It
 * has no parameter row, so build_Metrics only forwards its arguments to build_core_area_metrics.
 */
#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

// A width and height of -1 are the wxWidgets default, so no fixed size is requested here. The
// event table reads this same frame, which keeps the button ids in one place.
constexpr qtr::PageFrame kFrame{qtr::MetricPage::ClassCoreArea,
                                "ID_CPNL_CLASS_CORE_AREA",
                                10481,
                                "ID_SCROLLEDWINDOW9",
                                -1,
                                -1,
                                -1,
                                -1,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassCoreAreaBASE)

#define QTR_THIS_PAGE_ClassCoreArea(x) x
#define QTR_EVENT_FORM CPNL_ClassCoreAreaBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassCoreAreaBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassCoreAreaBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_ClassCoreAreaBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_core_area_metrics(*this, parent, column);
}
