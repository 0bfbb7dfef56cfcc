/*
 * Computes metrics that depend only on how many cells of each class a moving window holds.
 * CTallyGrid prepares what all windows share: the spans of the stencil's rows, the class flags and
 * the runs of equal cells. CWindowTally keeps the counts of one window; count updates them,
 * cheaply when the window moves one column to the right, and write turns them into values for the
 * outputs that CCountTargets points at. Before summing, the classes are put in the order in which
 * a scan meets them, because sums in doubles depend on the order of their terms. So count must run
 * before write for each window, and the grid must outlive its tallies.
 */
#include "core/sampling/mwa_tally.h"

#include "core/analysis/model_glue.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/sampling/mwa_output.h"
#include "core/services/class_descriptor.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"
#include "core/services/stencil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qtr {

namespace {

// The landscape-level metrics of a tally.
int const kLand[] = {lTA, lPR, lPRD, lRPR, lSHDI, lSIDI, lMSIDI, lSHEI, lSIEI, lMSIEI};

// The count metrics, in the order of CCountTargets' slots.
int const kClassMetrics[] = {cCA, cPLAND, cTE, cED, cLSI, cCLUMPY, cPLADJ, cIJI, cAI};
int const kLandMetrics[] = {lTA,  lTE,   lED,   lLSI,   lPLADJ, lCONTAG, lIJI,   lPR, lPRD,
                            lRPR, lSHDI, lSIDI, lMSIDI, lSHEI,  lSIEI,   lMSIEI, lAI};

} // namespace

// Both sides go through CMetrics::Index, so metrics are compared by catalogue index. Of the class
// metrics only cCA and cPLAND qualify; the others listed above are refused.
bool is_TallyMetric(int metric) {
    int const index = CMetrics::Index(metric);
    for (int id : kLand)
        if (CMetrics::Index(id) == index)
            return true;
    return index == CMetrics::Index(cCA) || index == CMetrics::Index(cPLAND);
}

CTallyGrid::CTallyGrid(IModel_CAT& model, ILayer_INT32 const& landscape, std::int32_t const* cells,
                       CStencil const& stencil)
    : m_Cells(cells), m_Cols(static_cast<std::size_t>(landscape.get_ColCount())) {
    auto const census = landscape.get_Census();
    auto const distro = Mk_ClassDISTRO(census, model.ClassDescriptors());
    m_Info = *MakeClassInfo(*distro);
    m_CensusBgn = census->idx_bgn(false);
    // Takes the larger of the two ends, so that arrays of this length can be indexed by class
    // numbers from the census and from the class table alike.
    m_End = std::max(census->idx_end(), m_Info.idx_end());
    m_ClassAt.assign(static_cast<std::size_t>(m_End), 0);
    for (int k = 0; k < m_End; ++k)
        m_ClassAt[static_cast<std::size_t>(k)] = m_Info.is_Background(k) ? 0 : 1;
    m_CellSize = landscape.get_CellSize();
    m_MaxClasses = model.get_DoubleProperty(lMAX_CLASS_NUMBER, 0);

    int const side = stencil.rows;
    // The stencil's outermost rows and columns are left out, so m_Rows[0] is stencil row 1. With a
    // side of 5, rows and columns 1 to 3 are read.
    for (int i = 1; i + 1 < side; ++i) {
        // Starts both spans as empty, low end above high end, so a row without such cells is
        // passed over by every loop from lo to hi and adds 0 to m_Inside.
        Row row{side, -1, side, -1};
        for (int j = 1; j + 1 < side; ++j) {
            // Code 0 marks an inside cell, which is counted; code 2 marks a cell outside the
            // window; any other code marks the rim, whose classes are met but not counted.
            int const code = stencil.code(i, j);
            if (code == 0) {
                row.in_lo = std::min(row.in_lo, j);
                row.in_hi = j;
            }
            if (code != 2) {
                row.met_lo = std::min(row.met_lo, j);
                row.met_hi = j;
            }
        }
        // Spans must have no holes, since a move to the right only trades their end cells. Codes
        // 0, 1, 0 side by side give an inside span with a 1 in it and clear m_Usable.
        for (int j = row.in_lo; j <= row.in_hi; ++j)
            m_Usable &= stencil.code(i, j) == 0;
        for (int j = row.met_lo; j <= row.met_hi; ++j)
            m_Usable &= stencil.code(i, j) != 2;
        m_Inside += std::max(row.in_hi - row.in_lo + 1, 0);
        // Holds only when every row's two spans fill all columns between the borders, so inside
        // and window cells are the same.
        m_Square &=
            row.in_lo == 1 && row.in_hi == side - 2 && row.met_lo == 1 && row.met_hi == side - 2;
        m_Rows.push_back(row);
    }

    // A cell coded 0 would count on the rim as inside; such a landscape keeps the counts.
    std::size_t const rows = static_cast<std::size_t>(landscape.get_RowCount());
    m_RowCount = rows;
    m_Runs.resize(rows * m_Cols);
    for (std::size_t r = 0; r < rows && m_Usable; ++r) {
        std::int32_t const* const row = m_Cells + r * m_Cols;
        std::uint8_t* const runs = m_Runs.data() + r * m_Cols;
        std::uint8_t next = 0;
        for (std::size_t c = m_Cols; c-- > 0;) {
            // The second test keeps every absolute cell value a valid index into the arrays of
            // m_End classes. Once a cell fails, the outer loop stops and the runs stay unfinished.
            m_Usable &= row[c] != 0 && std::abs(row[c]) < m_End;
            // A run counts equal cells from this one rightwards and fits a byte by starting again
            // at 1 after 255. In 300 equal cells the leftmost holds 45, which leads to a cell
            // holding 255, which leads to the end. No entry is 0, so a scan stepping by runs moves
            // on each time and never skips a change of value.
            next = c + 1 < m_Cols && row[c + 1] == row[c] && next < 255 ? next + 1 : 1;
            runs[c] = next;
        }
    }
}

