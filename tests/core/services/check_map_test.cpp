/*
 * Checks the bit map that marks cells by column and row, and the circular masks built on it.
 * Reading a position outside the map answers "set", while writing there does nothing, and the
 * other tests lean on that rule. Maps are filled or cleared as a whole, resized with CreateMap,
 * shaped by CreateCircleMask, or have cells cleared through another map with ApplyMask.
 */
#include "core/services/check_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using qtr::CCheckMap;

// The loops stay within the map's size, since positions beyond it read as set and would inflate
// the count.
int count_set(CCheckMap const& m) {
    int n = 0;
    for (std::uint64_t y = 0; y < m.get_Height(); ++y)
        for (std::uint64_t x = 0; x < m.get_Width(); ++x)
            n += m.IsSet(x, y) ? 1 : 0;
    return n;
}

void set_all(CCheckMap& m) {
    for (std::uint64_t y = 0; y < m.get_Height(); ++y)
        for (std::uint64_t x = 0; x < m.get_Width(); ++x)
            m.SetMapPoint(x, y);
}

// One zero dimension is enough to make both sizes 0, and no storage is held. Position (0, 0) is
// then outside, so it reads as set even after the clearing calls.
TEST(CheckMap, MapWithoutCellsIsSetEverywhereAndIgnoresWrites) {
    for (auto size : {std::pair<int, int>{0, 5}, {5, 0}, {0, 0}}) {
        CCheckMap m(size.first, size.second);
        EXPECT_EQ(m.get_Width(), 0u);
        EXPECT_EQ(m.get_Height(), 0u);
        EXPECT_EQ(m.get_Bits(), nullptr);
        EXPECT_TRUE(m.IsSet(0, 0));
        m.SetMapPoint(0, 0);
        m.ClearMapPoint(0, 0);
        m.ClearMap();
        EXPECT_TRUE(m.IsSet(0, 0));
    }
}

TEST(CheckMap, BitLayoutAndOutsidePositions) {
    // The third and fourth arguments are the origin, row before column, while the cell methods
    // take the column first.
    CCheckMap m(3, 2, 7, 9);
    EXPECT_EQ(m.m_OriginY, 7);
    EXPECT_EQ(m.m_OriginX, 9);
    EXPECT_EQ(m.get_BitCount(), 6u);
    EXPECT_EQ(m.get_ByteCount(), 1u);
    EXPECT_EQ(count_set(m), 0);
    EXPECT_TRUE(m.IsSet(3, 0));
    EXPECT_TRUE(m.IsSet(0, 2));
    // The cast turns -1 into the largest 64-bit number, which lies beyond the width, so one upper
    // bound check covers negative positions too.
    EXPECT_TRUE(m.IsSet(static_cast<std::uint64_t>(-1), 0)); // a negative position
    m.SetMapPoint(2, 1);
    // Bits run row by row from the lowest bit: column 2 of row 1 in a map 3 wide is bit 1 * 3 + 2
    // = 5.
    EXPECT_EQ(m.get_Bits()[0], 1u << 5);
    EXPECT_TRUE(m.IsSet(2, 1));
    m.SetMapPoint(3, 0); // outside: ignored
    EXPECT_EQ(m.get_Bits()[0], 1u << 5);
    m.ClearMapPoint(2, 1);
    EXPECT_FALSE(m.IsSet(2, 1));
    // One spare byte even for a multiple of eight.
    EXPECT_EQ(CCheckMap(4, 4).get_ByteCount(), 3u);
}

TEST(CheckMap, SizeProductsThatOverflow64BitsAreRefused) {
    // 2^40 times 2^40 is 2^80, which would wrap to 0 in 64 bits and pass for an empty map. The
    // refused resize below leaves the 2 by 2 map as it was.
    EXPECT_THROW(CCheckMap(1ull << 40, 1ull << 40), std::length_error);
    CCheckMap m(2, 2);
    EXPECT_THROW(m.CreateMap(1ull << 33, 1ull << 33), std::length_error);
    EXPECT_EQ(m.get_Width(), 2u);
}

TEST(CheckMap, CreateMapAndClearMap) {
    CCheckMap m(3, 3);
    m.SetMapPoint(1, 1);
    // A size without cells is turned down with false, and the old map keeps its size and set bits.
    // An accepted size starts with every cell clear.
    EXPECT_FALSE(m.CreateMap(0, 5));
    EXPECT_EQ(m.get_Width(), 3u);
    EXPECT_TRUE(m.IsSet(1, 1));
    EXPECT_TRUE(m.CreateMap(4, 4));
    EXPECT_EQ(m.get_Width(), 4u);
    EXPECT_EQ(count_set(m), 0);
    set_all(m);
    m.ClearMap();
    EXPECT_EQ(count_set(m), 0);
}

