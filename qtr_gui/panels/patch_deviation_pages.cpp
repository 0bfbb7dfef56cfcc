// The four patch pages that lay their rows out in deviation columns: their frames, group
// captions and headers, and their event tables.

#include "qtr_gui/panels/metric_layouts.h"
#include "qtr_gui/panels/patch_pages.h"

namespace {

using qtr::MetricPage;

// These arguments are matched by position, and neighbouring numbers share a type, so swapping two
// of them would still compile. This frame alone passes 600 and 400 and ends in true; the other
// three pass -1 in those places and end in false.
constexpr qtr::PageFrame kAreaEdgeFrame =
    qtr::usual_frame(MetricPage::PatchAreaEdge, "ID_CPNL_PATCH_AREA_EDGE", 10006,
                     "ID_SCROLLEDWINDOW3", -1, -1, 600, 400, 0, true);
constexpr qtr::PageFrame kShapeFrame =
    qtr::usual_frame(MetricPage::PatchShape, "ID_CPNL_PATCH_SHAPE", 10007, "ID_SCROLLEDWINDOW4", -1,
                     -1, -1, -1, 0, false);
// Passes 100 twice after the scrolled window's name, as the contrast frame does, where the
// area-edge and shape frames pass -1.
constexpr qtr::PageFrame kCoreAreaFrame =
    qtr::usual_frame(MetricPage::PatchCoreArea, "ID_CPNL_PATCH_CORE_AREA", 10011,
                     "ID_SCROLLEDWINDOW5", 100, 100, -1, -1, 0, false);
// The only one of the four frames whose ninth argument is 5 rather than 0.
constexpr qtr::PageFrame kContrastFrame =
    qtr::usual_frame(MetricPage::PatchContrast, "ID_CPNL_PATCH_CONTRAST", 10092,
                     "ID_SCROLLEDWINDOW6", 100, 100, -1, -1, 5, false);

// The group captions and the four column headers, ids first.
qtr::DeviationGroups deviation_groups(char const* class_caption, int class_id,
                                      char const* landscape_caption, int landscape_id, int csd,
                                      char const* cps_text, int cps, int lsd, int lps) {
    // Reorders the flat arguments into the nested layout: two captions, then the headers CSD, CPS,
    // LSD, LPS. The CPS text is a parameter because the pages break and space it differently; the
    // other three header texts are the same for all four. For the shape page, csd 10244 and cps
    // 10245 land in the class headers, lsd 10269 and lps 10270 in the landscape ones.
    return {{class_id, class_caption, ""},
            {landscape_id, landscape_caption, ""},
            {{csd, "Standard\nDeviation  (CSD)", "IDC_STATIC_CSD"},
             {cps, cps_text, "IDC_STATIC_CPS"},
             {lsd, "Standard\nDeviation  (LSD)", "IDC_STATIC_LSD"},
             {lps, "Percentile\n(LPS)", "IDC_STATIC_LPS"}}};
}

// Both captions get wxID_ANY here, and they are spelled "Class-Level" and "Landscape-Level" with a
// hyphen, unlike those of the other three pages.
qtr::DeviationGroups const kAreaEdgeLayout =
    deviation_groups("Class-Level Deviations", wxID_ANY, "Landscape-Level Deviations", wxID_ANY,
                     10231, "Percentile\n (CPS)", 10232, 10233, 10234);
qtr::DeviationGroups const kShapeLayout =
    deviation_groups("Class Level Deviations", 10243, "Landscape Level Deviations", 10268, 10244,
                     "Percentile \n(CPS)", 10245, 10269, 10270);
qtr::DeviationGroups const kCoreAreaLayout =
    deviation_groups("Class Level Deviations", 10370, "Landscape Level Deviations", 10385, 10371,
                     "Percentile\n(CPS)", 10372, 10383, 10384);
// The caption ids 10459 and 10460 are higher than the header ids 10455 to 10458, so the arguments
// cannot be filled in by counting upwards.
qtr::DeviationGroups const kContrastLayout =
    deviation_groups("Class Level Deviations", 10459, "Landscape Level Deviations", 10460, 10455,
                     "Percentile\n(CPS)", 10456, 10457, 10458);

} // namespace

// Gives a form its frame-based definitions and its build_Metrics in one step. The BASE forms are
// declared outside namespace qtr, so the macro has to be used at global scope, where the constants
// of the unnamed namespace are still visible.
#define QTR_DEVIATION_FORM(Form, frame, layout)                                                    \
    QTR_METRIC_FORM_DEFINE(Form, frame)                                                            \
    void Form::build_Metrics(wxWindow* parent, wxBoxSizer* column) {                               \
        qtr::build_deviation_groups(*this, parent, column, 0, layout);                             \
    }

// Frame and layout must belong to the same page: all frames share one type, as do all layouts, so
// a mixed pair would compile and show the wrong captions. No semicolon follows because each
// expansion ends with a function body.
QTR_DEVIATION_FORM(CPNL_PatchAreaEdgeBASE, kAreaEdgeFrame, kAreaEdgeLayout)
QTR_DEVIATION_FORM(CPNL_PatchShapeBASE, kShapeFrame, kShapeLayout)
QTR_DEVIATION_FORM(CPNL_PatchCoreAreaBASE, kCoreAreaFrame, kCoreAreaLayout)
QTR_DEVIATION_FORM(CPNL_PatchContrastBASE, kContrastFrame, kContrastLayout)

// clang-format off
#define QTR_THIS_PAGE_PatchAreaEdge(x) x
#define QTR_EVENT_FORM CPNL_PatchAreaEdgeBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchAreaEdgeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchAreaEdgeBASE, kAreaEdgeFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_PatchShape(x) x
#define QTR_EVENT_FORM CPNL_PatchShapeBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchShapeBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchShapeBASE, kShapeFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_PatchCoreArea(x) x
#define QTR_EVENT_FORM CPNL_PatchCoreAreaBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchCoreAreaBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchCoreAreaBASE, kCoreAreaFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()

#define QTR_THIS_PAGE_PatchContrast(x) x
#define QTR_EVENT_FORM CPNL_PatchContrastBASE
wxBEGIN_EVENT_TABLE(CPNL_PatchContrastBASE, wxPanel)
    QTR_METRIC_EVENTS_BUTTONS(CPNL_PatchContrastBASE, kContrastFrame)
#include "qtr_gui/panels/metric_box_events.inc"
wxEND_EVENT_TABLE()
    // clang-format on