// Does nothing when the runs exist already or the grid is not usable, so it may be called again.
void CTallyGrid::keep_RunsDown() {
    if (!m_Usable || !m_Down.empty())
        return;
    std::size_t const rows = m_RowCount;
    m_Down.resize(rows * m_Cols);
    // Goes from the last row up, because each entry builds on the one below it. A column 7, 7, 3
    // gets 2, 1, 1, with the same restart after 255.
    for (std::size_t r = rows; r-- > 0;) {
        std::int32_t const* const row = m_Cells + r * m_Cols;
        std::uint8_t* const down = m_Down.data() + r * m_Cols;
        for (std::size_t c = 0; c < m_Cols; ++c) {
            std::uint8_t const below = r + 1 < rows ? down[c + m_Cols] : 0;
            down[c] = r + 1 < rows && row[c + m_Cols] == row[c] && below < 255 ? below + 1 : 1;
        }
    }
}

// Keeps plain pointers, so the outputs must outlive their use here. Everything is reset first: a
// metric or class that the list lacks stays null, and write passes it over.
void CCountTargets::assign(std::vector<std::shared_ptr<IOutputMWA>> const& outputs, int end) {
    for (auto& v : cls)
        v.assign(static_cast<std::size_t>(end), nullptr);
    std::fill(std::begin(land), std::end(land), nullptr);
    std::fill(std::begin(any_Class), std::end(any_Class), false);
    for (auto const& o : outputs) {
        int const metric = o->get_MetricID();
        if (auto const d = o->get_ClassDescriptor()) {
            int const k = d->get_IDX();
            // A class index beyond the tables has no slot and is left out.
            if (k < 0 || k >= end)
                continue;
            for (int i = 0; i < CLASS_COUNT; ++i)
                if (metric == CMetrics::Index(kClassMetrics[i])) {
                    cls[i][static_cast<std::size_t>(k)] = o.get();
                    any_Class[i] = true;
                }
            continue;
        }
        for (int i = 0; i < LAND_COUNT; ++i)
            if (metric == CMetrics::Index(kLandMetrics[i]))
                land[i] = o.get();
    }
}

