// The landscape "Core area" and "Contrast" pages, on the rows and layouts of their class
// twins.

#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

constexpr qtr::PageFrame kCoreAreaFrame =
    qtr::usual_frame(qtr::MetricPage::LandscapeCoreArea, "ID_CPNL_LANDSCAPE_CORE_AREA", 10481,
                     "ID_SCROLLEDWINDOW9", 66, 61, -1, -1, 0, false);
constexpr qtr::PageFrame kContrastFrame =
    qtr::usual_frame(qtr::MetricPage::LandscapeContrast, "ID_CPNL_LANDSCAPE_CONTRAST", 10483,
                     "ID_SCROLLEDWINDOW11", 266, 153, -1, -1, 0, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeCoreAreaBASE, kCoreAreaFrame)
QTR_METRIC_FORM_DEFINE(CPNL_LandscapeContrastBASE, kContrastFrame)

void CPNL_LandscapeCoreAreaBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_core_area_metrics(*this, parent, column);
    // The analysis writes no landscape core area percentage: the box is kept out of sight,
    // so that a loaded selection survives the page's writes.
    for (std::size_t i = 0; i < m_Table.size(); ++i)
        if (m_Table[i]->metric == qtr::lCPLAND) {
            m_Boxes[i]->Hide();
            m_Boxes[i]->Disable();
        }
}

void CPNL_LandscapeContrastBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_contrast_metrics(*this, parent, column);
}

// clang-format off
#define QTR_THIS_PAGE_LandscapeCoreArea(x) x
#define QTR_EVENT_FORM CPNL_LandscapeCoreAreaBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeCoreAreaBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeCoreAreaBASE, kCoreAreaFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_LandscapeContrast(x) x
#define QTR_EVENT_FORM CPNL_LandscapeContrastBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeContrastBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeContrastBASE, kContrastFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()
    // clang-format on
