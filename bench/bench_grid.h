#pragma once

// A generated clustered landscape as the analysis reads it: a frame of one cell, cells of
// 10 m, classes up to 12 with background 2.

#include "core/analysis/analysis_inputs.h"
#include "landscape_gen.h"

#include <memory>
#include <vector>

namespace qtr_bench {

struct ClusteredGrid {
    std::vector<int32_t> cells;
    qtr::CGridView view;
    std::shared_ptr<qtr::CClassInfo> info;

    explicit ClusteredGrid(int32_t side, unsigned fresh_per_mille = 15)
        : cells(generate_clustered(side, 42u + static_cast<unsigned>(side), fresh_per_mille)),
          info(std::make_shared<qtr::CClassInfo>()) {
        view.cells = cells.data();
        view.rows = view.cols = side + 2;
        view.row_bgn = view.col_bgn = 1;
        view.row_end = view.col_end = side + 1;
        view.cell_size = 10.0;
        info->background.assign(13, 0);
        info->background[2] = 1;
        info->cells_bg_not = static_cast<double>(side) * side;
    }
};

} // namespace qtr_bench
