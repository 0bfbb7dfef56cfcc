#pragma once

#include "core/sampling/kernel_providers.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A view over a row-major block of values covering the whole framed layer; the block is
// owned elsewhere. No bounds check.
template <typename T> class TArrayWrapper_2D {
public:
    TArrayWrapper_2D(T* data, T default_value, std::int32_t rows, std::int32_t cols)
        : m_Data(data), m_Default(default_value), m_RowCount(rows), m_ColCount(cols), m_FirstRow(0),
          m_FirstCol(0), m_LastRow(rows - 1), m_LastCol(cols - 1) {}
    T& operator()(int row, int col) {
        return m_Data[static_cast<std::size_t>(row - m_FirstRow) * m_ColCount + (col - m_FirstCol)];
    }
    T operator()(int row, int col) const {
        return m_Data[static_cast<std::size_t>(row - m_FirstRow) * m_ColCount + (col - m_FirstCol)];
    }
    void fill(T value) {
        std::fill(m_Data, m_Data + static_cast<std::size_t>(m_RowCount) * m_ColCount, value);
    }
    T get_Default() const { return m_Default; }
    std::int32_t get_RowCount() const { return m_RowCount; }
    std::int32_t get_ColCount() const { return m_ColCount; }
    std::int32_t get_FirstRow() const { return m_FirstRow; }
    std::int32_t get_FirstCol() const { return m_FirstCol; }
    std::int32_t get_LastRow() const { return m_LastRow; }
    std::int32_t get_LastCol() const { return m_LastCol; }

private:
    T* m_Data;
    T m_Default;
    std::int32_t m_RowCount;
    std::int32_t m_ColCount;
    std::int32_t m_FirstRow;
    std::int32_t m_FirstCol;
    std::int32_t m_LastRow;
    std::int32_t m_LastCol;
};

// A queue entry of a spread, and a focal cell (budget 0).
struct CSpreaderCell {
    double budget = 0.0;
    std::int32_t row = 0;
    std::int32_t col = 0;
    bool operator<(CSpreaderCell const& other) const { return budget < other.budget; }
};

// One candidate cell of a kernel.
struct SpreadOutputCell {
    std::int32_t row = 0;
    std::int32_t col = 0;
    // Neither the cell nor any of its eight neighbours was reached.
    bool isolated = false;
    double distance = 0.0; // Euclidean, in cells
    double budget = 0.0;   // left at the cell, 0 when not reached
    double cost_distance = 0.0;
    double weight = 0.0;
    double value = 0.0;
};

// The step directions of a spread over the work surface.
class CNeighborhood {
public:
    struct Record {
        std::string name;
        int row = -1;
        int col = -1;
        int row_offset = 0;
        int col_offset = 0;
        bool in_grid = false;
        double step_weight = 1.0;
    };
    CNeighborhood(TArrayWrapper_2D<double>& surface, int rule, bool diagonal);
    virtual ~CNeighborhood() = default;
    // Places the records around (row, col) and marks those inside the surface and not
    // negative.
    void expand(int row, int col);
    int get_Rule() const { return m_Rule; }
    int get_Count() const { return m_Count; }
    Record const& operator[](int i) const { return *m_Order[static_cast<std::size_t>(i)]; }

private:
    TArrayWrapper_2D<double>& m_Surface;
    int m_Rule;
    int m_Count;
    int m_Row = -1;
    int m_Col = -1;
    int m_RowCount;
    int m_ColCount;
    Record m_Records[8]; // NE, NW, SE, SW, N, S, E, W
    std::vector<Record*> m_Order;
};

// The four or eight neighbour cells of a cell, for the edge-based kernel metrics.
class CHoodGROUP {
public:
    struct Cell {
        std::int32_t row;
        std::int32_t col;
    };
    CHoodGROUP(std::int32_t row, std::int32_t col) : m_Row(row), m_Col(col) {}
    virtual std::int32_t get_FocalROW() const { return m_Row; }
    virtual std::int32_t get_FocalCOL() const { return m_Col; }
    virtual std::vector<Cell>::const_iterator begin() const { return m_Cells.begin(); }
    virtual std::vector<Cell>::const_iterator end() const { return m_Cells.end(); }

protected:
    ~CHoodGROUP() = default;
    std::int32_t m_Row;
    std::int32_t m_Col;
    std::vector<Cell> m_Cells;
};

// West, north, east, south.
class CHoodGroupFOUR : public CHoodGROUP {
public:
    CHoodGroupFOUR(std::int32_t row, std::int32_t col);
};

// The four, then north-west, north-east, south-east, south-west.
class CHoodGroupEIGHT final : public CHoodGroupFOUR {
public:
    CHoodGroupEIGHT(std::int32_t row, std::int32_t col);
};

// The best-first spread of a budget from one focal cell over the work surface. One
// spreader serves every focal cell of a metric pass: its queue and its records keep
// their storage from one spread to the next.
class CKernelSpreader {
public:
    CKernelSpreader(std::shared_ptr<qtr::ILayer_INT32> layer, TArrayWrapper_2D<double>& surface,
                    double budget, std::shared_ptr<qtr::IProvider_Resistance> resistance,
                    double radius, bool diagonal);
    virtual ~CKernelSpreader() = default;
    CKernelSpreader(CKernelSpreader const&) = delete;
    CKernelSpreader& operator=(CKernelSpreader const&) = delete;

    // One spread from (row, col); the records stay valid until the next spread. The work
    // surface is as before when it returns.
    std::vector<SpreadOutputCell>& start_From(int row, int col);
    // Steps not taken because their resistance was negative, over every spread so far.
    std::uint64_t get_NegativeSteps() const { return m_NegativeSteps; }

private:
    void retrieve_KernelCells();

    double m_Radius;
    std::shared_ptr<qtr::ILayer_INT32> m_Layer;
    std::shared_ptr<qtr::IProvider_Resistance> m_Resistance;
    TArrayWrapper_2D<double>& m_Surface;
    double m_Budget;
    int m_FocalRow = -1;
    int m_FocalCol = -1;
    int m_RowBgn;
    int m_ColBgn;
    int m_RowEnd;
    int m_ColEnd;
    // A binary heap with the standard priority queue's operations.
    std::vector<CSpreaderCell> m_Queue;
    CNeighborhood m_Hood;
    std::vector<SpreadOutputCell> m_Records;
    std::uint64_t m_NegativeSteps = 0;
};