TEST(CheckMap, ApplyMaskClearsUnderSetBitsAndSkipsTheOutside) {
    CCheckMap mask(3, 3);
    set_all(mask);
    // The middle cell of the mask lies on (x, y). At (2, 2) a 3 by 3 mask covers columns and rows
    // 1 to 3; at (-1, 2) it covers columns -2 to 0, of which column 0 alone is in the map.
    const struct {
        int x, y;
        std::vector<std::pair<int, int>> cleared;
    } cases[] = {
        {0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {4, 4, {{3, 3}, {4, 3}, {3, 4}, {4, 4}}},
        {2, 2, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
        {-1, 2, {{0, 1}, {0, 2}, {0, 3}}},
    };
    for (auto const& c : cases) {
        CCheckMap m(5, 5);
        set_all(m);
        m.ApplyMask(mask, c.x, c.y);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                bool const want_cleared = std::find(c.cleared.begin(), c.cleared.end(),
                                                    std::make_pair(x, y)) != c.cleared.end();
                EXPECT_EQ(m.IsSet(x, y), !want_cleared)
                    << c.x << "," << c.y << ": " << x << "," << y;
            }
    }
    CCheckMap m(5, 5);
    set_all(m);
    // A mask without cells would read as set at any position, but it has no cells to go through,
    // so all 25 bits stay.
    m.ApplyMask(CCheckMap(0, 3), 2, 2);
    EXPECT_EQ(count_set(m), 25);
    // Only set mask bits clear.
    CCheckMap dot(3, 3);
    dot.SetMapPoint(1, 1);
    m.ApplyMask(dot, 2, 2);
    EXPECT_EQ(count_set(m), 24);
    EXPECT_FALSE(m.IsSet(2, 2));
}

TEST(CircleMask, SideAndCellCountFollowTheRoundingRule) {
    // Without rounding the counts match the cells whose centre distance is at most r: for 1.5 the
    // corners at 1.41 are in, which gives 9. With rounding, the radii from 1.0 up give the result
    // of a radius smaller by 0.5, so 2.0 also gives side 3 and 9 cells.
    const struct {
        double r;
        bool rounding;
        std::uint64_t side;
        int cells;
    } cases[] = {
        {0.5, false, 1, 1},  {1.0, false, 3, 5},  {1.5, false, 3, 9}, {2.0, false, 5, 13},
        {2.5, false, 5, 21}, {3.0, false, 7, 29}, {0.5, true, 1, 1},  {1.0, true, 1, 1},
        {1.5, true, 3, 5},   {2.0, true, 3, 9},   {2.5, true, 5, 13}, {3.0, true, 5, 21},
    };
    for (auto const& c : cases) {
        CCheckMap m(2, 2);
        EXPECT_TRUE(m.CreateCircleMask(c.r, c.rounding));
        EXPECT_EQ(m.get_Width(), c.side) << c.r << " " << c.rounding;
        EXPECT_EQ(m.get_Height(), c.side) << c.r << " " << c.rounding;
        EXPECT_EQ(count_set(m), c.cells) << c.r << " " << c.rounding;
    }
}

TEST(CircleMask, RadiusTwoIsTheCentreItsRingAndTheAxisCells) {
    CCheckMap m(1, 1);
    m.CreateCircleMask(2.0, false);
    // The limit is inclusive: the axis cells at distance 2 are set, while their neighbours at 2.24
    // are not.
    const char* rows[] = {"..#..", ".###.", "#####", ".###.", "..#.."};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(m.IsSet(x, y), rows[y][x] == '#') << x << "," << y;
}

// Below the smallest radius that yields a mask, the call still returns true but keeps the 5 by 5
// size and clears the cells. Callers cannot tell this case from the return value.
TEST(CircleMask, TooSmallRadiusOnlyClears) {
    const struct {
        double r;
        bool rounding;
    } cases[] = {{0.3, false}, {0.45, true}};
    for (auto const& c : cases) {
        CCheckMap m(5, 5);
        set_all(m);
        EXPECT_TRUE(m.CreateCircleMask(c.r, c.rounding));
        EXPECT_EQ(m.get_Width(), 5u);
        EXPECT_EQ(count_set(m), 0);
    }
}

} // namespace
