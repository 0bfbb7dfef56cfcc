/*
 * Builds the square code matrix of a sampling window. The constructor checks the side length
 * first, fills every cell with 2, then marks the inside cells 0 and, for a circle, the rim cells
 * 1. row_table points into cells, so cells must not be resized after construction.
 */
#include "core/services/stencil.h"

#include <cstdint>
#include <limits>
#include <new>

namespace qtr {

namespace {

std::int64_t checked_side(enumStencilType type, std::int64_t size, std::int64_t margin) {
    // Size 3 with margin 1 gives 2 * 4 + 1 = 9 as a radius and 3 + 2 = 5 as a side.
    std::int64_t const side = type == STENCIL_RADIUS ? 2 * (size + margin) + 1 : size + 2 * margin;
    std::int64_t const limit = std::numeric_limits<std::int32_t>::max();
    // side * side must fit 32 bits; compare without forming a product that could overflow.
    if (side < 0 || (side > 0 && side > limit / side))
        throw std::bad_alloc();
    return side;
}

} // namespace

// The margin tests the parameter shape_, because the member shape is declared later and is not yet
// set.
CStencil::CStencil(enumStencilType type_, enumKernelShape shape_, int size_, int margin_)
    : size(size_), margin(shape_ == KERNEL_CIRCLE && margin_ < 1 ? 1 : margin_), type(type_),
      shape(shape_) {
    int const side = static_cast<int>(checked_side(type, size, margin));
    rows = cols = side;
    std::size_t const n = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    cells.assign(n, 2);
    row_table.resize(static_cast<std::size_t>(side));
    for (int r = 0; r < side; ++r)
        row_table[static_cast<std::size_t>(r)] = cells.data() + static_cast<std::size_t>(r) * side;

    // The inside lies between the margins: side 9 with margin 1 covers indices 1 to 7.
    int const lo = margin;
    int const hi = side - margin - 1;
    if (shape == KERNEL_SQUARE) {
        for (int r = lo; r <= hi; ++r)
            for (int c = lo; c <= hi; ++c)
                row_table[r][c] = 0;
    } else if (shape == KERNEL_CIRCLE) {
        int const cr = rows / 2;
        int const cc = cols / 2;
        // Compares squared distances in 64 bits, avoiding roots and overflow. Radius 1 with margin
        // 1 gives a 5 by 5 matrix with 5 inside cells, 8 rim cells and 12 others.
        std::int64_t const limit = static_cast<std::int64_t>(size) * size;
        for (int r = lo; r <= hi; ++r)
            for (int c = lo; c <= hi; ++c) {
                std::int64_t const dr = r - cr;
                std::int64_t const dc = c - cc;
                if (dr * dr + dc * dc <= limit)
                    row_table[r][c] = 0;
            }
        // Rim: outside cells that touch an inside cell along a row or column.
        int const dr[4] = {-1, 1, 0, 0};
        int const dc[4] = {0, 0, -1, 1};
        for (int r = lo; r <= hi; ++r)
            for (int c = lo; c <= hi; ++c) {
                if (row_table[r][c] != 0)
                    continue;
                for (int k = 0; k < 4; ++k) {
                    int const nr = r + dr[k];
                    int const nc = c + dc[k];
                    // Only cells still at 2 change, so inside cells keep 0; rim cells are not 0,
                    // so the rim does not spread.
                    if (nr >= 0 && nr < rows && nc >= 0 && nc < cols && row_table[nr][nc] == 2)
                        row_table[nr][nc] = 1;
                }
            }
    }
    // Other shapes have no defined geometry: every cell stays outside.
}

} // namespace qtr
