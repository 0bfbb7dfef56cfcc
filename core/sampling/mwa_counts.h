#pragma once

#include "core/analysis/analysis_inputs.h"
#include "core/sampling/mwa_tally.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

class CStencil;
class ILayer_INT32;
class IModel_CAT;
class IOutputMWA;

// The metrics that the count-based road can write: none of them needs a patch. Takes an
// identifier or a catalogue index.
bool is_CountMetric(int metric);

// The most counter cells the columns' strips of one thread may take; beyond, the columns
// keep lists of changes instead. For tests; 0 restores the default.
void set_CountStripLimit(std::size_t cells);

// The counts a scan of one window would produce, read from the landscape through the
// stencil as the window copy codes its cells, and the values of the count metrics formed
// from them in the order of terms of the record a scan would make. Made once per grid and
// thread; `cells` is the landscape's framed matrix, row-major, shared by the threads and
// kept alive by the caller. A square window whose `tally` keeps its columns counts its
// sides by landscape column instead of by cell: in strips of counters moved down a row at
// a time, or, where these would take too much room, in lists of changes made by the runs
// of like cells down each column. `adjacency`: some metric needs the sides between each
// two classes.
class CWindowCounts {
public:
    CWindowCounts(std::shared_ptr<IModel_CAT> model, std::shared_ptr<ILayer_INT32> landscape,
                  std::int32_t const* cells, CStencil const& stencil, int neighbours,
                  CTallyGrid const* tally = nullptr, bool adjacency = true);
    ~CWindowCounts();
    CWindowCounts(CWindowCounts const&) = delete;
    CWindowCounts& operator=(CWindowCounts const&) = delete;

    // Counts the window whose stencil origin is (row, col): anew, or from the window one
    // column to the left by the cells that change. Answers the share of background and
    // no-data cells among the inside cells, as the window copy does.
    double count(int origin_row, int origin_col);
    // Cells of classes that are not background, inside the landscape.
    double cells_BgNot() const { return m_CellsBgNot; }
    // Under the 8-neighbour rule a class of several cells without like sides may be one
    // patch or more; only a scan can tell.
    bool needs_Patches() const;
    // Writes the counted window's values into the cell (row, col) of the targets.
    void write(CCountTargets const& targets, int row, int col);
    // One past the largest census index.
    int end() const { return m_End; }
    // Whether a thread's strips for `cols` landscape columns and census indices up to
    // `end` take no more than they may; the lists that replace them need the runs down.
    static bool strips_Fit(int end, std::size_t cols, bool adjacency);
    // True when the sides are counted by runs down the columns, and when by strips.
    bool by_Columns() const { return m_Tally != nullptr; }
    bool by_Strips() const { return m_StripSize != 0; }
    // The counted window's classes in the order a scan registers them.
    std::vector<std::int32_t> const& sorted_Classes();

private:
    // The side counts of a class, in the counters.
    enum Side { INT_LIKE, INT_TRUE, INT_BACK, EXT_LIKE, EXT_TRUE, EXT_BACK, SIDES };
    // A change of one counter.
    struct Delta {
        std::uint32_t at;
        std::int32_t n;
    };
    // What the cells of one landscape column under the window's rows give the counters,
    // for the rows of the current band: their sides up and down, their sides towards the
    // frame on either hand, and the sides between the column and the next.
    struct ColumnLists {
        std::uint32_t gen = 0;
        bool paired = false;
        std::uint32_t vertical[2], frame[2], pair[2];
    };
    // What a swept cell gives the counts comes in parts: the cell itself and its sides
    // (bits 0 to 3: up, right, down, left).
    enum { SELF = 16, ALL = 31 };
    // The parts of a swept cell that may change, with the stencil codes of the cell and of
    // its neighbours, read once.
    struct Change {
        std::ptrdiff_t cell_at; // from the window's first cell
        int row;
        int parts;
        int code;
        int around[4];
    };

