/*
 * Stores a rectangle of flags as packed bits, set or cleared cell by cell, or cleared under a
 * mask. Writes outside the map are ignored, while reads there answer set, so a caller may run past
 * the edges. The constructor and CreateMap both size the storage through allocate.
 */
#include "core/services/check_map.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qtr {

CCheckMap::CCheckMap(std::uint64_t width, std::uint64_t height, std::int32_t originY,
                     std::int32_t originX)
    : m_OriginY(originY), m_OriginX(originX) {
    if (width != 0 && height != 0)
        allocate(width, height);
}

// Neither side may be 0: the overflow test divides by the height, and both callers rule a zero out
// first.
void CCheckMap::allocate(std::uint64_t width, std::uint64_t height) {
    // 64-bit sizes throughout: a landscape of more than 2^31 cells still gets the right
    // byte count (or a clean allocation failure).
    if (width > std::numeric_limits<std::uint64_t>::max() / height)
        throw std::length_error("check map too large");
    std::uint64_t const bits = width * height;
    // The extra byte holds the bits left over by the division: 10 by 10 cells are 100 bits and
    // take 13 bytes.
    std::uint64_t const bytes = bits / 8 + 1;
    // The new storage is complete before any member changes, so a failed allocation leaves the old
    // map as it was.
    std::vector<std::uint8_t> storage(bytes, 0);
    m_Bits.swap(storage);
    m_Width = width;
    m_Height = height;
    m_BitCount = bits;
    m_ByteCount = bytes;
}

bool CCheckMap::CreateMap(std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0)
        return false;
    allocate(width, height);
    return true;
}

void CCheckMap::ClearMap() {
    std::fill(m_Bits.begin(), m_Bits.end(), std::uint8_t{0});
}

void CCheckMap::SetMapPoint(std::uint64_t x, std::uint64_t y) {
    if (x >= m_Width || y >= m_Height)
        return;
    // At width 10 the point (3, 2) is bit 23, which is bit 7 of byte 2.
    std::uint64_t const i = x + y * m_Width;
    m_Bits[i >> 3] |= static_cast<std::uint8_t>(1u << (i & 7));
}

void CCheckMap::ClearMapPoint(std::uint64_t x, std::uint64_t y) {
    if (x >= m_Width || y >= m_Height)
        return;
    std::uint64_t const i = x + y * m_Width;
    m_Bits[i >> 3] &= static_cast<std::uint8_t>(~(1u << (i & 7)));
}

void CCheckMap::ApplyMask(CCheckMap const& mask, std::int64_t x, std::int64_t y) {
    if (mask.m_Width == 0 || mask.m_Height == 0)
        return;
    // A mask 5 wide gives gx 2, so its columns 0 to 4 fall on x - 2 to x + 2. The arithmetic is
    // signed so that a mask hanging over the top or left edge yields negative positions, which the
    // loops skip.
    std::int64_t const gx = (static_cast<std::int64_t>(mask.m_Width) - 1) / 2;
    std::int64_t const gy = (static_cast<std::int64_t>(mask.m_Height) - 1) / 2;
    std::int64_t const w = static_cast<std::int64_t>(m_Width);
    std::int64_t const h = static_cast<std::int64_t>(m_Height);
    for (std::int64_t j = 0; j <= 2 * gy; ++j) {
        std::int64_t const ty = y - gy + j;
        if (ty < 0 || ty >= h)
            continue;
        for (std::int64_t m = 0; m <= 2 * gx; ++m) {
            std::int64_t const tx = x - gx + m;
            if (tx < 0 || tx >= w)
                continue;
            if (mask.IsSet(static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(j)))
                ClearMapPoint(static_cast<std::uint64_t>(tx), static_cast<std::uint64_t>(ty));
        }
    }
}

} // namespace qtr
