#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

using namespace qtr_test;

namespace {

// A class record over free-standing patches whose measure is set directly.
struct Patches {
    std::vector<std::unique_ptr<CPatch>> owned;
    CClass cls{3, nullptr};

    explicit Patches(std::vector<double> const& values, double CPatch::*field) {
        for (double v : values) {
            owned.push_back(
                std::make_unique<CPatch>(3, static_cast<int32_t>(owned.size() + 1), 0, 0));
            owned.back()->CellCount = 1.0;
            (*owned.back()).*field = v;
            cls.reg_Patch(owned.back().get());
        }
    }
};

TEST(ClassRecord, RegistrationTracksSmallestAndLargestPatch) {
    Patches ps({3, 1, 7}, &CPatch::CellCount);
    EXPECT_EQ(ps.cls.m_PatchSizeMIN, 1);
    EXPECT_EQ(ps.cls.m_PatchSizeMAX, 7);
    EXPECT_EQ(ps.cls.m_Patches.size(), 3u);
}

TEST(ClassRecord, PercentileScores) {
    struct {
        std::vector<double> values;
        std::vector<double> scores;
    } const cases[] = {
        {{1, 2, 3}, {0, 50, 100}},
        {{5, 5}, {0, 0}},
        {{1.0, 1.00005, 1.0001}, {0, 0, 0}},
        {{3, 1, 2, 1}, {100, 0, 66.666666666666671, 0}},
    };
    for (auto const& c : cases) {
        Patches ps(c.values, &CPatch::PROX);
        ps.cls.ComputeCPS(10076); // pPROX_CPS
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_DOUBLE_EQ(ps.owned[i]->Deviates->CPS_PROX, c.scores[i]) << i;
    }
}

TEST(ClassRecord, OnePatchClass) {
    Patches ps({4.0}, &CPatch::ENN);
    ps.cls.ComputeCSD(10085); // pENN_CSD
    ps.cls.ComputeCPS(10086); // pENN_CPS
    ps.cls.ComputeCSD(10005); // pAREA_CSD
    ps.cls.ComputeCPS(10006); // pAREA_CPS
    CPatchDATA const& d = ps.owned[0]->Deviates;
    EXPECT_EQ(d.CSD_ENN, -1000000.0);
    EXPECT_EQ(d.CPS_ENN, -1.0);
    EXPECT_EQ(d.CSD_AREA, 0.0);
    EXPECT_EQ(d.CPS_AREA, 0.0);
}

TEST(ClassRecord, DeviatesAndUnknownIdentifiers) {
    Patches ps({1, 2, 3, 6}, &CPatch::SIMI);
    ps.cls.ComputeCSD(10080); // pSIMI_CSD
    double mean = 3.0, sd = std::sqrt((4 + 1 + 0 + 9) / 4.0);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(ps.owned[i]->Deviates->CSD_SIMI, (ps.owned[i]->SIMI - mean) / sd);
    ps.cls.ComputeCSD(10004); // the base metric itself: nothing changes
    ps.cls.ComputeCSD(10082); // a landscape companion: nothing changes at class level
    EXPECT_EQ(ps.owned[0]->Deviates->CSD_AREA, 0.0);
    EXPECT_EQ(ps.owned[0]->Deviates->LSD_SIMI, 0.0);
}

TEST(ClassRecord, CaiPercentilesRankTheFraction) {
    Patches ps({100, 100}, &CPatch::CellCount);
    ps.owned[0]->CORE = 50.0;
    ps.owned[1]->CORE = 50.005; // 0.00005 apart as fractions
    ps.cls.ComputeCPS(10061);   // pCAI_CPS
    EXPECT_EQ(ps.owned[0]->Deviates->CPS_CAI, 0.0);
    EXPECT_EQ(ps.owned[1]->Deviates->CPS_CAI, 0.0);
}

TEST(ClassRecord, Medians) {
    Patches ps({3, 1, 2, 10}, &CPatch::PARA);
    EXPECT_EQ(ps.cls.get_MedianOf(stPARA), 2.5);
    EXPECT_EQ(ps.cls.m_Median.m_Min, 1.0);
    EXPECT_EQ(ps.cls.m_Median.m_Max, 10.0);
    // No positive ENN: 0, and the range stays that of the previous attribute.
    EXPECT_EQ(ps.cls.get_MedianOf(stENN), 0.0);
    EXPECT_EQ(ps.cls.m_Median.m_Max, 10.0);
    Patches odd({4, 9, 7}, &CPatch::SHAPE);
    EXPECT_EQ(odd.cls.get_MedianOf(stSHAPE), 7.0);
}

// The ENN median leaves the class's list as std::partition leaves it (those with a
// neighbour first), which later sums run over; a list already in two parts stays.
TEST(ClassRecord, EnnMedianLeavesTheListAsAPartitionDoes) {
    struct Case {
        char const* what;
        std::vector<double> enn;
    } const cases[] = {
        {"in two parts already", {2, 5, 1, -1, -1}},
        {"without a neighbour among the first", {-1, 2, -1, 5, 1, -1, 3}},
        {"none with a neighbour", {-1, -1}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Patches ps(c.enn, &CPatch::ENN);
        std::vector<CPatch*> expected = ps.cls.m_Patches;
        std::partition(expected.begin(), expected.end(),
                       [](CPatch const* p) { return p->ENN > 0.0; });
        ps.cls.get_MedianOf(stENN);
        EXPECT_EQ(ps.cls.m_Patches, expected);
    }
}

// The median, smallest and largest value of odd and even lists with many ties, against
// the middle of the sorted list; the patch order the later sums run over stays.
TEST(ClassRecord, MediansOfRandomListsMatchTheSortedMiddle) {
    std::mt19937 gen(5);
    for (int n = 1; n <= 40; ++n) {
        std::uniform_int_distribution<int> pick(0, n % 3 == 0 ? 3 : 1000);
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
            values.push_back(pick(gen) / 7.0);
        Patches ps(values, &CPatch::SHAPE);
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::size_t const h = sorted.size() / 2;
        double const expected = n % 2 ? sorted[h] : (sorted[h - 1] + sorted[h]) / 2.0;
        EXPECT_EQ(ps.cls.get_MedianOf(stSHAPE), expected) << n;
        EXPECT_EQ(ps.cls.m_Median.m_Min, sorted.front()) << n;
        EXPECT_EQ(ps.cls.m_Median.m_Max, sorted.back()) << n;
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(ps.cls.m_Patches[i], ps.owned[i].get());
    }
}

// The selection by bits gives the values at ranks k and k-1 of a sort: over many values with
// long runs of ties, both zeros, infinities, the smallest subnormals and negatives, at
// ranks whose lower neighbour lies in the same run, in another bucket of bits, or at the
// ends. Few values, and any NaN, are left to the plain selection.
TEST(ClassRecord, NthValuesByBitsMatchTheSortedRanks) {
    std::mt19937 gen(21);
    double const inf = std::numeric_limits<double>::infinity();
    double const tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        char const* what;
        std::vector<double> values;
    };
    auto drawn = [&](std::size_t n, auto draw) {
        std::vector<double> v(n);
        for (double& x : v)
            x = draw();
        return v;
    };
    std::uniform_int_distribution<int> areas(1, 40);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    std::uniform_int_distribution<int> few(0, 5);
    Case const cases[] = {
        {"whole areas", drawn(100003, [&] { return static_cast<double>(areas(gen)); })},
        {"wide reals", drawn(70000, [&] { return wide(gen); })},
        {"zeros, infinities and subnormals", drawn(65536,
                                                   [&] {
                                                       double const pick[] = {0.0,  -0.0, inf,
                                                                              -inf, tiny, -tiny};
                                                       return pick[few(gen)];
                                                   })},
        {"one value", std::vector<double>(80000, 2.5)},
        {"zeros of both signs smallest", drawn(70001,
                                               [&] {
                                                   double const pick[] = {0.0, -0.0, 1.0,
                                                                          2.0, 3.5,  0.0};
                                                   return pick[few(gen)];
                                               })},
        {"zeros of both signs largest", drawn(70001,
                                              [&] {
                                                  double const pick[] = {-0.0, 0.0,  -1.0,
                                                                         -2.0, -0.5, 0.0};
                                                  return pick[few(gen)];
                                              })},
        {"most values in one bucket of bits",
         drawn(90001,
               [&] {
                   return few(gen) == 0 ? wide(gen) : 1.0 + static_cast<double>(areas(gen)) * 1e-9;
               })},
    };
    for (auto const& c : cases) {
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        std::size_t const n = sorted.size();
        std::vector<std::size_t> ranks = {1, n / 2, n / 2 + 1, n / 3, n - 1};
        // Where the value changes, the (k-1)-th lies in a lower bucket of some digit.
        for (std::size_t k = n / 4; k < n && ranks.size() < 60; ++k)
            if (sorted[k] != sorted[k - 1])
                ranks.push_back(k);
        for (std::size_t k : ranks) {
            double at = -1.0, below = -1.0;
            ASSERT_TRUE(NthValues(c.values, k, &below, at)) << c.what;
            EXPECT_EQ(at, sorted[k]) << c.what << ", rank " << k;
            EXPECT_EQ(below, sorted[k - 1]) << c.what << ", rank " << k;
            ASSERT_TRUE(NthValues(c.values, k, nullptr, at));
            EXPECT_EQ(at, sorted[k]) << c.what << ", rank " << k;
        }
        // The extremes are the very elements std::minmax_element picks, zeros' signs too.
        double least = 1.0, most = -1.0, at = 0.0;
        ASSERT_TRUE(NthValues(c.values, n / 2, nullptr, at, &least, &most));
        auto const extremes = std::minmax_element(c.values.begin(), c.values.end());
        EXPECT_EQ(std::memcmp(&least, &*extremes.first, sizeof least), 0) << c.what;
        EXPECT_EQ(std::memcmp(&most, &*extremes.second, sizeof most), 0) << c.what;
    }
    double at = 0.0;
    EXPECT_FALSE(NthValues(std::vector<double>(1000, 1.0), 500, nullptr, at));
    std::vector<double> with_nan(70000, 1.0);
    with_nan[123] = std::nan("");
    EXPECT_FALSE(NthValues(with_nan, 35000, nullptr, at));
}

// Medians formed ahead on several threads give, asked in turn, the very bits and the
// patch order that asking alone gives: with ties, both zeros, NaN, patches without a
// nearest neighbour (whose median reorders the list before the later ones) and lone ones.
TEST(ClassRecord, MediansFormedAheadEqualThoseAskedInTurn) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    SortType const asked[] = {stPARA, stSHAPE, stENN, stECON, stFRAC, stSHAPE};
    auto bits = [](double v) {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    struct Case {
        int patches;
        unsigned threads;
        bool odd_values; // NaN, -0.0 and no neighbour among them
    };
    for (Case const t : {Case{1, 4, false}, Case{1, 4, true}, Case{2, 1, true}, Case{9, 4, true},
                         Case{1000, 1, true}, Case{6000, 4, true}, Case{6000, 4, false}}) {
        SCOPED_TRACE(std::to_string(t.patches) + " " + std::to_string(t.odd_values));
        std::mt19937 gen(static_cast<unsigned>(t.patches));
        auto pick = [&](int ties) {
            if (t.odd_values && gen() % 9 == 0)
                return gen() % 2 ? nan : -0.0;
            return double(gen() % unsigned(ties)) / 4.0;
        };
        std::vector<std::unique_ptr<CPatch>> owned;
        CClass alone{3, nullptr}, ahead{3, nullptr};
        for (int i = 0; i < t.patches; ++i) {
            auto p = std::make_unique<CPatch>(3, i + 1, 0, 0);
            p->CellCount = 1.0;
            p->PARA = pick(5);
            p->SHAPE = pick(1000);
            p->FRAC = pick(3);
            p->ECON = pick(50);
            p->PerimeterSurfaceCount = 4 + int64_t(gen() % 3);
            p->ENN = t.odd_values && gen() % 4 == 0 ? -1.0 : 1.0 + pick(20);
            alone.reg_Patch(p.get());
            ahead.reg_Patch(p.get());
            owned.push_back(std::move(p));
        }
        set_ThreadCount(t.threads);
        std::vector<CMedianTask> tasks;
        for (SortType sort : asked)
            tasks.emplace_back(&ahead.m_Median, sort);
        PrepareMedians(tasks);
        set_ThreadCount(0);
        for (SortType sort : asked) {
            SCOPED_TRACE(sort);
            EXPECT_EQ(bits(ahead.get_MedianOf(sort)), bits(alone.get_MedianOf(sort)));
            EXPECT_EQ(ahead.m_Median.m_LastSort, alone.m_Median.m_LastSort);
            EXPECT_EQ(bits(ahead.m_Median.m_Min), bits(alone.m_Median.m_Min));
            EXPECT_EQ(bits(ahead.m_Median.m_Max), bits(alone.m_Median.m_Max));
            EXPECT_EQ(ahead.m_Patches, alone.m_Patches);
        }
    }
}

TEST(ClassRecord, CircumscribingCircleOfSmallPatches) {
    struct {
        std::vector<std::string> grid;
        double expected;
    } const cases[] = {
        {{"33"}, 1.0 - 8.0 / (5 * 3.1415)},
        {{"33", "33"}, 1.0 - 16.0 / (8 * 3.1415)},
        {{"3"}, 0.0},
    };
    for (auto const& c : cases) {
        TestGrid g(c.grid);
        auto land = g.scan(8);
        CClass& cls = *land->find_Class(3);
        cls.ComputeCIRCUM();
        EXPECT_DOUBLE_EQ(land->m_PatchRecords[0]->CIRCUM, c.expected);
    }
}

TEST(ClassRecord, ConnectanceThreshold) {
    TestGrid g({"3..3"});
    auto land = g.scan(8);
    CClass& cls = *land->find_Class(3);
    cls.ComputeCONNECT(2.9);
    EXPECT_EQ(cls.m_Sums.m_sumCONNECT, 0.0);
    cls.ComputeCONNECT(3.0);
    EXPECT_EQ(cls.m_Sums.m_sumCONNECT, 1.0);
    cls.ComputeCONNECT(1e300); // far beyond the raster: every pair, no overflow
    EXPECT_EQ(cls.m_Sums.m_sumCONNECT, 2.0);
}

TEST(ClassRecord, ConsolidateSumsAndAdjacency) {
    TestGrid g({"33A4", "3.44"}, 10.0);
    auto land = g.scan(4);
    CClass& cls = *land->find_Class(3);
    cls.Consolidate(g.view);
    CClassDATA const& s = cls.m_Sums;
    EXPECT_EQ(s.m_PatchCount, 1.0);
    EXPECT_EQ(s.m_sumAREA, 3.0);
    EXPECT_EQ(s.m_sumPerimeterSurfaceCount, 8.0);
    ASSERT_EQ(s.m_Adjacency.size(), 16u);
    // The outside cell of its own class and the background add nothing.
    EXPECT_EQ(s.m_Adjacency[3].m_IntAdj + s.m_Adjacency[3].m_ExtAdj, 0);
    EXPECT_EQ(s.m_Adjacency[2].m_IntAdj + s.m_Adjacency[2].m_ExtAdj, 0);
    CClass& four = *land->find_Class(4);
    four.Consolidate(g.view);
    EXPECT_EQ(four.m_Sums.m_Adjacency[3].m_ExtAdj, 2);
    EXPECT_EQ(four.m_Sums.m_Adjacency[3].m_IntAdj, 0);
}

// The sides a class's cells turn to every other census index, counted cell by cell over
// the grid: inside and outside cells, a background class, classes past the background
// table, on one thread and on several.
TEST(ClassRecord, AdjacencyMatchesACountOverEveryCell) {
    for (int rule : {4, 8}) {
        SCOPED_TRACE(testing::Message() << "rule " << rule);
        // Classes 3 to 14; the table knows indices below 12 only, and 5 is background.
        TestGrid g(1.0, random_landscape(400, 380, 12, 0.2, 41 + rule), 12);
        g.info->background[5] = 1;
        g.recount();
        auto land = g.scan(rule);
        std::vector<std::vector<CAdj>> expected(16, std::vector<CAdj>(16));
        for (int32_t r = g.view.row_bgn; r < g.view.row_end; ++r)
            for (int32_t c = g.view.col_bgn; c < g.view.col_end; ++c) {
                int32_t const v = g.view.get_Cell(r, c);
                if (v < 0 || g.info->is_Background(v))
                    continue;
                for (int i = 0; i < 4; ++i) {
                    int32_t const w = g.view.get_Cell(r + neighborRow[i], c + neighborCol[i]);
                    int32_t const k = std::abs(w);
                    if (k == v || g.info->is_Background(w))
                        continue;
                    ++(w < 0 ? expected[v][k].m_ExtAdj : expected[v][k].m_IntAdj);
                }
            }
        std::size_t largest = 0;
        for (auto const& cls : land->m_Classes)
            largest = std::max(largest, cls->m_Patches.size());
        ASSERT_GT(largest, 4096u) << "a class large enough for threads";
        // Counted by the class alone, or by phase I's box pass beside gyration or contrast.
        CPairTable const contrast(16, 0.3);
        enum Road { alone, gyration, with_contrast };
        for (Road road : {alone, gyration, with_contrast})
            for (unsigned threads : {1u, 4u}) {
                Threads th(threads);
                if (road != alone) {
                    CPhaseOneSettings st;
                    st.neighbours = rule;
                    st.gyration = road == gyration;
                    st.contrast = road == with_contrast;
                    CPhaseOneTables t;
                    t.contrast = &contrast;
                    land->Prepare(g.view, st, t);
                }
                for (auto const& cls : land->m_Classes) {
                    int32_t const v = cls->m_ClassIDX;
                    if (v < 3 || cls->m_Patches.empty())
                        continue;
                    ASSERT_EQ(cls->m_SidesKnown, road != alone);
                    SCOPED_TRACE(testing::Message()
                                 << threads << " threads, class " << v << ", road " << road);
                    cls->m_Sums.m_Adjacency.clear();
                    cls->CountAdjacency(g.view);
                    std::vector<CAdj> const& got = cls->m_Sums.m_Adjacency;
                    for (int32_t k = 0; k < 16; ++k) {
                        CAdj const a = k < static_cast<int32_t>(got.size()) ? got[k] : CAdj();
                        EXPECT_EQ(a.m_IntAdj, expected[v][k].m_IntAdj) << "index " << k;
                        EXPECT_EQ(a.m_ExtAdj, expected[v][k].m_ExtAdj) << "index " << k;
                    }
                    // The list ends at the last index the class turns a side to.
                    ASSERT_FALSE(got.empty());
                    EXPECT_NE(got.back().m_IntAdj + got.back().m_ExtAdj, 0);
                }
            }
    }
}

// Indexed circle and connectance against the straightforward methods.
TEST(ClassRecordEquivalence, RandomLandscapes) {
    std::mt19937 gen(7);
    for (int round = 0; round < 6; ++round) {
        int rule = round % 2 ? 4 : 8;
        TestGrid g(1.0, random_landscape(120, 140, 5, 0.55 + 0.05 * round, 100 + round));
        auto land = g.scan(rule);
        ASSERT_GT(land->m_PatchRecords.size(), 1000u);
        for (auto const& cls : land->m_Classes) {
            cls->ComputeCIRCUM();
            for (CPatch const* p : cls->m_Patches)
                ASSERT_EQ(p->CIRCUM, reference_circum(*p));
            std::uniform_real_distribution<double> u(0.0, 12.0);
            double thresholds[] = {u(gen), std::sqrt(8.0), 5.0, 1.0, 0.5};
            for (double t : thresholds) {
                cls->m_Sums.m_sumCONNECT = 0;
                cls->ComputeCONNECT(t);
                ASSERT_EQ(cls->m_Sums.m_sumCONNECT, reference_connect(cls->m_Patches, t))
                    << "threshold " << t;
            }
        }
    }
}

} // namespace
