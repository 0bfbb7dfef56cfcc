#include "core/analysis/edge_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <tuple>

using namespace qtr;

namespace {

// Patches of random cells within 8 x 8 cells, distinct over all patches, spread over rows
// and columns [origin, origin + span).
std::vector<std::unique_ptr<CPatch>> random_patches(std::size_t count, std::size_t cells,
                                                    int32_t origin, int32_t span, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> u(0, span - 8), near(0, 7);
    std::vector<std::unique_ptr<CPatch>> out;
    for (std::size_t i = 0; i < count; ++i) {
        out.emplace_back(new CPatch(3, static_cast<int32_t>(i + 1), origin, origin));
        int32_t const r = origin + u(gen), c = origin + u(gen);
        for (std::size_t k = 0; k < cells; ++k)
            out.back()->EdgeCells.push_back(Coordinates{r + near(gen), c + near(gen)});
    }
    // A cell in two patches would be no map's; keep the first.
    std::vector<std::tuple<int32_t, int32_t, std::size_t, std::size_t>> all;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t k = 0; k < cells; ++k)
            all.emplace_back(out[i]->EdgeCells[k].row, out[i]->EdgeCells[k].col, i, k);
    std::sort(all.begin(), all.end());
    std::vector<std::vector<char>> drop(count, std::vector<char>(cells, 0));
    for (std::size_t m = 1; m < all.size(); ++m)
        if (std::get<0>(all[m]) == std::get<0>(all[m - 1]) &&
            std::get<1>(all[m]) == std::get<1>(all[m - 1]))
            drop[std::get<2>(all[m])][std::get<3>(all[m])] = 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<Coordinates> kept;
        for (std::size_t k = 0; k < cells; ++k)
            if (!drop[i][k])
                kept.push_back(out[i]->EdgeCells[k]);
        out[i]->EdgeCells.assign(kept.data(), kept.data() + kept.size());
    }
    return out;
}

// The queries of a patch's cells, a side closed where the patch holds the neighbour, as in
// phase I: a cell of the patch is then nearer to whatever lies beyond, so the smallest
// distance from any cell to any other stays the answer.
std::vector<CEdgeIndex::Query> open_side_queries(CEdgeCellList const& cells) {
    auto holds = [&](int32_t r, int32_t c) {
        for (Coordinates const& x : cells)
            if (x.row == r && x.col == c)
                return true;
        return false;
    };
    std::vector<CEdgeIndex::Query> queries;
    for (Coordinates const& e : cells) {
        CEdgeIndex::Query q{e.row, e.col, CEdgeIndex::Window()};
        if (holds(e.row - 1, e.col))
            q.window.rlo = e.row;
        if (holds(e.row + 1, e.col))
            q.window.rhi = e.row;
        if (holds(e.row, e.col - 1))
            q.window.clo = e.col;
        if (holds(e.row, e.col + 1))
            q.window.chi = e.col;
        queries.push_back(q);
    }
    return queries;
}

// Smallest squared distance between a cell of patches[self] and one of another patch of
// [lo, hi]; max() when there is none.
int64_t all_pairs(std::vector<CPatch*> const& patches, int32_t self, int32_t lo, int32_t hi) {
    int64_t best = std::numeric_limits<int64_t>::max();
    for (Coordinates const& a : patches[static_cast<std::size_t>(self)]->EdgeCells)
        for (int32_t j = lo; j <= hi; ++j) {
            if (j == self)
                continue;
            for (Coordinates const& b : patches[static_cast<std::size_t>(j)]->EdgeCells) {
                int64_t const dr = static_cast<int64_t>(b.row) - a.row;
                int64_t const dc = static_cast<int64_t>(b.col) - a.col;
                best = std::min(best, dr * dr + dc * dc);
            }
        }
    return best;
}

// Random patches of `cells` cells each over [origin, origin + span), searched on `threads`.
struct RandomCase {
    char const* what;
    std::size_t patches, cells;
    int32_t origin, span;
    unsigned threads;
};

std::vector<CPatch*> pointers_to(std::vector<std::unique_ptr<CPatch>> const& owned) {
    std::vector<CPatch*> out;
    for (auto const& p : owned)
        out.push_back(p.get());
    return out;
}

} // namespace

