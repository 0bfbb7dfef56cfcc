// Builds of the far nearest neighbours' class indexes on a generated clustered landscape:
// the k-d tree and the edge buckets over every class's edge cells, one class after the
// other, on one thread and on all, best of a few rounds; then every patch's nearest
// neighbour in its class from its cells' open sides, on one thread, from the buckets and
// from the buckets with the next patches asked for ahead, for every patch and for those
// beyond 3 cells. Exits with 1 when they disagree.
//
//   edge_index_bench [side]    (default 5,000²)

#include "bench_grid.h"

#include "core/analysis/edge_index.h"
#include "core/analysis/grid_scanner.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv) {
    int32_t const side = argc > 1 ? static_cast<int32_t>(std::atoi(argv[1])) : 5000;
    if (side < 1) {
        std::fprintf(stderr, "side must be a positive number of cells\n");
        return 2;
    }
    qtr_bench::ClusteredGrid const grid(side);
    qtr::CGridScanner scanner;
    auto land = scanner.Scan(grid.view, grid.info, 8);
    std::vector<qtr::CPatch*> patches;
    for (auto const& p : land->m_PatchRecords)
        patches.push_back(p.get());
    std::size_t edge = 0;
    for (qtr::CPatch const* p : patches)
        edge += p->EdgeCells.size();
    // The builds of every class's index, one class after the other, best of a few rounds.
    auto builds = [&](auto index, char const* what) {
        for (unsigned threads : {1u, qtr::get_ThreadCount()}) {
            double best = 1e300;
            for (int round = 0; round < 3; ++round) {
                auto const t0 = Clock::now();
                for (std::size_t lo = 0, hi = 0; lo < patches.size(); lo = hi) {
                    while (hi < patches.size() &&
                           patches[hi]->get_ClassID() == patches[lo]->get_ClassID())
                        ++hi;
                    index.assign(patches, lo, hi, threads);
                }
                best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
            }
            std::printf("%6d² cells  %10zu edge cells  %2u threads  %s %6.3f s\n", side, edge,
                        threads, what, best);
        }
    };
    builds(qtr::CEdgeIndex(), "builds");
    builds(qtr::CEdgeBuckets(), "bucket builds");

    // Every patch's nearest squared distance from the buckets, without and with the
    // prefetches, first for every patch, then for those beyond 3 cells only (the ones phase I
    // leaves to the class indexes), best of a few rounds; the sums must agree.
    std::vector<qtr::CEdgeIndex::Query> queries;
    qtr::CGridView const& layer = grid.view;
    std::vector<int64_t> nearest(patches.size(), std::numeric_limits<int64_t>::max());
    std::vector<char> far(patches.size(), 1);
    bool agree = true;
    for (bool only_far : {false, true}) {
        std::size_t searched = 0;
        for (std::size_t i = 0; i < patches.size(); ++i)
            searched += far[i] != 0;
        int64_t sums[2] = {0, 0};
        for (int kind = 0; kind < 2; ++kind) {
            bool const prefetch = kind == 1;
            double best = 1e300;
            for (int round = 0; round < 3; ++round) {
                qtr::CEdgeBuckets buckets;
                double spent = 0.0;
                int64_t check = 0;
                for (std::size_t lo = 0, hi = 0; lo < patches.size(); lo = hi) {
                    while (hi < patches.size() &&
                           patches[hi]->get_ClassID() == patches[lo]->get_ClassID())
                        ++hi;
                    buckets.assign(patches, lo, hi, 1);
                    auto const t0 = Clock::now();
                    for (std::size_t i = lo; i < hi; ++i) {
                        if (!far[i])
                            continue;
                        if (prefetch) {
                            std::size_t next = i + 1;
                            while (next < hi && !far[next])
                                ++next;
                            if (next < hi) {
                                qtr::PrefetchOpenSides(layer, *patches[next]);
                                buckets.prefetch(*patches[next], true);
                            }
                            while (next + 1 < hi && !far[next + 1])
                                ++next;
                            if (next + 1 < hi)
                                buckets.prefetch(*patches[next + 1], false);
                        }
                        queries.clear();
                        qtr::AppendOpenSideQueries(layer, *patches[i], queries);
                        int32_t const self = static_cast<int32_t>(i);
                        int64_t const near = buckets.nearest_to(queries, self);
                        if (near != std::numeric_limits<int64_t>::max())
                            check += near;
                        if (!only_far)
                            nearest[i] = near;
                    }
                    spent += std::chrono::duration<double>(Clock::now() - t0).count();
                }
                best = std::min(best, spent);
                sums[kind] = check;
            }
            std::printf("%6d² cells  %10zu patches   1 thread   %s nearest %6.3f s  (sum %lld)\n",
                        side, searched, prefetch ? "prefetched" : "buckets", best,
                        static_cast<long long>(sums[kind]));
        }
        agree = agree && sums[0] == sums[1];
        for (std::size_t i = 0; i < patches.size(); ++i)
            far[i] = nearest[i] > 9;
    }
    if (!agree)
        std::printf("the buckets disagree with and without the prefetches\n");
    return agree ? 0 : 1;
}
