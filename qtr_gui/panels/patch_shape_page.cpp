/*
 * Describes the shape form of the patch notebook and fills in its metric rows. The frame constant
 * also serves the button events, and build_Metrics hands the captions and headers to the shared
 * deviation layout. The BASE form's event table takes in the metric box entries by an include made
 * while the two page macros are defined.
 */
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/patch_pages.h"

namespace {

constexpr qtr::PageFrame kFrame{qtr::MetricPage::PatchShape,
                                "ID_CPNL_PATCH_SHAPE",
                                10007,
                                "ID_SCROLLEDWINDOW4",
                                -1,
                                -1,
                                -1,
                                -1,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

// Ids run on within each group, caption first: 10243 to 10245 for the class group, 10268 to 10270
// for the landscape group. The initializer lists both captions before any header.
qtr::DeviationGroups const kLayout{{10243, "Class Level Deviations", ""},
                                   {10268, "Landscape Level Deviations", ""},
                                   {{10244, "Standard\nDeviation  (CSD)", "IDC_STATIC_CSD"},
                                    {10245, "Percentile \n(CPS)", "IDC_STATIC_CPS"},
                                    {10269, "Standard\nDeviation  (LSD)", "IDC_STATIC_LSD"},
                                    {10270, "Percentile\n(LPS)", "IDC_STATIC_LPS"}}};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_PatchShapeBASE)

#define QTR_THIS_PAGE_PatchShape(x) x
#define QTR_EVENT_FORM CPNL_PatchShapeBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchShapeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchShapeBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_PatchShapeBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_deviation_groups(*this, parent, column, 0, kLayout);
}
