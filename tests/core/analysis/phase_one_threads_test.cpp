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
        auto one = g.scan(rule);
        {
            Threads th(1);
            one->Prepare(g.view, s, t.view);
        }
        ASSERT_GT(one->m_PatchRecords.size(), 500u) << "more patches than one chunk";
        // The circle is made in the pass over the patches, as the class record makes it.
        EXPECT_TRUE(one->m_CircumKnown);
        for (auto const& p : one->m_PatchRecords)
            ASSERT_EQ(bits_of(p->CIRCUM), bits_of(reference_circum(*p))) << p->PatchID;
        for (unsigned threads : {2u, 7u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            auto many = g.scan(rule);
            {
                Threads th(threads);
                many->Prepare(g.view, s, t.view);
            }
            EXPECT_EQ(bits_of(many->m_TotalContrastBorder), bits_of(one->m_TotalContrastBorder));
            EXPECT_EQ(bits_of(many->m_Sums.m_BackContrast), bits_of(one->m_Sums.m_BackContrast));
            ASSERT_EQ(many->m_PatchRecords.size(), one->m_PatchRecords.size());
            for (std::size_t i = 0; i < one->m_PatchRecords.size(); ++i) {
                CPatch const& a = *one->m_PatchRecords[i];
                CPatch const& b = *many->m_PatchRecords[i];
                SCOPED_TRACE(testing::Message() << "patch " << a.PatchID);
                ASSERT_EQ(b.PatchID, a.PatchID);
                for (auto field : {&CPatch::RofG, &CPatch::CORE, &CPatch::ECON, &CPatch::ENN,
                                   &CPatch::PROX, &CPatch::SIMI, &CPatch::CIRCUM})
                    ASSERT_EQ(bits_of(b.*field), bits_of(a.*field));
                ASSERT_EQ(b.CoreAreas.size(), a.CoreAreas.size());
                for (std::size_t k = 0; k < a.CoreAreas.size(); ++k)
                    ASSERT_EQ(bits_of(b.CoreAreas[k]), bits_of(a.CoreAreas[k]));
            }
            for (std::size_t k = 0; k < one->m_Classes.size(); ++k)
                EXPECT_EQ(bits_of(many->m_Classes[k]->m_JoinedCount),
                          bits_of(one->m_Classes[k]->m_JoinedCount));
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
