#pragma once

// The search between patches of phase I on a grid that holds, at every edge cell, the
// position of its patch in the class-sorted list. From each edge cell a disc of offsets is
// probed, but only where no neighbour of the cell in the patch lies nearer: an offset with
// a northward part is skipped when the cell to the north belongs to the patch (likewise
// east, south and west), and one whose northward and westward parts add up to two or more
// when the cell to the north-west does (likewise the other diagonals). A pair that
// realises the smallest distance between two patches therefore always passes, so every
// smallest squared distance within the disc is exact.

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/patch.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace qtr {

// Another patch and the smallest squared distance between its edge cells and ours.
struct CPairHit {
    // Left unset when a buffer of hits is made room for: every hit is written before it is
    // read, and clearing the room first cost a pass over it for every patch.
    CPairHit() noexcept {}
    CPairHit(int32_t other_patch, int64_t squared) noexcept : other(other_patch), d2(squared) {}
    int32_t other;
    int64_t d2;
};

struct CFarRing;

// How a far ring is searched: from every open edge cell along the ring's rows, over the
// patch's box widened by the ring's reach, or whichever costs fewer looks.
enum class CFarWalk { cheaper, rows, box };

class CPairGrid {
public:
    // Buffers of one searching caller; searches with separate scratches are independent.
    class Scratch {
    public:
        Scratch() = default;

    private:
        friend class CPairGrid;
        struct Slot {
            int32_t key; // -1: free
            int64_t d2;
        };
        // Keeps each hit's key with the smallest of its distances, the table made room for
        // ahead.
        void keep_All(CPairHit const* hits, std::size_t count);
        void grow();
        void drain(std::vector<CPairHit>& out);

        std::vector<Slot> m_Slots;
        std::vector<uint32_t> m_Used; // occupied slots, to clear them; m_UsedCount in use
        std::size_t m_UsedCount = 0;
        uint32_t m_Mask = 0;
        // What the probes of a patch's edge cells met in the range, before they are kept.
        std::vector<CPairHit> m_Met;
        int64_t m_Bound = -1;       // the disc the extents and offsets are for
        std::vector<int32_t> m_Ext; // largest |dc| of the disc for each |dr|
        // The disc's offsets open to each set of sides (north 1, south 2, west 4, east 8)
        // and of diagonal neighbours not in the patch (north-west 16, north-east 32,
        // south-west 64, south-east 128), row by row, as steps on the grid and squared
        // distances; for grids of m_Cols.
        struct Offset {
            int64_t step;
            int64_t d2;
        };
        int32_t m_Cols = -1;
        // Each set is made when an edge cell first needs it: a moving window's few edge
        // cells need few of them.
        void make_Set(unsigned open, int32_t cols);
        std::vector<Offset> m_Offsets;
        uint32_t m_SetBegin[256] = {}, m_SetEnd[256] = {};
        uint64_t m_SetMade[4] = {};
        unsigned m_DiagonalsOpen = 0; // taken as open when a wide disc has no offsets for them
    };

    // Marks the edge cells of every patch with its position in `patches`, on up to
    // `threads` threads, taking the patches in `order` (positions) when one is given.
    CPairGrid(CGridView const& layer, std::vector<CPatch*> const& patches, unsigned threads = 1,
              std::vector<uint32_t> const* order = nullptr);

    // Appends to `out`, in ascending position, every patch j in [lo, hi] other than `self`
    // whose smallest squared distance to patches[self] is at most `bound`, with that
    // distance.
    void collect(std::vector<CPatch*> const& patches, int32_t self, int64_t bound, int32_t lo,
                 int32_t hi, Scratch& scratch, std::vector<CPairHit>& out) const;

    // The smallest squared distance within `ring` from patches[self] to an edge cell of
    // another patch in [lo, hi], or kNoPair. Exact when no such cell lies within the ring's
    // inner disc.
    // `marks`, when given, holds a bit for every edge cell of the patches [lo, hi] (see
    // mark_Range): the rows are then read 64 cells at a time, to the same result.
    // `walk` chooses how the ring is searched; both give the same result.
    int64_t nearest_in(std::vector<CPatch*> const& patches, int32_t self, CFarRing const& ring,
                       int32_t lo, int32_t hi, uint64_t const* marks = nullptr,
                       CFarWalk walk = CFarWalk::cheaper) const;
    // Sets (or clears) in `marks` the bits of the edge cells of the patches [lo, hi]: a bit a
    // cell of the grid, row by row, each row in mark_Words() words. The patches' bits are
    // set on up to `threads` threads.
    void mark_Range(std::vector<CPatch*> const& patches, int32_t lo, int32_t hi, bool on,
                    std::vector<uint64_t>& marks, unsigned threads) const;
    std::size_t mark_Words() const { return (static_cast<std::size_t>(m_Cols) + 63) / 64; }
    int32_t rows() const { return m_Rows; }
    int32_t cols() const { return m_Cols; }

private:
    // Patches of at most this many edge cells are searched by their box when it is cheaper.
    static constexpr std::size_t kBoxEdges = 64;
    // From every open edge cell, the ring's rows by growing distance.
    int64_t nearest_in_rows(CPatch const& p, int32_t self, CFarRing const& ring, int32_t lo,
                            int32_t hi, uint64_t const* marks) const;
    // Every cell of the patch's box widened by the ring's reach, against every edge cell.
    int64_t nearest_in_box(CPatch const& p, int32_t self, CFarRing const& ring, int32_t lo,
                           int32_t hi, uint64_t const* marks) const;

    CGridView m_Layer;
    int32_t m_Row0 = 0, m_Col0 = 0, m_Rows = 0, m_Cols = 0;
    std::unique_ptr<int32_t[]> m_Pos; // -1 where no edge cell lies
};

// What the search of one class's patches asks for.
struct CPairQuery {
    int32_t cls_lo = 0, cls_hi = -1; // the class's positions
    bool nearest = false;            // the nearest patch of the class
    bool pairs = false;              // the patches within pair_bound
    int64_t pair_bound = 0;
    int32_t pair_lo = 0, pair_hi = -1; // the positions a pair may have
};

constexpr int64_t kNoPair = std::numeric_limits<int64_t>::max();

// What the search of one patch found.
struct CPairFindings {
    int64_t nearest = kNoPair;   // smallest squared distance in the class, or kNoPair
    std::vector<CPairHit> pairs; // the patches within the pair bound, ascending
    std::vector<CPairHit> probe; // scratch
};

// Searches patch `self`'s pairs on both sides of it, so that every patch receives its
// terms on its own, in ascending position of the other patch. The nearest patch is
// searched only in a small disc beyond the pair bound; kNoPair means it lies farther away.
void SearchPairs(CPairGrid const& grid, std::vector<CPatch*> const& patches, int32_t self,
                 CPairQuery const& query, CPairGrid::Scratch& scratch, CPairFindings& out);

} // namespace qtr
