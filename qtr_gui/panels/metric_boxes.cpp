/*
 * Answers the pages' questions about the constant box table: which boxes a page has, what level it
 * belongs to and what its tool tips say. It keeps no state of its own.
 */
#include "qtr_gui/panels/metric_boxes.h"

namespace qtr {

std::vector<MetricBox const*> page_boxes(MetricPage page) {
    std::vector<MetricBox const*> boxes;
    // The loop variable must stay a reference: the stored pointers then lead into the static
    // table, while those to a copy would dangle.
    for (auto const& box : kMetricBoxes)
        if (box.page == page)
            boxes.push_back(&box);
    return boxes;
}

char level_prefix(MetricPage page) {
    // Tested first because CellConnectedness is the last enumerator and would pass the landscape
    // test too. The tests then run down the enum order: ClassShape fails the landscape test,
    // passes the class one and gives 'c'.
    if (page == MetricPage::CellConnectedness)
        return 'x';
    if (page >= MetricPage::LandscapeAreaEdge)
        return 'l';
    if (page >= MetricPage::ClassAreaEdge)
        return 'c';
    return 'p';
}

bool has_tool_tips(MetricPage page) {
    char const level = level_prefix(page);
    return level == 'p' || level == 'c';
}

std::string tool_tip(MetricBox const& box) {
    std::string tip = box.tip_name;
    switch (box.column) {
    case BoxColumn::Value:
    case BoxColumn::Single:
        break;
    case BoxColumn::CSD:
        tip += ", Class-level standard deviation";
        break;
    case BoxColumn::CPS:
        tip += ", Class-level percentile";
        break;
    case BoxColumn::LSD:
        tip += ", Landscape-level standard deviation";
        break;
    case BoxColumn::LPS:
        tip += ", Landscape-level percentile";
        break;
    case BoxColumn::MN:
        tip += ", class-level mean";
        break;
    case BoxColumn::AM:
        tip += ", class-level area-weighted mean";
        break;
    case BoxColumn::MD:
        tip += ", class-level median";
        break;
    case BoxColumn::RA:
        tip += ", class-level range";
        break;
    case BoxColumn::SD:
        tip += ", class-level standard deviation";
        break;
    case BoxColumn::CV:
        tip += ", class-level coefficient of variation";
        break;
    }
    return tip;
}

} // namespace qtr
