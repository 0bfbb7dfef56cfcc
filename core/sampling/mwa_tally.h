#pragma once

#include "core/analysis/analysis_inputs.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

class CStencil;
class ILayer_INT32;
class IModel_CAT;
class IOutputMWA;

// The metrics formed from a window's cell counts by class alone: no side, no patch. Takes
// an identifier or a catalogue index.
bool is_TallyMetric(int metric);

// What every thread of a grid's tally reads: the landscape's cells, how far each cell's
// value runs on along its row, and the stencil's rows.
class CTallyGrid {
public:
    // `cells` is the landscape's framed matrix, row-major, kept alive by the caller.
    CTallyGrid(IModel_CAT& model, ILayer_INT32 const& landscape, std::int32_t const* cells,
               CStencil const& stencil);
    // Also keeps how far each cell's value runs on down its column (when usable).
    void keep_RunsDown();
    // False when a window's cells could not be counted this way (a stencil row whose
    // window cells are not one run of columns, a cell coded 0); the counts road is left.
    bool usable() const { return m_Usable; }
    // One past the largest census index.
    int end() const { return m_End; }

    std::int32_t const* cells() const { return m_Cells; }
    // The cells of the same value from the cell at `at` (row-major) on down its column,
    // 255 at most.
    std::uint8_t const* runs_Down() const { return m_Down.data(); }
    bool has_Down() const { return !m_Down.empty(); }

private:
    friend class CWindowTally;
    struct Row {
        int in_lo, in_hi;   // the row's inside cells, stencil columns in_lo..in_hi
        int met_lo, met_hi; // the row's window cells (inside or rim) among the swept ones
    };
    std::int32_t const* m_Cells;
    std::size_t m_Cols;
    // Cells of the same value from each cell on along its row, 255 at most.
    std::vector<std::uint8_t> m_Runs;
    std::vector<std::uint8_t> m_Down;
    std::size_t m_RowCount = 0;
    std::vector<Row> m_Rows; // stencil rows 1 to side - 2
    CClassInfo m_Info;
    std::vector<char> m_ClassAt; // by census index: a class that is not background
    int m_CensusBgn = 0;
    int m_End = 0;
    std::int64_t m_Inside = 0;
    double m_CellSize = 0.0;
    double m_MaxClasses = 0.0;
    bool m_Usable = true;
    bool m_Square = true; // every row's inside and window cells span the swept columns
};

// P ln P of a class of `cells` cells among `among`, with P formed as the cells over the
// total: the same cells among the same total give the same term, and the windows one after
// another change few classes, so most terms are looked up instead of taking a logarithm.
class CTermCache {
public:
    double term(std::int64_t cells, double among);

private:
    double m_Of = -1.0;
    std::uint32_t m_Stamp = 0;
    std::vector<double> m_Terms;
    std::vector<std::uint32_t> m_Stamps; // an entry holds when it has m_Stamp
};

// The rasters the count metrics of a window go into, by metric and, at class level, by
// census index; null where none.
struct CCountTargets {
    enum Class {
        cls_CA,
        cls_PLAND,
        cls_TE,
        cls_ED,
        cls_LSI,
        cls_CLUMPY,
        cls_PLADJ,
        cls_IJI,
        cls_AI,
        CLASS_COUNT
    };
    enum Land {
        land_TA,
        land_TE,
        land_ED,
        land_LSI,
        land_PLADJ,
        land_CONTAG,
        land_IJI,
        land_PR,
        land_PRD,
        land_RPR,
        land_SHDI,
        land_SIDI,
        land_MSIDI,
        land_SHEI,
        land_SIEI,
        land_MSIEI,
        land_AI,
        LAND_COUNT
    };
    std::vector<IOutputMWA*> cls[CLASS_COUNT];
    IOutputMWA* land[LAND_COUNT] = {};
    bool any_Class[CLASS_COUNT] = {};
    void assign(std::vector<std::shared_ptr<IOutputMWA>> const& outputs, int end);
};

