// Generated landscapes for the benchmarks: a square of side x side cells inside a
// one-cell frame of -2 (the scanner's outside), classes 3 to 12 (census indices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace qtr_bench {

// 10 classes in clusters: each cell copies its upper or left neighbour most of the time,
// which gives patches of all sizes, about a hundred cells on average; a cell draws its class
// afresh fresh_per_mille times in a thousand (more draws, smaller patches).
inline std::vector<int32_t> generate_clustered(int32_t side, unsigned seed,
                                               unsigned fresh_per_mille = 15) {
    int32_t const n = side + 2;
    std::vector<int32_t> cells(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), -2);
    std::mt19937_64 gen(seed);
    for (int32_t r = 1; r <= side; ++r) {
        int32_t* row = cells.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(n);
        int32_t const* up = row - n;
        for (int32_t c = 1; c <= side; ++c) {
            uint64_t x = gen();
            unsigned draw = static_cast<unsigned>(x % 1000);
            int32_t v;
            if (draw < 1000 - fresh_per_mille && (r > 1 || c > 1)) {
                bool take_up = r > 1 && (c == 1 || ((x >> 20) & 1));
                v = take_up ? up[c] : row[c - 1];
            } else {
                v = 3 + static_cast<int32_t>((x >> 32) % 10);
            }
            row[c] = v;
        }
    }
    return cells;
}

// 10 classes drawn independently for each square of grain x grain cells: with grain 1
// the most patches a landscape can have.
inline std::vector<int32_t> generate_salt_and_pepper(int32_t side, unsigned seed,
                                                     int32_t grain = 1) {
    int32_t const n = side + 2;
    int32_t const blocks = (side + grain - 1) / grain;
    std::vector<int32_t> cells(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), -2);
    std::vector<int32_t> draws(static_cast<std::size_t>(blocks));
    std::mt19937_64 gen(seed);
    for (int32_t r = 1; r <= side; ++r) {
        if ((r - 1) % grain == 0)
            for (auto& d : draws)
                d = 3 + static_cast<int32_t>((gen() >> 32) % 10);
        int32_t* row = cells.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(n);
        for (int32_t c = 1; c <= side; ++c)
            row[c] = draws[static_cast<std::size_t>((c - 1) / grain)];
    }
    return cells;
}

} // namespace qtr_bench
