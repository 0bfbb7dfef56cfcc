#include "core/services/stencil.h"

namespace qtr {

CStencil::CStencil(int type_, int shape_, int size_, int margin_)
    : size(size_), margin(margin_), type(type_), shape(shape_) {
    int const side = type == 0 ? 2 * (size + margin) + 1 : size + 2 * margin;
    rows = cols = side;
    std::size_t const n = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    cells.assign(n, 2);
    row_table.resize(static_cast<std::size_t>(side));
    for (int r = 0; r < side; ++r)
        row_table[static_cast<std::size_t>(r)] = cells.data() + static_cast<std::size_t>(r) * side;

    int const lo = margin;
    int const hi = side - margin - 1;
    if (shape == 0) {
        for (int r = lo; r <= hi; ++r)
            for (int c = lo; c <= hi; ++c)
                row_table[r][c] = 0;
    } else if (shape == 1) {
        int const cr = rows / 2;
        int const cc = cols / 2;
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
                    if (nr >= 0 && nr < rows && nc >= 0 && nc < cols && row_table[nr][nc] == 2)
                        row_table[nr][nc] = 1;
                }
            }
    }
    // Other shapes have no defined geometry: every cell stays outside.
}

} // namespace qtr
