#include "grid_fixture.h"

#include "core/services/qtr_exception.h"

#include <gtest/gtest.h>

#include <random>

using namespace qtr_test;

namespace {

// Every measure phase I forms, including those between patches.
CPhaseOneSettings everything(int rule, double cs) {
    CPhaseOneSettings s;
    s.neighbours = rule;
    s.core = s.contrast = s.gyration = s.circle = true;
    s.proximity = s.similarity = s.nearest = s.joined_pairs = true;
    s.default_contrast = 0.37;
    s.search_radius = 4.5 * cs;
    s.threshold = 3.0 * cs;
    return s;
}

// Non-dyadic weights, and edge depths that differ by class pair.
struct Tables {
    CPairTable contrast{16, 0.0}, similarity{16, 0.0}, depth{16, 0.0};
    CPhaseOneTables view;
    Tables(unsigned seed, double cs) {
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> tenth(1, 9);
        std::uniform_int_distribution<int> cells(0, 4);
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b) {
                contrast.SetValue(a, b, tenth(gen) / 10.0 + 1.0 / 3.0);
                similarity.SetValue(a, b, tenth(gen) / 7.0);
                depth.SetValue(a, b, cells(gen) * cs * 0.9);
            }
        view.contrast = &contrast;
        view.similarity = &similarity;
        view.edge_depth = &depth;
    }
};

// A freshly scanned landscape with phase I done on `threads` threads.
std::shared_ptr<CLandscape> prepared_on(unsigned threads, TestGrid const& g, int rule,
                                        CPhaseOneSettings const& s, CPhaseOneTables const& t) {
    auto land = g.scan(rule);
    Threads th(threads);
    land->Prepare(g.view, s, t);
    return land;
}

// Every patch's phase I measures and every class's joined pairs, bit for bit.
void expect_same_measures(CLandscape const& one, CLandscape const& many) {
    ASSERT_EQ(many.m_PatchRecords.size(), one.m_PatchRecords.size());
    for (std::size_t i = 0; i < one.m_PatchRecords.size(); ++i) {
        CPatch const& a = *one.m_PatchRecords[i];
        CPatch const& b = *many.m_PatchRecords[i];
        SCOPED_TRACE(testing::Message() << "patch " << a.PatchID);
        ASSERT_EQ(b.PatchID, a.PatchID);
        for (auto field : {&CPatch::RofG, &CPatch::CORE, &CPatch::ECON, &CPatch::ENN, &CPatch::PROX,
                           &CPatch::SIMI, &CPatch::CIRCUM})
            ASSERT_EQ(bits_of(b.*field), bits_of(a.*field));
        ASSERT_EQ(b.CoreAreas.size(), a.CoreAreas.size());
        for (std::size_t k = 0; k < a.CoreAreas.size(); ++k)
            ASSERT_EQ(bits_of(b.CoreAreas[k]), bits_of(a.CoreAreas[k]));
    }
    for (std::size_t k = 0; k < one.m_Classes.size(); ++k)
        EXPECT_EQ(bits_of(many.m_Classes[k]->m_JoinedCount),
                  bits_of(one.m_Classes[k]->m_JoinedCount));
}

} // namespace