// Chooses between two ways of counting. Square windows of up to 64 rows keep counts and row bits
// for each grid column, provided the tables fit in 16 MiB; others keep counts for each window row.
CWindowTally::CWindowTally(CTallyGrid const& grid, bool every_class) : m_Grid(grid) {
    std::size_t const end = static_cast<std::size_t>(grid.m_End);
    std::size_t const rows = grid.m_Rows.size();
    // The slot after the last class counts the cells with negative values, whatever their class.
    m_Count.assign(end + 1, 0);
    // One bit per window row, rounded up to whole words: 70 rows need (70 + 63) / 64 = 2.
    m_Words = (rows + 63) / 64;
    std::size_t const cols = grid.m_Cols;
    m_Slots = end + 1;
    // The 24 bytes are the three 64-bit words that each class has in a column: m_Bits, m_Pre and
    // m_Suf. With 1000 columns and 10 classes this is 1000 * (11 * 4 + 240) = 284000 bytes.
    std::size_t const bytes = cols * (m_Slots * sizeof(std::int32_t) + end * 24);
    m_Columns = grid.m_Square && rows <= 64 && bytes <= (std::size_t(16) << 20);
    if (m_Columns) {
        m_Strip.assign(cols * m_Slots, 0);
        m_Bits.assign(end * cols, 0);
        m_Pre.assign(end * cols, 0);
        m_Suf.assign(end * cols, 0);
        m_SortedMarks.assign(end, 0u);
        m_Every = every_class;
        if (m_Every) {
            m_CountOut.assign(end, 0);
            m_StripOut.assign(cols * end, 0);
        }
    } else {
        m_MetRow.assign(rows * end, 0);
        m_MetRows.assign(end * m_Words, 0);
    }
}

// Brings the column tables to the window rows origin_row + 1 to origin_row + w. Each column then
// knows its cells per class and, as bits, the rows in which each class stands, so windows along
// this row need not read the cells again to count.
void CWindowTally::set_Row(int origin_row) {
    std::size_t const cols = m_Grid.m_Cols;
    std::size_t const outside = static_cast<std::size_t>(m_Grid.m_End);
    std::size_t const end = outside;
    int const w = static_cast<int>(m_Grid.m_Rows.size());
    auto slot = [outside](std::int32_t v) { return v < 0 ? outside : static_cast<std::size_t>(v); };
    // The bit follows the grid row, not the window row, so a step down leaves the other rows' bits
    // where they are. At most 64 consecutive rows are held, so no two share a bit.
    auto bit = [](int row) { return std::uint64_t(1) << (row % 64); };
    auto add = [&](int row, int sign) {
        std::int32_t const* const cells = m_Grid.m_Cells + static_cast<std::size_t>(row) * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            std::int32_t const v = cells[c];
            m_Strip[c * m_Slots + slot(v)] += sign;
            if (m_Every && v < 0)
                m_StripOut[c * end + static_cast<std::size_t>(-v)] += sign;
            // A negative cell still shows its class here, by absolute value, although its count
            // goes to the common slot.
            std::uint64_t& b = m_Bits[c * end + static_cast<std::size_t>(v < 0 ? -v : v)];
            b = sign > 0 ? b | bit(row) : b & ~bit(row);
        }
    };
    if (m_ColumnsRow == origin_row)
        return;
    if (m_ColumnsRow >= 0 && m_ColumnsRow + 1 == origin_row) {
        // The leaving row must go first. In a window of 64 rows it has the same bit as the
        // entering row, 64 further down, and clearing it afterwards could wipe out the new one.
        add(origin_row, -1);
        add(origin_row + w, 1);
    } else {
        std::fill(m_Strip.begin(), m_Strip.end(), 0);
        std::fill(m_StripOut.begin(), m_StripOut.end(), 0);
        std::fill(m_Bits.begin(), m_Bits.end(), 0);
        for (int i = 1; i <= w; ++i)
            add(origin_row + i, 1);
    }
    m_ColumnsRow = origin_row;
    // The rows of a run of w columns are the union of a suffix of one block and a prefix
    // of the next.
    std::size_t const width = static_cast<std::size_t>(w);
    // Blocks of w columns get running unions from their left end in m_Pre and from their right end
    // in m_Suf. With w = 3, columns 4 to 6 are the suffix from 4 (columns 4 and 5) joined with the
    // prefix up to 6 (column 6 alone), so two words answer for any width.
    for (std::size_t c = 0; c < cols; ++c) {
        std::uint64_t const* const bits = &m_Bits[c * end];
        std::uint64_t* const pre = &m_Pre[c * end];
        if (c % width == 0)
            std::copy(bits, bits + end, pre);
        else
            for (std::size_t k = 0; k < end; ++k)
                pre[k] = pre[k - end] | bits[k];
    }
    for (std::size_t c = cols; c-- > 0;) {
        std::uint64_t const* const bits = &m_Bits[c * end];
        std::uint64_t* const suf = &m_Suf[c * end];
        // The last block may be cut short by the grid's edge, so the last column starts a union
        // too.
        if (c % width == width - 1 || c + 1 == cols)
            std::copy(bits, bits + end, suf);
        else
            for (std::size_t k = 0; k < end; ++k)
                suf[k] = suf[k + end] | bits[k];
    }
}

