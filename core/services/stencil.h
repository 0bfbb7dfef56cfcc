#pragma once

#include <cstdint>
#include <vector>

// Window shape, as the model stores it for every windowed strategy.
enum enumKernelShape : int { KERNEL_SQUARE = 0, KERNEL_CIRCLE = 1, KERNEL_HEXAGON = 2 };

namespace qtr {

// How a stencil reads its size.
enum enumStencilType : int {
    STENCIL_RADIUS = 0, // side 2 * (size + margin) + 1
    STENCIL_SIDE = 1,   // side size + 2 * margin
};

// The mask of one sampling window and its position over a layer. Codes: 0 inside the
// window shape, 1 rim (outside a circle, touching an inside cell along a row or column),
// 2 anything else. The matrix is fixed at construction; the placement fields are set by
// the sampling code before each copy.
class CStencil {
public:
    // Square and circle only; any other shape leaves every cell outside. A circle asked
    // for with margin 0 gets margin 1, since its rim lies in the margin. Throws
    // std::bad_alloc, before allocating, for a negative side or a matrix above
    // 2,147,483,647 codes.
    CStencil(enumStencilType type, enumKernelShape shape, int size, int margin);
    CStencil(CStencil const&) = delete;
    CStencil& operator=(CStencil const&) = delete;

    int code(int row, int col) const { return row_table[row][col]; }
    // Centres the stencil on the layer cell (row, col).
    void place(int row, int col) {
        origin_row = row - rows / 2;
        origin_col = col - cols / 2;
        centre_row = row;
        centre_col = col;
    }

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
    enumStencilType type = STENCIL_RADIUS;
    enumKernelShape shape = KERNEL_SQUARE;
};

} // namespace qtr
