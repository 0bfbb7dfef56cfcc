#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

namespace {

constexpr int kEdgeShareButtonId = 10255;

constexpr qtr::PageFrame kFrame{qtr::MetricPage::ClassAreaEdge,
                                "ID_CPNL_CLASS_AREA_EDGE",
                                10034,
                                "ID_SCROLLEDWINDOW",
                                100,
                                100,
                                -1,
                                -1,
                                0,
                                10134,
                                10135,
                                10136,
                                true};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassAreaEdgeBASE, kFrame)

void CPNL_ClassAreaEdgeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_area_edge_metrics(*this, parent, column, m_LBL_BkBgEdge, m_BTN_BkBgEdgeChange);
}

namespace qtr {

void CPNL_ClassAreaEdge::refresh_BkBgProportion() {
    m_LBL_BkBgEdge->SetLabel(CEdgeShareRow::sentence(*m_Model));
}

void CPNL_ClassAreaEdge::show_Parameters(int code) {
    if (code == UPDATE_ALL || code == UPDATE_BGND_PART_EDGE)
        refresh_BkBgProportion();
}

void CPNL_ClassAreaEdge::OnBTN_BkBgEdgeChangeClick(wxCommandEvent&) {
    CEdgeShareRow::edit(this, *m_Model, m_Owner);
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_ClassAreaEdge(x) x
#define QTR_EVENT_FORM CPNL_ClassAreaEdgeBASE
wxBEGIN_EVENT_TABLE(CPNL_ClassAreaEdgeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassAreaEdgeBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kEdgeShareButtonId, CPNL_ClassAreaEdgeBASE::OnBTN_BkBgEdgeChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
