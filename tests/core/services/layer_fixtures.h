/*
 * Builds small layers for the layer tests and reads them back. A record made by int_info gives the
 * size and special values, int_layer fills a layer from it row by row, and stored and exported
 * return the coded cells and the class values. All of them work on the user window, which lies
 * inside the layer's frame.
 */
#pragma once

#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"

#include <memory>
#include <vector>

namespace qtr_test {

// Counts are those of the dataset, without the frame. They are passed on unchecked, so tests can
// also ask for negative or huge sizes.
inline std::shared_ptr<qtr::ILayer_INFO<int>> int_info(int rows, int cols, int no_data = 9999,
                                                       int background = 999) {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"", L"");
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    info->set_CellSize(30.0);
    info->set_NoDataValue(no_data);
    info->set_BackgroundValue(background);
    return info;
}

// A layer filled from dataset rows (all of equal length).
inline std::shared_ptr<qtr::ILayer_INT32> int_layer(std::vector<std::vector<int>> const& rows,
                                                    int no_data = 9999, int background = 999) {
    // The first row sets the width for all rows, since import_Row takes a bare pointer without a
    // length. There has to be at least one row.
    auto layer = qtr::Mk_LayerINT32(int_info(
        static_cast<int>(rows.size()), static_cast<int>(rows.at(0).size()), no_data, background));
    for (std::size_t r = 0; r < rows.size(); ++r)
        layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
    return layer;
}

// Stored cells of the user window, row by row.
inline std::vector<std::vector<int>> stored(qtr::ILayer_INT32 const& layer) {
    std::vector<std::vector<int>> out;
    for (int r = layer.usr_row_bgn(); r < layer.usr_row_end(); ++r) {
        out.emplace_back();
        for (int c = layer.usr_col_bgn(); c < layer.usr_col_end(); ++c)
            out.back().push_back(layer.get_Cell(r, c));
    }
    return out;
}

// row is a framed index, so the first dataset row is 1.
inline std::vector<int> exported(qtr::ILayer_INT32 const& layer, int row) {
    std::vector<int> out(static_cast<std::size_t>(layer.usr_col_end() - layer.usr_col_bgn()));
    layer.export_Row(row, out.data());
    return out;
}

} // namespace qtr_test