// One thread's tally of the windows: the cell count of each class in the window, kept as
// the window moves along a row by the cells that enter and leave each stencil row, and
// the values formed from them in the order of terms of the record a scan would make.
class CWindowTally {
public:
    // With `every_class` the order takes every class the window holds, in cells outside the
    // landscape too, as a scan registers them; only on the columns road.
    explicit CWindowTally(CTallyGrid const& grid, bool every_class = false);
    // False where the window's rows are kept by stencil row, not by column.
    bool columns() const { return m_Columns; }

    // Counts the window whose stencil origin is (row, col), anew or from the window one
    // column to the left. Answers the share of background and no-data cells among the
    // inside cells, as the window copy does.
    double count(int origin_row, int origin_col);
    double cells_BgNot() const { return m_CellsBgNot; }
    double cells_BgYes() const { return m_CellsBgYes; }
    // Inside cells by census index, m_End of them.
    std::int64_t const* cells_In() const { return m_Count.data(); }
    // Writes the counted window's values into the cell (row, col) of the targets.
    void write(CCountTargets const& targets, int row, int col);
    // The counted window's classes in the order a scan meets them, in which their terms
    // are summed.
    std::vector<std::int32_t> const& sorted_Classes() {
        sort_Classes();
        return m_Order;
    }

private:
    std::int32_t const* row_At(int stencil_row) const;
    void count_All();
    void shift_Right();
    void sort_Classes();
    void sort_Columns();

    // Adds (1) or removes (-1) the window cell of stencil row i holding v from that row's
    // counts by class magnitude.
    void count_Met(std::size_t i, std::int32_t v, int sign);
    // Square windows of up to 64 rows keep what they need by landscape column instead:
    // the column's cells under the window's rows by code, and by class the rows holding
    // it; a shift then costs the classes, not the rows.
    void set_Row(int origin_row);
    int first_Row(std::int32_t k) const;
    // The landscape column of the first cell of class k in the window's row i.
    int first_Col(std::int32_t k, int i) const;

    CTallyGrid const& m_Grid;
    int m_OriginRow = 0;
    int m_OriginCol = 0;
    bool m_Counted = false;
    // Inside cells by census index, and at m_End those coded outside the landscape.
    std::vector<std::int64_t> m_Count;
    // With every class: the cells coded outside by class magnitude, and by column.
    bool m_Every = false;
    std::vector<std::int64_t> m_CountOut;
    std::vector<std::int32_t> m_StripOut;
    bool met(std::size_t k) const { return m_Count[k] > 0 || (m_Every && m_CountOut[k] > 0); }
    double m_CellsBgYes = 0.0;
    double m_CellsBgNot = 0.0;
    // The landscape classes of the window, in census order until sorted.
    std::vector<std::int32_t> m_Order;
    // Window cells (inside or rim) by stencil row and class magnitude, and by class the
    // rows holding any, as bits: the first row of a class is the first bit set.
    std::vector<std::int32_t> m_MetRow;   // row-major, m_End a row
    std::vector<std::uint64_t> m_MetRows; // m_Words a class
    std::size_t m_Words = 0;
    // By column: cells by census index (m_End + 1 a column, outside the landscape last)
    // under the window's rows, for the origin row m_ColumnsRow.
    bool m_Columns = false;
    int m_ColumnsRow = -1;
    std::size_t m_Slots = 0;
    std::vector<std::int32_t> m_Strip;
    // By column and class (m_End a column): the rows holding the class as bits, at the
    // landscape row modulo 64, and their unions from the start of each block of window
    // width to the column and from the column to the block's end.
    std::vector<std::uint64_t> m_Bits, m_Pre, m_Suf;
    struct First {
        int row, col;
        std::int32_t k;
    };
    std::vector<First> m_Firsts;
    // On the columns road m_Firsts stays sorted for the window of this origin, with the
    // landscape column of each first cell, and a class in it is marked m_SortedStamp.
    int m_SortedRow = -1;
    int m_SortedCol = -1;
    std::uint32_t m_SortedStamp = 0;
    std::vector<std::uint32_t> m_SortedMarks;
    CTermCache m_Terms;
};

} // namespace qtr
