#include "core/analysis/grid_scanner.h"

#include "core/services/log.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>

namespace qtr {

namespace {

// The 3 x 3 block around a cell, a bit each row by row from the north-west corner, to its
// neighbours in the order of the neighbour offsets.
struct BlockOrder {
    uint8_t of[512];
    constexpr BlockOrder() : of() {
        // Block bits of N, E, S, W, NE, SE, SW, NW.
        constexpr int kBit[8] = {1, 5, 7, 3, 2, 8, 6, 0};
        for (int m = 0; m < 512; ++m) {
            int k_order = 0;
            for (int k = 0; k < 8; ++k)
                k_order |= ((m >> kBit[k]) & 1) << k;
            of[m] = static_cast<uint8_t>(k_order);
        }
    }
};
constexpr BlockOrder kBlockOrder;

// Marks of the one-thread scan: a bit map over the grid.
template <class B> struct BitMarks {
    B& queued;
    bool IsQueued(std::size_t i) const { return queued.IsSet(i); }
    void SetQueued(std::size_t i) { queued.Set(i); }
    // The queued neighbours of cell i, a bit each in the order of the neighbour offsets;
    // `step` holds their offsets. Reads every neighbour.
    uint32_t QueuedAround(std::size_t i, std::ptrdiff_t const* step, uint32_t) const {
        std::size_t const cols = static_cast<std::size_t>(step[2]);
        return kBlockOrder.of[queued.Three(i - cols - 1) | queued.Three(i - 1) << 3 |
                              queued.Three(i + cols - 1) << 6];
    }
};

// Marks of the fills on several threads: a byte a cell, so that two fills never write
// one word; a fill marks only the cells of its own patch.
struct ByteMarks {
    uint8_t* marks;
    bool IsQueued(std::size_t i) const { return marks[i] != 0; }
    void SetQueued(std::size_t i) { marks[i] = 1; }
    // Reads only the cells asked for: the others may belong to fills on other threads.
    uint32_t QueuedAround(std::size_t i, std::ptrdiff_t const* step, uint32_t asked) const {
        uint32_t queued = 0;
        for (uint32_t left = asked; left != 0; left &= left - 1) {
            int const k = __builtin_ctz(left);
            queued |= uint32_t{marks[static_cast<std::ptrdiff_t>(i) + step[k]] != 0} << k;
        }
        return queued;
    }
};

// Rows of a band at least: the labels of a band's rows meet those of the next band once.
constexpr int32_t kBandRows = 64;
constexpr uint32_t kNoLabel = std::numeric_limits<uint32_t>::max();
// Seeds a worker fills at a time.
constexpr std::size_t kFillChunk = 256;

} // namespace

CGridScanner::Bits::Bits(int32_t rows, int32_t cols)
    : m_Cols(static_cast<std::size_t>(cols)),
      m_Words((static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) + 63) / 64 + 1, 0) {}

void CGridScanner::Bits::Reset(int32_t rows, int32_t cols) {
    m_Cols = static_cast<std::size_t>(cols);
    // One word more: Three reads the word after a bit's own.
    m_Words.assign((static_cast<std::size_t>(rows) * m_Cols + 63) / 64 + 1, 0);
}

CGridScanner::CGridScanner(CProgressHooks progress) : m_Progress(std::move(progress)) {}

