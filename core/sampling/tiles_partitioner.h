#pragma once

#include "core/sampling/partition.h"
#include "core/services/stencil.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

// One uniform tile: -1 and no layer when it holds too much background.
class CLayerPartition_XUNI : public CLayerPartition {
public:
    using CLayerPartition::CLayerPartition;
};

// Cuts a landscape into whole square tiles of one side, row by row, and writes the
// tile-id grid "tiles%05d" beside it at the end.
class CLayerPartitioner_XUNI : public ILayerPartitioner_INT32 {
public:
    struct CTileINFO {
        std::int32_t id;
        std::int32_t row; // layer row of the tile's top row
        std::int32_t col; // layer column of the tile's left column
        std::int32_t side;
    };

    // A side below 1 forms no tiles. The stencil is made only when a tile fits.
    CLayerPartitioner_XUNI(std::shared_ptr<ILayer_INT32> layer, int side,
                           double max_background_percent);

    // The next tile, valid or not; an empty pointer after the last. Throws
    // std::bad_alloc when a tile layer cannot be made.
    std::shared_ptr<ILayerPartition_INT32> get_Next() override;
    // Overwrites the landscape with the tile ids and saves it; the argument is unused.
    bool save_TileLayer(int size) override;
    int get_TileCOUNT() const override { return static_cast<int>(m_Tiles.size()); }
    int get_TileCURRENT() const override { return m_Current; }

    std::vector<CTileINFO> const& get_Tiles() const { return m_Tiles; }

private:
    std::shared_ptr<ILayer_INT32> m_Layer;
    int m_Side;
    int m_Current = -1;
    std::shared_ptr<CStencil> m_Stencil;
    double m_MaxBackground;
    std::vector<CTileINFO> m_Tiles;
};

} // namespace qtr
