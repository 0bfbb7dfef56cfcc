#include "core/sampling/mwa_counts.h"

#include "core/analysis/model_glue.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/sampling/mwa_tally.h"
#include "core/services/class_descriptor.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"
#include "core/services/stencil.h"
#include "core/tables/table_class_descriptors.h"

#include <algorithm>
#include <cstdlib>

namespace qtr {

namespace {

// A landscape cell as the window copy codes it under stencil code `code`.
inline int coded(int code, int v) {
    return code == 2 ? -2 : (code == 0 || v < 0 ? v : -v);
}

// Counter cells of one thread's strips: three strips a column.
constexpr std::size_t kStripCells = (std::size_t(16) << 20) / sizeof(std::int32_t);
std::size_t g_StripLimit = kStripCells;

} // namespace

void set_CountStripLimit(std::size_t cells) {
    g_StripLimit = cells == 0 ? kStripCells : cells;
}

bool is_CountMetric(int metric) {
    static int const ids[] = {cCA,  cPLAND, cTE,   cED,    cLSI,   cCLUMPY, cPLADJ, cIJI, cAI,
                              lTA,  lTE,    lED,   lLSI,   lPLADJ, lCONTAG, lIJI,   lPR,  lPRD,
                              lRPR, lSHDI,  lSIDI, lMSIDI, lSHEI,  lSIEI,   lMSIEI, lAI};
    int const index = CMetrics::Index(metric);
    for (int id : ids)
        if (CMetrics::Index(id) == index)
            return true;
    return false;
}

CWindowCounts::CWindowCounts(std::shared_ptr<IModel_CAT> model,
                             std::shared_ptr<ILayer_INT32> landscape, std::int32_t const* cells,
                             CStencil const& stencil, int neighbours, CTallyGrid const* tally,
                             bool adjacency)
    : m_Model(std::move(model)), m_Landscape(std::move(landscape)), m_Stencil(stencil),
      m_Neighbours(neighbours), m_Side(stencil.rows), m_Cells(cells) {
    auto const census = m_Landscape->get_Census();
    auto const& table = m_Model->ClassDescriptors();
    m_Info = *MakeClassInfo(*Mk_ClassDISTRO(census, table));
    m_CensusBgn = census->idx_bgn(false);
    m_End = std::max(census->idx_end(), m_Info.idx_end());
    std::size_t const n = static_cast<std::size_t>(m_End);
    m_CellsIn.assign(n, 0);
    m_Met.assign(n, 0);
    m_MetRow.assign(n * static_cast<std::size_t>(m_Side), 0);
    m_BorderAt = n * SIDES;
    m_AdjIntAt = m_BorderAt + 1;
    m_AdjExtAt = m_AdjIntAt + n * n;
    m_Counters.assign(m_AdjExtAt + n * n, 0);
    m_CellsInAt = m_CellsIn.data();
    m_TakesPart.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        IClassDescriptor const* const d = table->peek_idx(static_cast<int>(k));
        m_TakesPart[k] = d && d->is_Enabled() ? 1 : 0;
    }
    m_SumAI.assign(n, 0.0);
    m_BackEdge = m_Model->get_DoubleProperty(clBGND_PART_EDGE_VAL, 0) / 100.0;
    m_CellSize = m_Landscape->get_CellSize();
    m_MaxClasses = m_Model->get_DoubleProperty(lMAX_CLASS_NUMBER, 0);
    m_BackgroundOf.assign(2 * n, 0);
    for (int v = -m_End; v < m_End; ++v)
        m_BackgroundOf[static_cast<std::size_t>(v + m_End)] = m_Info.is_Background(v) ? 1 : 0;
    int const cols = m_Landscape->get_ColCount();
    m_Cols = static_cast<std::size_t>(cols);
    m_Codes.resize(static_cast<std::size_t>(m_Side) * static_cast<std::size_t>(m_Side));
    for (int i = 0; i < m_Side; ++i)
        for (int j = 0; j < m_Side; ++j)
            m_Codes[static_cast<std::size_t>(i * m_Side + j)] = stencil.code(i, j);
    m_CodesAt = m_Codes.data();

    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 1; j + 1 < m_Side; ++j)
            m_Inside += stencil.code(i, j) == 0;

    // A square window whose tally keeps its columns: cells and order from the tally, sides
    // by runs down the columns.
    if (tally && tally->usable() && stencil.shape == KERNEL_SQUARE && tally->cells() == cells) {
        bool const strips = strips_Fit(m_End, m_Cols, adjacency);
        auto kept = std::make_unique<CWindowTally>(*tally, true);
        if (kept->columns() && (strips || tally->has_Down())) {
            m_TallyGrid = tally;
            m_Tally = std::move(kept);
            if (m_End <= 128) {
                std::size_t const span = 2 * n;
                m_PairOf.resize(span * span);
                for (int w = -m_End; w < m_End; ++w)
                    for (int v = -m_End; v < m_End; ++v) {
                        std::size_t at[2] = {0, 0};
                        PairCounters& p = m_PairOf[static_cast<std::size_t>(w + m_End) * span +
                                                   static_cast<std::size_t>(v + m_End)];
                        p.count = static_cast<std::uint32_t>(side_Counters(w, v, at));
                        p.at[0] = static_cast<std::uint32_t>(at[0]);
                        p.at[1] = static_cast<std::uint32_t>(at[1]);
                    }
            }
            if (strips) {
                // Without the sides between classes, the strips need the first counters.
                m_StripSize = adjacency ? m_Counters.size() : m_BorderAt + 1;
                m_Vertical.assign(m_StripSize * m_Cols, 0);
                m_Pairs.assign(m_StripSize * m_Cols, 0);
                m_Frame.assign(m_StripSize * m_Cols, 0);
            } else {
                m_Lists.assign(m_Cols, ColumnLists());
                m_Deltas.resize(m_Cols * 16);
                m_Frames.resize(m_Cols * 8);
            }
            return;
        }
    }

    std::ptrdiff_t const c = static_cast<std::ptrdiff_t>(m_Cols);
    std::ptrdiff_t const steps[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int d = 0; d < 4; ++d) {
        m_CodeStep[d] = steps[d][0] * m_Side + steps[d][1];
        m_CellStep[d] = steps[d][0] * c + steps[d][1];
    }

    // After a shift to the right a cell at position j was at j + 1. Its coding changes
    // where the two codes differ. What the cell gives by itself changes with its coding or
    // where it enters or leaves the swept cells; what one of its sides gives, also where
    // the neighbour across that side changes coding. Only these parts are redone.
    int const none = -1;
    auto code_at = [&](int i, int j) {
        return i < 0 || j < 0 || i >= m_Side || j >= m_Side ? none : stencil.code(i, j);
    };
    auto changes = [&](int i, int j) { return code_at(i, j) != code_at(i, j + 1); };
    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 0; j + 1 < m_Side; ++j) {
            bool const swept_before = j + 1 <= m_Side - 2;
            bool const swept_now = j >= 1;
            int parts = 0;
            if (swept_before != swept_now || changes(i, j))
                parts = ALL;
            for (int d = 0; d < 4; ++d)
                if (changes(i + static_cast<int>(steps[d][0]), j + static_cast<int>(steps[d][1])))
                    parts |= 1 << d;
            if (parts == 0)
                continue;
            if (swept_before && stencil.code(i, j + 1) != 2)
                m_Leaving.push_back(make_Change(i, j + 1, parts));
            if (swept_now && stencil.code(i, j) != 2)
                m_Entering.push_back(make_Change(i, j, parts));
        }
}

