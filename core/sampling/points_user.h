#pragma once

#include "core/sampling/partition.h"
#include "core/services/stencil.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

// One window per point that the user gives in a point table or a point grid (its cells of
// positive value), in list order. Points outside the map, too near its edge for a whole
// window, or repeating an id or a cell of the table are left out, each with a log line.
class CLayerPartitioner_PUPP : public ILayerPartitioner_INT32 {
public:
    using CWndINFO = qtr::CWndINFO;

    CLayerPartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil,
                           bool use_grid, std::wstring grid_line, std::wstring table_path,
                           double border_percent);

    // The next point's window, or an empty pointer when it holds too much background or
    // the list is used up. Throws std::bad_alloc when a window layer cannot be made.
    std::shared_ptr<ILayerPartition_INT32> get_Next() override;
    // User points get no sample-id grid.
    bool save_TileLayer(int) override { return true; }
    int get_TileCOUNT() const override { return static_cast<int>(m_Points.size()); }
    int get_TileCURRENT() const override { return m_Current; }

    void BuildListFromTABLE();
    void BuildListFromGRID();
    bool row_valid(std::int64_t r) const { return r >= m_RowFirst && r <= m_RowLast; }
    bool col_valid(std::int64_t c) const { return c >= m_ColFirst && c <= m_ColLast; }

    std::vector<CWndINFO> const& get_Points() const { return m_Points; }
    // The points left out of the list, each logged with its reason.
    int get_DroppedCOUNT() const { return m_Dropped; }

private:
    // Appends the point at layer cell (r, c) or drops it when its window leaves the map.
    void add_Point(int id, std::int64_t r, std::int64_t c);
    // Logs one dropped point, at the row and column counted from the first user cell.
    void drop_Point(int id, std::int64_t row, std::int64_t col, std::wstring const& reason);

    std::shared_ptr<ILayer_INT32> m_Layer;
    double m_Border;
    std::vector<CWndINFO> m_Points;
    std::shared_ptr<CStencil> m_Stencil;
    bool m_UseGrid;
    std::wstring m_GridLine;
    std::wstring m_TablePath;
    std::int32_t m_Current = -1;
    int m_Dropped = 0;
    std::int32_t m_RowFirst, m_RowLast, m_ColFirst, m_ColLast;
};

} // namespace qtr
