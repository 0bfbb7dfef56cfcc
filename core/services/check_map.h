#pragma once

#include <cstdint>
#include <vector>

namespace qtr {

// One bit per cell over a width by height rectangle. A position outside the map, and
// every position of a map without cells, counts as set: flood fills stop there without
// bounds checks of their own. Bit (x, y) is index x + y * width, least significant first.
class CCheckMap {
public:
    // The origins are the caller's; the map's own operations never use them.
    CCheckMap(std::uint64_t width, std::uint64_t height, std::int32_t originY = 0,
              std::int32_t originX = 0);

    // Reallocates with all bits clear; false (and no change) when either side is 0.
    bool CreateMap(std::uint64_t width, std::uint64_t height);
    void ClearMap();
    void SetMapPoint(std::uint64_t x, std::uint64_t y);
    void ClearMapPoint(std::uint64_t x, std::uint64_t y);
    bool IsSet(std::uint64_t x, std::uint64_t y) const {
        if (x >= m_Width || y >= m_Height)
            return true;
        std::uint64_t const i = x + y * m_Width;
        return (m_Bits[i >> 3] >> (i & 7)) & 1u;
    }
    // Clears every cell of this map under a set bit of `mask`, centred on (x, y).
    void ApplyMask(CCheckMap const& mask, std::int64_t x, std::int64_t y);
    // Rebuilds the map as a square circular mask of the given radius in cells.
    bool CreateCircleMask(double radius, bool rounding);

    std::uint64_t get_Width() const { return m_Width; }
    std::uint64_t get_Height() const { return m_Height; }
    std::uint64_t get_BitCount() const { return m_BitCount; }
    std::uint64_t get_ByteCount() const { return m_ByteCount; }
    std::uint8_t const* get_Bits() const { return m_Bits.empty() ? nullptr : m_Bits.data(); }

private:
    void allocate(std::uint64_t width, std::uint64_t height);

    std::vector<std::uint8_t> m_Bits;

public:
    std::int32_t m_OriginY;
    std::int32_t m_OriginX;

private:
    std::uint64_t m_Width = 0;
    std::uint64_t m_Height = 0;
    std::uint64_t m_ByteCount = 0;
    std::uint64_t m_BitCount = 0;
};

} // namespace qtr
