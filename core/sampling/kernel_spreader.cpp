/*
 * Spreads a budget outward from a focal cell over a cost surface and lists the cells of the
 * surrounding circle with what is left in each. The shared surface carries the state: negative
 * marks a closed cell, 0 one not reached, and a positive value the best remaining budget so far.
 * start_From works through a heap of cells, lowering the budget by resistance times step weight,
 * then calls retrieve_KernelCells, which builds the records and sets positive cells back to 0.
 * That reset is what lets the next focal cell start on the same surface.
 */
#include "core/sampling/kernel_spreader.h"

#include "core/services/layer_int32.h"

#include <cmath>
#include <cstdlib>
#include <functional>

CNeighborhood::CNeighborhood(TArrayWrapper_2D<double>& surface, int rule, bool diagonal)
    : m_Surface(surface), m_Rule(rule), m_Count(rule == 4 ? 4 : 8),
      m_RowCount(surface.get_RowCount()), m_ColCount(surface.get_ColCount()) {
    double const d = diagonal ? 1.4 : 1.0;
    m_Records[0] = {"NE", -1, -1, -1, +1, false, d};
    m_Records[1] = {"NW", -1, -1, -1, -1, false, d};
    m_Records[2] = {"SE", -1, -1, +1, +1, false, d};
    m_Records[3] = {"SW", -1, -1, +1, -1, false, d};
    m_Records[4] = {"N", -1, -1, -1, 0, false, 1.0};
    m_Records[5] = {"S", -1, -1, +1, 0, false, 1.0};
    m_Records[6] = {"E", -1, -1, 0, +1, false, 1.0};
    m_Records[7] = {"W", -1, -1, 0, -1, false, 1.0};
    // Orthogonal neighbours go first, so that a rule of 4 can use the first four entries and leave
    // the diagonals out.
    for (int i : {4, 5, 6, 7, 0, 1, 2, 3})
        m_Order.push_back(&m_Records[i]);
}

void CNeighborhood::expand(int row, int col) {
    m_Row = row;
    m_Col = col;
    for (int i = 0; i < m_Count; ++i) {
        Record& n = *m_Order[static_cast<std::size_t>(i)];
        n.row = row + n.row_offset;
        n.col = col + n.col_offset;
        // The bounds tests must precede the surface read, which would otherwise index outside the
        // array. A negative surface value closes the neighbour.
        n.in_grid = n.row >= 0 && n.row < m_RowCount && n.col >= 0 && n.col < m_ColCount &&
                    m_Surface(n.row, n.col) >= 0.0;
    }
}

CHoodGroupFOUR::CHoodGroupFOUR(std::int32_t row, std::int32_t col) : CHoodGROUP(row, col) {
    m_Cells = {{row, col - 1}, {row - 1, col}, {row, col + 1}, {row + 1, col}};
}

// The base constructor has already stored the four orthogonal cells, so the corners follow them.
// Cells beyond the grid's edge are not filtered out.
CHoodGroupEIGHT::CHoodGroupEIGHT(std::int32_t row, std::int32_t col) : CHoodGroupFOUR(row, col) {
    m_Cells.push_back({row - 1, col - 1});
    m_Cells.push_back({row - 1, col + 1});
    m_Cells.push_back({row + 1, col + 1});
    m_Cells.push_back({row + 1, col - 1});
}

// The layer parameter is moved from, so the bounds are read through m_Layer, which must therefore
// be declared before them in the class.
CKernelSpreader::CKernelSpreader(std::shared_ptr<qtr::ILayer_INT32> layer,
                                 TArrayWrapper_2D<double>& surface, double budget,
                                 std::shared_ptr<qtr::IProvider_Resistance> resistance,
                                 double radius, bool diagonal)
    : m_Radius(radius), m_Layer(std::move(layer)), m_Resistance(std::move(resistance)),
      m_Surface(surface), m_Budget(budget), m_RowBgn(m_Layer->usr_row_bgn()),
      m_ColBgn(m_Layer->usr_col_bgn()), m_RowEnd(m_Layer->usr_row_end()),
      m_ColEnd(m_Layer->usr_col_end()), m_Hood(surface, 8, diagonal) {}

