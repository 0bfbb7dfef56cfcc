/*
 * Builds the landscape area and edge form and shows one parameter, the edge share, as a sentence
 * next to its change button. The button's handler passes the edit to CEdgeShareRow with m_Owner,
 * and show_Parameters refreshes the sentence when the update code concerns it.
 */
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

namespace {

constexpr int kEdgeShareButtonId = 10255;

// The three ids before the last field stand where the contrast and core area pages put
// kSelectAllId, kDeselectAllId and kInvertSelectionId, so this page has its own values for them.
constexpr qtr::PageFrame kFrame{qtr::MetricPage::LandscapeAreaEdge,
                                "ID_CPNL_LANDSCAPE_AREA_EDGE",
                                10034,
                                "ID_SCROLLEDWINDOW",
                                44,
                                37,
                                -1,
                                -1,
                                0,
                                10134,
                                10135,
                                10136,
                                false};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeAreaEdgeBASE, kFrame)

void CPNL_LandscapeAreaEdgeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_area_edge_metrics(*this, parent, column, m_LBL_BkBgEdge, m_BTN_BkBgEdgeChange);
}

namespace qtr {

void CPNL_LandscapeAreaEdge::refresh_BkBgProportion() {
    // Needs both the model and the label, so build_Metrics and the setting of the model come
    // first.
    m_LBL_BkBgEdge->SetLabel(CEdgeShareRow::sentence(*m_Model));
}

void CPNL_LandscapeAreaEdge::show_Parameters(int code) {
    if (code == UPDATE_ALL || code == UPDATE_BGND_PART_EDGE)
        refresh_BkBgProportion();
}

void CPNL_LandscapeAreaEdge::OnBTN_BkBgEdgeChangeClick(wxCommandEvent&) {
    CEdgeShareRow::edit(this, *m_Model, m_Owner);
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_LandscapeAreaEdge(x) x
#define QTR_EVENT_FORM CPNL_LandscapeAreaEdgeBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeAreaEdgeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeAreaEdgeBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kEdgeShareButtonId, CPNL_LandscapeAreaEdgeBASE::OnBTN_BkBgEdgeChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