// Each patch's measures and every sum are the same bits on one thread and on several.
TEST(PhaseOneThreads, SameBitsOnOneThreadAndOnSeveral) {
    for (int round = 0; round < 6; ++round) {
        int const rule = round % 2 ? 4 : 8;
        double const cs = round < 2 ? 1.0 : 10.0 / 3.0;
        SCOPED_TRACE(testing::Message() << "round " << round);
        TestGrid g(cs, random_landscape(120, 140, 6, 0.45 + 0.08 * round, 700 + round));
        Tables const t(900 + round, cs);
        CPhaseOneSettings const s = everything(rule, cs);
        auto const one = prepared_on(1, g, rule, s, t.view);
        ASSERT_GT(one->m_PatchRecords.size(), 500u) << "more patches than one chunk";
        // The circle is made in the pass over the patches, as the class record makes it.
        EXPECT_TRUE(one->m_CircumKnown);
        for (auto const& p : one->m_PatchRecords)
            ASSERT_EQ(bits_of(p->CIRCUM), bits_of(reference_circum(*p))) << p->PatchID;
        for (unsigned threads : {2u, 7u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            auto const many = prepared_on(threads, g, rule, s, t.view);
            EXPECT_EQ(bits_of(many->m_TotalContrastBorder), bits_of(one->m_TotalContrastBorder));
            EXPECT_EQ(bits_of(many->m_Sums.m_BackContrast), bits_of(one->m_Sums.m_BackContrast));
            expect_same_measures(*one, *many);
        }
    }
}

// A cancel request met in the pass over each patch's own measures stops it before every
// patch is done, on one thread at once and on several at the next report.
TEST(PhaseOneThreads, CancelStopsThePassOverThePatches) {
    // Enough patches that four threads take several of the pool's progress steps.
    TestGrid g(1.0, random_landscape(1200, 1200, 8, 0.6, 17));
    CPhaseOneSettings s;
    s.neighbours = 8;
    s.gyration = s.core = true;
    CPairTable depth = CPairTable::Fixed(3.0);
    CPhaseOneTables t;
    t.edge_depth = &depth;
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Threads th(threads);
        auto land = g.scan(8);
        int calls = 0;
        land->m_Progress.set_Position = [&](int64_t) {
            ++calls;
            throw user_interruption(L"");
        };
        EXPECT_THROW(land->Prepare(g.view, s, t), user_interruption);
        EXPECT_EQ(calls, 1);
        std::size_t done = 0;
        for (auto const& p : land->m_PatchRecords)
            done += p->RofG != 0.0;
        ASSERT_GT(land->m_PatchRecords.size(), 300000u);
        // Not the check after the last patch: threads stop while patches are left.
        EXPECT_LT(done, land->m_PatchRecords.size());
    }
}

// A patch whose own measure fails passes its error to the caller as on one thread.
TEST(PhaseOneThreads, AWorkersErrorReachesTheCaller) {
    TestGrid g(1.0, random_landscape(200, 200, 6, 0.5, 23));
    CPhaseOneSettings s;
    s.neighbours = 8;
    s.core = true;
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Threads th(threads);
        auto land = g.scan(8);
        ASSERT_GT(land->m_PatchRecords.size(), 1000u);
        // The largest patch claims a single cell: its core areas then exceed it.
        CPatch* big = land->m_PatchRecords.front().get();
        for (auto const& p : land->m_PatchRecords)
            if (p->CellCount > big->CellCount)
                big = p.get();
        ASSERT_GT(big->CellCount, 50.0);
        big->CellCount = 1.0;
        CPairTable depth = CPairTable::Fixed(1.0);
        CPhaseOneTables t;
        t.edge_depth = &depth;
        try {
            land->Prepare(g.view, s, t);
            ADD_FAILURE() << "no error";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "Unexpected error in CORE routine");
        }
    }
}

namespace {

// Small patches of three classes scattered over background: most nearest neighbours lie
// beyond the searched disc.
std::vector<std::vector<int32_t>> sparse_landscape(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> cls(3, 5);
    std::vector<std::vector<int32_t>> g(200, std::vector<int32_t>(200, 2));
    for (auto& row : g)
        for (auto& v : row)
            if (u(gen) < 0.015)
                v = cls(gen);
    return g;
}

// Classes 3 and 4 drawn cell by cell on the left, with more edge cells of class 3 than one
// thread indexes alone; on the right background with class 3 every 15 cells, whose
// nearest neighbours come from that index, and one patch of class 5, alone in its class.
std::vector<std::vector<int32_t>> salt_and_far_landscape(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<int32_t>> g(400, std::vector<int32_t>(400, 2));
    for (int r = 0; r < 400; ++r)
        for (int c = 0; c < 400; ++c) {
            if (c < 330)
                g[r][c] = u(gen) < 0.6 ? 3 : 4;
            else if (r % 15 == 7 && c % 15 == 7)
                g[r][c] = 3;
        }
    g[200][396] = 5;
    return g;
}

} // namespace

