/*
 * Builds, dumps and transforms a layer that stores its values directly, with no census between
 * cell and value.
 */
#include "core/services/layer_pid.h"

#include "core/services/check_map.h"
#include "core/services/layer_frame.h"

#include <stdexcept>

namespace qtr {

CLayer_PIDMEM::CLayer_PIDMEM(std::shared_ptr<ILayer_INFO<int>> info, int frame_width)
    : CLayerMemFrame(std::move(info)) {
    // Tests the member, as the parameter has already been moved from.
    if (!m_Info)
        throw std::invalid_argument("layer without a description");
    detail::FrameGeometry const g(m_Info->get_RowCount(), m_Info->get_ColCount(), frame_width);
    init_Frame(g, detail::negate(m_Info->get_BackgroundValue()));
}

std::shared_ptr<std::wofstream> CLayer_PIDMEM::dump(std::wstring const& path, int r0, int r1,
                                                    int c0, int c1) {
    auto os = detail::open_dump(path);
    detail::write_dump(*os, r0, r1, c0, c1, [this](int r, int c) { return m_Rows[r][c]; });
    return os;
}

void CLayer_PIDMEM::transform(ITransformerINT32 const& t) {
    // Covers the frame too, and stores a result of 0 as it is, where set_Cell would put the
    // no-data value.
    for (auto& cell : m_Cells)
        cell = t(cell);
}

// Exceptions from the constructor reach the caller, unlike in Mk_LayerINT32.
std::shared_ptr<ILayer_INT32> Mk_LayerPID(std::shared_ptr<ILayer_INFO<int>> info) {
    return std::make_shared<CLayer_PIDMEM>(std::move(info), 1);
}

} // namespace qtr