CWindowCounts::~CWindowCounts() = default;

bool CWindowCounts::strips_Fit(int end, std::size_t cols, bool adjacency) {
    if (end < 0 || end > 128)
        return false;
    std::size_t const n = static_cast<std::size_t>(end);
    std::size_t const size = n * SIDES + 1 + (adjacency ? 2 * n * n : 0);
    return 3 * size * cols <= g_StripLimit;
}

std::int32_t const* CWindowCounts::cells_At() const {
    return &m_Cells[static_cast<std::size_t>(m_OriginRow) * m_Cols +
                    static_cast<std::size_t>(m_OriginCol)];
}

int CWindowCounts::value(int i, int j) const {
    return coded(m_Codes[static_cast<std::size_t>(i * m_Side + j)],
                 m_Cells[static_cast<std::size_t>(m_OriginRow + i) * m_Cols +
                         static_cast<std::size_t>(m_OriginCol + j)]);
}

inline int CWindowCounts::side_Counters(int w, int v, std::size_t at[2]) const {
    if (is_Bg(w)) {
        if (w >= 0 && v < 0) {
            at[0] = m_BorderAt;
            return 1;
        }
        return 0;
    }
    if (w < 0)
        return 0;
    std::size_t const ks = static_cast<std::size_t>(w) * SIDES;
    bool const bg = is_Bg(v);
    if (CClassInfo::is_Outside(v) && bg)
        at[0] = ks + EXT_BACK;
    else if (v == w)
        at[0] = ks + INT_LIKE;
    else if (v >= 0 && bg)
        at[0] = ks + INT_BACK;
    else if (v >= 0)
        at[0] = ks + INT_TRUE;
    else if (v == -w)
        at[0] = ks + EXT_LIKE;
    else
        at[0] = ks + EXT_TRUE;
    int const kv = std::abs(v);
    if (kv == w || bg)
        return 1;
    std::size_t const pair = static_cast<std::size_t>(w) * static_cast<std::size_t>(m_End) +
                             static_cast<std::size_t>(kv);
    at[1] = (v >= 0 ? m_AdjIntAt : m_AdjExtAt) + pair;
    return 2;
}

