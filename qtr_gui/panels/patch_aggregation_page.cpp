/*
 * Builds the aggregation form of the patch notebook and keeps its search radius row in step with
 * the model. The form's build_Metrics places one "Isolation" box holding the metric grid and the
 * radius row, and its event table sends the radius button to a virtual handler. The page class
 * overrides that handler to open the editor, and show_Parameters rewrites the label when an update
 * code concerns it.
 */
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"
#include "qtr_gui/panels/patch_pages.h"

#include <wx/intl.h>
#include <wx/statbox.h>

namespace {

// Both ids are used when the row is built, and the button's again in the event table; a mismatch
// there would leave the button without its handler.
constexpr int kSearchRadiusLabelId = 10412;
constexpr int kSearchRadiusButtonId = 10255;

constexpr qtr::PageFrame kFrame =
    qtr::usual_frame(qtr::MetricPage::PatchAggregation, "ID_CPNL_PATCH_AGGREGATION", 10478,
                     "ID_SCROLLEDWINDOW7", 100, 100, -1, -1, 0, false);

qtr::IsolationGrid const kGrid{4,
                               {{10415, "Class Standard\nDeviation  (CSD)", "IDC_STATIC_CSD"},
                                {10416, "Class Percentile\n (CPS)", "IDC_STATIC_CPS"},
                                {10417, "Landscape Standard\nDeviation  (LSD)", "IDC_STATIC_LSD"},
                                {10418, "Landscape Percentile \n(LPS)", "IDC_STATIC_LPS"}}};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_PatchAggregationBASE, kFrame)

void CPNL_PatchAggregationBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    // The static box is created with the same parent as the controls placed in its sizer.
    auto* isolation = new wxStaticBoxSizer(
        new wxStaticBox(parent, wxID_ANY, wxGetTranslation("Isolation")), wxHORIZONTAL);
    column->Add(isolation, 0, wxALL, 5);

    // This text stands until show_Parameters first writes the model's value, which needs the label
    // pointer to be set by then.
    wxSizer* radius = qtr::build_parameter_row(
        parent,
        {{kSearchRadiusLabelId, "Search radius is unknown.", "IDC_LBL_SEARCH_RADIUS"},
         wxALIGN_RIGHT,
         kSearchRadiusButtonId,
         "ID_BTN_SEARCH_RADIUS_CHANGE"},
        true, m_LBL_SearchRadius, m_BTN_SearchRadiusChange);
    isolation->Add(qtr::build_isolation_grid(*this, parent, 0, 1, kGrid, radius), 0, wxALL, 5);
}

namespace qtr {

// Other codes leave the label alone, so changes elsewhere do not touch it.
void CPNL_PatchAggregation::show_Parameters(int code) {
    if (code == UPDATE_ALL || code == UPDATE_SEARCH_RADIUS)
        m_LBL_SearchRadius->SetLabel(kSearchRadiusRow.sentence(*m_Model));
}

void CPNL_PatchAggregation::OnBTN_SearchRadiusChangeClick(wxCommandEvent&) {
    kSearchRadiusRow.edit(this, *m_Model, m_Owner);
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_PatchAggregation(x) x
#define QTR_EVENT_FORM CPNL_PatchAggregationBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchAggregationBASE,
    wxPanel) QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchAggregationBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kSearchRadiusButtonId, CPNL_PatchAggregationBASE::OnBTN_SearchRadiusChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
