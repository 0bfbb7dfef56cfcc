/*
 * Checks that a bit map too large for signed 32-bit indexes still sizes, sets and finds its last
 * cell.
 */
#include "core/services/check_map.h"

#include <gtest/gtest.h>

namespace {

// Needs about 270 MB: a map whose bit count passes 2^31.
TEST(CheckMapSlow, BitCountAndIndexPass32Bits) {
    qtr::CCheckMap m(46341, 46341);
    std::uint64_t const bits = 46341ull * 46341ull;
    EXPECT_EQ(m.get_BitCount(), bits);
    EXPECT_EQ(m.get_ByteCount(), bits / 8 + 1);
    m.SetMapPoint(46340, 46340);
    EXPECT_TRUE(m.IsSet(46340, 46340));
    EXPECT_FALSE(m.IsSet(46339, 46340));
    EXPECT_FALSE(m.IsSet(46340, 0));
    // Bit 2147488280 is bit 0 of byte 268436035.
    EXPECT_EQ(m.get_Bits()[(bits - 1) / 8], 1u << ((bits - 1) % 8));
}

} // namespace
