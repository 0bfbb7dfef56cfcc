/*
 * Holds a float raster in one block of cells with a frame around the dataset. Rows come in
 * truncated to whole numbers and go out through an optional gate, which lets a reader start before
 * the rows are all filled.
 */
#include "core/services/layer_flt32.h"

#include "core/services/check_map.h"
#include "core/services/layer_frame.h"
#include "core/services/message_format.h"
#include "core/services/row_gate.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qtr {

CLayer_FLT32MEM::CLayer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info, int frame_width)
    : CLayerMemFrame(std::move(info)) {
    // The parameter has been moved from, so the member is tested, and before the geometry reads
    // through it.
    if (!m_Info)
        throw std::invalid_argument("layer without a description");
    detail::FrameGeometry const g(m_Info->get_RowCount(), m_Info->get_ColCount(), frame_width);
    // Cells start as the negated background.
    init_Frame(g, -m_Info->get_BackgroundValue());
}

std::shared_ptr<std::wofstream> CLayer_FLT32MEM::dump(std::wstring const& path, int r0, int r1,
                                                      int c0, int c1) {
    auto os = detail::open_dump(path);
    detail::write_dump(*os, r0, r1, c0, c1, [this](int r, int c) {
        // Truncated toward zero; "+ 0.0" turns -0 into 0.
        return format_Message(L"%.0f", std::trunc(static_cast<double>(m_Rows[r][c])) + 0.0);
    });
    return os;
}

bool CLayer_FLT32MEM::import_Row(int row, float const* values) {
    // std::trunc keeps every float meaningful: huge values stay whole, NaN stays NaN.
    float* const cells = m_Rows[row];
    // Shifts from framed to dataset columns: with frame width 1, cell column 1 takes values[0].
    // Frame cells are left alone.
    for (int c = m_UsrColFirst; c <= m_UsrColLast; ++c)
        cells[c] = std::trunc(values[c - m_FrameWidth]);
    return true;
}

void CLayer_FLT32MEM::export_Row(int row, float* out) const {
    // Row 3 asks the gate for 4. A false answer becomes an exception, so unfinished cells are not
    // copied out.
    if (m_Gate && !m_Gate->wait(row + 1))
        throw std::runtime_error("the rows of the raster were given up");
    CLayerMemFrame::export_Row(row, out);
}

void CLayer_FLT32MEM::fill(float value) {
    detail::fill_Cells(m_Cells.data(), m_Cells.size(), value);
}

void CLayer_FLT32MEM::clear() {
    // Asks the description again instead of using m_Background, which was taken at construction.
    fill(-m_Info->get_BackgroundValue());
}

std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) {
    return std::make_shared<CLayer_FLT32MEM>(std::move(info), 1);
}

} // namespace qtr
