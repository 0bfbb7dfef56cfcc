#include "core/analysis/grid_scanner.h"

#include "core/services/log.h"

#include <new>
#include <stdexcept>

namespace qtr {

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
    enumOptionPID const option = patch_ids ? pidWRITE : pidNONE;
    m_Neighbours = neighbours;
    m_Layer = layer;
    m_PatchIDs = patch_ids;
    m_Landscape = std::make_shared<CLandscape>(distro, m_Progress);
    CLandscape& land = *m_Landscape;
    CClassInfo const& info = *distro;

    try {
        // The stack is not reserved for the largest class: it grows when a fill needs it.
        m_Visited.Reset(layer.rows, layer.cols);
        m_Queued.Reset(layer.rows, layer.cols);
        Bits& visited = m_Visited;
        Bits& queued = m_Queued;
        land.reg_Class(2, false);
        m_Progress.range(layer.row_bgn, layer.row_end);
        m_Progress.message(L"Scanning landscape for patches.");
        for (int32_t r = layer.row_bgn; r < layer.row_end; ++r) {
            m_Progress.position(r);
            for (int32_t c = layer.col_bgn; c < layer.col_end; ++c) {
                if (visited.IsSet(r, c))
                    continue;
                int32_t const v = layer.get_Cell(r, c);
                if (info.is_Background(v)) {
                    if (v >= 0) {
                        for (int i = 0; i < 4; ++i)
                            if (layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) < 0)
                                land.m_Sums.m_BackBorderLength += 1.0;
                    }
                } else if (v < 0) {
                    land.reg_Class(-v, false);
                } else {
                    for (int i = 0; i < 4; ++i) {
                        if (layer.get_Cell(r + neighborRow[i], c + neighborCol[i]) < 0) {
                            land.m_Sums.m_BorderPatchCount += 1.0;
                            break;
                        }
                    }
                    auto patch = BuildPatch(r, c, visited, queued, neighbours, option);
                    if (patch)
                        land.reg_Patch(std::move(patch));
                }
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

std::shared_ptr<CPatch> CGridScanner::BuildPatch(int32_t row, int32_t col, Bits& visited,
                                                 Bits& queued, int32_t neighbours,
                                                 enumOptionPID option) {
    m_Stack.Clear();
    if (visited.IsSet(row, col))
        return nullptr;
    CGridView const& layer = m_Layer;
    CClassInfo const& info = *m_ClassInfo;
    int32_t const d = layer.get_Cell(row, col);
    m_Landscape->reg_Class(d, true);
    std::shared_ptr<CPatch> patch;
    try {
        patch = std::make_shared<CPatch>(d, m_NextPatchID, row, col);
    } catch (std::bad_alloc const&) {
        throw std::runtime_error("Cannot allocate memory for new patches.");
    }
    ++m_NextPatchID;
    CPatch& p = *patch;
    queued.Set(row, col);
    int64_t perimeter = 0;
    int32_t c = col, r = row;
    do {
        if (visited.IsSet(r, c) || layer.get_Cell(r, c) != d)
            continue;
        visited.Set(r, c);
        if (option == pidWRITE)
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
            if (push && !visited.IsSet(nr, nc) && !queued.IsSet(nr, nc)) {
                queued.Set(nr, nc);
                if (!m_Stack.Push(nc, nr))
                    throw std::runtime_error("Cannot allocate memory for new patches.");
            }
        }
        p.register_Cell(r, c, edge);
    } while (m_Stack.Pop(c, r));
    // The list grew by doubling; a country-wide landscape holds tens of millions of them.
    p.EdgeCells.shrink_to_fit();
    m_EdgeCells += p.EdgeCells.size();
    p.PerimeterSurfaceCount = perimeter;
    p.FinishMeasures(layer.cell_size);
    return patch;
}

} // namespace qtr
