/*
 * Fills a layer from part of another one, or masks it in place, and recounts the census from user
 * cells. Both copies take a clone of the source's census with its counts reset, because the copied
 * cells keep the source's class indices. Each operation first refuses to run while the cells are
 * lent, before it touches census or cells.
 */
#include "core/services/check_map.h"
#include "core/services/layer_int32.h"
#include "core/services/stencil.h"

#include <cstdint>

namespace qtr {

double CLayer_INT32MEM::copy_WND(ILayer_INT32 const* source, CStencil const* stencil,
                                 bool allow_outside) {
    check_NotLent();
    // The window's cells carry the source's class indices.
    m_Census = source->get_Census()->clone();
    m_Census->reset_counts();

    int const background = -2;
    long long inside = 0;
    long long outside = 0;
    for (int i = 0; i < stencil->rows; ++i) {
        int* const cells = m_RowPtr[i];
        for (int j = 0; j < stencil->cols; ++j) {
            int const v = source->get_Cell(stencil->origin_row + i, stencil->origin_col + j);
            switch (stencil->code(i, j)) {
            case 0:
                ++inside;
                if (v < 0) {
                    // Leaves before the recount, so the cells from this one on are not filled and
                    // nothing is registered in the new census.
                    if (!allow_outside)
                        return 1.0;
                    // With 8 inside cells, 2 of them negative in the source, the result is 2 / 8 =
                    // 0.25.
                    ++outside;
                }
                cells[j] = v;
                break;
            case 1:
                cells[j] = v < 0 ? v : -v; // the class kept, moved outside
                break;
            default:
                cells[j] = background;
                break;
            }
        }
    }
    // Frame cells stay out of the census, although the share counts every stencil cell of code 0.
    for (int r = m_UsrRowFirst; r <= m_UsrRowLast; ++r)
        for (int c = m_UsrColFirst; c <= m_UsrColLast; ++c)
            m_Census->register_cell(m_RowPtr[r][c], true);
    // 0/0 (not a number) for a window without inside cells.
    return static_cast<double>(outside) / static_cast<double>(inside);
}

void CLayer_INT32MEM::copy_RECT(ILayer_INT32 const* source, int origin_row, int origin_col) {
    check_NotLent();
    m_Census = source->get_Census()->clone();
    m_Census->reset_counts();
    int const background = -2;
    for (int i = 0; i < m_RowCount; ++i) {
        int* const cells = m_RowPtr[i];
        bool const user_row = i >= m_UsrRowFirst && i <= m_UsrRowLast;
        for (int j = 0; j < m_ColCount; ++j) {
            int v = background;
            if (user_row && j >= m_UsrColFirst && j <= m_UsrColLast) {
                // Widened before the addition, so a large origin cannot overflow. With origin_row
                // -2, framed row 1 maps to -1, beyond the source, and its cells get -2.
                std::int64_t const r = std::int64_t{origin_row} + i;
                std::int64_t const c = std::int64_t{origin_col} + j;
                if (r >= 0 && r < source->get_RowCount() && c >= 0 && c < source->get_ColCount())
                    v = source->get_Cell(static_cast<int>(r), static_cast<int>(c));
                m_Census->register_cell(v, true);
            }
            cells[j] = v;
        }
    }
}

void CLayer_INT32MEM::ApplyMASK(CCheckMap const& map, bool clear) {
    check_NotLent();
    // Cells whose point is not set go uncounted either way; without clear they keep their value.
    m_Census->reset_counts();
    // Signed 64-bit origins let the difference go below zero: column 1 with ox 3 gives -2, which
    // wraps to 18446744073709551614.
    std::int64_t const ox = map.m_OriginX;
    std::int64_t const oy = map.m_OriginY;
    for (int r = m_UsrRowFirst; r <= m_UsrRowLast; ++r) {
        int* const cells = m_RowPtr[r];
        for (int c = m_UsrColFirst; c <= m_UsrColLast; ++c) {
            // A point outside the map counts as set: negative offsets wrap to huge values.
            if (map.IsSet(static_cast<std::uint64_t>(c - ox), static_cast<std::uint64_t>(r - oy)))
                m_Census->register_cell(cells[c], true);
            else if (clear)
                cells[c] = -2;
        }
    }
}

} // namespace qtr
