/*
 * Builds a disc-shaped mask in a square check map of odd side, so that one cell is the exact
 * centre. One eighth of the disc is tested and mirrored into the rest.
 */
#include "core/services/check_map.h"

#include <cmath>
#include <cstdint>

namespace qtr {

bool CCheckMap::CreateCircleMask(double radius, bool rounding) {
    std::int64_t c;
    double reach;
    if (!rounding) {
        if (radius < 0.4) {
            ClearMap();
            return true;
        }
        c = static_cast<std::int64_t>(radius);
        reach = radius;
    } else {
        if (radius < 0.5) {
            ClearMap();
            return true;
        }
        // Equals the whole part of reach: radius 2.6 gives c = 2 and reach 2.1, a side of 5.
        // Offset (2, 1), at distance 2.24, is then left out, though it is set without rounding.
        c = static_cast<std::int64_t>(radius + 0.5) - 1;
        reach = radius - 0.5;
    }
    std::uint64_t const side = static_cast<std::uint64_t>(2 * c + 1);
    allocate(side, side);

    auto const inside = [reach](std::int64_t a, std::int64_t b) {
        return reach >= std::sqrt(static_cast<double>(a * a + b * b));
    };
    auto const set = [this](std::int64_t x, std::int64_t y) {
        SetMapPoint(static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y));
    };
    set(c, c);
    for (std::int64_t a = 1; a <= c; ++a) {
        // b stops at a because the swapped pairs below cover b > a.
        for (std::int64_t b = 0; b <= a; ++b) {
            if (!inside(a, b))
                continue;
            // The eight symmetric cells (c +- a, c +- b) and (c +- b, c +- a).
            set(c + a, c + b);
            set(c + a, c - b);
            set(c - a, c + b);
            set(c - a, c - b);
            set(c + b, c + a);
            set(c + b, c - a);
            set(c - b, c + a);
            set(c - b, c - a);
        }
    }
    return true;
}

} // namespace qtr
