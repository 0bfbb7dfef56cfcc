/*
 * Builds the landscape diversity form, whose layout is put together here from three single-column
 * groups and one parameter row. The row shows the maximum number of classes as a sentence, and its
 * button opens the edit. After an edit the page refreshes itself through Data_Show, without going
 * through an owner.
 */
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/parameter_rows.h"

namespace {

constexpr int kMaxClassButtonId = 10255;

constexpr qtr::PageFrame kFrame =
    qtr::usual_frame(qtr::MetricPage::LandscapeDiversity, "ID_CPNL_LANDSCAPE_DIVERSITY", 10488,
                     "ID_SCROLLEDWINDOW16", 66, 61, -1, -1, 0, false);

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeDiversityBASE, kFrame)

void CPNL_LandscapeDiversityBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 0, wxALL, 5);

    auto* left = new wxBoxSizer(wxVERTICAL);
    row->Add(left, 0, wxALL, 5);
    left->Add(qtr::build_single_column(*this, parent, 0, nullptr), 0, wxALL, 5);
    static qtr::PageText const untitled{wxID_ANY, "", ""};
    // The returned sizer is kept because the class-number row is added to it below, which puts
    // that row inside group 1.
    wxSizer* relative = qtr::build_single_column(*this, parent, 1, &untitled);
    left->Add(relative, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    auto* classes = new wxBoxSizer(wxHORIZONTAL);
    relative->Add(classes, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // A spacer 1 pixel wide and 0 high; with the border of 5 on all sides it takes up 11 by 10
    // pixels.
    classes->Add(1, 0, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    classes->Add(qtr::build_parameter_row(
                     parent,
                     {{10228, "The maximum number of classes is unknown.", "IDC_STATIC_NCLASSES"},
                      wxALIGN_RIGHT,
                      kMaxClassButtonId,
                      "ID_BTN_MAX_CLASS_NUMBER_CHANGE"},
                     false, m_LBL_MaxClassNumber, m_BTN_MaxClassNumberChange),
                 0, wxALIGN_CENTER_VERTICAL);

    row->Add(1, 0, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(qtr::build_single_column(*this, parent, 2, nullptr), 0, wxALL, 5);
}

namespace qtr {

void CPNL_LandscapeDiversity::Data_Show(IUpdateableWND*, int code) {
    // Partial update codes are dropped; only a full update reloads the boxes and the sentence.
    if (code != UPDATE_ALL)
        return;
    show_Boxes();
    m_LBL_MaxClassNumber->SetLabel(CMaxClassRow::sentence(*m_Model));
}

void CPNL_LandscapeDiversity::OnBTN_MaxClassNumberChangeClick(wxCommandEvent&) {
    // UPDATE_ALL is the one code Data_Show does not drop, and the null owner does no harm because
    // that parameter is never read.
    CMaxClassRow::edit(this, *m_Model, [this] { Data_Show(nullptr, UPDATE_ALL); });
}

} // namespace qtr

// clang-format off
#define QTR_THIS_PAGE_LandscapeDiversity(x) x
#define QTR_EVENT_FORM CPNL_LandscapeDiversityBASE
// The entries name the form's handlers, but these are virtual, so a click reaches the override in
// the derived page.
wxBEGIN_EVENT_TABLE(CPNL_LandscapeDiversityBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeDiversityBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
    EVT_BUTTON(kMaxClassButtonId, CPNL_LandscapeDiversityBASE::OnBTN_MaxClassNumberChangeClick)
wxEND_EVENT_TABLE()
    // clang-format on