// The nearest neighbours beyond the disc, from class indexes built and searched on several
// threads, and every pair measure are the same bits as on one thread.
TEST(PhaseOneThreads, FarNeighboursAndPairsSameBitsOnOneThreadAndOnSeveral) {
    struct Case {
        char const* what;
        std::vector<std::vector<int32_t>> cells;
    } const cases[] = {
        {"sparse classes", sparse_landscape(41)},
        {"a large class index, patches far apart and a lone patch", salt_and_far_landscape(43)},
    };
    for (auto const& c : cases)
        for (int rule : {4, 8}) {
            SCOPED_TRACE(testing::Message() << c.what << ", rule " << rule);
            TestGrid g(1.0, c.cells);
            Tables const t(77, 1.0);
            CPhaseOneSettings s;
            s.neighbours = rule;
            s.proximity = s.similarity = s.nearest = s.joined_pairs = true;
            s.search_radius = 2.5;
            s.threshold = 3.0;
            auto const one = prepared_on(1, g, rule, s, t.view);
            std::size_t far = 0, lone = 0;
            for (auto const& p : one->m_PatchRecords) {
                far += p->ENN * p->ENN > 18.5;
                lone += p->ENN < 0;
            }
            EXPECT_GT(far, 100u) << "patches whose nearest neighbour lies beyond the disc";
            for (unsigned threads : {2u, 7u}) {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                auto const many = prepared_on(threads, g, rule, s, t.view);
                expect_same_measures(*one, *many);
            }
            if (c.cells.size() == 400) {
                std::size_t edge3 = 0;
                for (auto const& p : one->m_PatchRecords)
                    if (p->get_ClassID() == 3)
                        edge3 += p->EdgeCells.size();
                EXPECT_GT(edge3, 65536u) << "the index of class 3 is built on several threads";
                EXPECT_EQ(lone, 1u) << "the patch of class 5 has no neighbour";
            }
        }
}

// A cancel request met in the search between patches stops it before every patch has its
// neighbour, on one thread at once and on several at the next report; one met in the
// search beyond the disc stops that too.
TEST(PhaseOneThreads, CancelStopsTheSearchBetweenPatches) {
    TestGrid g(1.0, random_landscape(700, 700, 8, 0.6, 19));
    CPhaseOneSettings s;
    s.neighbours = 8;
    s.nearest = s.proximity = s.joined_pairs = true;
    s.search_radius = 7.0;
    s.threshold = 7.0;
    CPhaseOneTables const t;
    auto unfinished = [](CLandscape const& land) {
        std::size_t n = 0;
        for (auto const& p : land.m_PatchRecords)
            n += p->ENN < 0;
        return n;
    };
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Threads th(threads);
        auto land = g.scan(8);
        int64_t const n = static_cast<int64_t>(land->m_PatchRecords.size());
        ASSERT_GT(n, 20000);
        int calls = 0;
        land->m_Progress.set_Position = [&](int64_t position) {
            if (position <= n)
                return;
            ++calls;
            throw user_interruption(L"");
        };
        EXPECT_THROW(land->Prepare(g.view, s, t), user_interruption);
        EXPECT_EQ(calls, 1);
        if (threads == 1)
            EXPECT_EQ(unfinished(*land), static_cast<std::size_t>(n));
        else
            EXPECT_GT(unfinished(*land), 0u);
    }
    // On one thread the last report comes before the last patch searched beyond the disc.
    Threads th(1);
    auto dry = g.scan(8);
    int calls = 0;
    dry->m_Progress.set_Position = [&](int64_t) { ++calls; };
    dry->Prepare(g.view, s, t);
    std::size_t const lone = unfinished(*dry);
    auto land = g.scan(8);
    int left = calls;
    land->m_Progress.set_Position = [&](int64_t) {
        if (--left == 0)
            throw user_interruption(L"");
    };
    EXPECT_THROW(land->Prepare(g.view, s, t), user_interruption);
    EXPECT_EQ(unfinished(*land), lone + 1);
}

