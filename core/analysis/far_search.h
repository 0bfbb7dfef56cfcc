#pragma once

// Nearest patches of a class beyond the disc of the search between patches, looked for on the
// pair grid in rings of doubling radius, so that a class's edge-cell index is built only for
// the few patches that the rings do not settle within the class's budget.

#include "core/analysis/pair_search.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qtr {

// The offsets (dr, dc) with inner < dr² + dc² <= outer, as the largest |dc| of each |dr| on
// the outer and on the inner disc (the inner list ends at the inner disc's last row).
struct CFarRing {
    CFarRing(int64_t inner, int64_t outer, int32_t reach);

    int64_t inner, outer;
    std::vector<int32_t> out_ext, in_ext;
    uint64_t offsets = 0; // how many offsets the ring holds
};

// Probes a class may spend beyond the disc, per edge cell of the class.
constexpr uint64_t kFarProbesPerCell = 128;

// Sets the ENN of each patch of `wanted` (positions in [lo, hi], none of which has another
// patch of the range within the squared distance `searched`) to the smallest distance to
// another patch of [lo, hi] that the rings the class's budget allows find; returns, in
// their order in `wanted`, the patches left unsettled. The patches are searched on
// `threads` threads; `progress` is passed to the pool.
std::vector<int32_t> SearchFar(CPairGrid const& grid, std::vector<CPatch*> const& patches,
                               std::vector<int32_t> const& wanted, int32_t lo, int32_t hi,
                               int64_t searched, unsigned threads,
                               std::function<void(std::size_t)> const& progress,
                               uint64_t probes_per_cell = kFarProbesPerCell);

} // namespace qtr