inline void CWindowCounts::add_Side(int w, int v, std::int64_t n) {
    std::size_t at[2];
    int const k = side_Counters(w, v, at);
    for (int i = 0; i < k; ++i)
        m_Counters[at[i]] += n;
}

std::int64_t CWindowCounts::like_Sides(std::size_t k) const {
    int const w = static_cast<int>(k);
    if (is_Bg(w))
        return 0;
    std::int64_t const* const s = &m_Counters[k * SIDES];
    return 4 * m_CellsInAt[k] -
           (s[INT_TRUE] + s[INT_BACK] + s[EXT_LIKE] + s[EXT_TRUE] + s[EXT_BACK]);
}

inline CWindowCounts::Delta* CWindowCounts::push_Side(Delta* to, int w, int v,
                                                      std::int32_t n) const {
    if (!m_PairOf.empty()) {
        std::size_t const span = 2 * static_cast<std::size_t>(m_End);
        PairCounters const& p = m_PairOf[static_cast<std::size_t>(w + m_End) * span +
                                         static_cast<std::size_t>(v + m_End)];
        to[0] = {p.at[0], n};
        to[1] = {p.at[1], n};
        return to + p.count;
    }
    std::size_t at[2];
    int const k = side_Counters(w, v, at);
    for (int i = 0; i < k; ++i)
        *to++ = {static_cast<std::uint32_t>(at[i]), n};
    return to;
}

inline void CWindowCounts::add_Parts(Change const& c, int sign) {
    std::int32_t const* const cell = m_CellsAt + c.cell_at;
    int const w = coded(c.code, cell[0]);
    if (c.parts & SELF) {
        std::size_t const ks = static_cast<std::size_t>(std::abs(w));
        if (c.code == 0 && w < 0)
            m_Outside += sign;
        if (w >= 0)
            m_CellsIn[ks] += sign;
        if (!is_Bg(w)) {
            m_Met[ks] += sign;
            m_MetRow[ks * static_cast<std::size_t>(m_Side) + static_cast<std::size_t>(c.row)] +=
                sign;
        }
    }
    // A cell coded outside gives its sides nothing.
    if (w < 0)
        return;
    for (int d = 0; d < 4; ++d)
        if (c.parts & (1 << d))
            add_Side(w, coded(c.around[d], cell[m_CellStep[d]]), sign);
}

