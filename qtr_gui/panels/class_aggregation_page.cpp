/*
 * Lays out the class aggregation page and keeps its two parameter sentences current. build_Metrics
 * creates the controls and hands the label and button members to the row builders. After that,
 * show_Parameters rewrites the labels from the model according to an update code, and the two
 * button handlers pass the model and the owner to the matching row's edit.
 */
#include "qtr_gui/panels/class_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

#include <wx/intl.h>
#include <wx/statbox.h>
#include <wx/statline.h>

namespace {

// This id and the next tie the buttons made in build_Metrics to the entries at the end of the
// event table, so both places have to use the same constants.
constexpr int kSearchRadiusButtonId = 10255;
constexpr int kThresholdButtonId = 10256;

constexpr qtr::PageFrame kFrame =
    qtr::usual_frame(qtr::MetricPage::ClassAggregation, "ID_CPNL_CLASS_AGGREGATION", 10482,
                     "ID_SCROLLEDWINDOW10", 66, 61, -1, -1, 0, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_ClassAggregationBASE, kFrame)

void CPNL_ClassAggregationBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    auto* isolation = new wxStaticBoxSizer(
        new wxStaticBox(parent, 10261, wxGetTranslation("Isolation")), wxVERTICAL);
    column->Add(isolation, 0, wxALL, 5);

    // Built before the grid because build_isolation_grid takes the finished row as an argument and
    // places it.
    wxSizer* radius =
        qtr::build_parameter_row(parent,
                                 {{10259, "Search radius is unknown.", "ID_LBL_SEARCH_RADIUS"},
                                  wxALIGN_RIGHT,
                                  kSearchRadiusButtonId,
                                  "ID_BTN_SEARCH_RADIUS_CHANGE"},
                                 true, m_LBL_SearchRadius, m_BTN_SearchRadiusChange);
    // Being static, the grid description is initialised on the first call only and reused by later
    // ones.
    static qtr::IsolationGrid const grid{
        6, QTR_STATISTIC_HEADERS(10274, 10275, 10276, 10277, 10278, 10279)};
    isolation->Add(qtr::build_isolation_grid(*this, parent, 0, 1, grid, radius), 0,
                   wxALIGN_RIGHT | wxALL, 5);
    isolation->Add(new wxStaticLine(parent, wxID_STATIC, wxDefaultPosition, wxDefaultSize,
                                    wxLI_HORIZONTAL, "wxID_STATIC"),
                   0, wxEXPAND | wxALL, 5);

    auto* connectance = new wxBoxSizer(wxHORIZONTAL);
    isolation->Add(connectance, 0, wxALL, 5);
    connectance->Add(qtr::build_single_column(*this, parent, 2, nullptr), 0,
                     wxALIGN_CENTER_VERTICAL);
    // A 4 by 4 spacer with a border of 5 on all sides, so the gap between the metric column and
    // the threshold row is 5 + 4 + 5 = 14 pixels.
    connectance->Add(4, 4, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    connectance->Add(
        qtr::build_parameter_row(parent,
                                 {{10352, "Threshold distance is unknown.", "IDC_STATIC"},
                                  wxALIGN_LEFT,
                                  kThresholdButtonId,
                                  "ID_BTN_THRESHOLD_CHANGE"},
                                 false, m_LBL_Threshold, m_BTN_ThresholdChange),
        0, wxALIGN_CENTER_VERTICAL);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    column->Add(groups, 0, wxEXPAND | wxALL, 5);
    static qtr::PageText const subdivision{wxID_ANY, "Subdivision", ""};
    static qtr::PageText const aggregation{wxID_ANY, "Aggregation", ""};
    // The layout calls in this method use the indices 0 to 4, each once: 0 and 1 in the isolation
    // grid, 2 beside the threshold row, 3 and 4 here.
    groups->Add(qtr::build_single_column(*this, parent, 3, &subdivision), 0, wxALL, 5);
    groups->Add(qtr::build_single_column(*this, parent, 4, &aggregation), 0, wxALL, 5);
}

namespace qtr {

// UPDATE_THRESHOLD_DISTANCE rewrites only the second label, while UPDATE_ALL and
// UPDATE_SEARCH_RADIUS rewrite both. Other codes leave both as they are.
void CPNL_ClassAggregation::show_Parameters(int code) {
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS)
        m_LBL_SearchRadius->SetLabel(kSearchRadiusRow.sentence(*m_Model));
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS || code == UPDATE_THRESHOLD_DISTANCE)
        m_LBL_Threshold->SetLabel(kThresholdRow.sentence(*m_Model));
}

void CPNL_ClassAggregation::OnBTN_SearchRadiusChangeClick(wxCommandEvent&) {
    kSearchRadiusRow.edit(this, *m_Model, m_Owner);
}

void CPNL_ClassAggregation::OnBTN_ThresholdChangeClick(wxCommandEvent&) {
    kThresholdRow.edit(this, *m_Model, m_Owner);
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_ClassAggregation(x) x
#define QTR_EVENT_FORM CPNL_ClassAggregationBASE
// The entries name handlers of the base class, while the two parameter handlers have their bodies
// in the derived qtr class.
wxBEGIN_EVENT_TABLE(CPNL_ClassAggregationBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_ClassAggregationBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kSearchRadiusButtonId, CPNL_ClassAggregationBASE::OnBTN_SearchRadiusChangeClick)
    EVT_BUTTON(kThresholdButtonId, CPNL_ClassAggregationBASE::OnBTN_ThresholdChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
