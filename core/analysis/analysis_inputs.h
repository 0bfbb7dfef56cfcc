#pragma once

// Plain inputs of the patch computations. The computations read these instead of the
// model and the layer objects, so that they can run on any framed grid; the glue to the
// model fills them once per landscape.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qtr {

// Read-only view of a framed class layer: every cell holds a census index, negative for
// a cell outside the landscape; the frame (at least one cell wide) is negative.
struct CGridView {
    const int32_t* cells = nullptr; // row-major, stored rows x stored columns
    int32_t rows = 0;               // stored rows, frame included
    int32_t cols = 0;               // stored columns, frame included
    int32_t row_bgn = 0, row_end = 0, col_bgn = 0, col_end = 0; // user area
    double cell_size = 1.0;                                     // metres

    int32_t get_Cell(int32_t r, int32_t c) const {
        return cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                     static_cast<std::size_t>(c)];
    }
    bool is_WithinBorders(int32_t r, int32_t c) const {
        return r >= 0 && r < rows && c >= 0 && c < cols;
    }
    // Length of the stored raster's diagonal in cells: no two cells lie farther apart.
    double diagonal() const;
};

// What the computations need of the class distribution: the background flag of every
// census index and the number of cells of classes that are not background.
struct CClassInfo {
    std::vector<unsigned char> background; // by census index; size is one past the last
    double cells_bg_not = 0.0;

    int32_t idx_end() const { return static_cast<int32_t>(background.size()); }
    bool is_Background(int32_t v) const {
        int64_t k = v < 0 ? -static_cast<int64_t>(v) : v;
        return k < static_cast<int64_t>(background.size()) &&
               background[static_cast<std::size_t>(k)] != 0;
    }
    // Negative values and the no-data index lie outside the landscape.
    static bool is_Outside(int32_t v) { return v < 0 || v == 1; }
};

// Class-by-class table of doubles over census indices, looked up by magnitude. A table
// made with `Fixed` answers one value for every pair.
class CPairTable {
public:
    CPairTable() = default;
    CPairTable(int32_t idx_end, double fill);
    static CPairTable Fixed(double value);

    // Inline: phase I asks for a value for every edge cell and pair.
    double GetValue(int32_t a, int32_t b) const {
        if (m_Fixed)
            return m_FixedValue;
        int64_t const i = a < 0 ? -static_cast<int64_t>(a) : a;
        int64_t const j = b < 0 ? -static_cast<int64_t>(b) : b;
        if (i >= m_Size || j >= m_Size)
            out_of_range();
        return m_Values[static_cast<std::size_t>(i) * static_cast<std::size_t>(m_Size) +
                        static_cast<std::size_t>(j)];
    }
    void SetValue(int32_t a, int32_t b, double value);
    int32_t idx_end() const { return m_Size; }

private:
    [[noreturn]] static void out_of_range();

    int32_t m_Size = 0;
    bool m_Fixed = false;
    double m_FixedValue = 0.0;
    std::vector<double> m_Values;
};

// Progress calls of a phase; each may throw to cancel the run. Empty hooks do nothing.
struct CProgressHooks {
    std::function<void(int64_t, int64_t)> set_Range;
    std::function<void(int64_t)> set_Position;
    std::function<void(std::wstring const&)> set_Message;

    void range(int64_t first, int64_t end) const {
        if (set_Range)
            set_Range(first, end);
    }
    void position(int64_t pos) const {
        if (set_Position)
            set_Position(pos);
    }
    void message(std::wstring const& text) const {
        if (set_Message)
            set_Message(text);
    }
};

} // namespace qtr
