// The scan alone on generated clustered landscapes: the best of a few runs of each size,
// with a digest of the patch ids, boxes and edge cells to compare builds by.
//
//   scan_bench [side [runs]]     default 5,000² cells, 3 runs
//
// QTR_THREADS=1 forces the one-thread fill.

#include "bench_grid.h"
#include "core/analysis/grid_scanner.h"
#include "core/analysis/landscape.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    int32_t const side = argc > 1 ? static_cast<int32_t>(std::atoi(argv[1])) : 5000;
    int const runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (side < 1 || runs < 1) {
        std::fprintf(stderr, "usage: scan_bench [side [runs]]\n");
        return 2;
    }
    qtr_bench::ClusteredGrid const grid(side);

    double best = 1e300;
    uint64_t digest = 0;
    std::size_t patches = 0;
    for (int k = 0; k < runs; ++k) {
        qtr::CGridScanner scanner;
        auto t0 = std::chrono::steady_clock::now();
        auto land = scanner.Scan(grid.view, grid.info, 8);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
        for (auto const& p : land->m_PatchRecords) {
            mix(p->PatchID);
            mix(p->MinX + 7 * p->MaxY);
            mix(static_cast<int64_t>(p->CellCount + p->CONTIG + p->intLikeAdj + p->extBackAdj));
            for (auto const& e : p->EdgeCells)
                mix(e.row * 100003 + e.col);
        }
        digest = h;
        patches = land->m_PatchRecords.size();
    }
    std::printf("%d² cells  %zu patches  scan %.3f s (best of %d)  digest %016llx\n", side, patches,
                best, runs, static_cast<unsigned long long>(digest));
    return 0;
}
