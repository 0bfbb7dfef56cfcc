/*
 * Checks that sums split over threads come out bit for bit as one plain loop gives them. Random
 * patches in four lists are summed once by plain_loop and then by SumInOrder for several thread
 * counts and piece sizes. The terms may be computed in pieces, but they have to be added in list
 * order, as floating-point addition depends on it.
 */
#include "core/analysis/ordered_sums.h"

#include "core/analysis/patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qtr;

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 for equal.
uint64_t bits_of(double x) {
    uint64_t b = 0;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Sums {
    double plain = 0.0, chained = 0.0, largest = -1.0, kept = 0.0;
};

// Sums whose last bits depend on the order of their terms, one of them a running chain
// and one taking only some patches.
Sums plain_loop(std::vector<std::vector<CPatch*> const*> const& lists) {
    Sums s;
    for (auto const* list : lists)
        for (CPatch const* p : *list) {
            s.plain += p->CellCount / 3.0;
            // Order shows clearly here: cell counts 4 and then 16 give 2 * 0.75 + 4 = 5.5, the
            // other way round 4 * 0.75 + 2 = 5.
            s.chained = s.chained * 0.75 + std::sqrt(p->CellCount);
            if (p->ENN > s.largest)
                s.largest = p->ENN;
            if (p->ENN > 0.5)
                s.kept += p->ENN * 1.1;
        }
    return s;
}

} // namespace

TEST(SumInOrder, TheBitsOfAPlainLoopForEveryPieceSizeAndThreadCount) {
    std::mt19937_64 gen(17);
    std::uniform_real_distribution<double> cells(1.0, 1e6), enn(-1.0, 1.0);
    std::vector<std::unique_ptr<CPatch>> records;
    std::vector<std::vector<CPatch*>> lists(4);
    // An empty list among them, and lists that end inside a piece.
    std::size_t const sizes[] = {3001, 0, 1, 20011};
    for (std::size_t k = 0; k < lists.size(); ++k)
        for (std::size_t i = 0; i < sizes[k]; ++i) {
            // Each record is allocated on its own, so the pointers in the lists stay good while
            // the vector of records grows.
            records.push_back(
                std::make_unique<CPatch>(int32_t(k), int32_t(records.size() + 1), 0, 0));
            records.back()->CellCount = cells(gen);
            records.back()->ENN = enn(gen);
            lists[k].push_back(records.back().get());
        }
    std::vector<std::vector<CPatch*> const*> views;
    for (auto const& l : lists)
        views.push_back(&l);
    Sums const want = plain_loop(views);

    struct Case {
        unsigned threads;
        std::size_t part, at_once;
    };
    // The cases include parts of a single patch, and parts larger than the number taken at once.
    Case const cases[] = {{1, kOrderedPart, kOrderedAtOnce},
                          {4, 7, 1000},
                          {8, 1, 64},
                          {3, 1000, 1},
                          {5, 333, 20011},
                          {16, 64, 5000}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, parts of " << c.part << ", "
                                        << c.at_once << " at once");
        Sums got;
        std::size_t added = 0;
        // The first function works out terms from one patch alone and touches nothing shared. The
        // second changes the totals without a lock, so its calls must come one at a time and in
        // order.
        SumInOrder<4>(
            views, c.threads,
            [](CPatch const& p, double* t) {
                t[0] = p.CellCount / 3.0;
                t[1] = std::sqrt(p.CellCount);
                t[2] = p.ENN;
                t[3] = p.ENN * 1.1;
            },
            [&](double const* t) {
                ++added;
                got.plain += t[0];
                got.chained = got.chained * 0.75 + t[1];
                if (t[2] > got.largest)
                    got.largest = t[2];
                // The fourth term is computed for every patch, and the choice of which to keep
                // falls only here, as the terms are added.
                if (t[2] > 0.5)
                    got.kept += t[3];
            },
            c.part, c.at_once);
        EXPECT_EQ(added, records.size());
        EXPECT_EQ(bits_of(got.plain), bits_of(want.plain));
        EXPECT_EQ(bits_of(got.chained), bits_of(want.chained));
        EXPECT_EQ(bits_of(got.largest), bits_of(want.largest));
        EXPECT_EQ(bits_of(got.kept), bits_of(want.kept));
    }
}
