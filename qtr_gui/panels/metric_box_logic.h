#pragma once

// What a page does with its boxes, over anything with GetValue and SetValue, so that the
// same code drives check boxes and the tests' plain flags.

#include "core/model/model_cat.h"
#include "qtr_gui/panels/metric_boxes.h"

#include <cstddef>
#include <vector>

namespace qtr {

enum class Selection { All, None, Invert };

template <class Box> void select_boxes(Box* const* boxes, std::size_t count, Selection how) {
    for (std::size_t i = 0; i < count; ++i)
        boxes[i]->SetValue(how == Selection::All    ? true
                           : how == Selection::None ? false
                                                    : !boxes[i]->GetValue());
}

// One SetMetricStatus per box; the model tells the tracker only of a real change.
template <class Box>
void save_boxes(IModel_CAT& model, std::vector<MetricBox const*> const& table, Box* const* boxes) {
    for (std::size_t i = 0; i < table.size(); ++i)
        model.SetMetricStatus(table[i]->metric, boxes[i]->GetValue());
}

// One GetMetricStatus per box into a flag that starts false; setting a box from code
// raises no event, so nothing is written back.
template <class Box>
void show_boxes(IModel_CAT& model, std::vector<MetricBox const*> const& table, Box* const* boxes) {
    bool selected = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        model.GetMetricStatus(table[i]->metric, selected);
        boxes[i]->SetValue(selected);
    }
}

} // namespace qtr
