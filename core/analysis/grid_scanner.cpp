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

// Marks of the one-thread scan: two bit maps over the grid.
template <class B> struct BitMarks {
    B& visited;
    B& queued;
    bool IsVisited(int32_t r, int32_t c) const { return visited.IsSet(r, c); }
    bool IsQueued(int32_t r, int32_t c) const { return queued.IsSet(r, c); }
    void SetVisited(int32_t r, int32_t c) { visited.Set(r, c); }
    void SetQueued(int32_t r, int32_t c) { queued.Set(r, c); }
};

// Marks of the fills on several threads: a byte a cell, so that two fills never write
// one word; a fill marks only the cells of its own patch.
struct ByteMarks {
    uint8_t* marks;
    std::size_t cols;
    std::size_t at(int32_t r, int32_t c) const {
        return static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
    }
    bool IsVisited(int32_t r, int32_t c) const { return marks[at(r, c)] & 2; }
    bool IsQueued(int32_t r, int32_t c) const { return marks[at(r, c)] & 1; }
    void SetVisited(int32_t r, int32_t c) { marks[at(r, c)] |= 2; }
    void SetQueued(int32_t r, int32_t c) { marks[at(r, c)] |= 1; }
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

CGridScanner::CGridScanner(CProgressHooks progress)
    : m_Progress(std::move(progress)), m_Stack(1024) {}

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

    try {
        land.reg_Class(2, false);
        m_Progress.range(layer.row_bgn, layer.row_end);
        m_Progress.message(L"Scanning landscape for patches.");
        unsigned const threads = get_ThreadCount();
        if (threads > 1 && layer.row_end - layer.row_bgn >= 2 * kBandRows && fills_StayInside()) {
            ScanInBands(threads);
            land.SortPatches();
            return m_Landscape;
        }
        // The stack is not reserved for the largest class: it grows when a fill needs it.
        m_Visited.Reset(layer.rows, layer.cols);
        m_Queued.Reset(layer.rows, layer.cols);
        Bits& visited = m_Visited;
        Bits& queued = m_Queued;
        for (int32_t r = layer.row_bgn; r < layer.row_end; ++r) {
            m_Progress.position(r);
            for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
                if (visited.IsSet(r, c))
                    continue;
                if (MeetOtherCell(r, c, layer.get_Cell(r, c)))
                    continue;
                CountBorderPatch(r, c);
                auto patch = BuildPatch(r, c, visited, queued);
                if (patch)
                    land.reg_Patch(std::move(patch));
            }
            if (m_MemoryCheck)
                m_MemoryCheck(land.m_PatchRecords.size(), m_EdgeCells);
        }
        land.SortPatches();
    } catch (std::bad_alloc const&) {
        log_Add(SEV_ERROR, L"Cannot allocate memory for landscape components.");
        throw;
    }
    return m_Landscape;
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

std::shared_ptr<CPatch> CGridScanner::BuildPatch(int32_t row, int32_t col, Bits& visited,
                                                 Bits& queued) {
    m_Stack.Clear();
    if (visited.IsSet(row, col))
        return nullptr;
    m_Landscape->reg_Class(m_Layer.get_Cell(row, col), true);
    BitMarks<Bits> marks{visited, queued};
    auto patch = FillPatch(row, col, m_NextPatchID, marks, m_Stack);
    ++m_NextPatchID;
    m_EdgeCells += patch->EdgeCells.size();
    return patch;
}

