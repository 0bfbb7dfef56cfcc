#include "core/analysis/grid_scanner.h"

#include "core/services/log.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include <new>
#include <stdexcept>

namespace qtr {

namespace {

// Marks of the one-thread scan: a bit map over the grid.
template <class B> struct BitMarks {
    B& queued;
    bool IsQueued(std::size_t i) const { return queued.IsSet(i); }
    void SetQueued(std::size_t i) { queued.Set(i); }
};

// Marks of the fills on several threads: a byte a cell, so that two fills never write
// one word; a fill marks only the cells of its own patch.
struct ByteMarks {
    uint8_t* marks;
    bool IsQueued(std::size_t i) const { return marks[i] != 0; }
    void SetQueued(std::size_t i) { marks[i] = 1; }
};

// Rows of a band at least: the labels of a band's rows meet those of the next band once.
constexpr int32_t kBandRows = 64;
constexpr uint32_t kNoLabel = std::numeric_limits<uint32_t>::max();
// Seeds a worker fills at a time.
constexpr std::size_t kFillChunk = 256;

} // namespace

CGridScanner::Bits::Bits(int32_t rows, int32_t cols)
    : m_Cols(static_cast<std::size_t>(cols)),
      m_Words((static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) + 63) / 64, 0) {}

void CGridScanner::Bits::Reset(int32_t rows, int32_t cols) {
    m_Cols = static_cast<std::size_t>(cols);
    m_Words.assign((static_cast<std::size_t>(rows) * m_Cols + 63) / 64, 0);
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
    m_Neighbours = neighbours;
    m_Layer = layer;
    m_PatchIDs = patch_ids;
    m_Landscape = std::make_shared<CLandscape>(distro, m_Progress);
    CLandscape& land = *m_Landscape;
    land.m_PatchStore = std::make_shared<CPatchStore>();

    try {
        land.reg_Class(2, false);
        m_Progress.range(layer.row_bgn, layer.row_end);
        m_Progress.message(L"Scanning landscape for patches.");
        unsigned const threads = get_ThreadCount();
        if (threads > 1 && layer.row_end - layer.row_bgn >= 2 * kBandRows && fills_StayInside()) {
            ScanInBands(threads);
            land.SortPatches();
            return std::move(m_Landscape);
        }
        // The stack is not reserved for the largest class: it grows when a fill needs it.
        // A fill queues exactly the cells of its patch: the queued cells are those met.
        m_Queued.Reset(layer.rows, layer.cols);
        Bits& queued = m_Queued;
        std::size_t const cols = static_cast<std::size_t>(layer.cols);
        for (int32_t r = layer.row_bgn; r < layer.row_end; ++r) {
            m_Progress.position(r);
            std::size_t const row_at = static_cast<std::size_t>(r) * cols;
            for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
                std::size_t const i = row_at + static_cast<std::size_t>(c);
                if (queued.IsSet(i))
                    continue;
                if (MeetOtherCell(r, c, layer.cells[i]))
                    continue;
                CountBorderPatch(r, c);
                if (CPatch* patch = BuildPatch(r, c, queued))
                    land.reg_Patch(std::shared_ptr<CPatch>(land.m_PatchStore, patch));
            }
            if (m_MemoryCheck)
                m_MemoryCheck(land.m_PatchRecords.size(), m_EdgeCells);
        }
        land.shrink_PatchLists();
        land.SortPatches();
    } catch (std::bad_alloc const&) {
        m_Landscape.reset();
        log_Add(SEV_ERROR, L"Cannot allocate memory for landscape components.");
        throw;
    }
    return std::move(m_Landscape);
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

