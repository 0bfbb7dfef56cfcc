#pragma once

#include "core/services/check_map.h"
#include "core/services/layer_info.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qtr {

namespace detail {
struct FrameGeometry;

// Leaves the cells of a new layer as the system gives them: the layer fills them at once,
// on several threads for a large one, where a vector would fill them first on one.
template <class T> struct CUninitAlloc : std::allocator<T> {
    template <class U> struct rebind { using other = CUninitAlloc<U>; };
    CUninitAlloc() = default;
    template <class U> CUninitAlloc(CUninitAlloc<U> const&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Sets n cells from `at` to `value`, a large layer on several threads.
template <class T> void fill_Cells(T* at, std::size_t n, T value);
} // namespace detail

// What the memory layers share: the description, the cells with their row table, the
// framed geometry and the getters that read it. Base is the layer interface; Value the
// cell and description value type.
template <class Base, class Value> class CLayerMemFrame : public Base {
public:
    int GetStorageType() const override { return 1; }
    double get_CellSize() const override { return m_CellSize; }
    int get_FrameWidth() const override { return m_FrameWidth; }
    int usr_row_bgn() const override { return m_UsrRowFirst; }
    int usr_row_end() const override { return m_UsrRowLast + 1; }
    int usr_col_bgn() const override { return m_UsrColFirst; }
    int usr_col_end() const override { return m_UsrColLast + 1; }
    int get_RowCount() const override { return m_RowCount; }
    int get_ColCount() const override { return m_ColCount; }

    std::shared_ptr<CCheckMap> Mk_CheckMap() const override {
        return std::make_shared<CCheckMap>(static_cast<std::uint64_t>(m_ColCount),
                                           static_cast<std::uint64_t>(m_RowCount), 0, 0);
    }
    bool is_WithinBorders(int row, int col) const override {
        return row >= 0 && row < m_RowCount && col >= 0 && col < m_ColCount;
    }
    std::shared_ptr<ILayer_INFO<Value>> get_LayerINFO() const override { return m_Info; }
    // The user columns of framed row `row` as stored.
    void export_Row(int row, Value* out) const override {
        Value const* const cells = m_Rows[row];
        for (int c = m_UsrColFirst; c <= m_UsrColLast; ++c)
            out[c - m_FrameWidth] = cells[c];
    }

protected:
    CLayerMemFrame() = default;
    explicit CLayerMemFrame(std::shared_ptr<ILayer_INFO<Value>> info) : m_Info(std::move(info)) {}

    // Takes the geometry, the cell size and the special values of the description and
    // allocates the cells, every one `fill`.
    void init_Frame(detail::FrameGeometry const& g, Value fill);

    std::vector<Value, detail::CUninitAlloc<Value>> m_Cells;
    std::vector<Value*> m_Rows;
    std::shared_ptr<ILayer_INFO<Value>> m_Info;
    double m_CellSize = 0.0;
    int m_FrameWidth = 0;
    int m_RowCount = 0;
    int m_ColCount = 0;
    int m_UsrRowFirst = 0;
    int m_UsrRowLast = 0;
    int m_UsrColFirst = 0;
    int m_UsrColLast = 0;
    int m_DataRows = 0;
    int m_DataCols = 0;
    Value m_NoData = Value();
    Value m_Background = Value();
};

} // namespace qtr
