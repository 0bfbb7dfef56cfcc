/*
 * Sets up the class contrast page from a constant frame, an event table and a shared layout. The
 * page adds no controls or handlers of its own here: build_Metrics passes the form, parent and
 * column straight on to build_contrast_metrics.
 */
#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

// Asks for 400 by 250 and takes the three selection ids from the shared qtr constants, which the
// event table receives through this same frame.
constexpr qtr::PageFrame kFrame{qtr::MetricPage::ClassContrast,
                                "ID_CPNL_CLASS_CONTRAST",
                                10483,
                                "ID_SCROLLEDWINDOW11",
                                400,
                                250,
                                -1,
                                -1,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassContrastBASE)

#define QTR_THIS_PAGE_ClassContrast(x) x
#define QTR_EVENT_FORM CPNL_ClassContrastBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassContrastBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassContrastBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_ClassContrastBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_contrast_metrics(*this, parent, column);
}