template <class Marks>
CPatch* CGridScanner::FillPatch(int32_t row, int32_t col, int32_t id, Marks& marks,
                                FillScratch& scratch, CPatchStore& store) const {
    CGridView const& layer = m_Layer;
    CClassInfo const& info = *m_ClassInfo;
    int32_t const neighbours = m_Neighbours;
    std::size_t const cols = static_cast<std::size_t>(layer.cols);
    int32_t const* const cells = layer.cells;
    // Neighbour offsets in the row-major grid; the frame keeps every neighbour inside.
    std::ptrdiff_t step[8];
    for (int k = 0; k < 8; ++k)
        step[k] =
            std::ptrdiff_t{neighborRow[k]} * static_cast<std::ptrdiff_t>(cols) + neighborCol[k];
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
    edges.clear();
    // Counts of small integers: summed exactly, then stored once.
    int64_t perimeter = 0, cell_count = 0, contig = 0;
    int64_t int_like = 0, int_true = 0, int_back = 0, ext_like = 0, ext_true = 0, ext_back = 0;
    int32_t min_x = p.MinX, max_x = p.MaxX, min_y = p.MinY, max_y = p.MaxY;
    marks.SetQueued(at(row, col));
    int32_t c = col, r = row;
    // Every cell popped was queued once, holds d and is not yet filled.
    do {
        std::size_t const i = at(r, c);
        if (m_PatchIDs)
            m_PatchIDs[i] = p.PatchID;
        int32_t v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = cells[static_cast<std::ptrdiff_t>(i) + step[k]];
        contig += 1 + 2 * ((v[0] == d) + (v[1] == d) + (v[2] == d) + (v[3] == d)) + (v[4] == d) +
                  (v[5] == d) + (v[6] == d) + (v[7] == d);
        bool edge = false;
        for (int32_t k = 0; k < neighbours; ++k) {
            int32_t const w = v[k];
            if (w == d) {
                if (k < 4)
                    ++int_like;
                std::size_t const j =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + step[k]);
                if (!marks.IsQueued(j)) {
                    marks.SetQueued(j);
                    // Its rows above and below are read when it is popped, often next.
                    __builtin_prefetch(cells + j - cols);
                    __builtin_prefetch(cells + j + cols);
                    if (!stack.Push(c + neighborCol[k], r + neighborRow[k]))
                        throw std::runtime_error("Cannot allocate memory for new patches.");
                }
                continue;
            }
            if (k >= 4)
                continue;
            ++perimeter;
            edge = true;
            if (CClassInfo::is_Outside(w) && info.is_Background(w))
                ++ext_back;
            else if (w >= 0 && info.is_Background(w))
                ++int_back;
            else if (w >= 0)
                ++int_true;
            else if (w == -d)
                ++ext_like;
            else
                ++ext_true;
        }
        ++cell_count;
        min_y = std::min(min_y, r);
        max_y = std::max(max_y, r);
        min_x = std::min(min_x, c);
        max_x = std::max(max_x, c);
        if (edge)
            edges.push_back(Coordinates{r, c});
    } while (stack.Pop(c, r));
    p.MinX = min_x;
    p.MaxX = max_x;
    p.MinY = min_y;
    p.MaxY = max_y;
    // Each count is at most four a cell: 32 bits hold them for any patch but one of a
    // billion cells.
    if (std::max(int_like, perimeter) > int64_t{std::numeric_limits<uint32_t>::max()})
        throw std::range_error("patch side count out of range");
    p.CellCount = static_cast<double>(cell_count);
    p.CONTIG = static_cast<double>(contig);
    p.intLikeAdj = static_cast<double>(int_like);
    p.intTrueAdj = static_cast<double>(int_true);
    p.intBackAdj = static_cast<double>(int_back);
    p.extLikeAdj = static_cast<double>(ext_like);
    p.extTrueAdj = static_cast<double>(ext_true);
    p.extBackAdj = static_cast<double>(ext_back);
    // Pooled: a country-wide landscape holds tens of millions of these lists.
    try {
        store.keep_EdgeCells(p.EdgeCells, edges.data(), edges.size());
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
    land.reserve_Patches(patches);
    for (CPatch* patch : patches)
        land.reg_Patch(std::shared_ptr<CPatch>(land.m_PatchStore, patch));
}

} // namespace qtr
