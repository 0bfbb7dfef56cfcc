#pragma once

#include <cstdint>
#include <vector>

namespace qtr {

// The mask of one sampling window and its position over a layer. Codes: 0 inside the
// window shape, 1 rim (outside a circle, touching an inside cell along a row or column),
// 2 anything else. The matrix is fixed at construction; the placement fields are set by
// the sampling code before each copy.
class CStencil {
public:
    // type 0: size is a radius (side 2 * (size + margin) + 1); type 1: size is the side
    // (side size + 2 * margin). shape 0 square, 1 circle; any other shape has no inside.
    CStencil(int type, int shape, int size, int margin);
    CStencil(CStencil const&) = delete;
    CStencil& operator=(CStencil const&) = delete;

    int code(int row, int col) const { return row_table[row][col]; }

    std::vector<std::int32_t> cells;
    std::vector<std::int32_t*> row_table;
    std::int32_t origin_row = 0;
    std::int32_t origin_col = 0;
    std::int32_t centre_row = 0;
    std::int32_t centre_col = 0;
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    std::int32_t size = 0;
    std::int32_t margin = 0;
    std::int32_t type = 0;
    std::int32_t shape = 0;
};

} // namespace qtr
