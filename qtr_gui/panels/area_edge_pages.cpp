// The class and landscape "Area - Edge" pages: one layout with the edge-share row; the
// class page has the PLAND box and tool tips, applied once the page is centred.

#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

// Both event tables bind this one id, each to its own class's handler. It has to equal the id the
// layout gives the edge-share button, since wxWidgets matches a button event to its table entry by
// id.
constexpr int kEdgeShareButtonId = 10255;

// Fixes what the two pages have in common: the scrolled window's id and name, and the ids 10134,
// 10135 and 10136 for select all, deselect all and invert selection. Callers can vary only the
// page, its name, its size and the moment of the tool tips.
constexpr qtr::PageFrame area_edge_frame(qtr::MetricPage page, char const* name, int width,
                                         int height, bool tips_after_centre) {
    return {page,  name,  10034, "ID_SCROLLEDWINDOW", width, height, -1, -1, 0,
            10134, 10135, 10136, tips_after_centre};
}

constexpr qtr::PageFrame kClassFrame =
    area_edge_frame(qtr::MetricPage::ClassAreaEdge, "ID_CPNL_CLASS_AREA_EDGE", 100, 100, true);
// Passes 44 by 37 where the class page passes 100 by 100, and false for the late tool tips.
constexpr qtr::PageFrame kLandscapeFrame = area_edge_frame(
    qtr::MetricPage::LandscapeAreaEdge, "ID_CPNL_LANDSCAPE_AREA_EDGE", 44, 37, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassAreaEdgeBASE, kClassFrame)
QTR_METRIC_FORM_DEFINE(CPNL_LandscapeAreaEdgeBASE, kLandscapeFrame)

void CPNL_ClassAreaEdgeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_area_edge_metrics(*this, parent, column, m_LBL_BkBgEdge, m_BTN_BkBgEdgeChange);
}

void CPNL_LandscapeAreaEdgeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_area_edge_metrics(*this, parent, column, m_LBL_BkBgEdge, m_BTN_BkBgEdgeChange);
}

// clang-format off
#define QTR_THIS_PAGE_ClassAreaEdge(x) x
// The page macro yields its argument unchanged and QTR_EVENT_FORM names the class. Both must be
// defined before metric_box_events.inc is included inside the table.
#define QTR_EVENT_FORM CPNL_ClassAreaEdgeBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassAreaEdgeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassAreaEdgeBASE, kClassFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kEdgeShareButtonId, CPNL_ClassAreaEdgeBASE::OnBTN_BkBgEdgeChangeClick)
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_LandscapeAreaEdge(x) x
#define QTR_EVENT_FORM CPNL_LandscapeAreaEdgeBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeAreaEdgeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeAreaEdgeBASE, kLandscapeFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kEdgeShareButtonId, CPNL_LandscapeAreaEdgeBASE::OnBTN_BkBgEdgeChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