CWindowCounts::Change CWindowCounts::make_Change(int i, int j, int parts) const {
    Change c;
    c.cell_at = i * static_cast<std::ptrdiff_t>(m_Cols) + j;
    c.row = i;
    c.parts = parts;
    std::ptrdiff_t const at = static_cast<std::ptrdiff_t>(i) * m_Side + j;
    c.code = m_CodesAt[at];
    for (int d = 0; d < 4; ++d)
        c.around[d] = m_CodesAt[at + m_CodeStep[d]];
    return c;
}

void CWindowCounts::apply(std::vector<Change> const& changes, int sign) {
    for (Change const& c : changes)
        add_Parts(c, sign);
}

void CWindowCounts::clear_Sides() {
    std::fill(m_Counters.begin(), m_Counters.end(), 0);
}

CWindowCounts::ColumnLists const& CWindowCounts::lists_Of(int col, bool pair) {
    if (m_ListRow != m_OriginRow || m_ListGen == 0) {
        m_ListRow = m_OriginRow;
        m_DeltaEnd = 0;
        m_FrameEnd = 0;
        if (++m_ListGen == 0) {
            std::fill(m_Lists.begin(), m_Lists.end(), ColumnLists());
            m_ListGen = 1;
        }
    }
    ColumnLists& l = m_Lists[static_cast<std::size_t>(col)];
    int const w = m_Side - 2;
    // Down the column a row of the landscape at a time.
    std::size_t const step = m_Cols;
    std::size_t const top =
        static_cast<std::size_t>(m_OriginRow + 1) * step + static_cast<std::size_t>(col);
    std::int32_t const* const cells = m_Cells + top;
    std::uint8_t const* const runs = m_TallyGrid->runs_Down() + top;
    // Room for the most a list can take: two counters a side, four sides a cell.
    std::size_t const room = 8 * static_cast<std::size_t>(w) + 8;
    if (m_Deltas.size() < m_DeltaEnd + 2 * room)
        m_Deltas.resize(2 * (m_DeltaEnd + 2 * room));
    if (m_Frames.size() < m_FrameEnd + room)
        m_Frames.resize(2 * (m_FrameEnd + room));
    Delta* const deltas = m_Deltas.data();
    Delta* const frames = m_Frames.data();
    if (l.gen != m_ListGen) {
        l.gen = m_ListGen;
        l.paired = false;
        // Down the column by its runs; the frame around the window is coded -2, every
        // window cell is inside. Like sides are not counted (see like_Sides).
        Delta* d = deltas + m_DeltaEnd;
        Delta* f = frames + m_FrameEnd;
        int above = 0;
        for (int i = 0; i < w;) {
            int const run = std::min<int>(runs[static_cast<std::size_t>(i) * step], w - i);
            int const u = cells[static_cast<std::size_t>(i) * step];
            if (i == 0) {
                d = push_Side(d, u, -2, 1);
            } else if (above != u) {
                d = push_Side(d, above, u, 1);
                d = push_Side(d, u, above, 1);
            }
            f = push_Side(f, u, -2, run);
            above = u;
            i += run;
        }
        d = push_Side(d, above, -2, 1);
        l.vertical[0] = static_cast<std::uint32_t>(m_DeltaEnd);
        l.vertical[1] =
            static_cast<std::uint32_t>(m_DeltaEnd = static_cast<std::size_t>(d - deltas));
        l.frame[0] = static_cast<std::uint32_t>(m_FrameEnd);
        l.frame[1] = static_cast<std::uint32_t>(m_FrameEnd = static_cast<std::size_t>(f - frames));
    }
    if (pair && !l.paired) {
        l.paired = true;
        Delta* d = deltas + m_DeltaEnd;
        for (int i = 0; i < w;) {
            // Both columns keep their values for the shorter of their runs.
            std::size_t const at = static_cast<std::size_t>(i) * step;
            int const run = std::min<int>(std::min(runs[at], runs[at + 1]), w - i);
            int const p = cells[at];
            int const q = cells[at + 1];
            if (p != q) {
                d = push_Side(d, p, q, run);
                d = push_Side(d, q, p, run);
            }
            i += run;
        }
        l.pair[0] = static_cast<std::uint32_t>(m_DeltaEnd);
        l.pair[1] = static_cast<std::uint32_t>(m_DeltaEnd = static_cast<std::size_t>(d - deltas));
    }
    return l;
}

