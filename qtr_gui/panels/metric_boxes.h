#pragma once

// The table of every metric check box, made from metric_boxes.def, and what the pages
// ask of it. Needs no window.

#include "core/metrics/metrics.h"

#include <wx/defs.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qtr {

// The pages whose boxes the table holds.
enum class MetricPage {
    PatchAreaEdge,
    PatchShape,
    PatchCoreArea,
    PatchContrast,
    PatchAggregation,
    ClassAreaEdge,
    ClassShape,
    ClassCoreArea,
    ClassContrast,
    ClassAggregation,
    LandscapeAreaEdge,
    LandscapeShape,
    LandscapeCoreArea,
    LandscapeContrast,
    LandscapeAggregation,
    LandscapeDiversity,
    CellConnectedness,
};
inline constexpr int kMetricPageCount = 17;

// A box's column: the patch value box and its four deviations, the six summary
// statistics of a distributed metric, or a labelled single box.
enum class BoxColumn { Value, CSD, CPS, LSD, LPS, MN, AM, MD, RA, SD, CV, Single };

struct MetricBox {
    MetricPage page;
    int place;
    // The first box of its row; the rows of a page follow one another in the table.
    bool row_start;
    BoxColumn column;
    int window_id;
    char const* name;
    // The value or single box's label, or the row label of a statistic row.
    char const* label;
    int label_id;
    char const* label_name;
    char const* tip_name;
    char const* acronym;
    int metric;
};

// clang-format off
// A twin token stands for a class page and its landscape page, which share these rows.
#define QTR_PAGES_PatchAreaEdge(F, ...) F(PatchAreaEdge, p, __VA_ARGS__)
#define QTR_PAGES_PatchShape(F, ...) F(PatchShape, p, __VA_ARGS__)
#define QTR_PAGES_PatchCoreArea(F, ...) F(PatchCoreArea, p, __VA_ARGS__)
#define QTR_PAGES_PatchContrast(F, ...) F(PatchContrast, p, __VA_ARGS__)
#define QTR_PAGES_PatchAggregation(F, ...) F(PatchAggregation, p, __VA_ARGS__)
#define QTR_PAGES_ClassAreaEdge(F, ...) F(ClassAreaEdge, c, __VA_ARGS__)
#define QTR_PAGES_ClassShape(F, ...) F(ClassShape, c, __VA_ARGS__)
#define QTR_PAGES_ClassAggregation(F, ...) F(ClassAggregation, c, __VA_ARGS__)
#define QTR_PAGES_LandscapeAreaEdge(F, ...) F(LandscapeAreaEdge, l, __VA_ARGS__)
#define QTR_PAGES_LandscapeShape(F, ...) F(LandscapeShape, l, __VA_ARGS__)
#define QTR_PAGES_LandscapeAggregation(F, ...) F(LandscapeAggregation, l, __VA_ARGS__)
#define QTR_PAGES_LandscapeDiversity(F, ...) F(LandscapeDiversity, l, __VA_ARGS__)
#define QTR_PAGES_CellConnectedness(F, ...) F(CellConnectedness, x, __VA_ARGS__)
#define QTR_PAGES_ShapeTwin(F, ...) F(ClassShape, c, __VA_ARGS__) F(LandscapeShape, l, __VA_ARGS__)
#define QTR_PAGES_CoreAreaTwin(F, ...)                                                            \
    F(ClassCoreArea, c, __VA_ARGS__) F(LandscapeCoreArea, l, __VA_ARGS__)
#define QTR_PAGES_ContrastTwin(F, ...)                                                            \
    F(ClassContrast, c, __VA_ARGS__) F(LandscapeContrast, l, __VA_ARGS__)

// Each row turns into QTR_BOX(page, level prefix, place, first, column, suffix, id, name,
// label, label id, label name, tool-tip name, acronym), one per box; a user of the table
// defines QTR_BOX and includes metric_boxes.def.
#define QTR_DEV_BOXES(pg, lv, place, label, tip, acr, vid, vname, csd, csdn, cps, cpsn, lsd,   \
                      lsdn, lps, lpsn)                                                          \
    QTR_BOX(pg, lv, place, true, Value, , vid, vname, label, wxID_ANY, "", tip, acr)            \
    QTR_BOX(pg, lv, place, false, CSD, _CSD, csd, csdn, label, wxID_ANY, "", tip, acr)          \
    QTR_BOX(pg, lv, place, false, CPS, _CPS, cps, cpsn, label, wxID_ANY, "", tip, acr)          \
    QTR_BOX(pg, lv, place, false, LSD, _LSD, lsd, lsdn, label, wxID_ANY, "", tip, acr)          \
    QTR_BOX(pg, lv, place, false, LPS, _LPS, lps, lpsn, label, wxID_ANY, "", tip, acr)
#define QTR_STAT_BOXES(pg, lv, place, label, lid, lname, tip, acr, mn, mnn, am, amn, md, mdn,  \
                       ra, ran, sd, sdn, cv, cvn)                                               \
    QTR_BOX(pg, lv, place, true, MN, _MN, mn, mnn, label, lid, lname, tip, acr)                 \
    QTR_BOX(pg, lv, place, false, AM, _AM, am, amn, label, lid, lname, tip, acr)                \
    QTR_BOX(pg, lv, place, false, MD, _MD, md, mdn, label, lid, lname, tip, acr)                \
    QTR_BOX(pg, lv, place, false, RA, _RA, ra, ran, label, lid, lname, tip, acr)                \
    QTR_BOX(pg, lv, place, false, SD, _SD, sd, sdn, label, lid, lname, tip, acr)                \
    QTR_BOX(pg, lv, place, false, CV, _CV, cv, cvn, label, lid, lname, tip, acr)
#define QTR_SINGLE_BOX(pg, lv, place, label, tip, acr, id, name)                                \
    QTR_BOX(pg, lv, place, true, Single, , id, name, label, wxID_ANY, "", tip, acr)

#define QTR_ROW_DEV(pages, ...) QTR_PAGES_##pages(QTR_DEV_BOXES, __VA_ARGS__)
#define QTR_ROW_STAT(pages, ...) QTR_PAGES_##pages(QTR_STAT_BOXES, __VA_ARGS__)
#define QTR_ROW_SINGLE(pages, ...) QTR_PAGES_##pages(QTR_SINGLE_BOX, __VA_ARGS__)
// clang-format on

// Every box, page by page in row order.
inline constexpr MetricBox kMetricBoxes[] = {
#define QTR_BOX(pg, lv, place, first, col, sfx, id, name, label, lid, lname, tip, acr)             \
    {MetricPage::pg, place, first, BoxColumn::col,   id, name, label, lid,                         \
     lname,          tip,   #acr,  qtr::lv##acr##sfx},
#include "qtr_gui/panels/metric_boxes.def"
#undef QTR_BOX
};
inline constexpr std::size_t kMetricBoxCount = sizeof(kMetricBoxes) / sizeof(kMetricBoxes[0]);

// How many boxes a page has; a form base sizes its box pointers with it.
constexpr std::size_t box_count(MetricPage page) {
    std::size_t n = 0;
    for (auto const& box : kMetricBoxes)
        if (box.page == page)
            ++n;
    return n;
}

// A page's boxes in row order.
std::vector<MetricBox const*> page_boxes(MetricPage page);

// The page's level: a patch, class, landscape or cell page.
char level_prefix(MetricPage page);

// What a box's tool tip says: its row's tool-tip name and the column's ending.
std::string tool_tip(MetricBox const& box);

// Whether the page's boxes show tool tips: the patch and class pages do.
bool has_tool_tips(MetricPage page);

} // namespace qtr