// A pair whose weight fails passes its error to the caller as on one thread.
TEST(PhaseOneThreads, AnErrorInTheSearchBetweenPatchesReachesTheCaller) {
    TestGrid g(1.0, random_landscape(200, 200, 4, 0.5, 29));
    CPhaseOneSettings s;
    s.neighbours = 8;
    s.similarity = s.nearest = true;
    s.search_radius = 3.0;
    // Classes 3 to 6, a table up to class 4.
    CPairTable similarity(5, 0.5);
    CPhaseOneTables t;
    t.similarity = &similarity;
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Threads th(threads);
        auto land = g.scan(8);
        try {
            land->Prepare(g.view, s, t);
            ADD_FAILURE() << "no error";
        } catch (std::out_of_range const& e) {
            EXPECT_STREQ(e.what(), "class table index out of range");
        }
    }
}

namespace {

// Rectangles and hollow rings of classes 3 and 4 thrown over background, overlapping into
// concave patches whose nearest neighbours often lie beyond the searched disc.
std::vector<std::vector<int32_t>> shapes_landscape(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> pos(0, 139), size(1, 24), cls(3, 4), coin(0, 1);
    std::vector<std::vector<int32_t>> g(160, std::vector<int32_t>(160, 2));
    for (int k = 0; k < 30; ++k) {
        int const r0 = pos(gen), c0 = pos(gen), h = size(gen), w = size(gen), v = cls(gen);
        bool const ring = coin(gen) == 1;
        for (int r = r0; r < std::min(r0 + h, 160); ++r)
            for (int c = c0; c < std::min(c0 + w, 160); ++c)
                if (!ring || r - r0 < 2 || r0 + h - 1 - r < 2 || c - c0 < 2 || c0 + w - 1 - c < 2)
                    g[r][c] = v;
    }
    return g;
}

// A thin ring of class 3 around single cells of class 3 five cells apart: the ring's box
// holds many leaves of other patches.
std::vector<std::vector<int32_t>> ring_around_dots_landscape() {
    std::vector<std::vector<int32_t>> g(160, std::vector<int32_t>(160, 2));
    for (int i = 5; i < 155; ++i)
        g[5][i] = g[154][i] = g[i][5] = g[i][154] = 3;
    for (int r = 12; r < 150; r += 5)
        for (int c = 12; c < 150; c += 5)
            g[r][c] = 3;
    return g;
}

} // namespace

// Every nearest neighbour distance, the far ones included, is the smallest distance over
// all pairs of edge cells of two patches of the class.
TEST(PhaseOneThreads, NearestNeighboursAreTheSmallestDistanceOverAllCellPairs) {
    struct Case {
        char const* what;
        std::vector<std::vector<int32_t>> cells;
    } const cases[] = {
        {"sparse classes", sparse_landscape(47)},
        {"concave shapes", shapes_landscape(53)},
        {"a ring around dots", ring_around_dots_landscape()},
    };
    for (auto const& c : cases)
        for (int rule : {4, 8})
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", rule " << rule << ", " << threads << " threads");
                TestGrid g(1.0, c.cells);
                Tables const t(79, 1.0);
                CPhaseOneSettings s;
                s.neighbours = rule;
                s.nearest = true;
                auto const land = prepared_on(threads, g, rule, s, t.view);
                auto const& ps = land->m_PatchRecords;
                std::size_t far = 0;
                for (std::size_t i = 0; i < ps.size(); ++i) {
                    int64_t best = -1;
                    for (std::size_t j = 0; j < ps.size(); ++j) {
                        if (j == i || ps[j]->get_ClassID() != ps[i]->get_ClassID())
                            continue;
                        for (Coordinates const& a : ps[i]->EdgeCells)
                            for (Coordinates const& b : ps[j]->EdgeCells) {
                                int64_t const dr = a.row - b.row, dc = a.col - b.col;
                                int64_t const d2 = dr * dr + dc * dc;
                                if (best < 0 || d2 < best)
                                    best = d2;
                            }
                    }
                    far += best > 18;
                    double const expected = best < 0 ? -1.0 : std::sqrt(static_cast<double>(best));
                    ASSERT_EQ(bits_of(ps[i]->ENN), bits_of(expected)) << "patch " << ps[i]->PatchID;
                }
                EXPECT_GT(far, 10u) << "patches whose nearest neighbour lies beyond the disc";
            }
}