std::shared_ptr<CLandscape> CGridScanner::Scan(CGridView const& layer,
                                               std::shared_ptr<CClassInfo const> distro,
                                               int32_t neighbours, int32_t* patch_ids) {
    m_ClassInfo = distro;
    if (distro->cells_bg_not < 1.0)
        return nullptr;
    m_NextPatchID = 1;
    m_EdgeCells = 0;
    // A scan stopped by an exception may have left its codes.
    m_CodesUsed = false;
    m_Neighbours = neighbours;
    m_Layer = layer;
    m_PatchIDs = patch_ids;
    m_Landscape = std::make_shared<CLandscape>(distro, m_Progress);
    CLandscape& land = *m_Landscape;
    land.m_PatchStore = std::make_shared<CPatchStore>();
    set_SideKinds();

    try {
        land.reg_Class(2, false);
        m_Progress.range(layer.row_bgn, layer.row_end);
        m_Progress.message(L"Scanning landscape for patches.");
        unsigned const threads = get_ThreadCount();
        bool const inside = fills_StayInside();
        if (threads > 1 && layer.row_end - layer.row_bgn >= 2 * kBandRows && inside) {
            ScanInBands(threads);
            return std::move(m_Landscape);
        }
        // The stack is not reserved for the largest class: it grows when a fill needs it.
        // A fill queues exactly the cells of its patch: the queued cells are those met.
        m_Queued.Reset(layer.rows, layer.cols);
        Bits& queued = m_Queued;
        // The codes cover the scanned part only.
        if (inside) {
            make_Codes();
            set_CellCodes(layer.row_bgn, layer.row_end);
        }
        std::size_t const cols = static_cast<std::size_t>(layer.cols);
        for (int32_t r = layer.row_bgn; r < layer.row_end; ++r) {
            m_Progress.position(r);
            std::size_t const row_at = static_cast<std::size_t>(r) * cols;
            std::size_t const row_end = row_at + static_cast<std::size_t>(layer.col_end);
            for (std::size_t i =
                     queued.NextClear(row_at + static_cast<std::size_t>(layer.col_bgn), row_end);
                 i < row_end; i = queued.NextClear(i + 1, row_end)) {
                int32_t const c = static_cast<int32_t>(i - row_at);
                if (MeetOtherCell(r, c, layer.cells[i]))
                    continue;
                CountBorderPatch(r, c);
                BuildPatch(r, c, queued);
            }
            if (m_MemoryCheck)
                m_MemoryCheck(land.m_PatchStore->get_PatchCount(), m_EdgeCells);
        }
        release_Codes();
        // The store holds every patch made, in the order of their ids.
        CPatchStore& store = *land.m_PatchStore;
        std::vector<CPatch*> found;
        found.reserve(store.get_PatchCount());
        for (std::size_t k = 0; k < store.block_Count(); ++k)
            for (std::size_t i = 0; i < store.block_Size(k); ++i)
                found.push_back(store.block_Records(k) + i);
        land.reg_Patches(std::move(found));
    } catch (std::bad_alloc const&) {
        release_Codes();
        m_Landscape.reset();
        log_Add(SEV_ERROR, L"Cannot allocate memory for landscape components.");
        throw;
    }
    return std::move(m_Landscape);
}

void CGridScanner::make_Codes() {
    std::size_t const n =
        static_cast<std::size_t>(m_Layer.rows) * static_cast<std::size_t>(m_Layer.cols);
    // Not cleared: every code read is written first, and the bands touch their own pages.
    if (n > m_CodesRoom) {
        m_Codes.reset();
        m_CodesRoom = 0;
        m_Codes.reset(new uint16_t[n]);
        m_CodesRoom = n;
    }
    m_CodesUsed = true;
}

void CGridScanner::release_Codes() {
    // A moving window's grids are small and many: theirs are kept for the next scan.
    constexpr std::size_t kKeptCodes = std::size_t(1) << 22;
    if (m_CodesRoom > kKeptCodes) {
        m_Codes.reset();
        m_CodesRoom = 0;
    }
    m_CodesUsed = false;
}

bool CGridScanner::MeetOtherCell(int32_t r, int32_t c, int32_t v) {
    CGridView const& layer = m_Layer;
    if (m_ClassInfo->is_Background(v)) {
        if (v >= 0) {
            for (int i = 0; i < 4; ++i)
                if (layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) < 0)
                    m_Landscape->m_Sums.m_BackBorderLength += 1.0;
        }
        return true;
    }
    if (v < 0) {
        m_Landscape->reg_Class(-v, false);
        return true;
    }
    return false;
}

void CGridScanner::CountBorderPatch(int32_t r, int32_t c) {
    for (int i = 0; i < 4; ++i) {
        if (m_Layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) < 0) {
            m_Landscape->m_Sums.m_BorderPatchCount += 1.0;
            return;
        }
    }
}

CPatch* CGridScanner::BuildPatch(int32_t row, int32_t col, Bits& queued) {
    if (queued.IsSet(row, col))
        return nullptr;
    m_Landscape->reg_Class(m_Layer.get_Cell(row, col), true);
    BitMarks<Bits> marks{queued};
    CPatch* patch =
        FillPatch(row, col, m_NextPatchID, marks, m_Scratch, *m_Landscape->m_PatchStore);
    ++m_NextPatchID;
    m_EdgeCells += patch->EdgeCells.size();
    return patch;
}