void CWindowCounts::apply(std::vector<Delta> const& from, std::uint32_t const range[2], int sign) {
    for (std::uint32_t i = range[0]; i < range[1]; ++i) {
        Delta const d = from[i];
        m_Counters[d.at] += static_cast<std::int64_t>(sign) * d.n;
    }
}

inline void CWindowCounts::strip_Side(std::int32_t* strip, int w, int v, std::int32_t n) const {
    std::size_t const span = 2 * static_cast<std::size_t>(m_End);
    PairCounters const& p =
        m_PairOf[static_cast<std::size_t>(w + m_End) * span + static_cast<std::size_t>(v + m_End)];
    for (std::uint32_t i = 0; i < p.count; ++i)
        if (p.at[i] < m_StripSize)
            strip[p.at[i]] += n;
}

// Like sides are not counted (see like_Sides).
inline void CWindowCounts::strip_Pair(std::int32_t* strip, int u, int v, std::int32_t n) const {
    if (u == v)
        return;
    strip_Side(strip, u, v, n);
    strip_Side(strip, v, u, n);
}

void CWindowCounts::set_Strips(int origin_row) {
    if (m_StripRow == origin_row)
        return;
    int const w = m_Side - 2;
    std::size_t const cols = m_Cols;
    std::size_t const size = m_StripSize;
    auto cell = [&](int row, std::size_t col) {
        return m_Cells[static_cast<std::size_t>(row) * cols + col];
    };
    if (m_StripRow >= 0 && m_StripRow + 1 == origin_row) {
        // The band moves down a row: its old first row leaves, a new last row enters.
        int const gone = m_StripRow + 1;
        int const come = m_StripRow + w + 1;
        for (std::size_t c = 0; c < cols; ++c) {
            std::int32_t* const v = &m_Vertical[c * size];
            std::int32_t* const f = &m_Frame[c * size];
            int const top = cell(gone, c);
            int const last = cell(come - 1, c);
            int const bottom = cell(come, c);
            if (w == 1) {
                strip_Side(v, top, -2, -2);
                strip_Side(v, bottom, -2, 2);
            } else {
                int const second = cell(gone + 1, c);
                strip_Side(v, top, -2, -1);
                strip_Pair(v, top, second, -1);
                strip_Side(v, second, -2, 1);
                strip_Side(v, last, -2, -1);
                strip_Pair(v, last, bottom, 1);
                strip_Side(v, bottom, -2, 1);
            }
            strip_Side(f, top, -2, -1);
            strip_Side(f, bottom, -2, 1);
            if (c + 1 < cols) {
                std::int32_t* const h = &m_Pairs[c * size];
                strip_Pair(h, top, cell(gone, c + 1), -1);
                strip_Pair(h, bottom, cell(come, c + 1), 1);
            }
        }
    } else {
        std::fill(m_Vertical.begin(), m_Vertical.end(), 0);
        std::fill(m_Pairs.begin(), m_Pairs.end(), 0);
        std::fill(m_Frame.begin(), m_Frame.end(), 0);
        int const first = origin_row + 1;
        for (std::size_t c = 0; c < cols; ++c) {
            std::int32_t* const v = &m_Vertical[c * size];
            std::int32_t* const f = &m_Frame[c * size];
            std::int32_t* const h = c + 1 < cols ? &m_Pairs[c * size] : nullptr;
            for (int r = first; r < first + w; ++r) {
                int const u = cell(r, c);
                if (r == first)
                    strip_Side(v, u, -2, 1);
                else
                    strip_Pair(v, cell(r - 1, c), u, 1);
                if (r + 1 == first + w)
                    strip_Side(v, u, -2, 1);
                strip_Side(f, u, -2, 1);
                if (h)
                    strip_Pair(h, u, cell(r, c + 1), 1);
            }
        }
    }
    m_StripRow = origin_row;
}

