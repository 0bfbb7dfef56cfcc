/*
 * Describes the area and edge form of the patch notebook and fills in its metric rows. One
 * constant holds the frame settings and the other the captions and column headers, and
 * build_Metrics passes the latter to the shared deviation layout. The event table belongs to the
 * BASE form and takes its metric box entries from an include made while the two page macros are
 * defined.
 */
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/patch_pages.h"

namespace {

constexpr qtr::PageFrame kFrame{qtr::MetricPage::PatchAreaEdge,
                                "ID_CPNL_PATCH_AREA_EDGE",
                                10006,
                                "ID_SCROLLEDWINDOW3",
                                -1,
                                -1,
                                600,
                                400,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                true};

// The initializer is positional: class caption, landscape caption, then the headers CSD, CPS, LSD
// and LPS. The captions take wxID_ANY, so only the headers have fixed ids.
qtr::DeviationGroups const kLayout{{wxID_ANY, "Class-Level Deviations", ""},
                                   {wxID_ANY, "Landscape-Level Deviations", ""},
                                   {{10231, "Standard\nDeviation  (CSD)", "IDC_STATIC_CSD"},
                                    {10232, "Percentile\n (CPS)", "IDC_STATIC_CPS"},
                                    {10233, "Standard\nDeviation  (LSD)", "IDC_STATIC_LSD"},
                                    {10234, "Percentile\n(LPS)", "IDC_STATIC_LPS"}}};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_PatchAreaEdgeBASE)

#define QTR_THIS_PAGE_PatchAreaEdge(x) x
#define QTR_EVENT_FORM CPNL_PatchAreaEdgeBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchAreaEdgeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchAreaEdgeBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_PatchAreaEdgeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_deviation_groups(*this, parent, column, 0, kLayout);
}
