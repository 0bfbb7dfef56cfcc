/*
 * Describes the core area form of the patch notebook and fills in its metric rows. Page-specific
 * settings sit in two constants, one for the frame and its button events, the other for the
 * captions and headers that build_Metrics gives to the shared deviation layout. The event table of
 * the BASE form includes the metric box entries while the two page macros are defined.
 */
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/patch_pages.h"

namespace {

constexpr qtr::PageFrame kFrame{qtr::MetricPage::PatchCoreArea,
                                "ID_CPNL_PATCH_CORE_AREA",
                                10011,
                                "ID_SCROLLEDWINDOW5",
                                100,
                                100,
                                -1,
                                -1,
                                0,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

// The ids do not run in step with the positions: the class group has 10370 to 10372 with its
// caption first, the landscape group 10383 to 10385 with its caption last.
qtr::DeviationGroups const kLayout{{10370, "Class Level Deviations", ""},
                                   {10385, "Landscape Level Deviations", ""},
                                   {{10371, "Standard\nDeviation  (CSD)", "IDC_STATIC_CSD"},
                                    {10372, "Percentile\n(CPS)", "IDC_STATIC_CPS"},
                                    {10383, "Standard\nDeviation  (LSD)", "IDC_STATIC_LSD"},
                                    {10384, "Percentile\n(LPS)", "IDC_STATIC_LPS"}}};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_PatchCoreAreaBASE)

#define QTR_THIS_PAGE_PatchCoreArea(x) x
#define QTR_EVENT_FORM CPNL_PatchCoreAreaBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchCoreAreaBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchCoreAreaBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_PatchCoreAreaBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_deviation_groups(*this, parent, column, 0, kLayout);
}
