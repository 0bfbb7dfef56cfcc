/*
 * Lays whole square tiles over a landscape, hands them out one at a time as copied layers, and
 * finally writes their ids into a grid. The constructor fixes the tile list, and get_Next moves
 * one shared stencil from tile to tile to copy the cells. save_TileLayer walks the same list but
 * overwrites the landscape itself, so it belongs after the last get_Next.
 */
#include "core/sampling/tiles_partitioner.h"

#include <new>
#include <string>

namespace qtr {

CLayerPartitioner_XUNI::CLayerPartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer, int side,
                                               double max_background_percent)
    : m_Layer(std::move(layer)), m_Side(side), m_MaxBackground(max_background_percent) {
    if (m_Side < 1)
        return;
    int const rows = m_Layer->usr_row_end() - m_Layer->usr_row_bgn();
    int const cols = m_Layer->usr_col_end() - m_Layer->usr_col_bgn();
    // The division drops the remainder: 10 rows by 7 columns with a side of 3 give 3 by 2 tiles,
    // and the last row and last column belong to none. Tile i = 1, j = 0 then has id 3 and starts
    // 3 rows down.
    int const tile_rows = rows / m_Side;
    int const tile_cols = cols / m_Side;
    if (tile_rows <= 0 || tile_cols <= 0)
        return;
    m_Tiles.reserve(static_cast<std::size_t>(tile_rows) * static_cast<std::size_t>(tile_cols));
    for (int i = 0; i < tile_rows; ++i)
        for (int j = 0; j < tile_cols; ++j)
            m_Tiles.push_back({i * tile_cols + j + 1, m_Layer->usr_row_bgn() + i * m_Side,
                               m_Layer->usr_col_bgn() + j * m_Side, m_Side});
    m_Stencil = std::make_shared<CStencil>(STENCIL_SIDE, KERNEL_SQUARE, m_Side, 1);
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_XUNI::get_Next() {
    ++m_Current;
    if (m_Current < 0 || m_Current >= get_TileCOUNT()) {
        m_Current = get_TileCOUNT(); // stays past the end on every later call
        return nullptr;
    }
    CTileINFO const& tile = m_Tiles[static_cast<std::size_t>(m_Current)];
    auto tile_layer = Mk_SampleLayer(*m_Layer, *m_Stencil, sample_Name(L"tile_%04d", tile.id));
    // The origin is moved back by the margin so that the tile's first cell lies one margin inside
    // the stencil.
    m_Stencil->origin_row = tile.row - m_Stencil->margin;
    m_Stencil->origin_col = tile.col - m_Stencil->margin;
    m_Stencil->centre_row = m_Stencil->origin_row + m_Stencil->rows / 2;
    m_Stencil->centre_col = m_Stencil->origin_col + m_Stencil->cols / 2;
    double const fraction = tile_layer->copy_WND(m_Layer.get(), m_Stencil.get(), true);
    // The limit is a percentage and the fraction a share of 1: at a limit of 25, a share of 0.25
    // passes and 0.26 does not.
    if (m_MaxBackground >= fraction * 100.0)
        return std::make_shared<CLayerPartition_XUNI>(tile_layer, tile.id);
    return std::make_shared<CLayerPartition_XUNI>(nullptr, -1);
}

bool CLayerPartitioner_XUNI::save_TileLayer(int) {
    CIdGridTexts const texts{L"tiles%05d",
                             L"Error(s) encountered while trying to create output tile grid.",
                             L"Tile ID file saved as: ", L"Failed to save Tile ID file as: "};
    return save_IdGrid(m_Layer, texts, [this](ILayer_INT32& ids) {
        // Tiles refused for their background are in this list too, so their ids are written as
        // well.
        for (CTileINFO const& tile : m_Tiles)
            for (int r = tile.row; r < tile.row + tile.side; ++r)
                for (int c = tile.col; c < tile.col + tile.side; ++c)
                    ids.set_Cell(r, c, tile.id);
    });
}

} // namespace qtr
