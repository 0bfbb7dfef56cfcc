// The pair search alone on generated clustered landscapes: the grid of patch positions is
// marked, then every patch searches its disc as phase I does (radius and threshold of three
// cells, the nearest patch of its class), in the scan's order. Prints the times and a
// checksum of what was found, so that two builds can be compared.
//
//   pair_search_bench            2,500² and 5,000² cells
//   pair_search_bench <side>...  the given sizes
//   --fresh N                    a cell draws its class afresh N times in a thousand (15;
//                                113 gives patches of about 12 cells)
//   --bound B                    the squared pair bound in cells (11; a radius of 9 cells
//                                is 83)
//   --strips                     the patches taken strip by strip of 512 columns, each
//                                strip in scan order, as phase I takes them

#include "bench_grid.h"
#include "core/analysis/grid_scanner.h"
#include "core/analysis/landscape.h"
#include "core/analysis/pair_search.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void run(int32_t side, unsigned fresh, int64_t bound, bool strips) {
    qtr_bench::ClusteredGrid const grid(side, fresh);
    qtr::CGridScanner scanner;
    auto land = scanner.Scan(grid.view, grid.info, 8);
    std::size_t const n = land->m_PatchRecords.size();
    std::vector<qtr::CPatch*> patches(n);
    for (std::size_t i = 0; i < n; ++i)
        patches[i] = land->m_PatchRecords[i].get();
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return patches[a]->PatchID < patches[b]->PatchID; });
    std::vector<uint32_t> walk = order;
    if (strips)
        std::stable_sort(walk.begin(), walk.end(), [&](uint32_t a, uint32_t b) {
            return patches[a]->MinX / 512 < patches[b]->MinX / 512;
        });

    auto t0 = Clock::now();
    qtr::CPairGrid const pairs(grid.view, patches, 1, &order);
    double const t_mark = seconds_since(t0);

    // Class runs, as phase I finds them.
    std::vector<int32_t> run_lo(n), run_hi(n);
    for (std::size_t lo = 0; lo < n;) {
        std::size_t hi = lo;
        while (hi < n && patches[hi]->get_ClassID() == patches[lo]->get_ClassID())
            ++hi;
        for (std::size_t i = lo; i < hi; ++i) {
            run_lo[i] = static_cast<int32_t>(lo);
            run_hi[i] = static_cast<int32_t>(hi - 1);
        }
        lo = hi;
    }
    qtr::CPairGrid::Scratch scratch;
    qtr::CPairFindings found;
    uint64_t sum = 0, hits = 0, near = 0;
    t0 = Clock::now();
    for (uint32_t i : walk) {
        qtr::CPairQuery q;
        q.cls_lo = run_lo[i];
        q.cls_hi = run_hi[i];
        q.nearest = true;
        q.pairs = true;
        q.pair_bound = bound;
        q.pair_lo = 0;
        q.pair_hi = static_cast<int32_t>(n - 1);
        qtr::SearchPairs(pairs, patches, static_cast<int32_t>(i), q, scratch, found);
        if (found.nearest != qtr::kNoPair) {
            ++near;
            sum = sum * 31 + static_cast<uint64_t>(found.nearest);
        }
        for (qtr::CPairHit const& h : found.pairs) {
            sum = sum * 1000003 + static_cast<uint64_t>(h.other) * 64 + static_cast<uint64_t>(h.d2);
            ++hits;
        }
    }
    double const t_search = seconds_since(t0);
    std::printf("%6d² %9zu patches  mark %6.3f s  search %6.3f s  %zu pairs, %zu nearest, "
                "checksum %016llx\n",
                side, n, t_mark, t_search, static_cast<std::size_t>(hits),
                static_cast<std::size_t>(near), static_cast<unsigned long long>(sum));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int32_t> sides;
    unsigned fresh = 15;
    int64_t bound = 11;
    bool strips = false;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--fresh" && i + 1 < argc)
            fresh = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (arg == "--bound" && i + 1 < argc)
            bound = std::atoll(argv[++i]);
        else if (arg == "--strips")
            strips = true;
        else
            sides.push_back(std::atoi(argv[i]));
    }
    if (sides.empty())
        sides = {2500, 5000};
    for (int32_t side : sides)
        run(side, fresh, bound, strips);
    return 0;
}
