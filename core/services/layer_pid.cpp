#include "core/services/layer_pid.h"

#include "core/services/check_map.h"
#include "core/services/layer_frame.h"

#include <stdexcept>

namespace qtr {

CLayer_PIDMEM::CLayer_PIDMEM(std::shared_ptr<ILayer_INFO<int>> info, int frame_width)
    : m_Info(std::move(info)) {
    if (!m_Info)
        throw std::invalid_argument("layer without a description");
    detail::FrameGeometry const g(m_Info->get_RowCount(), m_Info->get_ColCount(), frame_width);
    m_CellSize = m_Info->get_CellSize();
    m_FrameWidth = frame_width;
    m_RowCount = g.rows;
    m_ColCount = g.cols;
    m_UsrRowFirst = frame_width;
    m_UsrRowLast = frame_width + g.data_rows - 1;
    m_UsrColFirst = frame_width;
    m_UsrColLast = frame_width + g.data_cols - 1;
    m_DataRows = g.data_rows;
    m_DataCols = g.data_cols;
    m_NoData = m_Info->get_NoDataValue();
    m_Background = m_Info->get_BackgroundValue();
    g.allocate(m_Cells, m_Rows, detail::negate(m_Background));
}

std::shared_ptr<std::wofstream> CLayer_PIDMEM::dump(std::wstring const& path, int r0, int r1,
                                                    int c0, int c1) {
    auto os = detail::open_dump(path);
    detail::write_dump(*os, r0, r1, c0, c1, [this](int r, int c) { return m_Rows[r][c]; });
    return os;
}

std::shared_ptr<CCheckMap> CLayer_PIDMEM::Mk_CheckMap() const {
    return std::make_shared<CCheckMap>(static_cast<std::uint64_t>(m_ColCount),
                                       static_cast<std::uint64_t>(m_RowCount), 0, 0);
}

void CLayer_PIDMEM::export_Row(int row, int* out) const {
    int const* const cells = m_Rows[row];
    for (int c = m_UsrColFirst; c <= m_UsrColLast; ++c)
        out[c - m_FrameWidth] = cells[c];
}

void CLayer_PIDMEM::transform(ITransformerINT32 const& t) {
    for (auto& cell : m_Cells)
        cell = t(cell);
}

std::shared_ptr<ILayer_INT32> Mk_LayerPID(std::shared_ptr<ILayer_INFO<int>> info) {
    return std::make_shared<CLayer_PIDMEM>(std::move(info), 1);
}

} // namespace qtr
