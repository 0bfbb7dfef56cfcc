#pragma once

// Shared by the memory layers of this folder; not part of the public interface.

#include "core/services/layer_mem_frame.h"
#include "core/services/parallel.h"
#include "core/services/wide_narrow.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtr {
namespace detail {

// Framed geometry of a layer of `rows` by `cols` dataset cells with frame width f.
struct FrameGeometry {
    FrameGeometry(int data_rows, int data_cols, int frame_width)
        : data_rows(data_rows), data_cols(data_cols), frame(frame_width) {
        std::int64_t const r = static_cast<std::int64_t>(data_rows) + 2 * std::int64_t{frame};
        std::int64_t const c = static_cast<std::int64_t>(data_cols) + 2 * std::int64_t{frame};
        if (r < 0 || c < 0 || r > std::numeric_limits<int>::max() ||
            c > std::numeric_limits<int>::max())
            throw std::length_error("layer size out of range");
        rows = static_cast<int>(r);
        cols = static_cast<int>(c);
        // 64-bit: rows times columns may exceed any 32-bit count.
        cell_count = static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(c);
        if (cell_count > std::numeric_limits<std::size_t>::max() / 8)
            throw std::length_error("layer size out of range");
    }

    // Allocates the cells (every one `fill`) and the table of row starts.
    template <class T, class Alloc>
    void allocate(std::vector<T, Alloc>& cells, std::vector<T*>& row_table, T fill) const {
        cells.resize(static_cast<std::size_t>(cell_count));
        fill_Cells(cells.data(), cells.size(), fill);
        row_table.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r)
            row_table[static_cast<std::size_t>(r)] =
                cells.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
    }

    int data_rows;
    int data_cols;
    int frame;
    int rows = 0;
    int cols = 0;
    std::uint64_t cell_count = 0;
};

template <class T> void fill_Cells(T* at, std::size_t n, T value) {
    // Chunks of 4 MB or so: a large layer's pages are first touched on many threads.
    constexpr std::size_t kChunk = (std::size_t(1) << 22) / sizeof(T);
    unsigned const threads = n >= 4 * kChunk ? get_ThreadCount() : 1u;
    if (threads <= 1) {
        std::fill(at, at + n, value);
        return;
    }
    parallel_for((n + kChunk - 1) / kChunk, 1, threads,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     std::fill(at + b * kChunk, at + std::min(n, e * kChunk), value);
                 });
}

} // namespace detail

template <class Base, class Value>
void CLayerMemFrame<Base, Value>::init_Frame(detail::FrameGeometry const& g, Value fill) {
    m_CellSize = m_Info->get_CellSize();
    m_FrameWidth = g.frame;
    m_RowCount = g.rows;
    m_ColCount = g.cols;
    m_UsrRowFirst = g.frame;
    m_UsrRowLast = g.frame + g.data_rows - 1;
    m_UsrColFirst = g.frame;
    m_UsrColLast = g.frame + g.data_cols - 1;
    m_DataRows = g.data_rows;
    m_DataCols = g.data_cols;
    m_NoData = m_Info->get_NoDataValue();
    m_Background = m_Info->get_BackgroundValue();
    g.allocate(m_Cells, m_Rows, fill);
}

namespace detail {

// Opens (replacing) a text file for a layer dump, with fixed number formatting.
inline std::shared_ptr<std::wofstream> open_dump(std::wstring const& path) {
    auto os = std::make_shared<std::wofstream>(to_path(path), std::ios::out | std::ios::trunc);
    os->imbue(std::locale::classic());
    return os;
}

// Rows r0..r1 and columns c0..c1, each cell as text(r, c), ", " between cells.
template <class Text>
void write_dump(std::wofstream& os, int r0, int r1, int c0, int c1, Text text) {
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (c != c0)
                os << L", ";
            os << text(r, c);
        }
        os << L"\n";
    }
    os << L"\n";
    os.flush();
}

// -v, with the negation of INT_MIN kept as INT_MIN (its magnitude has no int).
inline int negate(int v) {
    return static_cast<int>(static_cast<std::uint32_t>(-static_cast<std::int64_t>(v)));
}

} // namespace detail
} // namespace qtr