    // The cell at stencil position (i, j) as the window copy codes it.
    int value(int i, int j) const;
    // The counters a side of a cell coded w towards a neighbour coded v adds to; answers
    // how many (0 to 2).
    int side_Counters(int w, int v, std::size_t at[2]) const;
    // Adds `n` sides (negative: removes them) of a cell coded w towards a neighbour coded v.
    void add_Side(int w, int v, std::int64_t n);
    // Writes the changes of `n` such sides at `to`; answers one past the last.
    Delta* push_Side(Delta* to, int w, int v, std::int32_t n) const;
    Change make_Change(int i, int j, int parts) const;
    void add_Parts(Change const& c, int sign);
    void apply(std::vector<Change> const& changes, int sign);
    std::int32_t const* cells_At() const;
    void count_All();
    void shift_Right();
    void sort_Classes();
    // The columns road: the lists of landscape column `col`, made when first asked for in
    // a band; `pair` also makes those of the sides towards the next column.
    ColumnLists const& lists_Of(int col, bool pair);
    void apply(std::vector<Delta> const& from, std::uint32_t const range[2], int sign);
    void clear_Sides();
    // The strips: what each landscape column under the window's rows gives the first
    // m_StripSize counters (its sides up and down, and towards the frame on either hand),
    // and each pair of columns side by side, kept for the band of origin row m_StripRow
    // and moved down a row at a time; a shift then costs the counters, not the runs.
    void set_Strips(int origin_row);
    void strip_Side(std::int32_t* strip, int w, int v, std::int32_t n) const;
    void strip_Pair(std::int32_t* strip, int u, int v, std::int32_t n) const;
    void add_Strip(std::vector<std::int32_t> const& strips, int col, int sign);

    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<ILayer_INT32> m_Landscape;
    CStencil const& m_Stencil;
    int m_Neighbours;
    int m_Side;        // the stencil's rows and columns; cells 1 to m_Side - 2 are swept
    CClassInfo m_Info; // background flags; the cell count is the window's
    int m_CensusBgn;
    int m_End; // one past the largest census index
    // The landscape's framed cells and the stencil's codes, read without a call for each.
    std::int32_t const* m_Cells;
    std::vector<std::int32_t> m_Codes;
    // Background flags by coded value, -m_End to m_End - 1, at offset m_End.
    std::vector<char> m_BackgroundOf;
    bool is_Bg(int v) const {
        return v >= -m_End && v < m_End && m_BackgroundOf[static_cast<std::size_t>(v + m_End)];
    }
    std::size_t m_Cols = 0;
    int m_OriginRow = 0;
    int m_OriginCol = 0;
    bool m_Counted = false;
    // The parts, after a shift to the right, that may have changed: what they counted
    // before (at the column to the right) and what they count now. Cells coded outside
    // count nothing and are left out.
    std::vector<Change> m_Leaving;
    std::vector<Change> m_Entering;
    std::ptrdiff_t m_CodeStep[4] = {};
    std::ptrdiff_t m_CellStep[4] = {};
    std::int32_t const* m_CellsAt = nullptr; // the window's first cell in m_Cells
    std::int32_t const* m_CodesAt = nullptr;
    // The columns road: the cell counts and the class order kept by a tally.
    CTallyGrid const* m_TallyGrid = nullptr;
    std::unique_ptr<CWindowTally> m_Tally;

    // The counted window.
    std::int64_t m_Inside = 0;
    std::int64_t m_Outside = 0;
    std::vector<std::int64_t> m_CellsIn;       // per census index
    std::int64_t const* m_CellsInAt = nullptr; // the counts in force, own or the tally's
    std::vector<std::int64_t> m_Met;           // swept cells per class that is not background
    std::vector<std::int64_t> m_MetRow;        // the same by stencil row, class-major
    // The side counts, flat: SIDES by class, the sides of background cells towards cells
    // outside the landscape, then the sides of each class towards each other inside and
    // outside the landscape (m_End x m_End each, class-major).
    std::vector<std::int64_t> m_Counters;
    std::size_t m_AdjIntAt = 0, m_AdjExtAt = 0, m_BorderAt = 0;
    std::int64_t side(std::size_t k, int s) const {
        return s == INT_LIKE && m_Tally ? like_Sides(k) : m_Counters[k * SIDES + s];
    }
    // The columns road counts no like side: each of a class's cells inside the landscape
    // has four sides, and those that are not like are counted.
    std::int64_t like_Sides(std::size_t k) const;
    // The columns road's lists for the band of m_ListRow, and their generation.
    std::vector<ColumnLists> m_Lists;
    // Sides up, down and to the next column, and sides towards the frame: room kept
    // ahead, the lists up to m_DeltaEnd and m_FrameEnd.
    std::vector<Delta> m_Deltas, m_Frames;
    std::size_t m_DeltaEnd = 0, m_FrameEnd = 0;
    int m_ListRow = -1;
    // The counters of a side, by the codes of its cell and its neighbour, -m_End to
    // m_End - 1 each; empty for many classes.
    struct PairCounters {
        std::uint32_t at[2];
        std::uint32_t count;
    };
    std::vector<PairCounters> m_PairOf;
    std::size_t m_StripSize = 0;
    std::vector<std::int32_t> m_Vertical, m_Pairs, m_Frame; // m_StripSize a column
    int m_StripRow = -1;
    std::uint32_t m_ListGen = 0;
    double m_CellsBgYes = 0.0;
    double m_CellsBgNot = 0.0;
    std::vector<std::int32_t> m_Order; // classes in sweep order

    // What the values are formed with, read once.
    std::vector<char> m_TakesPart; // by census index: a class with an enabled descriptor
    double m_BackEdge = 0.0;       // the share of a background edge that counts
    double m_CellSize = 0.0;
    double m_MaxClasses = 0.0;
    std::vector<std::int32_t> m_Records; // the record's classes, the background first
    std::vector<double> m_SumAI;         // by census index, for the counted window
    CTermCache m_Terms;
};

} // namespace qtr
