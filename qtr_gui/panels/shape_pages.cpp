// The class and landscape "Shape" pages: the PAFRAC box on its own row above the five-row
// statistic grid; only the pages' window names differ.

#include "qtr_gui/panels/shape_pages.h"

#include "qtr_gui/panels/metric_layouts.h"

namespace {

// Apart from the page and the window name both frames take the same arguments, so a layout change
// must be made in each to keep the pages alike.
constexpr qtr::PageFrame kClassFrame =
    qtr::usual_frame(qtr::MetricPage::ClassShape, "ID_CPNL_CLASS_SHAPE", 10487,
                     "ID_SCROLLEDWINDOW15", 44, 37, -1, -1, 0, false);
constexpr qtr::PageFrame kLandscapeFrame =
    qtr::usual_frame(qtr::MetricPage::LandscapeShape, "ID_CPNL_LANDSCAPE_SHAPE", 10487,
                     "ID_SCROLLEDWINDOW15", 44, 37, -1, -1, 0, false);

// Shared by both pages; the order of the Add calls sets the order of the rows.
void build_shape_metrics(qtr::CMetricForm& form, wxWindow* parent, wxSizer* column) {
    auto* pafrac = new wxBoxSizer(wxHORIZONTAL);
    column->Add(pafrac, 0, wxALL, 5);
    // Vertical centring has an effect only inside a horizontal sizer, hence the extra row sizer
    // around this one column.
    pafrac->Add(qtr::build_single_column(form, parent, 0, nullptr), 0, wxALIGN_CENTER_VERTICAL);

    // Built on the first call and then reused by both pages, so nothing specific to one page may
    // go in here.
    static qtr::StatisticColumns const grid{
        {10142, "Distribution Statistics", ""},
        {wxID_ANY, nullptr, ""},
        QTR_STATISTIC_HEADERS(10143, 10146, 10147, 10148, 10149, 10150)};
    column->Add(qtr::build_statistic_columns(form, parent, 1, grid), 0, wxALL, 5);
}

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassShapeBASE, kClassFrame)
QTR_METRIC_FORM_DEFINE(CPNL_LandscapeShapeBASE, kLandscapeFrame)

void CPNL_ClassShapeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    build_shape_metrics(*this, parent, column);
}

void CPNL_LandscapeShapeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    build_shape_metrics(*this, parent, column);
}

// clang-format off
#define QTR_THIS_PAGE_ClassShape(x) x
// Must stand ahead of the include below, which sees only macros defined before it.
#define QTR_EVENT_FORM CPNL_ClassShapeBASE
// Each form has its own table; events it does not handle go on to wxPanel's.
wxBEGIN_EVENT_TABLE(CPNL_ClassShapeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassShapeBASE, kClassFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_LandscapeShape(x) x
#define QTR_EVENT_FORM CPNL_LandscapeShapeBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeShapeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeShapeBASE, kLandscapeFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()
    // clang-format on
