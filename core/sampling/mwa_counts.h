#pragma once

#include "core/analysis/analysis_inputs.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

class CLandscape;
class CPatch;
class CStencil;
class IClassDISTRO;
class ILayer_INT32;
class IModel_CAT;
struct CConsolidationSettings;

// The metrics that the count-based road can write: none of them needs a patch. Takes an
// identifier or a catalogue index.
bool is_CountMetric(int metric);

// The counts a scan of one window would produce, read from the landscape through the
// stencil as the window copy codes its cells, and the landscape record made from them.
// Made once per grid and thread; `cells` is the landscape's framed matrix, row-major,
// shared by the threads and kept alive by the caller.
class CWindowCounts {
public:
    CWindowCounts(std::shared_ptr<IModel_CAT> model, std::shared_ptr<ILayer_INT32> landscape,
                  std::int32_t const* cells, CStencil const& stencil, int neighbours);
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
    // The record of the counted window, consolidated and ready for the analyst.
    std::shared_ptr<CLandscape> make_Record(CConsolidationSettings const& settings);

private:
    struct Sides {
        std::int64_t int_like = 0, int_true = 0, int_back = 0;
        std::int64_t ext_like = 0, ext_true = 0, ext_back = 0;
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
    // Adds (sign 1) or removes (-1) what the swept cell (i, j) gives the counts.
    void add_Cell(int i, int j, int sign);
    // The side of a cell coded w towards a neighbour coded v.
    void add_Side(int w, int v, int sign);
    Change make_Change(int i, int j, int parts) const;
    void add_Parts(Change const& c, int sign);
    void apply(std::vector<Change> const& changes, int sign);
    std::int32_t const* cells_At() const;
    void count_All();
    void shift_Right();
    void sort_Classes();

    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<ILayer_INT32> m_Landscape;
    CStencil const& m_Stencil;
    int m_Neighbours;
    int m_Side; // the stencil's rows and columns; cells 1 to m_Side - 2 are swept
    std::shared_ptr<IClassDISTRO> m_LandDistro;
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

    // The counted window.
    std::int64_t m_Inside = 0;
    std::int64_t m_Outside = 0;
    std::vector<std::int64_t> m_CellsIn; // per census index
    std::vector<std::int64_t> m_Met;     // swept cells per class that is not background
    std::vector<std::int64_t> m_MetRow;  // the same by stencil row, class-major
    std::vector<Sides> m_Sides;
    std::vector<std::int64_t> m_AdjInt; // m_End x m_End, class-major
    std::vector<std::int64_t> m_AdjExt;
    std::int64_t m_BackBorder = 0;
    double m_CellsBgYes = 0.0;
    double m_CellsBgNot = 0.0;
    std::vector<std::int32_t> m_Order; // classes in sweep order
    // Stands for the one patch of a class of one cell; it adds nothing to any sum.
    std::unique_ptr<CPatch> m_OnePatch;
};

} // namespace qtr