// Gives the first window row, from 0, that holds class k. The class must be met in the window: the
// word loop has no other end, and __builtin_ctzll is undefined for 0.
int CWindowTally::first_Row(std::int32_t k) const {
    if (!m_Columns) {
        std::uint64_t const* const words = &m_MetRows[static_cast<std::size_t>(k) * m_Words];
        std::size_t w = 0;
        while (words[w] == 0)
            ++w;
        return static_cast<int>(w * 64) + __builtin_ctzll(words[w]);
    }
    std::size_t const a = static_cast<std::size_t>(m_OriginCol + 1);
    std::size_t const end = static_cast<std::size_t>(m_Grid.m_End);
    std::size_t const ks = static_cast<std::size_t>(k);
    std::uint64_t const mask =
        m_Suf[a * end + ks] | m_Pre[(a + m_Grid.m_Rows.size() - 1) * end + ks];
    // Bit 0 for the window's first row.
    unsigned const p = static_cast<unsigned>((m_OriginRow + 1) % 64);
    // Turns the word so that the window's first row lands on bit 0. With the first row at 70, p is
    // 6; row 130 has bit 2, which moves to bit 60, its distance from row 70. The case p = 0 stands
    // apart because a shift by 64 is undefined.
    std::uint64_t const rotated = p == 0 ? mask : (mask >> p) | (mask << (64 - p));
    return __builtin_ctzll(rotated);
}

// Steps from run to run instead of cell to cell: in 3, 3, 3, 5 the search for 5 looks at two
// cells. The result is a grid column, not a window one, so it stays valid when the window moves.
// Row i must hold the class, otherwise the column returned lies past the span.
int CWindowTally::first_Col(std::int32_t k, int i) const {
    CTallyGrid::Row const& row = m_Grid.m_Rows[static_cast<std::size_t>(i)];
    std::size_t const at = static_cast<std::size_t>(m_OriginRow + i + 1) * m_Grid.m_Cols +
                           static_cast<std::size_t>(m_OriginCol);
    int j = row.met_lo;
    while (j <= row.met_hi) {
        std::int32_t const v = m_Grid.m_Cells[at + static_cast<std::size_t>(j)];
        if ((v < 0 ? -v : v) == k)
            break;
        j += m_Grid.m_Runs[at + static_cast<std::size_t>(j)];
    }
    return m_OriginCol + j;
}

// The pointer starts at the window's origin column, so stencil columns index it directly. Stencil
// rows count the border, so m_Rows[i] goes with stencil row i + 1.
std::int32_t const* CWindowTally::row_At(int stencil_row) const {
    return m_Grid.m_Cells + static_cast<std::size_t>(m_OriginRow + stencil_row) * m_Grid.m_Cols +
           static_cast<std::size_t>(m_OriginCol);
}

// Keeps the rule that a class's bit for row i is set exactly while its count in that row is not 0.
// first_Row reads only these bits.
inline void CWindowTally::count_Met(std::size_t i, std::int32_t v, int sign) {
    std::size_t const k = static_cast<std::size_t>(v < 0 ? -v : v);
    std::int32_t& n = m_MetRow[i * static_cast<std::size_t>(m_Grid.m_End) + k];
    std::uint64_t const bit = std::uint64_t(1) << (i % 64);
    std::uint64_t& word = m_MetRows[k * m_Words + i / 64];
    n += sign;
    if (n == 0)
        word &= ~bit;
    else
        word |= bit;
}