void CWindowCounts::add_Strip(std::vector<std::int32_t> const& strips, int col, int sign) {
    std::int32_t const* const strip = &strips[static_cast<std::size_t>(col) * m_StripSize];
    std::int64_t* const counters = m_Counters.data();
    for (std::size_t j = 0; j < m_StripSize; ++j)
        counters[j] += sign * static_cast<std::int64_t>(strip[j]);
}

void CWindowCounts::count_All() {
    clear_Sides();
    if (m_StripSize) {
        set_Strips(m_OriginRow);
        int const w = m_Side - 2;
        int const a = m_OriginCol + 1;
        for (int c = a; c < a + w; ++c)
            add_Strip(m_Vertical, c, 1);
        for (int c = a; c + 1 < a + w; ++c)
            add_Strip(m_Pairs, c, 1);
        add_Strip(m_Frame, a, 1);
        add_Strip(m_Frame, a + w - 1, 1);
        return;
    }
    if (m_Tally) {
        int const w = m_Side - 2;
        int const a = m_OriginCol + 1;
        for (int c = a; c < a + w; ++c)
            apply(m_Deltas, lists_Of(c, c + 1 < a + w).vertical, 1);
        for (int c = a; c + 1 < a + w; ++c)
            apply(m_Deltas, lists_Of(c, true).pair, 1);
        apply(m_Frames, lists_Of(a, false).frame, 1);
        apply(m_Frames, lists_Of(a + w - 1, false).frame, 1);
        return;
    }
    std::fill(m_CellsIn.begin(), m_CellsIn.end(), 0);
    std::fill(m_Met.begin(), m_Met.end(), 0);
    std::fill(m_MetRow.begin(), m_MetRow.end(), 0);
    m_Outside = 0;
    m_CellsAt = cells_At();
    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 1; j + 1 < m_Side; ++j)
            add_Parts(make_Change(i, j, ALL), 1);
}

void CWindowCounts::shift_Right() {
    if (m_StripSize) {
        // The first column leaves with its sides and its frame on the left, the pair at
        // the left edge with it; the last column loses its frame on the right to the
        // column that enters. One pass over the counters.
        int const w = m_Side - 2;
        std::size_t const a = static_cast<std::size_t>(m_OriginCol + 1);
        std::size_t const z = a + static_cast<std::size_t>(w); // the column that enters
        std::size_t const size = m_StripSize;
        std::int32_t const* const v_gone = &m_Vertical[a * size];
        std::int32_t const* const v_come = &m_Vertical[z * size];
        std::int32_t const* const f_gone = &m_Frame[a * size];
        std::int32_t const* const f_next = &m_Frame[(a + 1) * size];
        std::int32_t const* const f_last = &m_Frame[(z - 1) * size];
        std::int32_t const* const f_come = &m_Frame[z * size];
        std::int64_t* const counters = m_Counters.data();
        if (w > 1) {
            std::int32_t const* const h_gone = &m_Pairs[a * size];
            std::int32_t const* const h_come = &m_Pairs[(z - 1) * size];
            for (std::size_t j = 0; j < size; ++j)
                counters[j] +=
                    static_cast<std::int64_t>(v_come[j] - v_gone[j] + h_come[j] - h_gone[j] +
                                              f_next[j] - f_gone[j] + f_come[j] - f_last[j]);
        } else {
            for (std::size_t j = 0; j < size; ++j)
                counters[j] += static_cast<std::int64_t>(v_come[j] - v_gone[j] + f_next[j] -
                                                         f_gone[j] + f_come[j] - f_last[j]);
        }
        ++m_OriginCol;
        return;
    }
    if (m_Tally) {
        // The first column leaves with its sides and its frame on the left; the last one
        // loses its frame on the right to the column that enters.
        int const w = m_Side - 2;
        int const a = m_OriginCol + 1;
        ColumnLists const& gone = lists_Of(a, w > 1);
        apply(m_Deltas, gone.vertical, -1);
        apply(m_Frames, gone.frame, -1);
        if (w > 1)
            apply(m_Deltas, gone.pair, -1);
        apply(m_Frames, lists_Of(a + w - 1, w > 1).frame, -1);
        ++m_OriginCol;
        apply(m_Frames, lists_Of(a + 1, false).frame, 1);
        ColumnLists const& come = lists_Of(a + w, false);
        apply(m_Deltas, come.vertical, 1);
        apply(m_Frames, come.frame, 1);
        if (w > 1)
            apply(m_Deltas, lists_Of(a + w - 1, true).pair, 1);
        return;
    }
    apply(m_Leaving, -1);
    ++m_OriginCol;
    m_CellsAt = cells_At();
    apply(m_Entering, 1);
}