// Indexes built each way visit, within the smallest distance a loop over all cells finds,
// the cells at that distance and none nearer, of the labels in range only.
TEST(EdgeIndex, WithinReachesTheNearestOfALoopOverAllCells) {
    RandomCase const cases[] = {
        {"small grid, one thread", 300, 6, 0, 200, 1},
        {"coordinates across most of the integer range", 300, 6, -(1 << 30), 1 << 30, 1},
        {"built on several threads", 4000, 25, 5, 2000, 4},
        {"wide coordinates, several threads", 4000, 25, -(1 << 30), 1 << 30, 7},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const owned = random_patches(c.patches, c.cells, c.origin, c.span, 61);
        std::vector<CPatch*> const patches = pointers_to(owned);
        CEdgeIndex const index(patches, 0, patches.size(), c.threads);
        if (c.threads > 1) {
            ASSERT_GT(index.size(), 1u << 16) << "too few cells for the threads";
        }
        std::mt19937 gen(67);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(patches.size()) - 1);
        for (int trial = 0; trial < 200; ++trial) {
            int32_t const self = pick(gen);
            int32_t lo = pick(gen), hi = pick(gen);
            if (lo > hi)
                std::swap(lo, hi);
            int64_t const expected = all_pairs(patches, self, lo, hi);
            if (expected == std::numeric_limits<int64_t>::max())
                continue;
            int64_t nearest = std::numeric_limits<int64_t>::max();
            bool in_range = true;
            for (Coordinates const& e : patches[static_cast<std::size_t>(self)]->EdgeCells)
                index.within(e.row, e.col, expected, self, lo, hi, [&](int32_t j, int64_t d2) {
                    in_range = in_range && j != self && j >= lo && j <= hi;
                    nearest = std::min(nearest, d2);
                });
            ASSERT_TRUE(in_range) << "patch " << self << ", labels " << lo << ".." << hi;
            ASSERT_EQ(nearest, expected) << "patch " << self << ", labels " << lo << ".." << hi;
        }
    }
}

// The buckets find, from every patch, the smallest distance a loop over all cells finds:
// dense and sparse, over wide coordinates (where the buckets widen to keep their number to
// the cells'), sorted on one thread and on several, and nothing for a lone patch.
TEST(EdgeBuckets, NearestMatchesALoopOverAllCells) {
    RandomCase const cases[] = {
        {"dense, one thread", 400, 6, 0, 120, 1},
        {"sparse, one thread", 300, 6, 3, 3000, 1},
        {"coordinates across most of the integer range", 300, 6, -(1 << 30), 1 << 30, 1},
        {"two patches far apart", 2, 10, -7, 100000, 1},
        {"a lone patch", 1, 20, 0, 50, 1},
        {"sorted on several threads", 10000, 8, 5, 2000, 4},
        {"wide coordinates, several threads", 10000, 8, -(1 << 30), 1 << 30, 7},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const owned = random_patches(c.patches, c.cells, c.origin, c.span, 71);
        std::vector<CPatch*> const patches = pointers_to(owned);
        int32_t const last = static_cast<int32_t>(patches.size()) - 1;
        // A range within the list, as a class is one.
        std::vector<CPatch*> padded(3, nullptr);
        padded.insert(padded.end(), patches.begin(), patches.end());
        CEdgeBuckets buckets;
        buckets.assign(padded, 3, padded.size(), c.threads);
        ASSERT_GT(buckets.size(), c.threads > 1 ? std::size_t(1) << 16 : 0u)
            << "too few cells for the threads";
        std::size_t const trials = std::min<std::size_t>(patches.size(), 200);
        for (std::size_t t = 0; t < trials; ++t) {
            int32_t const self = static_cast<int32_t>(t * patches.size() / trials);
            auto const queries =
                open_side_queries(patches[static_cast<std::size_t>(self)]->EdgeCells);
            ASSERT_EQ(buckets.nearest_to(queries, self + 3), all_pairs(patches, self, 0, last))
                << "patch " << self << ", buckets of " << (1 << buckets.shift()) << " cells";
        }
        // From a patch left out of them, which may lie off their grid.
        if (patches.size() > 1) {
            buckets.assign(padded, 4, padded.size(), c.threads);
            auto const queries = open_side_queries(patches.front()->EdgeCells);
            ASSERT_EQ(buckets.nearest_to(queries, -1), all_pairs(patches, 0, 0, last))
                << "a patch outside the buckets";
        }
    }
}