// Counts a window from nothing: by adding up the strips of its columns, or by visiting each cell
// of its spans.
void CWindowTally::count_All() {
    std::fill(m_Count.begin(), m_Count.end(), 0);
    if (m_Columns) {
        // Must come before the strips are read; it returns at once when they already stand for
        // this row.
        set_Row(m_OriginRow);
        std::size_t const first = static_cast<std::size_t>(m_OriginCol + 1);
        std::fill(m_CountOut.begin(), m_CountOut.end(), 0);
        std::size_t const end = static_cast<std::size_t>(m_Grid.m_End);
        for (std::size_t c = first; c < first + m_Grid.m_Rows.size(); ++c) {
            for (std::size_t q = 0; q < m_Slots; ++q)
                m_Count[q] += m_Strip[c * m_Slots + q];
            if (m_Every)
                for (std::size_t k = 0; k < end; ++k)
                    m_CountOut[k] += m_StripOut[c * end + k];
        }
        return;
    }
    std::fill(m_MetRow.begin(), m_MetRow.end(), 0);
    std::fill(m_MetRows.begin(), m_MetRows.end(), 0);
    std::size_t const outside = static_cast<std::size_t>(m_Grid.m_End);
    std::size_t i = 0;
    for (CTallyGrid::Row const& row : m_Grid.m_Rows) {
        std::int32_t const* const cells = row_At(static_cast<int>(i) + 1);
        for (int j = row.in_lo; j <= row.in_hi; ++j) {
            std::int32_t const v = cells[j];
            ++m_Count[v < 0 ? outside : static_cast<std::size_t>(v)];
        }
        for (int j = row.met_lo; j <= row.met_hi; ++j)
            count_Met(i, cells[j], 1);
        ++i;
    }
}

void CWindowTally::shift_Right() {
    // Each stencil row loses its first inside cell and gains the one after its last, and
    // likewise for its window cells; a cell that gives way to its like changes nothing.
    std::size_t const outside = static_cast<std::size_t>(m_Grid.m_End);
    std::int32_t const* cells = row_At(1);
    std::size_t i = 0;
    if (m_Columns) {
        // With the origin at column 10 and 3 window columns, the window covers 11 to 13: column 11
        // goes and column 14 comes.
        std::int32_t const* const gone =
            &m_Strip[static_cast<std::size_t>(m_OriginCol + 1) * m_Slots];
        std::int32_t const* const come =
            &m_Strip[(static_cast<std::size_t>(m_OriginCol + 1) + m_Grid.m_Rows.size()) * m_Slots];
        for (std::size_t q = 0; q < m_Slots; ++q)
            m_Count[q] += come[q] - gone[q];
        if (m_Every) {
            std::size_t const end = static_cast<std::size_t>(m_Grid.m_End);
            std::size_t const a = static_cast<std::size_t>(m_OriginCol + 1);
            std::int32_t const* const out_gone = &m_StripOut[a * end];
            std::int32_t const* const out_come = &m_StripOut[(a + m_Grid.m_Rows.size()) * end];
            for (std::size_t k = 0; k < end; ++k)
                m_CountOut[k] += out_come[k] - out_gone[k];
        }
        // The origin moves last, since every position above is reckoned from the old one.
        ++m_OriginCol;
        return;
    }
    if (m_Grid.m_Square) {
        // The inside cells are the window cells.
        int const lo = m_Grid.m_Rows.front().in_lo;
        int const hi = m_Grid.m_Rows.front().in_hi + 1;
        for (std::size_t rows = m_Grid.m_Rows.size(); i < rows; ++i, cells += m_Grid.m_Cols) {
            std::int32_t const gone = cells[lo];
            std::int32_t const come = cells[hi];
            // Compares signed values: 5 and -5 are one class but count in different slots, so they
            // are not skipped.
            if (gone == come)
                continue;
            --m_Count[gone < 0 ? outside : static_cast<std::size_t>(gone)];
            ++m_Count[come < 0 ? outside : static_cast<std::size_t>(come)];
            count_Met(i, gone, -1);
            count_Met(i, come, 1);
        }
        ++m_OriginCol;
        return;
    }
    for (CTallyGrid::Row const& row : m_Grid.m_Rows) {
        // An empty span has no ends to trade; its start values would point at unrelated cells.
        if (row.in_lo <= row.in_hi) {
            std::int32_t const gone = cells[row.in_lo];
            std::int32_t const come = cells[row.in_hi + 1];
            if (gone != come) {
                --m_Count[gone < 0 ? outside : static_cast<std::size_t>(gone)];
                ++m_Count[come < 0 ? outside : static_cast<std::size_t>(come)];
            }
        }
        if (row.met_lo <= row.met_hi) {
            std::int32_t const gone = cells[row.met_lo];
            std::int32_t const come = cells[row.met_hi + 1];
            if (gone != come) {
                count_Met(i, gone, -1);
                count_Met(i, come, 1);
            }
        }
        cells += m_Grid.m_Cols;
        ++i;
    }
    ++m_OriginCol;
}