std::vector<SpreadOutputCell>& CKernelSpreader::start_From(int row, int col) {
    m_FocalRow = row;
    m_FocalCol = col;
    // The radius loses its fraction: 3.7 becomes 3 and the limit 9, so an offset of (2, 2) with 8
    // is inside and (3, 1) with 10 is outside. 64 bits keep large squares from overflowing.
    std::int64_t const g = static_cast<std::int64_t>(m_Radius);
    std::int64_t const limit = g * g;
    qtr::ILayer_INT32 const& layer = *m_Layer;
    std::less<CSpreaderCell> const less;

    m_Surface(row, col) = m_Budget;
    m_Queue.push_back({m_Budget, row, col});
    std::push_heap(m_Queue.begin(), m_Queue.end(), less);
    while (!m_Queue.empty()) {
        std::pop_heap(m_Queue.begin(), m_Queue.end(), less);
        CSpreaderCell const top = m_Queue.back();
        m_Queue.pop_back();
        // Improved cells are queued again without removing their old entry. If a cell queued at 5
        // was later raised to 6, the entry with 5 is dropped here.
        double const v = m_Surface(top.row, top.col);
        // A better entry for the cell came later.
        if (v > top.budget)
            continue;
        int const from = layer.get_Cell(top.row, top.col);
        for (int i = 0; i < 8; ++i) {
            CNeighborhood::Record const& n = m_Hood[i];
            int const nr = top.row + n.row_offset;
            int const nc = top.col + n.col_offset;
            if (nr < m_RowBgn || nr >= m_RowEnd || nc < m_ColBgn || nc >= m_ColEnd)
                continue;
            double& target = m_Surface(nr, nc);
            if (target < 0.0)
                continue;
            // Indices from -2 to 2 are not entered. The focal cell itself skips this test, but
            // retrieve_KernelCells applies it to every record.
            if (std::abs(layer.get_Cell(nr, nc)) <= 2)
                continue;
            std::int64_t const dr = row - nr;
            std::int64_t const dc = col - nc;
            if (dc * dc + dr * dr > limit)
                continue;
            double const resistance = m_Resistance->get_Resistance(from, nr, nc);
            // A negative cost would raise the budget without end: such a step is a barrier.
            if (resistance < 0.0) {
                // Counts steps, not cells, and start_From does not reset it, so it adds up over
                // focal cells.
                ++m_NegativeSteps;
                continue;
            }
            // With 10 left and a resistance of 3, an orthogonal step leaves 7 and a diagonal one
            // weighted 1.4 leaves 5.8.
            double const r = v - resistance * n.step_weight;
            if (!(r > 0.0))
                continue;
            // The margin stops rounding differences from queueing cells again, and at zero
            // resistance it keeps two neighbours from feeding each other forever.
            if (r - target > 0.0001) {
                target = r;
                m_Queue.push_back({r, nr, nc});
                std::push_heap(m_Queue.begin(), m_Queue.end(), less);
            }
        }
    }
    retrieve_KernelCells();
    // The next call clears and refills this same vector, so the caller must finish with it first.
    return m_Records;
}

void CKernelSpreader::retrieve_KernelCells() {
    int const g = static_cast<int>(m_Radius);
    int const r0 = m_FocalRow;
    int const c0 = m_FocalCol;
    int const row_first = std::max(r0 - g, m_RowBgn);
    int const row_last = std::min(r0 + g, m_RowEnd - 1);
    int const col_first = std::max(c0 - g, m_ColBgn);
    int const col_last = std::min(c0 + g, m_ColEnd - 1);
    qtr::ILayer_INT32 const& layer = *m_Layer;
    m_Records.clear();
    // Every flag is read from the surface as the spread left it; the reset comes after.
    for (int r = row_first; r <= row_last; ++r)
        for (int c = col_first; c <= col_last; ++c) {
            double const v = m_Surface(r, c);
            if (v < 0.0 || std::abs(layer.get_Cell(r, c)) <= 2)
                continue;
            double const dr = r0 - r;
            double const dc = c0 - c;
            double const d = std::sqrt(dr * dr + dc * dc);
            if (!(d <= g))
                continue;
            bool isolated = false;
            // Unreached cells inside the circle are recorded too, with budget 0; they count as
            // isolated when none of their eight neighbours was reached. The neighbour reads are
            // not clipped, so the surface needs a margin of one cell around the user area.
            if (v == 0.0) {
                isolated = true;
                for (int i = -1; i <= 1 && isolated; ++i)
                    for (int j = -1; j <= 1; ++j)
                        if ((i != 0 || j != 0) && m_Surface(r + i, c + j) > 0.0) {
                            isolated = false;
                            break;
                        }
            }
            SpreadOutputCell out;
            out.row = r;
            out.col = c;
            out.isolated = isolated;
            out.distance = d;
            out.budget = v;
            m_Records.push_back(out);
        }
    // The square encloses the circle that bounded the spread, so no leftover budget survives.
    // Negative cells stay as they are, keeping barriers for the next focal cell.
    for (int r = row_first; r <= row_last; ++r)
        for (int c = col_first; c <= col_last; ++c) {
            double& v = m_Surface(r, c);
            if (v > 0.0)
                v = 0.0;
        }
}