void CGridScanner::set_SideKinds() {
    CClassInfo const& info = *m_ClassInfo;
    // Magnitudes from the table's size on are no background: they share its last slots.
    int32_t const span = std::max<int32_t>(2, info.idx_end());
    m_SideSpan = span;
    m_SideKind.assign(2 * static_cast<std::size_t>(span) + 1, 0);
    for (int32_t w = -span; w <= span; ++w) {
        int kind;
        bool const back = info.is_Background(w);
        if (CClassInfo::is_Outside(w) && back)
            kind = kExtBack;
        else if (w >= 0)
            kind = back ? kIntBack : kIntTrue;
        else
            kind = kExtTrue; // the patch's own class outside is one more: kExtLike
        m_SideKind[static_cast<std::size_t>(w + span)] = static_cast<uint8_t>(kind);
    }
}

namespace {

// The counts of one fill. Sides go to fields of kFieldBits bits in one word, a field for
// each kind of cell across and one for the sides within the patch, and are emptied into
// the totals before a field can overflow.
struct FillCounts {
    static constexpr unsigned kFieldBits = 10;
    // Four sides a cell at most in any field.
    static constexpr int32_t kCellsPerFlush = 255;
    static constexpr int kLikeField = 5;

    int64_t sides[6] = {};

    static uint64_t side(unsigned field) { return uint64_t(1) << (field * kFieldBits); }
    void add(uint64_t fields) {
        for (int k = 0; k < 6; ++k)
            sides[k] += static_cast<int64_t>((fields >> (k * kFieldBits)) &
                                             ((uint64_t(1) << kFieldBits) - 1));
    }
};

// What the four sides of a cell code add to the fields, and in the top four bits, which
// no field's carry reaches, the sides within the patch as N, E, S, W bits.
struct SideTable {
    uint64_t of[4096];
    constexpr SideTable() : of() {
        constexpr unsigned kField[8] = {FillCounts::kLikeField, 0, 1, 2, 3, 4, 0, 0};
        for (uint32_t code = 0; code < 4096; ++code) {
            uint64_t e = 0;
            for (unsigned k = 0; k < 4; ++k) {
                uint32_t const across = code >> (3 * k) & 7u;
                e += uint64_t(1) << (kField[across] * FillCounts::kFieldBits);
                e |= uint64_t{across == 0} << (60 + k);
            }
            of[code] = e;
        }
    }
};
constexpr SideTable kSideTable;

// Set bits of four.
constexpr uint8_t kBitsOf4[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

namespace {

// Codes of a patch cell: sides N, E, S, W three bits each, 0 when the cell across is of
// the same class, else one more than its side kind; then NE, SE, SW, NW a bit each, set
// when of the same class.

// The code of one cell from the rows above, of and below it and their side kinds.
inline uint16_t code_of(int32_t const* up, int32_t const* mid, int32_t const* down,
                        uint32_t const* k_up, uint32_t const* k_mid, uint32_t const* k_down,
                        std::size_t c) {
    int32_t const v = mid[c];
    auto across = [v](int32_t w, uint32_t k) {
        return w == v ? 0u : 1u + k + uint32_t{static_cast<int64_t>(w) == -int64_t{v}};
    };
    return static_cast<uint16_t>(across(up[c], k_up[c]) | across(mid[c + 1], k_mid[c + 1]) << 3 |
                                 across(down[c], k_down[c]) << 6 |
                                 across(mid[c - 1], k_mid[c - 1]) << 9 |
                                 uint32_t{up[c + 1] == v} << 12 | uint32_t{down[c + 1] == v} << 13 |
                                 uint32_t{down[c - 1] == v} << 14 | uint32_t{up[c - 1] == v} << 15);
}

#if defined(__SSE2__)
// Four codes at once, each in a 32-bit lane.
inline __m128i codes_of(int32_t const* up, int32_t const* mid, int32_t const* down,
                        uint32_t const* k_up, uint32_t const* k_mid, uint32_t const* k_down,
                        std::size_t c) {
    auto load = [](void const* p) { return _mm_loadu_si128(static_cast<__m128i const*>(p)); };
    __m128i const one = _mm_set1_epi32(1);
    __m128i const v = load(mid + c);
    // The patch classes are never INT_MIN: wrapping here changes no code that is read.
    __m128i const neg = _mm_sub_epi32(_mm_setzero_si128(), v);
    auto across = [&](int32_t const* w_at, uint32_t const* k_at) {
        __m128i const w = load(w_at);
        __m128i const like_out = _mm_and_si128(_mm_cmpeq_epi32(w, neg), one);
        __m128i const other = _mm_add_epi32(_mm_add_epi32(load(k_at), one), like_out);
        return _mm_andnot_si128(_mm_cmpeq_epi32(w, v), other);
    };
    auto same = [&](int32_t const* w_at) {
        return _mm_and_si128(_mm_cmpeq_epi32(load(w_at), v), one);
    };
    __m128i code = across(up + c, k_up + c);
    code = _mm_or_si128(code, _mm_slli_epi32(across(mid + c + 1, k_mid + c + 1), 3));
    code = _mm_or_si128(code, _mm_slli_epi32(across(down + c, k_down + c), 6));
    code = _mm_or_si128(code, _mm_slli_epi32(across(mid + c - 1, k_mid + c - 1), 9));
    code = _mm_or_si128(code, _mm_slli_epi32(same(up + c + 1), 12));
    code = _mm_or_si128(code, _mm_slli_epi32(same(down + c + 1), 13));
    code = _mm_or_si128(code, _mm_slli_epi32(same(down + c - 1), 14));
    return _mm_or_si128(code, _mm_slli_epi32(same(up + c - 1), 15));
}
#endif

} // namespace

void CGridScanner::set_CellCodes(int32_t row_bgn, int32_t row_end) {
    CGridView const& layer = m_Layer;
    std::size_t const cols = static_cast<std::size_t>(layer.cols);
    uint8_t const* const kind = m_SideKind.data() + m_SideSpan;
    int32_t const span = m_SideSpan;
    // The side kinds of three rows, the row above first, taken in turn.
    std::vector<uint32_t> kinds(3 * cols);
    auto kinds_of_row = [&](int32_t r, uint32_t* out) {
        int32_t const* const row = layer.cells + static_cast<std::size_t>(r) * cols;
        for (std::size_t c = 0; c < cols; ++c)
            out[c] = kind[std::min(span, std::max(-span, row[c]))];
    };
    uint32_t* k_up = kinds.data();
    uint32_t* k_mid = k_up + cols;
    uint32_t* k_down = k_mid + cols;
    kinds_of_row(row_bgn - 1, k_up);
    kinds_of_row(row_bgn, k_mid);
    std::size_t const c0 = static_cast<std::size_t>(layer.col_bgn);
    std::size_t const c1 = static_cast<std::size_t>(layer.col_end);
    for (int32_t r = row_bgn; r < row_end; ++r) {
        kinds_of_row(r + 1, k_down);
        int32_t const* const up = layer.cells + (static_cast<std::size_t>(r) - 1) * cols;
        int32_t const* const mid = up + cols;
        int32_t const* const down = mid + cols;
        uint16_t* const out = m_Codes.get() + static_cast<std::size_t>(r) * cols;
        // Every cell gets a code; only those of patches are read.
        std::size_t c = c0;
#if defined(__SSE2__)
        // Codes up to 0xFFFF: shifted into the signed range to pack, and back.
        __m128i const half = _mm_set1_epi32(0x8000);
        for (; c + 8 <= c1; c += 8) {
            __m128i const lo = _mm_sub_epi32(codes_of(up, mid, down, k_up, k_mid, k_down, c), half);
            __m128i const hi =
                _mm_sub_epi32(codes_of(up, mid, down, k_up, k_mid, k_down, c + 4), half);
            __m128i const packed =
                _mm_xor_si128(_mm_packs_epi32(lo, hi), _mm_set1_epi16(static_cast<short>(0x8000)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), packed);
        }
#endif
        for (; c < c1; ++c)
            out[c] = code_of(up, mid, down, k_up, k_mid, k_down, c);
        uint32_t* const t = k_up;
        k_up = k_mid;
        k_mid = k_down;
        k_down = t;
    }
}

template <class Marks>
CPatch* CGridScanner::FillPatch(int32_t row, int32_t col, int32_t id, Marks& marks,
                                FillScratch& scratch, CPatchStore& store) const {
    CGridView const& layer = m_Layer;
    std::size_t const cols = static_cast<std::size_t>(layer.cols);
    int32_t const* const cells = layer.cells;
    // Neighbour offsets in the row-major grid; the frame keeps every neighbour inside.
    std::ptrdiff_t step[8];
    int32_t dr[8], dc[8];
    for (int k = 0; k < 8; ++k) {
        step[k] =
            std::ptrdiff_t{neighborRow[k]} * static_cast<std::ptrdiff_t>(cols) + neighborCol[k];
        dr[k] = neighborRow[k];
        dc[k] = neighborCol[k];
    }
    auto at = [cols](int32_t r, int32_t c) {
        return static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
    };
    int32_t const d = cells[at(row, col)];
    CPatch* patch = nullptr;
    try {
        patch = store.make_Patch(d, id, row, col);
    } catch (std::bad_alloc const&) {
        throw std::runtime_error("Cannot allocate memory for new patches.");
    }
    CPatch& p = *patch;
    CPointStack& stack = scratch.stack;
    std::vector<Coordinates>& edges = scratch.edges;
    stack.Clear();
    // Written at every cell, kept at edge cells: no branch on the edge.
    std::size_t edge_count = 0;
    if (edges.size() < 64)
        edges.resize(64);
    FillCounts n;
    // Kept apart from `n` so that they stay in registers.
    uint64_t fields = 0;
    int32_t left = FillCounts::kCellsPerFlush;
    int64_t cell_count = 0, like_corners = 0;
    int32_t* const patch_ids = m_PatchIDs;
    int32_t min_x = p.MinX, max_x = p.MaxX, min_y = p.MinY, max_y = p.MaxY;
    uint32_t const push_rule = m_Neighbours == 8 ? 0xFFu : 0x0Fu;
    // Reads the cell's 8 neighbours; returns those of its class, a bit each in the order
    // of the neighbour offsets, after counting its sides.
    uint8_t const* const kind = m_SideKind.data() + m_SideSpan;
    int32_t const span = m_SideSpan;
    int32_t const like_outside = -d;
    auto read_cells = [&](std::size_t i) {
        int32_t v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = cells[static_cast<std::ptrdiff_t>(i) + step[k]];
        uint32_t same = 0;
        for (int k = 0; k < 8; ++k)
            same |= uint32_t{v[k] == d} << k;
        for (int k = 0; k < 4; ++k)
            fields += FillCounts::side(v[k] == d ? FillCounts::kLikeField
                                                 : kind[std::min(span, std::max(-span, v[k]))] +
                                                       (v[k] == like_outside ? 1u : 0u));
        return same;
    };
    // The same from the cell's code.
    uint16_t const* const codes = m_Codes.get();
    auto read_code = [&](std::size_t i) {
        uint32_t const code = codes[i];
        uint64_t const sides = kSideTable.of[code & 0xFFFu];
        fields += sides;
        return static_cast<uint32_t>(sides >> 60) | (code >> 8 & 0xF0u);
    };
    bool const by_code = m_CodesUsed;
    marks.SetQueued(at(row, col));
    int32_t c = col, r = row;
    // Every cell popped was queued once, holds d and is not yet filled.
    do {
        std::size_t const i = at(r, c);
        if (patch_ids)
            patch_ids[i] = id;
        uint32_t const same = by_code ? read_code(i) : read_cells(i);
        like_corners += kBitsOf4[same >> 4];
        if (edge_count == edges.size())
            edges.resize(2 * edge_count);
        edges[edge_count] = Coordinates{r, c};
        edge_count += (same & 0x0Fu) != 0x0Fu;
        ++cell_count;
        if (--left == 0) {
            n.add(fields);
            fields = 0;
            left = FillCounts::kCellsPerFlush;
        }
        uint32_t todo = same & push_rule;
        if (todo != 0) {
            todo &= ~marks.QueuedAround(i, step, todo);
            // In the order of the neighbour offsets: the fill's order of cells.
            while (todo != 0) {
                int const k = __builtin_ctz(todo);
                todo &= todo - 1;
                std::size_t const j =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + step[k]);
                marks.SetQueued(j);
                // What its pop reads, often next.
                if (by_code) {
                    // And the row below, where its own pushes mostly go.
                    __builtin_prefetch(codes + j);
                    __builtin_prefetch(codes + j + cols);
                } else {
                    __builtin_prefetch(cells + j - cols);
                    __builtin_prefetch(cells + j + cols);
                }
                if (!stack.Push(c + dc[k], r + dr[k]))
                    throw std::runtime_error("Cannot allocate memory for new patches.");
            }
        }
        min_y = std::min(min_y, r);
        max_y = std::max(max_y, r);
        min_x = std::min(min_x, c);
        max_x = std::max(max_x, c);
    } while (stack.Pop(c, r));
    n.add(fields);
    p.MinX = min_x;
    p.MaxX = max_x;
    p.MinY = min_y;
    p.MaxY = max_y;
    int64_t const like_sides = n.sides[FillCounts::kLikeField];
    int64_t const perimeter = n.sides[kIntTrue] + n.sides[kIntBack] + n.sides[kExtBack] +
                              n.sides[kExtTrue] + n.sides[kExtLike];
    // Each count is at most four a cell: 32 bits hold them for any patch but one of a
    // billion cells.
    if (std::max(like_sides, perimeter) > int64_t{std::numeric_limits<uint32_t>::max()})
        throw std::range_error("patch side count out of range");
    p.CellCount = static_cast<double>(cell_count);
    p.CONTIG = static_cast<double>(cell_count + 2 * like_sides + like_corners);
    p.intLikeAdj = static_cast<double>(like_sides);
    p.intTrueAdj = static_cast<double>(n.sides[kIntTrue]);
    p.intBackAdj = static_cast<double>(n.sides[kIntBack]);
    p.extLikeAdj = static_cast<double>(n.sides[kExtLike]);
    p.extTrueAdj = static_cast<double>(n.sides[kExtTrue]);
    p.extBackAdj = static_cast<double>(n.sides[kExtBack]);
    // Pooled: a country-wide landscape holds tens of millions of these lists.
    try {
        store.keep_EdgeCells(p.EdgeCells, edges.data(), edge_count);
    } catch (std::bad_alloc const&) {
        throw std::runtime_error("Cannot allocate memory for new patches.");
    }
    p.PerimeterSurfaceCount = perimeter;
    p.FinishMeasures(layer.cell_size);
    return patch;
}

bool CGridScanner::fills_StayInside() const {
    CGridView const& layer = m_Layer;
    for (int32_t r = 0; r < layer.rows; ++r) {
        bool const inside_row = r >= layer.row_bgn && r < layer.row_end;
        for (int32_t c = 0; c < layer.cols; ++c) {
            if (inside_row && c == layer.col_bgn)
                c = layer.col_end;
            if (c < layer.cols && is_PatchCell(layer.get_Cell(r, c)))
                return false;
        }
    }
    return true;
}

void CGridScanner::ScanInBands(unsigned threads) {
    CGridView const& layer = m_Layer;
    CLandscape& land = *m_Landscape;
    int32_t const rows = layer.row_end - layer.row_bgn;
    std::size_t const cols = static_cast<std::size_t>(layer.cols);
    int32_t const per_band =
        std::max<int32_t>(kBandRows, (rows + 4 * static_cast<int32_t>(threads) - 1) /
                                         (4 * static_cast<int32_t>(threads)));
    std::size_t const bands = static_cast<std::size_t>((rows + per_band - 1) / per_band);
    auto band_begin = [&](std::size_t b) {
        return layer.row_bgn + static_cast<int32_t>(b) * per_band;
    };
    auto band_end = [&](std::size_t b) { return std::min(layer.row_end, band_begin(b + 1)); };
    auto index = [cols](int32_t r, int32_t c) {
        return static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
    };
    bool const diagonal = m_Neighbours == 8;

    // Labels: every union keeps the smaller root, so the root of a patch is its first cell
    // in row order, the cell the one-thread scan starts its fill from.
    // Each band sets its own rows first, so that the pages are touched in parallel; no
    // other cell is read.
    std::unique_ptr<uint32_t[]> parent(new uint32_t[static_cast<std::size_t>(layer.rows) * cols]);
    auto find = [&parent](uint32_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    };
    auto unite = [&](uint32_t a, uint32_t b) {
        a = find(a);
        b = find(b);
        if (a < b)
            parent[b] = a;
        else if (b < a)
            parent[a] = b;
    };
    // Joins a cell with its neighbours in the row above.
    auto join_up = [&](int32_t r, int32_t c, int32_t v, uint32_t i) {
        if (layer.get_Cell(r - 1, c) == v)
            unite(i, static_cast<uint32_t>(index(r - 1, c)));
        if (!diagonal)
            return;
        if (c > layer.col_bgn && layer.get_Cell(r - 1, c - 1) == v)
            unite(i, static_cast<uint32_t>(index(r - 1, c - 1)));
        if (c + 1 < layer.col_end && layer.get_Cell(r - 1, c + 1) == v)
            unite(i, static_cast<uint32_t>(index(r - 1, c + 1)));
    };
    m_Progress.position(layer.row_bgn);
    parallel_for(bands, 1, threads, [&](std::size_t b, std::size_t, unsigned) {
        int32_t const r0 = band_begin(b);
        std::fill(parent.get() + index(r0, 0), parent.get() + index(band_end(b), 0), kNoLabel);
        for (int32_t r = r0; r < band_end(b); ++r)
            for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
                int32_t const v = layer.get_Cell(r, c);
                if (!is_PatchCell(v))
                    continue;
                uint32_t const i = static_cast<uint32_t>(index(r, c));
                parent[i] = i;
                if (c > layer.col_bgn && layer.get_Cell(r, c - 1) == v)
                    unite(i, i - 1);
                if (r > r0)
                    join_up(r, c, v, i);
            }
    });
    for (std::size_t b = 1; b < bands; ++b) {
        int32_t const r = band_begin(b);
        for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
            int32_t const v = layer.get_Cell(r, c);
            if (is_PatchCell(v))
                join_up(r, c, v, static_cast<uint32_t>(index(r, c)));
        }
    }
    std::vector<std::vector<uint32_t>> band_seeds(bands);
    parallel_for(bands, 1, threads, [&](std::size_t b, std::size_t, unsigned) {
        for (int32_t r = band_begin(b); r < band_end(b); ++r)
            for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
                uint32_t const i = static_cast<uint32_t>(index(r, c));
                if (parent[i] == i)
                    band_seeds[b].push_back(i);
            }
    });
    std::vector<uint32_t> seeds;
    // Where each band's seeds begin in `seeds`; one past the last band the end.
    std::vector<std::size_t> band_first(bands + 1, 0);
    {
        std::size_t n = 0;
        for (std::size_t b = 0; b < bands; ++b) {
            band_first[b] = n;
            n += band_seeds[b].size();
        }
        band_first[bands] = n;
        if (n >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::range_error("patch count out of range");
        seeds.reserve(n);
        for (auto& s : band_seeds) {
            seeds.insert(seeds.end(), s.begin(), s.end());
            s = std::vector<uint32_t>();
        }
    }
    parent.reset();
    make_Codes();
    parallel_for(bands, 1, threads, [&](std::size_t b, std::size_t, unsigned) {
        set_CellCodes(band_begin(b), band_end(b));
    });

    // The fills, from the seeds in parallel; each patch gets its rank as its id.
    std::vector<uint8_t> marks(static_cast<std::size_t>(layer.rows) * cols, 0);
    std::vector<CPatch*> patches(seeds.size());
    std::vector<FillScratch> scratch(threads);
    std::vector<CPatchStore> stores(threads);
    std::size_t const chunks = (seeds.size() + kFillChunk - 1) / kFillChunk;
    // Fills finished in each chunk of seeds.
    std::unique_ptr<std::atomic<std::size_t>[]> chunk_done(new std::atomic<std::size_t>[chunks]);
    for (std::size_t i = 0; i < chunks; ++i)
        chunk_done[i] = 0;
    auto chunk_size = [&](std::size_t i) {
        return std::min(seeds.size(), (i + 1) * kFillChunk) - i * kFillChunk;
    };
    // The memory check sees what the one-thread scan shows it after each row: the patches
    // and edge cells of the rows so far, here taken up as the finished fills allow.
    std::size_t checked_chunks = 0, checked = 0, edge_cells = 0;
    int32_t checked_row = layer.row_bgn;
    auto check_memory = [&](std::size_t upto) {
        for (; checked < upto; ++checked) {
            int32_t const row = static_cast<int32_t>(seeds[checked] / cols);
            if (row != checked_row && m_MemoryCheck)
                m_MemoryCheck(checked, edge_cells);
            checked_row = row;
            edge_cells += patches[checked]->EdgeCells.size();
        }
    };
    parallel_for(
        seeds.size(), kFillChunk, threads,
        [&](std::size_t b, std::size_t e, unsigned worker) {
            ByteMarks m{marks.data()};
            for (std::size_t k = b; k < e; ++k) {
                int32_t const r = static_cast<int32_t>(seeds[k] / cols);
                int32_t const c = static_cast<int32_t>(seeds[k] % cols);
                patches[k] = FillPatch(r, c, static_cast<int32_t>(k + 1), m, scratch[worker],
                                       stores[worker]);
            }
            chunk_done[b / kFillChunk].fetch_add(e - b, std::memory_order_release);
        },
        [&](std::size_t) {
            while (checked_chunks < chunks &&
                   chunk_done[checked_chunks].load(std::memory_order_acquire) ==
                       chunk_size(checked_chunks))
                ++checked_chunks;
            check_memory(std::min(seeds.size(), checked_chunks * kFillChunk));
            m_Progress.position(checked_row);
        });
    check_memory(seeds.size());
    if (m_MemoryCheck)
        m_MemoryCheck(checked, edge_cells);
    marks = std::vector<uint8_t>();
    release_Codes();
    scratch.clear();
    for (CPatchStore& s : stores)
        land.m_PatchStore->join(std::move(s));
    stores.clear();
    m_EdgeCells = edge_cells;
    m_NextPatchID = static_cast<int32_t>(seeds.size()) + 1;

    // Registration as the one-thread scan makes it: classes in the order they are first
    // met (outside the landscape or as a patch's seed), each a landscape class once a seed
    // of it is met; the patches by id; the counts of cells at the landscape's border. The
    // bands walk their rows in parallel and keep, in cell order, each class's first
    // meeting and its first meeting as a seed; replayed by band, they leave the classes
    // as the one-thread walk does.
    struct BandWalk {
        std::vector<std::pair<int32_t, bool>> meetings;
        int64_t back_border = 0;
        int64_t border_patches = 0;
    };
    std::vector<BandWalk> walks(bands);
    CClassInfo const& info = *m_ClassInfo;
    parallel_for(bands, 1, threads, [&](std::size_t b, std::size_t, unsigned) {
        BandWalk& w = walks[b];
        // Per class: 1 once met, 2 once met as a seed.
        std::vector<uint8_t> met(static_cast<std::size_t>(info.idx_end()), 0);
        auto meet = [&](int32_t idx, bool seed) {
            std::size_t const k = static_cast<std::size_t>(idx);
            if (k >= met.size())
                met.resize(k + 1, 0);
            uint8_t const bit = seed ? 2 : 1;
            if ((met[k] & bit) != 0 || (!seed && met[k] != 0))
                return;
            w.meetings.emplace_back(idx, seed);
            met[k] |= static_cast<uint8_t>(bit | 1);
        };
        std::size_t k = band_first[b];
        std::size_t const k_end = band_first[b + 1];
        for (int32_t r = band_begin(b); r < band_end(b); ++r)
            for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
                int32_t const v = layer.get_Cell(r, c);
                if (info.is_Background(v)) {
                    if (v >= 0)
                        for (int i = 0; i < 4; ++i)
                            if (layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) < 0)
                                ++w.back_border;
                    continue;
                }
                if (v < 0) {
                    meet(-v, false);
                    continue;
                }
                // Cells of a patch other than its seed were met by its fill.
                if (k >= k_end || seeds[k] != index(r, c))
                    continue;
                for (int i = 0; i < 4; ++i)
                    if (layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) < 0) {
                        ++w.border_patches;
                        break;
                    }
                meet(v, true);
                ++k;
            }
    });
    int64_t back_border = 0, border_patches = 0;
    for (BandWalk const& w : walks) {
        for (auto const& m : w.meetings)
            land.reg_Class(m.first, m.second);
        back_border += w.back_border;
        border_patches += w.border_patches;
    }
    walks.clear();
    // Sums of ones: the same whether added one by one or at once.
    land.m_Sums.m_BackBorderLength += static_cast<double>(back_border);
    land.m_Sums.m_BorderPatchCount += static_cast<double>(border_patches);
    land.reg_Patches(std::move(patches));
}

} // namespace qtr
