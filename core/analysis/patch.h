#pragma once

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/point_stack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace qtr {

// The 19 measures of every block of the deviate record, in slot order.
#define QTR_PATCH_MEASURES(X)                                                                      \
    X(AREA)                                                                                        \
    X(PERIM)                                                                                       \
    X(GYRATE)                                                                                      \
    X(PARA)                                                                                        \
    X(SHAPE)                                                                                       \
    X(FRAC)                                                                                        \
    X(LINEAR)                                                                                      \
    X(CIRCUM)                                                                                      \
    X(CONTIG) X(CORE) X(NCORE) X(CAI) X(ADEPTH) X(MDEPTH) X(PROX) X(SIMI) X(ENN) X(FNN) X(ECON)

// Standardised deviates and percentile scores of a patch: within its class (CSD_, CPS_)
// and within the landscape (LSD_, LPS_).
class CPatchDATA {
public:
    enum Block { blockCSD = 0, blockCPS = 1, blockLSD = 2, blockLPS = 3 };
    enum Slot {
#define QTR_SLOT(name) slot##name,
        QTR_PATCH_MEASURES(QTR_SLOT)
#undef QTR_SLOT
            slotCOUNT
    };

#define QTR_FIELD(name) double CSD_##name = 0.0;
    QTR_PATCH_MEASURES(QTR_FIELD)
#undef QTR_FIELD
#define QTR_FIELD(name) double CPS_##name = 0.0;
    QTR_PATCH_MEASURES(QTR_FIELD)
#undef QTR_FIELD
#define QTR_FIELD(name) double LSD_##name = 0.0;
    QTR_PATCH_MEASURES(QTR_FIELD)
#undef QTR_FIELD
#define QTR_FIELD(name) double LPS_##name = 0.0;
    QTR_PATCH_MEASURES(QTR_FIELD)
#undef QTR_FIELD

    CPatchDATA() = default;

    // The field of one block and slot.
    double& at(Block block, Slot slot);
    double at(Block block, Slot slot) const;
};

// The deviate record of a patch, made at its first write by the record-writing passes
// (CClass::ComputeCSD and the like); the analyst forms the scores as it writes the rows and
// keeps none, as the record would be most of a patch's size.
class CPatchDeviates {
public:
    CPatchDeviates() = default;
    CPatchDeviates(CPatchDeviates const& other)
        : m_Data(other.m_Data ? std::make_unique<CPatchDATA>(*other.m_Data) : nullptr) {}
    CPatchDeviates& operator=(CPatchDeviates const& other) {
        if (this != &other)
            m_Data = other.m_Data ? std::make_unique<CPatchDATA>(*other.m_Data) : nullptr;
        return *this;
    }
    CPatchDeviates(CPatchDeviates&&) noexcept = default;
    CPatchDeviates& operator=(CPatchDeviates&&) noexcept = default;

    double& at(CPatchDATA::Block block, CPatchDATA::Slot slot) {
        if (!m_Data)
            m_Data = std::make_unique<CPatchDATA>();
        return m_Data->at(block, slot);
    }
    double at(CPatchDATA::Block block, CPatchDATA::Slot slot) const {
        return m_Data ? m_Data->at(block, slot) : 0.0;
    }
    // The record; all zeros while nothing was written.
    CPatchDATA const& get() const { return m_Data ? *m_Data : zero(); }
    operator CPatchDATA const&() const { return get(); }
    CPatchDATA const* operator->() const { return &get(); }

private:
    static CPatchDATA const& zero() {
        static CPatchDATA const none;
        return none;
    }
    std::unique_ptr<CPatchDATA> m_Data;
};

// One edge cell: row, then column.
struct Coordinates {
    int32_t row;
    int32_t col;
};

// One class's edge contrast against every value a neighbouring cell may hold, by the value:
// what a side adds to the contrast of the class's patches, and what it adds to the contrast
// facing the background or the outside. Looked up for every side of every edge cell, where
// the table would take magnitudes and test the neighbour's class and background flag.
class CContrastRow {
public:
    CContrastRow() = default;
    CContrastRow(int32_t cls, CPairTable const& contrast, CClassInfo const& distro);

    // False when `v` lies beyond the row; the table answers it then.
    bool find(int32_t v, double& taken, double& border) const {
        uint32_t const k = static_cast<uint32_t>(v + m_Offset);
        if (k >= m_Size)
            return false;
        taken = m_Values[2 * static_cast<std::size_t>(k)];
        border = m_Values[2 * static_cast<std::size_t>(k) + 1];
        return true;
    }
    // The values one class's row holds.
    static std::size_t values_For(CPairTable const& contrast, CClassInfo const& distro);

private:
    int32_t m_Offset = 0;
    uint32_t m_Size = 0;
    std::vector<double> m_Values; // taken and border, value by value
};

// One cell next to a patch, as the core computation lists it.
class CCell {
public:
    CCell(int32_t row, int32_t col, float value) : m_Row(row), m_Col(col), m_Val(value) {}
    virtual ~CCell() = default;

    int32_t get_Row() const { return m_Row; }
    int32_t get_Col() const { return m_Col; }
    float get_Val() const { return m_Val; }

private:
    int32_t m_Row;
    int32_t m_Col;
    float m_Val;
};

// A patch's edge cells: a view on cells kept for the whole scan (the scanner's pooled
// array), or cells of the list's own once something is added to it (records made by hand).
// The pool holds most lists packed: the first cell whole, then each cell in one 32-bit
// word as its offset from the first (a row below it, a column within 32,767 of it).
class CEdgeCellList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Coordinates;
        using difference_type = std::ptrdiff_t;
        using pointer = Coordinates const*;
        using reference = Coordinates const&;

        reference operator*() const { return m_Cell; }
        pointer operator->() const { return &m_Cell; }
        const_iterator& operator++() {
            if (--m_Left != 0) {
                if (m_Packed) {
                    m_Cell = unpack(m_Row0, m_Col0, *m_At);
                    ++m_At;
                } else {
                    m_Cell =
                        Coordinates{static_cast<int32_t>(m_At[0]), static_cast<int32_t>(m_At[1])};
                    m_At += 2;
                }
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const_iterator const& other) const { return m_Left == other.m_Left; }
        bool operator!=(const_iterator const& other) const { return m_Left != other.m_Left; }

    private:
        friend class CEdgeCellList;
        uint32_t const* m_At = nullptr; // the word of the next cell
        std::size_t m_Left = 0;         // cells from the current one to the end
        int32_t m_Row0 = 0, m_Col0 = 0;
        bool m_Packed = false;
        Coordinates m_Cell{0, 0};
    };
    using iterator = const_iterator;
    using value_type = Coordinates;

    CEdgeCellList() = default;
    ~CEdgeCellList() { release(); }
    CEdgeCellList(CEdgeCellList const& other);
    CEdgeCellList& operator=(CEdgeCellList const& other);
    CEdgeCellList(CEdgeCellList&& other) noexcept;
    CEdgeCellList& operator=(CEdgeCellList&& other) noexcept;

    // Views `n` whole cells that outlive the list.
    void set_View(Coordinates const* cells, std::size_t n);
    // Views `n` cells packed in `words` (the first cell whole, then one word a cell).
    void set_PackedView(uint32_t const* words, std::size_t n);
    void push_back(Coordinates cell);
    // Cells of its own, copied from the range.
    void assign(Coordinates const* first, Coordinates const* last);
    void clear();

    const_iterator begin() const {
        const_iterator it;
        if (m_Size == 0)
            return it;
        it.m_Left = m_Size;
        it.m_Packed = m_Capacity == 0;
        it.m_Row0 = static_cast<int32_t>(m_Words[0]);
        it.m_Col0 = static_cast<int32_t>(m_Words[1]);
        it.m_Cell = Coordinates{it.m_Row0, it.m_Col0};
        it.m_At = m_Words + 2;
        return it;
    }
    const_iterator end() const { return const_iterator(); }
    std::size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    Coordinates operator[](std::size_t i) const;
    Coordinates front() const { return (*this)[0]; }
    Coordinates back() const { return (*this)[m_Size - 1]; }
    // Asks for the first cells' memory, ahead of a loop over many lists.
    [[gnu::always_inline]] void prefetch() const { __builtin_prefetch(m_Words); }

    // Whether `cell` can follow `first` in the packed form, and its word there.
    static bool packs(Coordinates first, Coordinates cell) {
        int64_t const dr = static_cast<int64_t>(cell.row) - first.row;
        int64_t const dc = static_cast<int64_t>(cell.col) - first.col;
        return dr >= 0 && dr <= 0xFFFF && dc >= -0x8000 && dc <= 0x7FFF;
    }
    static uint32_t pack(Coordinates first, Coordinates cell) {
        return static_cast<uint32_t>(cell.row - first.row) |
               (static_cast<uint32_t>(cell.col - first.col + 0x8000) << 16);
    }
    static Coordinates unpack(int32_t row0, int32_t col0, uint32_t word) {
        return Coordinates{row0 + static_cast<int32_t>(word & 0xFFFFu),
                           col0 + static_cast<int32_t>(word >> 16) - 0x8000};
    }

private:
    // Capacity of a view of whole cells; a packed view has 0.
    static constexpr uint32_t kWholeView = 0xFFFFFFFFu;
    bool owns() const { return m_Capacity != 0 && m_Capacity != kWholeView; }
    void release();
    void reserve_Own(std::size_t n);

    uint32_t* m_Words = nullptr; // whole cells (row, column), or packed
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0; // cells of the list's own; 0 or kWholeView for a view
};