double CWindowCounts::count(int origin_row, int origin_col) {
    // The tally moves first: the columns road reads its counts.
    double const share = m_Tally ? m_Tally->count(origin_row, origin_col) : 0.0;
    if (m_Counted && origin_row == m_OriginRow && origin_col == m_OriginCol + 1) {
        shift_Right();
    } else {
        m_OriginRow = origin_row;
        m_OriginCol = origin_col;
        count_All();
        m_Counted = true;
    }
    if (m_Tally) {
        m_CellsInAt = m_Tally->cells_In();
        m_CellsBgYes = m_Tally->cells_BgYes();
        m_CellsBgNot = m_Tally->cells_BgNot();
        return share;
    }
    m_CellsBgYes = 0.0;
    m_CellsBgNot = 0.0;
    for (int k = m_CensusBgn; k < m_End; ++k) {
        double const cells = static_cast<double>(m_CellsIn[static_cast<std::size_t>(k)]);
        m_CellsBgYes += cells;
        if (!m_Info.is_Background(k))
            m_CellsBgNot += cells;
    }
    return static_cast<double>(m_Outside) / static_cast<double>(m_Inside);
}

bool CWindowCounts::needs_Patches() const {
    if (m_Neighbours != 8)
        return false;
    for (int k = 0; k < m_End; ++k) {
        std::size_t const ks = static_cast<std::size_t>(k);
        if (m_CellsInAt[ks] > 1 && side(ks, INT_LIKE) == 0 && !m_Info.is_Background(k))
            return true;
    }
    return false;
}

void CWindowCounts::sort_Classes() {
    // The sweep meets each class first in its first row, at that row's first cell of it.
    struct First {
        int row, col, k;
    };
    std::vector<First> firsts;
    std::size_t const side = static_cast<std::size_t>(m_Side);
    for (int k = 0; k < m_End; ++k) {
        std::size_t const ks = static_cast<std::size_t>(k);
        if (m_Met[ks] == 0)
            continue;
        int i = 1;
        while (m_MetRow[ks * side + static_cast<std::size_t>(i)] == 0)
            ++i;
        int j = 1;
        while (std::abs(value(i, j)) != k || m_Info.is_Background(value(i, j)))
            ++j;
        firsts.push_back({i, j, k});
    }
    std::sort(firsts.begin(), firsts.end(), [](First const& a, First const& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    m_Order.clear();
    for (First const& f : firsts)
        m_Order.push_back(f.k);
}

std::vector<std::int32_t> const& CWindowCounts::sorted_Classes() {
    if (m_Tally)
        return m_Tally->sorted_Classes();
    sort_Classes();
    return m_Order;
}

} // namespace qtr