// Returns the share of the window's inside cells that are negative: 2 of 9 give about 0.22. Any
// move other than one column to the right in the same row counts afresh, so going along each row
// from left to right costs least.
double CWindowTally::count(int origin_row, int origin_col) {
    if (m_Counted && origin_row == m_OriginRow && origin_col == m_OriginCol + 1) {
        shift_Right();
    } else {
        m_OriginRow = origin_row;
        m_OriginCol = origin_col;
        count_All();
        m_Counted = true;
    }
    // Whole numbers of cells: their sums in doubles are exact in any order.
    std::int64_t bg_yes = 0, bg_not = 0;
    // The classes go in by ascending number here; sort_Classes puts them in scan order when that
    // matters.
    m_Order.clear();
    for (int k = m_Grid.m_CensusBgn; k < m_Grid.m_End; ++k) {
        std::size_t const ks = static_cast<std::size_t>(k);
        std::int64_t const cells = m_Count[ks];
        bg_yes += cells;
        // Background cells count in bg_yes only, and background never enters m_Order.
        if (m_Grid.m_ClassAt[ks]) {
            bg_not += cells;
            if (met(ks))
                m_Order.push_back(k);
        }
    }
    m_CellsBgYes = static_cast<double>(bg_yes);
    m_CellsBgNot = static_cast<double>(bg_not);
    return static_cast<double>(m_Count[static_cast<std::size_t>(m_Grid.m_End)]) /
           static_cast<double>(m_Grid.m_Inside);
}

void CWindowTally::sort_Classes() {
    // A scan meets the classes in row-major order of their first window cell, inside or
    // on the rim. Two terms add up the same either way round; the sums of every class met
    // take several terms a class.
    if (m_Order.size() <= (m_Every ? 1u : 2u))
        return;
    if (m_Columns) {
        sort_Columns();
        return;
    }
    m_Firsts.clear();
    // Only the rows are looked up at first. The columns, which cost a walk along a row, are found
    // below just for classes that share a row.
    for (std::int32_t k : m_Order)
        m_Firsts.push_back({first_Row(k), 0, k});
    // A handful of classes: insertion keeps the sort's cost at that of its few moves.
    auto insertion = [](First* first, First* last, auto less) {
        for (First* i = first + 1; i < last; ++i)
            for (First* j = i; j > first && less(*j, j[-1]); --j)
                std::swap(*j, j[-1]);
    };
    insertion(m_Firsts.data(), m_Firsts.data() + m_Firsts.size(),
              [](First const& a, First const& b) { return a.row < b.row; });
    // Classes that first meet the same row: their first columns there, by the row's runs.
    for (std::size_t a = 0; a < m_Firsts.size();) {
        std::size_t b = a + 1;
        while (b < m_Firsts.size() && m_Firsts[b].row == m_Firsts[a].row)
            ++b;
        if (b - a > 1) {
            int const i = m_Firsts[a].row;
            CTallyGrid::Row const& row = m_Grid.m_Rows[static_cast<std::size_t>(i)];
            std::size_t const at = static_cast<std::size_t>(m_OriginRow + i + 1) * m_Grid.m_Cols +
                                   static_cast<std::size_t>(m_OriginCol);
            std::size_t left = b - a;
            // A column of -1 means not found yet, and left lets the walk stop once every class of
            // the group has one. If classes 4 and 9 share a row that reads 9, 9, 4, then 9 gets
            // the first column and 4 the third, so 9 comes first.
            for (std::size_t f = a; f < b; ++f)
                m_Firsts[f].col = -1;
            for (int j = row.met_lo; j <= row.met_hi && left > 0;) {
                std::size_t const cell = at + static_cast<std::size_t>(j);
                std::int32_t const v = m_Grid.m_Cells[cell];
                std::int32_t const k = v < 0 ? -v : v;
                for (std::size_t f = a; f < b; ++f)
                    if (m_Firsts[f].k == k && m_Firsts[f].col < 0) {
                        m_Firsts[f].col = j;
                        --left;
                    }
                j += m_Grid.m_Runs[cell];
            }
            insertion(m_Firsts.data() + a, m_Firsts.data() + b,
                      [](First const& x, First const& y) { return x.col < y.col; });
        }
        a = b;
    }
    for (std::size_t f = 0; f < m_Firsts.size(); ++f)
        m_Order[f] = m_Firsts[f].k;
}

