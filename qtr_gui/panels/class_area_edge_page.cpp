/*
 * Lays out the class area and edge page and keeps its edge-share sentence in step with the model.
 * The upper row holds two metric columns, the second of which also takes the sentence and its
 * change button; the statistics grid and a fixed note follow below. The button passes the model
 * and the owner to CEdgeShareRow, and show_Parameters turns a matching update code into a new
 * label text.
 */
#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

#include <wx/intl.h>
#include <wx/statbox.h>

namespace {

constexpr int kEdgeShareButtonId = 10255;

// The closing true asks for the tool tips to be applied only after the page has been centred.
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
    // One static text serves both upper columns, which are shown without a title.
    static qtr::PageText const untitled{wxID_ANY, "", ""};
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);
    row->Add(qtr::build_single_column(*this, parent, 0, &untitled), 0, wxALL, 5);
    row->Add(4, 4, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    row->Add(right, 0, wxALIGN_CENTER_VERTICAL);
    // The returned sizer is kept so that the edge-share row can be added to the same column as the
    // metric it affects.
    wxSizer* edges = qtr::build_single_column(*this, parent, 1, &untitled);
    right->Add(edges, 0, wxEXPAND | wxALL, 5);
    // The sentence given here is only the starting text; refresh_BkBgProportion replaces it with
    // the one derived from the model.
    edges->Add(qtr::build_parameter_row(
                   parent,
                   {{wxID_STATIC, "Do not count any background / boundary interface as edge.",
                     "wxID_STATIC"},
                    0,
                    kEdgeShareButtonId,
                    "ID_BTN_BK_BG_EDGE_CHANGE"},
                   false, m_LBL_BkBgEdge, m_BTN_BkBgEdgeChange),
               0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    static qtr::StatisticColumns const grid{
        {wxID_ANY, "Distribution Statistics", ""},
        {wxID_STATIC, "\n", "wxID_STATIC"},
        QTR_STATISTIC_HEADERS(10111, 10117, 10120, 10124, 10127, 10130)};
    column->Add(qtr::build_statistic_columns(*this, parent, 2, grid), 0, wxALL, 5);

    auto* note = new wxStaticBoxSizer(new wxStaticBox(parent, wxID_ANY, wxGetTranslation("NOTE")),
                                      wxHORIZONTAL);
    column->Add(note, 0, wxALL, 5);
    // Proportion 1 in a horizontal sizer together with wxEXPAND lets the text fill the note box in
    // both directions.
    note->Add(qtr::make_text(parent, {10133,
                                      "Radius of Gyration Area-Weighted Mean (GYRATE_AM) is "
                                      "equivalent to Correlation Length (CL) as used in the "
                                      "literature.",
                                      " IDC_STATIC_NOTE"}),
              1, wxEXPAND | wxALL, 5);
}

namespace qtr {

// Derives the sentence from the model on each call and keeps no copy, so the label cannot hold on
// to an older setting after a refresh.
void CPNL_ClassAreaEdge::refresh_BkBgProportion() {
    m_LBL_BkBgEdge->SetLabel(CEdgeShareRow::sentence(*m_Model));
}

// Only UPDATE_ALL and UPDATE_BGND_PART_EDGE touch the label; other codes leave it alone.
void CPNL_ClassAreaEdge::show_Parameters(int code) {
    if (code == UPDATE_ALL || code == UPDATE_BGND_PART_EDGE)
        refresh_BkBgProportion();
}

// Does not set the label itself: in this file the text changes only through
// refresh_BkBgProportion.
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