template <class Marks>
std::shared_ptr<CPatch> CGridScanner::FillPatch(int32_t row, int32_t col, int32_t id, Marks& marks,
                                                CPointStack& stack) const {
    CGridView const& layer = m_Layer;
    CClassInfo const& info = *m_ClassInfo;
    int32_t const neighbours = m_Neighbours;
    int32_t const d = layer.get_Cell(row, col);
    std::shared_ptr<CPatch> patch;
    try {
        patch = std::make_shared<CPatch>(d, id, row, col);
    } catch (std::bad_alloc const&) {
        throw std::runtime_error("Cannot allocate memory for new patches.");
    }
    CPatch& p = *patch;
    marks.SetQueued(row, col);
    int64_t perimeter = 0;
    int32_t c = col, r = row;
    do {
        if (marks.IsVisited(r, c) || layer.get_Cell(r, c) != d)
            continue;
        marks.SetVisited(r, c);
        if (m_PatchIDs)
            m_PatchIDs[static_cast<std::size_t>(r) * static_cast<std::size_t>(layer.cols) +
                       static_cast<std::size_t>(c)] = p.PatchID;
        double contig = 1.0;
        for (int i = 0; i < 8; ++i)
            if (layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) == d)
                contig += i < 4 ? 2.0 : 1.0;
        p.CONTIG += contig;
        bool edge = false;
        for (int32_t i = 0; i < neighbours; ++i) {
            int32_t const nr = r + neighborRow[i];
            int32_t const nc = c + neighborCol[i];
            int32_t const v = layer.get_Cell(nr, nc);
            bool const orthogonal = i < 4;
            bool push = false;
            if (CClassInfo::is_Outside(v) && info.is_Background(v)) {
                if (orthogonal) {
                    ++perimeter;
                    p.extBackAdj += 1.0;
                    edge = true;
                }
            } else if (v == d) {
                if (orthogonal)
                    p.intLikeAdj += 1.0;
                push = true;
            } else if (!orthogonal) {
            } else if (v >= 0 && info.is_Background(v)) {
                ++perimeter;
                p.intBackAdj += 1.0;
                edge = true;
            } else if (v >= 0) {
                ++perimeter;
                p.intTrueAdj += 1.0;
                edge = true;
            } else if (v == -d) {
                ++perimeter;
                p.extLikeAdj += 1.0;
                edge = true;
            } else {
                ++perimeter;
                p.extTrueAdj += 1.0;
                edge = true;
            }
            if (push && !marks.IsVisited(nr, nc) && !marks.IsQueued(nr, nc)) {
                marks.SetQueued(nr, nc);
                if (!stack.Push(nc, nr))
                    throw std::runtime_error("Cannot allocate memory for new patches.");
            }
        }
        p.register_Cell(r, c, edge);
    } while (stack.Pop(c, r));
    // The list grew by doubling; a country-wide landscape holds tens of millions of them.
    p.EdgeCells.shrink_to_fit();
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
    std::vector<uint32_t> parent(static_cast<std::size_t>(layer.rows) * cols, kNoLabel);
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
    {
        std::size_t n = 0;
        for (auto const& s : band_seeds)
            n += s.size();
        if (n >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            throw std::range_error("patch count out of range");
        seeds.reserve(n);
        for (auto& s : band_seeds) {
            seeds.insert(seeds.end(), s.begin(), s.end());
            s = std::vector<uint32_t>();
        }
    }
    parent = std::vector<uint32_t>();

    // The fills, from the seeds in parallel; each patch gets its rank as its id.
    std::vector<uint8_t> marks(static_cast<std::size_t>(layer.rows) * cols, 0);
    std::vector<std::shared_ptr<CPatch>> patches(seeds.size());
    std::vector<CPointStack> stacks(threads, CPointStack(1024));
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
            ByteMarks m{marks.data(), cols};
            CPointStack& stack = stacks[worker];
            for (std::size_t k = b; k < e; ++k) {
                int32_t const r = static_cast<int32_t>(seeds[k] / cols);
                int32_t const c = static_cast<int32_t>(seeds[k] % cols);
                stack.Clear();
                patches[k] = FillPatch(r, c, static_cast<int32_t>(k + 1), m, stack);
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
    stacks.clear();
    m_EdgeCells = edge_cells;
    m_NextPatchID = static_cast<int32_t>(seeds.size()) + 1;

    // Registration in the one-thread scan's order: classes as they are first met, the
    // patches at their seeds, and the counts of cells at the landscape's border.
    std::size_t k = 0;
    for (int32_t r = layer.row_bgn; r < layer.row_end; ++r)
        for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
            int32_t const v = layer.get_Cell(r, c);
            // Cells of a patch other than its seed were met by its fill.
            if (MeetOtherCell(r, c, v) || k >= seeds.size() || seeds[k] != index(r, c))
                continue;
            CountBorderPatch(r, c);
            land.reg_Class(v, true);
            land.reg_Patch(std::move(patches[k]));
            ++k;
        }
}

} // namespace qtr