void CWindowTally::sort_Columns() {
    // From the window one column to the left, a class's first cell moves only when it
    // leaves with the first column or a cell of the class enters the last column above it.
    bool const shifted = m_SortedRow == m_OriginRow && m_SortedCol + 1 == m_OriginCol;
    // A class is marked when its entry equals the current stamp, so raising the stamp unmarks all
    // of them without a pass over the array. When the stamp wraps to 0, old entries could match
    // again, so they are cleared and counting restarts at 1.
    if (++m_SortedStamp == 0) {
        std::fill(m_SortedMarks.begin(), m_SortedMarks.end(), 0u);
        m_SortedStamp = 1;
    }
    std::size_t kept = 0;
    if (shifted) {
        std::size_t const end = static_cast<std::size_t>(m_Grid.m_End);
        int const gone = m_OriginCol;
        int const come = m_OriginCol + static_cast<int>(m_Grid.m_Rows.size());
        std::uint64_t const* const bits = &m_Bits[static_cast<std::size_t>(come) * end];
        unsigned const p = static_cast<unsigned>((m_OriginRow + 1) % 64);
        // Works on a copy and writes it back at kept, which never runs ahead of the entry being
        // read. Classes no longer met fall out, and the others keep their old order.
        for (First f : m_Firsts) {
            std::size_t const ks = static_cast<std::size_t>(f.k);
            if (!met(ks))
                continue;
            m_SortedMarks[ks] = m_SortedStamp;
            // The class's first cell left with the first column, so its next one has to be
            // searched for.
            if (f.col == gone) {
                f.row = first_Row(f.k);
                f.col = first_Col(f.k, f.row);
            } else if (std::uint64_t const mask = bits[ks]) {
                std::uint64_t const rotated = p == 0 ? mask : (mask >> p) | (mask << (64 - p));
                int const row = __builtin_ctzll(rotated);
                // Only a higher row counts. In the same row the known cell lies further left than
                // the new column and still comes first.
                if (row < f.row) {
                    f.row = row;
                    f.col = come;
                }
            }
            m_Firsts[kept++] = f;
        }
    }
    // After any move other than one column to the right kept is 0, so the list is emptied and the
    // loop below looks every class up.
    m_Firsts.resize(kept);
    for (std::int32_t k : m_Order)
        if (m_SortedMarks[static_cast<std::size_t>(k)] != m_SortedStamp) {
            int const row = first_Row(k);
            m_Firsts.push_back({row, first_Col(k, row), k});
        }
    // Nearly sorted already: insertion costs the few moves.
    First* const first = m_Firsts.data();
    First* const last = first + m_Firsts.size();
    for (First* i = first + 1; i < last; ++i)
        for (First* j = i;
             j > first && (j->row < j[-1].row || (j->row == j[-1].row && j->col < j[-1].col)); --j)
            std::swap(*j, j[-1]);
    for (std::size_t f = 0; f < m_Firsts.size(); ++f)
        m_Order[f] = m_Firsts[f].k;
    // A window whose sort is skipped does not get here, so the next one sorted finds no left
    // neighbour and starts from an empty list.
    m_SortedRow = m_OriginRow;
    m_SortedCol = m_OriginCol;
}

