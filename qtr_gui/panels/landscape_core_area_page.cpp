/*
 * Joins the landscape core area form to the shared core area layout, then takes one metric's box
 * out of view. The box stays in the page's arrays, so loading and saving still pass through it.
 */
#include "qtr_gui/panels/landscape_pages.h"
#include "qtr_gui/panels/metric_layouts.h"

namespace {

constexpr qtr::PageFrame kFrame{qtr::MetricPage::LandscapeCoreArea,
                                "ID_CPNL_LANDSCAPE_CORE_AREA",
                                10481,
                                "ID_SCROLLEDWINDOW9",
                                66,
                                61,
                                -1,
                                -1,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_LandscapeCoreAreaBASE)

#define QTR_THIS_PAGE_LandscapeCoreArea(x) x
#define QTR_EVENT_FORM CPNL_LandscapeCoreAreaBASE
wxBEGIN_EVENT_TABLE(CPNL_LandscapeCoreAreaBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_LandscapeCoreAreaBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_LandscapeCoreAreaBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_core_area_metrics(*this, parent, column);
    // The analysis writes no landscape core area percentage: the box is kept, out of
    // sight, so that a loaded selection survives the page's writes.
    for (std::size_t i = 0; i < m_Table.size(); ++i)
        if (m_Table[i]->metric == qtr::lCPLAND) {
            // Table and boxes share one index, so entry i of one belongs to entry i of the other.
            // A hidden, disabled check box still answers GetValue and SetValue: a status loaded as
            // true is written back as true.
            m_Boxes[i]->Hide();
            m_Boxes[i]->Disable();
        }
}