// A count of a patch's cell sides, kept in 32 bits (a patch has at most four sides a cell)
// and read as the double the sums take.
class CSideCount {
public:
    CSideCount() = default;
    CSideCount(double v) : m_Count(static_cast<uint32_t>(v)) {}
    CSideCount& operator=(double v) {
        m_Count = static_cast<uint32_t>(v);
        return *this;
    }
    operator double() const { return static_cast<double>(m_Count); }

private:
    uint32_t m_Count = 0;
};

// The sizes of a patch's core areas in eight bytes: nothing while there is none, as for
// most patches; a single positive area in place; more behind a pointer. A positive normal
// double has some of its top 16 bits set and a user-space pointer none, which tells the two
// apart.
class CCoreAreaList {
public:
    CCoreAreaList() = default;
    ~CCoreAreaList() { clear(); }
    CCoreAreaList(CCoreAreaList const& other);
    CCoreAreaList& operator=(CCoreAreaList const& other);
    CCoreAreaList(CCoreAreaList&& other) noexcept : m_Slot(other.m_Slot) {
        other.m_Slot.block = nullptr;
    }
    CCoreAreaList& operator=(CCoreAreaList&& other) noexcept {
        std::swap(m_Slot, other.m_Slot);
        return *this;
    }

    void push_back(double area);
    void clear();
    std::size_t size() const { return is_Single() ? 1 : m_Slot.block ? m_Slot.block->size : 0; }
    bool empty() const { return size() == 0; }
    double const* begin() const {
        return is_Single() ? &m_Slot.single : m_Slot.block ? m_Slot.block->areas : nullptr;
    }
    double const* end() const { return begin() + size(); }
    double operator[](std::size_t i) const { return begin()[i]; }
    using value_type = double;
    using const_iterator = double const*;
    using iterator = const_iterator;
    friend bool operator==(CCoreAreaList const& a, std::vector<double> const& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(CCoreAreaList const& a, CCoreAreaList const& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    struct Block {
        std::size_t size;
        std::size_t capacity;
        double areas[1];
    };
    union Slot {
        Block* block;
        double single;
    };
    bool is_Single() const {
        uint64_t bits;
        std::memcpy(&bits, &m_Slot, sizeof bits);
        return (bits >> 48) != 0;
    }
    Slot m_Slot{nullptr};
};

class CPatch;

// Buffers of the circumscribing circle: the outer extremes of every row of edge cells and
// the corner points on the way to their convex hull.
struct CHullScratch {
    struct Point {
        int64_t x, y;
    };
    std::vector<int32_t> lo, hi;
    std::vector<Point> points, hull;
};

// Buffers the per-box passes of phase I reuse from patch to patch, and the patch whose
// filled map they hold, so that the core pass takes up the gyration pass's fill.
struct CBoxScratch {
    std::vector<uint8_t> bits;        // the box with a ring of one cell around it
    std::vector<int64_t> cols, rows;  // the filled cells by column and row of the box
    std::vector<int64_t> first, last; // the fill's first and last column on each map row
    CPointStack stack{0};
    CPatch const* marked = nullptr;
    CPatch const* rows_of = nullptr; // the patch whose columns `first` and `last` hold
    // Erosion masks met so far, by radius in cells: half-widths of their rows in `spans`.
    struct Mask {
        double radius;
        std::size_t first;
        int64_t half;
    };
    std::vector<Mask> masks;
    std::vector<int64_t> spans;
    CHullScratch hull;

    // Frees the buffers of a box above a few million cells: each thread of phase I keeps
    // its own scratch, and the largest boxes would otherwise stay allocated once per thread.
    void ReleaseLargeBox();
};

// Patches are never deleted through this base: no virtual table in every record.
class IPatch {
protected:
    ~IPatch() = default;
};

// One patch: identity, bounding box, the counters of the fill and the patch measures.
class CPatch : public IPatch {
public:
    CPatch(int32_t cls, int32_t id, int32_t row, int32_t col);

    int32_t PatchID;
    int32_t m_Class;
    int32_t StartCol;
    int32_t StartRow;
    int32_t MinX;
    int32_t MaxX;
    int32_t MinY;
    int32_t MaxY;
    double CellCount = 0.0;
    double CORE = 0.0;
    CCoreAreaList CoreAreas; // cells of each core area, in the order found
    CEdgeCellList EdgeCells; // fill order; the seed first
    CPatchDeviates Deviates;
    int64_t PerimeterSurfaceCount = 0;
    double SHAPE = 0.0;
    double FRAC = 0.0;
    double PARA = 0.0;
    double RofG = 0.0;
    double ECON = 0.0;
    double ENN = -1.0;
    double PROX = 0.0;
    double SIMI = 0.0;
    double CONTIG = 0.0; // the running contiguity sum during the fill
    double CIRCUM = 0.0;
    CSideCount intLikeAdj;
    CSideCount intTrueAdj;
    CSideCount intBackAdj;
    CSideCount extLikeAdj;
    CSideCount extTrueAdj;
    CSideCount extBackAdj;

    void register_Cell(int32_t row, int32_t col, bool edge);
    int32_t get_ClassID() const { return m_Class; }
    double get_CellCount() const { return CellCount; }
    double get_CORE() const { return CORE; }
    double get_CAI() const { return CORE / CellCount; }
    std::size_t get_CoreAreaCount() const { return CoreAreas.size(); }

    // Shape, perimeter-area, fractal and contiguity measures from the fill's counters.
    void FinishMeasures(double cell_size);

    // Radius of gyration in cells.
    double ComputeRofG(CGridView const& layer, int32_t neighbours,
                       CBoxScratch* scratch = nullptr) const;
    // Sets ECON; returns the contrast-weighted length of the sides facing background or
    // the outside of the landscape.
    // The sides counted as CountSides counts them go to `sides` when given.
    // `row`, when given, is the class's CContrastRow, which answers as the table does.
    double ComputeECON(CGridView const& layer, CPairTable const& contrast, double default_contrast,
                       CClassInfo const& distro, std::vector<int64_t>* sides = nullptr,
                       CContrastRow const* row = nullptr);
    // Adds the sides of the edge cells inside the layer that face another class to
    // `sides`: [2 k] those facing census index k inside the landscape, [2 k + 1] outside.
    void CountSides(CGridView const& layer, std::vector<int64_t>& sides) const;
    // Appends the cells bordering the patch to `cells` and sorts the list by value.
    bool BuildNeighborList(CGridView const& layer, std::vector<CCell>& cells) const;
    // Sets CORE and the core-area list.
    bool ComputeCORE(CGridView const& layer, int32_t neighbours, CPairTable const& edge_depth,
                     CBoxScratch* scratch = nullptr);
    // Sets CIRCUM from the circle around the edge cells.
    void ComputeCIRCUM(CHullScratch* scratch = nullptr);
    // The same, taking up the rows of the box pass's marking when the scratch holds them.
    void ComputeCIRCUM(CBoxScratch& scratch);
};

// Asks for the lines of a patch record that the sums over patch lists read: loops over
// millions of records, which lie all over memory, call it kRecordsAhead records ahead.
constexpr std::size_t kRecordsAhead = 32;
// Always inlined: a call to a function that only asks for memory counts as one without
// effect, and the compiler drops it.
[[gnu::always_inline]] inline void PrefetchRecord(CPatch const& patch) {
    char const* at = reinterpret_cast<char const*>(&patch);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
}
// In a loop over [.., end) of a list of record pointers, asks for the record kRecordsAhead
// places after i.
template <class List>
[[gnu::always_inline]] inline void PrefetchAhead(List const& list, std::size_t i, std::size_t end) {
    if (i + kRecordsAhead < end)
        PrefetchRecord(*list[i + kRecordsAhead]);
}

// Storage of the patch records and edge cells of one scan, in large blocks: no allocation
// per patch, and everything freed at once with the landscape. Not thread-safe: each
// worker of a scan fills a store of its own, joined afterwards.
class CPatchStore {
public:
    CPatchStore() = default;
    ~CPatchStore();
    CPatchStore(CPatchStore const&) = delete;
    CPatchStore& operator=(CPatchStore const&) = delete;
    CPatchStore(CPatchStore&& other) noexcept;
    CPatchStore& operator=(CPatchStore&& other) = delete;

    // A new record, kept until the store goes.
    CPatch* make_Patch(int32_t cls, int32_t id, int32_t row, int32_t col);
    // Keeps a copy of the cells until the store goes, packed where they allow it, and
    // sets `list` to view it.
    void keep_EdgeCells(CEdgeCellList& list, Coordinates const* cells, std::size_t n);
    // Frees every edge cell kept; the views on them must be cleared first.
    void release_EdgeCells();
    // Takes over the blocks of `other`, which is left empty; nothing is copied.
    void join(CPatchStore&& other);
    std::size_t get_PatchCount() const { return m_PatchCount; }
    // The records in the order they were made, block by block: block k holds block_Size(k)
    // records from block_Records(k) on.
    std::size_t block_Count() const { return m_PatchBlocks.size(); }
    CPatch const* block_Records(std::size_t k) const { return m_PatchBlocks[k].patches; }
    CPatch* block_Records(std::size_t k) { return m_PatchBlocks[k].patches; }
    std::size_t block_Size(std::size_t k) const { return m_PatchBlocks[k].used; }

private:
    struct PatchBlock {
        CPatch* patches;
        std::size_t used;
        std::size_t capacity;
    };
    void clear();
    // Drops every block without freeing it: another store has taken them.
    void forget() noexcept;

    std::vector<PatchBlock> m_PatchBlocks;
    uint32_t* take_Words(std::size_t n);

    std::vector<uint32_t*> m_CellBlocks;
    uint32_t* m_WordsFree = nullptr; // room left in the last block of cells
    std::size_t m_WordsLeft = 0;
    std::size_t m_BlockWords = 0; // words of the last block of lists
    std::size_t m_PatchCount = 0;
};

// The smallest box holding the boxes of the given patches (at least one).
struct CPatchExtent {
    int32_t MinX, MaxX, MinY, MaxY;
};
CPatchExtent ExtentOf(std::vector<CPatch*> const& patches);

// Smallest perimeter, in cell sides, of n cells.
int64_t MinimumPerimeter(int64_t n);

} // namespace qtr
