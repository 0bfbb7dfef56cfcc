// The class "Core area" and "Contrast" pages, whose rows and layouts their landscape
// twins share.

#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

// The two -1 values after the scrolled window's name leave width and height at the wxWidgets
// default.
constexpr qtr::PageFrame kCoreAreaFrame =
    qtr::usual_frame(qtr::MetricPage::ClassCoreArea, "ID_CPNL_CLASS_CORE_AREA", 10481,
                     "ID_SCROLLEDWINDOW9", -1, -1, -1, -1, 0, false);
// Unlike the core-area page, this one asks for a size, 400 by 250.
constexpr qtr::PageFrame kContrastFrame =
    qtr::usual_frame(qtr::MetricPage::ClassContrast, "ID_CPNL_CLASS_CONTRAST", 10483,
                     "ID_SCROLLEDWINDOW11", 400, 250, -1, -1, 0, false);

} // namespace

// Each form definition takes its frame by name, so the constants must stand above these lines; the
// same frame is given again to the event table below.
QTR_METRIC_FORM_DEFINE(CPNL_ClassCoreAreaBASE, kCoreAreaFrame)
QTR_METRIC_FORM_DEFINE(CPNL_ClassContrastBASE, kContrastFrame)

void CPNL_ClassCoreAreaBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    // The form itself goes along with parent and column because the layout is shared and has to
    // know which page it fills.
    qtr::build_core_area_metrics(*this, parent, column);
}

void CPNL_ClassContrastBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_contrast_metrics(*this, parent, column);
}

// clang-format off
#define QTR_THIS_PAGE_ClassCoreArea(x) x
// Names the class for the entries pulled in by the next include, so it has to be set anew for each
// table.
#define QTR_EVENT_FORM CPNL_ClassCoreAreaBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassCoreAreaBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassCoreAreaBASE, kCoreAreaFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_ClassContrast(x) x
#define QTR_EVENT_FORM CPNL_ClassContrastBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassContrastBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassContrastBASE, kContrastFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()
    // clang-format on
