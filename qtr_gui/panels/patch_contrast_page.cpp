/*
 * Describes the contrast form of the patch notebook and fills in its metric rows. The frame
 * constant is used by the button events, the layout constant by build_Metrics, which leaves the
 * placing of controls to the shared deviation layout. The metric box entries are included into the
 * BASE form's event table while the two page macros are defined.
 */
#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/patch_pages.h"

namespace {

constexpr qtr::PageFrame kFrame{qtr::MetricPage::PatchContrast,
                                "ID_CPNL_PATCH_CONTRAST",
                                10092,
                                "ID_SCROLLEDWINDOW6",
                                100,
                                100,
                                -1,
                                -1,
                                5,
                                qtr::kSelectAllId,
                                qtr::kDeselectAllId,
                                qtr::kInvertSelectionId,
                                false};

// Position, not id order, decides the role of an entry: the captions hold 10459 and 10460 although
// they stand before the headers 10455 to 10458.
qtr::DeviationGroups const kLayout{{10459, "Class Level Deviations", ""},
                                   {10460, "Landscape Level Deviations", ""},
                                   {{10455, "Standard\nDeviation  (CSD)", "IDC_STATIC_CSD"},
                                    {10456, "Percentile\n(CPS)", "IDC_STATIC_CPS"},
                                    {10457, "Standard\nDeviation  (LSD)", "IDC_STATIC_LSD"},
                                    {10458, "Percentile\n(LPS)", "IDC_STATIC_LPS"}}};

} // namespace

QTR_METRIC_FORM_DEFINE(CPNL_PatchContrastBASE)

#define QTR_THIS_PAGE_PatchContrast(x) x
#define QTR_EVENT_FORM CPNL_PatchContrastBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchContrastBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchContrastBASE, kFrame)
#include "qtr_gui/panels/metric_box_events.inc"
        wxEND_EVENT_TABLE()

            void CPNL_PatchContrastBASE::build_Metrics(wxWindow* parent, wxBoxSizer* column) {
    qtr::build_deviation_groups(*this, parent, column, 0, kLayout);
}