// Gives P * ln P for P = cells / among and remembers it, since neighbouring windows often repeat
// the same counts: 3 of 12 gives 0.25 * ln 0.25, about -0.347.
double CTermCache::term(std::int64_t cells, double among) {
    double const P = static_cast<double>(cells) / among;
    // Totals up to a window of 256 x 256 cells keep their terms.
    constexpr double kKept = 65536.0;
    // Written as a negation so that a total that is not a number also takes the uncached way.
    if (!(among >= 0.0 && among <= kKept) || cells < 0)
        return P * std::log(P);
    // The table holds terms for one total at a time. A new total raises the stamp, which voids all
    // entries at once; added entries start at 0, which is never a current stamp.
    if (among != m_Of) {
        m_Of = among;
        if (++m_Stamp == 0) {
            std::fill(m_Stamps.begin(), m_Stamps.end(), 0u);
            m_Stamp = 1;
        }
        std::size_t const n = static_cast<std::size_t>(among) + 1;
        if (m_Terms.size() < n) {
            m_Terms.resize(n);
            m_Stamps.resize(n, 0u);
        }
    }
    std::size_t const at = static_cast<std::size_t>(cells);
    if (at >= m_Terms.size())
        return P * std::log(P);
    if (m_Stamps[at] != m_Stamp) {
        m_Terms[at] = P * std::log(P);
        m_Stamps[at] = m_Stamp;
    }
    return m_Terms[at];
}

// Writes the last counted window's values into the cell (row, col) of each raster wanted.
void CWindowTally::write(CCountTargets const& t, int row, int col) {
    sorted_Classes();
    // The terms as the landscape's consolidation and the analyst form them.
    double const cs = m_Grid.m_CellSize;
    double const hf = (cs / 100.0) * (cs / 100.0);
    // C leaves the background out and serves the proportions; N and X include it. With 8 class
    // cells and 1 background cell, a class of 4 has P = 4 / 8 = 0.5 but a cls_PLAND value of 4 / 9
    // * 100, about 44.4.
    double const C = m_CellsBgNot;
    double const N = m_CellsBgYes;
    double const X = m_CellsBgYes;
    double sum_PlnP = 0.0, sum_PP = 0.0;
    for (std::int32_t k : m_Order) {
        std::size_t const ks = static_cast<std::size_t>(k);
        double const A = static_cast<double>(m_Count[ks]);
        double const P = A / C;
        sum_PlnP += m_Terms.term(m_Count[ks], C);
        sum_PP += P * P;
        if (IOutputMWA* const o = t.cls[CCountTargets::cls_CA][ks])
            o->set_Cell(row, col, static_cast<float>(hf * A));
        if (IOutputMWA* const o = t.cls[CCountTargets::cls_PLAND][ks])
            o->set_Cell(row, col, static_cast<float>(A / X * 100.0));
    }
    double const h = hf;
    double const m = static_cast<double>(m_Order.size());
    double const x = m_Grid.m_MaxClasses;
    auto put = [&](int which, double value) {
        if (IOutputMWA* const o = t.land[which])
            o->set_Cell(row, col, static_cast<float>(value));
    };
    // For two classes of 6 and 2 cells, sum_PP is 0.5625 + 0.0625 = 0.625. That gives 0.562 for
    // land_SHDI, 0.375 for land_SIDI and 0.375 / (1 - 1 / 2) = 0.75 for land_SIEI.
    put(CCountTargets::land_TA, N * h);
    put(CCountTargets::land_PR, m);
    put(CCountTargets::land_PRD, 100.0 * m / (N * h));
    put(CCountTargets::land_RPR, x == 0.0 ? 0.0 : m / x * 100.0);
    put(CCountTargets::land_SHDI, -sum_PlnP);
    put(CCountTargets::land_SIDI, 1.0 - sum_PP);
    put(CCountTargets::land_MSIDI, sum_PP == 0.0 ? 0.0 : -std::log(sum_PP));
    // With a single class ln m is 0, and so is 1 - 1 / m below; the guards give 0 in place of a
    // division by zero.
    put(CCountTargets::land_SHEI, m > 1.0 ? -sum_PlnP / std::log(m) : 0.0);
    put(CCountTargets::land_SIEI, m > 1.0 ? (1.0 - sum_PP) / (1.0 - 1.0 / m) : 0.0);
    put(CCountTargets::land_MSIEI,
        sum_PP == 0.0 || m <= 1.0 ? 0.0 : -std::log(sum_PP) / std::log(m));
}

} // namespace qtr
