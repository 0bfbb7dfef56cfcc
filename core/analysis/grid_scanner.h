#pragma once

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/landscape.h"
#include "core/analysis/point_stack.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace qtr {

// Turns one framed class grid into the landscape record: finds the patches under the
// neighbour rule and counts, while filling each, what its metrics need.
class CGridScanner {
public:
    enum enumOptionPID { pidNONE = 0, pidWRITE = 2 };

    explicit CGridScanner(CProgressHooks progress = CProgressHooks());

    // Returns the landscape, or an empty pointer when the grid holds no cell of a class
    // that is not background. `patch_ids`, when given, has the grid's stored layout and
    // receives the patch id of every patch cell.
    std::shared_ptr<CLandscape> Scan(CGridView const& layer,
                                     std::shared_ptr<CClassInfo const> distro, int32_t neighbours,
                                     int32_t* patch_ids = nullptr);

    // Called after every row with the patches and edge cells found so far; it may throw
    // to stop a scan whose records will not fit.
    using MemoryCheck = std::function<void(std::size_t patches, std::size_t edge_cells)>;
    void set_MemoryCheck(MemoryCheck check) { m_MemoryCheck = std::move(check); }

private:
    class Bits {
    public:
        Bits(int32_t rows, int32_t cols);
        // Clears every bit, keeping the storage when the size is the same.
        void Reset(int32_t rows, int32_t cols);
        bool IsSet(int32_t r, int32_t c) const { return IsSet(index(r, c)); }
        void Set(int32_t r, int32_t c) { Set(index(r, c)); }
        // By row-major index over the grid.
        bool IsSet(std::size_t i) const { return (m_Words[i >> 6] >> (i & 63)) & 1u; }
        void Set(std::size_t i) { m_Words[i >> 6] |= uint64_t(1) << (i & 63); }
        // Bits i, i + 1 and i + 2 as the low three bits.
        uint32_t Three(std::size_t i) const {
            std::size_t const w = i >> 6, o = i & 63;
            uint64_t x = m_Words[w] >> o;
            if (o > 61)
                x |= m_Words[w + 1] << (64 - o);
            return static_cast<uint32_t>(x & 7u);
        }
        // The first clear bit from i on, or `end` when there is none before it.
        std::size_t NextClear(std::size_t i, std::size_t end) const {
            std::size_t w = i >> 6;
            uint64_t x = ~m_Words[w] & (~uint64_t(0) << (i & 63));
            while (x == 0) {
                if (++w << 6 >= end)
                    return end;
                x = ~m_Words[w];
            }
            return std::min(end, (w << 6) + static_cast<std::size_t>(__builtin_ctzll(x)));
        }

    private:
        std::size_t index(int32_t r, int32_t c) const {
            return static_cast<std::size_t>(r) * m_Cols + static_cast<std::size_t>(c);
        }
        std::size_t m_Cols;
        std::vector<uint64_t> m_Words;
    };

    // What a fill reuses from patch to patch.
    struct FillScratch {
        CPointStack stack{1024};
        std::vector<Coordinates> edges;
    };

    // Sides a patch cell shares with cells of other classes, by the kind of that cell.
    enum SideKind { kIntTrue, kIntBack, kExtBack, kExtTrue, kExtLike };
    // The side kind of each cell value.
    void set_SideKinds();
    // What a fill reads of each patch cell of the given rows, in a 16-bit code: half the
    // bytes of the cell alone, where the cells read are the cell's and its 8 neighbours'.
    void set_CellCodes(int32_t row_bgn, int32_t row_end);
    // Room for a code at every cell of the grid; the fills read codes until released.
    void make_Codes();
    void release_Codes();

    // For a background cell, counts its sides facing the outside; for a cell outside the
    // landscape, registers its class. False for a cell of a patch.
    bool MeetOtherCell(int32_t r, int32_t c, int32_t v);
    // Counts a patch whose seed touches the outside of the landscape.
    void CountBorderPatch(int32_t r, int32_t c);
    CPatch* BuildPatch(int32_t row, int32_t col, Bits& queued);
    // The fill of one patch from its seed; `Marks` keeps the cells queued so far, which
    // are the patch's cells once the fill is done. The record and its edge cells go to
    // `store`.
    template <class Marks>
    CPatch* FillPatch(int32_t row, int32_t col, int32_t id, Marks& marks, FillScratch& scratch,
                      CPatchStore& store) const;
    // Finds the patches of a large grid on several threads: labels by row bands give each
    // patch's seed, the fills run from the seeds in parallel, and the registration then
    // walks the grid in the one-thread scan's order.
    void ScanInBands(unsigned threads);
    // True when no cell around the scanned part could join a fill.
    bool fills_StayInside() const;
    bool is_PatchCell(int32_t v) const { return v >= 0 && !m_ClassInfo->is_Background(v); }

    int32_t m_NextPatchID = 1;
    int32_t m_Neighbours = 8;
    // The landscape being scanned, handed over when the scan ends: once it holds a view
    // on a layer's cells, the layer must not change while anything keeps it.
    std::shared_ptr<CLandscape> m_Landscape;
    CGridView m_Layer;
    int32_t* m_PatchIDs = nullptr;
    CProgressHooks m_Progress;
    MemoryCheck m_MemoryCheck;
    std::size_t m_EdgeCells = 0;
    FillScratch m_Scratch;
    // Kept between scans: a moving window scans many grids of one size.
    Bits m_Queued{0, 0};
    std::shared_ptr<CClassInfo const> m_ClassInfo;
    // By cell value from -m_SideSpan to m_SideSpan, values beyond taking the ends.
    std::vector<uint8_t> m_SideKind;
    // The cells' codes in the grid's layout while a scan runs.
    std::unique_ptr<uint16_t[]> m_Codes;
    std::size_t m_CodesRoom = 0;
    bool m_CodesUsed = false;
    int32_t m_SideSpan = 0;
};

} // namespace qtr
