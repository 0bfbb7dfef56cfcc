/*
 * Small hand-drawn grids are scanned into patches, prepared and consolidated, and the sums left in
 * the classes' and the landscape's m_Sums are compared with numbers worked out by hand. The tests
 * of deviates, percentiles and the adjacency text work on such a consolidated landscape, so they
 * call their passes only after that chain has run. A larger random grid is consolidated on one
 * thread and on five to show that the counts agree. The last test covers the step before: which
 * switches of the consolidation settings a selected metric turns on.
 */
#include "core/analysis/class_adjacency.h"
#include "core/analysis/consolidation.h"
#include "grid_fixture.h"

#include "core/metrics/metrics.h"
#include "core/services/class_descriptor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace qtr_test;

CConsolidationSettings everything() {
    CConsolidationSettings s;
    s.circle = s.joined_pairs = s.contagion = s.interspersion = s.shannon = s.simpson =
        s.aggregation = s.land_connect = true;
    s.threshold = 100.0;
    return s;
}

// Scan, phase I with nearest neighbours, then phases II and III.
std::shared_ptr<CLandscape> consolidated(TestGrid const& g, int32_t rule,
                                         CConsolidationSettings const& s = everything()) {
    auto land = g.scan(rule);
    CPhaseOneSettings one;
    one.neighbours = rule;
    one.nearest = true;
    one.gyration = true;
    land->Prepare(g.view, one, CPhaseOneTables());
    land->Consolidate(g.view, s);
    return land;
}

CClass const& record(CLandscape const& land, int32_t idx) {
    CClass const* c = land.find_Class(idx);
    EXPECT_TRUE(c) << "class " << idx;
    return *c;
}

TEST(Consolidation, InterspersionCountsClassesMetOnlyOutsideWhereverTheSweepMetThem) {
    // Class 6 lies outside the landscape and is met first.
    TestGrid g({"DDDD", "3344", "5533", "4455"});
    auto land = consolidated(g, 8);
    // The count of 4 includes class 6, so there are 4 * 3 / 2 = 6 possible pairs. The sum over the
    // five pairs that occur is about -1.5473, and 1.5473 / ln 6 * 100 gives 86.356.
    double const m = land->get_FullClassCount(false);
    ASSERT_EQ(m, 4);
    double const iji = -land->m_Sums.m_sumIJI / std::log(m * (m - 1) / 2) * 100.0;
    EXPECT_NEAR(iji, 86.356, 0.0005);

    // The edge proportions of the pairs sum to 1: recompute them by hand from the sides.
    // Sides of the pairs (3,4) 3, (3,5) 5, (4,5) 3, (3,6) 2, (4,6) 2.
    double const e[] = {3, 5, 3, 2, 2};
    double sum = 0, total = 0;
    for (double x : e)
        total += x;
    // Of the 15 sides, 11 lie between classes inside the landscape and 4 touch class 6 outside it.
    EXPECT_EQ(total, land->m_Sums.m_sumIntTrueAdj + land->m_Sums.m_sumExtTrueAdj);
    for (double x : e)
        sum += x / total * std::log(x / total);
    EXPECT_NEAR(land->m_Sums.m_sumIJI, sum, 1e-12);
}

TEST(Consolidation, SmallestPerimeterAndLikeAdjacencyLimitFollowTheClassArea) {
    // Both limits depend on the number of cells, not on their shape. Thirteen cells are a 3 x 3
    // square and 4 more, with a smallest perimeter of 16 and at most 18 like sides. A row of
    // thirteen has only 12 like sides, so it scores 100 * 12 / 18, while its smallest perimeter
    // stays 16.
    struct Case {
        char const* what;
        std::vector<std::string> rows;
        double min_perim;
        double ai; // class 3
    } const cases[] = {
        {"nine cells in a square", {"333..", "333..", "333.."}, 12, 100},
        {"ten cells, one beside the square", {"3333", "333.", "333."}, 14, 100},
        {"thirteen cells", {"3333.", "3333.", "3333.", "3...."}, 16, 100},
        {"thirteen cells in a row", {"3333333333333"}, 16, 100.0 * 12 / 18},
        {"ten cells in a row", {"3333333333"}, 14, 100.0 * 9 / 13},
        {"one cell", {"3.", ".."}, 4, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        TestGrid g(c.rows);
        auto land = consolidated(g, 4);
        CClassDATA const& s = record(*land, 3).m_Sums;
        EXPECT_EQ(s.m_MinPERIM, c.min_perim);
        EXPECT_NEAR(s.m_sumAI, c.ai, 1e-9);
    }
}

TEST(Consolidation, OneClassOfOnePatch) {
    TestGrid g({"33", "33"});
    auto land = consolidated(g, 8);
    // With no second patch there is no distance to count, and the mean must come out as 0 rather
    // than as a division by zero. The class's share is 1, so P ln P is 0 and P squared is 1.
    EXPECT_EQ(land->m_Sums.m_cntENN, 0);
    EXPECT_EQ(land->m_Sums.m_mnENN, 0);
    EXPECT_EQ(land->m_Sums.m_CONNECT, 0);
    EXPECT_EQ(land->m_Sums.m_sumPlnP, 0);
    EXPECT_EQ(land->m_Sums.m_sumPP, 1);
    EXPECT_EQ(land->m_Sums.m_mnAREA, 4 * 0.0001);
}

TEST(Consolidation, JoinedPairsGiveTheLandscapeConnectance) {
    TestGrid g({"3.3.4.4"});
    auto s = everything();
    s.threshold = 2.0;
    auto land = consolidated(g, 4, s);
    // Neighbours are 2 apart, equal to the threshold, so a distance at the limit still joins. Each
    // class has one possible pair and it is joined, which makes 2 of 2. The 3 and 4 in the middle
    // are also 2 apart but do not count, being of different classes.
    EXPECT_EQ(land->m_Sums.m_CONNECT, 100);
    s.threshold = 1.5;
    land = consolidated(g, 4, s);
    EXPECT_EQ(land->m_Sums.m_CONNECT, 0);
}

TEST(Consolidation, PhaseTwoMeansAndContagionOfTwoHalves) {
    // Two classes of 2 x 2 blocks side by side, 10 m cells.
    TestGrid g({"3344", "3344"}, 10.0);
    auto land = consolidated(g, 4);
    CLandscapeDATA const& L = land->m_Sums;
    EXPECT_DOUBLE_EQ(L.m_CellAreaHA, 0.01);
    EXPECT_EQ(L.m_PatchCount, 2);
    EXPECT_DOUBLE_EQ(L.m_mnAREA, 0.04);
    EXPECT_EQ(L.m_LargestPatch, 4);
    EXPECT_EQ(L.m_sumIntTrueAdj, 2);  // each shared side once
    // A 2 x 2 block has 4 inner sides, so two blocks have 8, and counting both ways makes 16.
    EXPECT_EQ(L.m_sumIntLikeAdj, 16); // both ways
    EXPECT_EQ(L.m_sumExtBackAdj, 12);
    // Class 3: 8 like sides (both ways) and 2 to class 4 of 10; its share is 0.5.
    double const q1 = 8.0 / 10 * 0.5, q2 = 2.0 / 10 * 0.5;
    // The shares are 0.8 * 0.5 = 0.4 and 0.2 * 0.5 = 0.1, and class 4 mirrors class 3, hence the
    // factor 2. The sum is about -1.1935.
    EXPECT_NEAR(L.m_sumCONTAG, 2 * (q1 * std::log(q1) + q2 * std::log(q2)), 1e-12);
    EXPECT_NEAR(L.m_sumPlnP, std::log(0.5), 1e-12);
    EXPECT_DOUBLE_EQ(L.m_sumPP, 0.5);
    EXPECT_NEAR(L.m_sumIJI, 0.0, 1e-12); // one pair: proportion 1
}

TEST(Consolidation, WorkThatNoSelectedMetricNeedsIsLeftOut) {
    TestGrid g({"3344", "3344"});
    // Default settings have these switches off. The same layout gives ln 0.5 for m_sumPlnP and 0.5
    // for m_sumPP when they are on, so the zeros below show that the work was skipped.
    auto land = consolidated(g, 4, CConsolidationSettings());
    CLandscapeDATA const& L = land->m_Sums;
    EXPECT_EQ(L.m_sumCONTAG, 0);
    EXPECT_EQ(L.m_sumPlnP, 0);
    EXPECT_EQ(L.m_sumPP, 0);
    EXPECT_EQ(L.m_sumAI, 0);
    EXPECT_EQ(record(*land, 3).m_Sums.m_MinPERIM, 0);
    EXPECT_EQ(land->m_PatchRecords.front()->CIRCUM, 0);
}

TEST(LandscapeCompanions, IdenticalValuesGetDeviatesOfZero) {
    // Five single cells of 0.3 m: the sums of their equal PARA values leave a variance
    // just below 0.
    TestGrid g(0.3, TestGrid::parse({"3.3.3", ".....", "4.4.."}));
    auto land = consolidated(g, 4);
    land->ComputeLSD(pPARA_LSD);
    land->ComputeLSD(pSHAPE_LSD);
    land->ComputeLSD(pAREA_LSD);
    land->ComputeLSD(pENN_LSD);
    // A root taken of the slightly negative variance would be NaN, which EXPECT_NEAR rejects. ENN
    // is equal as well: each cell's nearest of its class is two cells away.
    for (auto const& p : land->m_PatchRecords) {
        EXPECT_NEAR(p->Deviates->LSD_PARA, 0.0, 1e-9);
        EXPECT_NEAR(p->Deviates->LSD_SHAPE, 0.0, 1e-9);
        EXPECT_NEAR(p->Deviates->LSD_AREA, 0.0, 1e-9);
        EXPECT_NEAR(p->Deviates->LSD_ENN, 0.0, 1e-9);
    }
}

TEST(LandscapeCompanions, PercentilesRankTiesAndSkipLonePatchesForNearestNeighbour) {
    // Areas 1, 1, 2, 3 and 1; class 5 has one patch only.
    TestGrid g({"3.3.44.444", "..........", "5........."});
    auto land = consolidated(g, 4);
    land->ComputeLPS(pAREA_LPS);
    land->ComputeLPS(pENN_LPS);
    land->ComputeLSD(pENN_LSD);
    std::vector<double> area;
    for (auto const& p : land->m_PatchRecords) {
        area.push_back(p->Deviates->LPS_AREA);
        if (p->get_ClassID() == 5) {
            // The lone patch of class 5 keeps the marks for a missing score, -1 for the percentile
            // and -1000000 for the deviate.
            EXPECT_EQ(p->Deviates->LPS_ENN, -1);
            EXPECT_EQ(p->Deviates->LSD_ENN, -1000000);
            continue;
        }
        EXPECT_GE(p->Deviates->LPS_ENN, 0);
        EXPECT_GT(p->Deviates->LSD_ENN, -1000000);
    }
    std::sort(area.begin(), area.end());
    // The sorted areas 1, 1, 1, 2, 3 have ranks 0, 0, 0, 3, 4, and dividing by 4 gives 0, 0, 0, 75
    // and 100. Unlike ENN, the area of the lone patch takes part.
    EXPECT_EQ(area, (std::vector<double>{0, 0, 0, 75, 100}));
}

TEST(LandscapeCompanions, NoNearestNeighbourAnywhere) {
    TestGrid g({"3.4.5"});
    auto land = consolidated(g, 4);
    // Each class has one patch, so no distance exists in the landscape, and both passes have to
    // cope with an empty set of values.
    land->ComputeLSD(pENN_LSD);
    land->ComputeLPS(pENN_LPS);
    for (auto const& p : land->m_PatchRecords) {
        EXPECT_EQ(p->Deviates->LSD_ENN, -1000000);
        EXPECT_EQ(p->Deviates->LPS_ENN, -1);
    }
}

TEST(ClassAdjacency, TextOfASmallGrid) {
    // Class values 10 (index 3), 20 (index 4), 30 (index 5, met only outside) and a class
    // flagged background (index 6).
    TestGrid g({"3344.", "3364C", "3344."});
    g.info->background[6] = 1;
    g.recount();
    auto land = consolidated(g, 8);
    // Indexed by class index; the text prints these values, not the indexes.
    int const values[] = {0, 0, 999, 10, 20, 30, 40};
    for (auto& c : land->m_Classes)
        c->m_Descriptor = Mk_ClassDescriptor(values[c->m_ClassIDX], c->m_ClassIDX, L"c",
                                             g.info->is_Background(c->m_ClassIDX));
    auto m = land->gen_AdjMatrix(L"map", 7);
    EXPECT_EQ(m->get_RunID(), 7);
    // Like sides count both ways: class 10 is a block of 2 x 3 cells with 7 inner sides, shown as
    // 14. Its background figure is 7 outer sides plus 1 to the flagged class, which has no row or
    // column of its own. Class 30 lies outside, so its row is all zero though class 20 counts a
    // side to it.
    EXPECT_EQ(m->get_OutStr(), L"map \n"
                               L"Class ID / ID, 10, 20, 30, background\n"
                               L", 10,     14, 2, 0,      8\n"
                               L", 20, 2,      8, 1,      9\n"
                               L", 30, 0, 0,      0,      0\n");
}

// Classes of thousands of patches count their sides on several threads: the same counts,
// inside and outside the landscape, as on one.
TEST(ClassAdjacency, SameCountsOnOneThreadAndOnSeveral) {
    TestGrid g(1.0, random_landscape(300, 300, 2, 0.0, 31));
    CConsolidationSettings s;
    s.contagion = s.interspersion = true;
    auto run = [&](unsigned threads) {
        // Set before the scan, so the scan and Consolidate both run with this thread count.
        Threads th(threads);
        auto land = g.scan(4);
        land->Consolidate(g.view, s);
        return land;
    };
    std::shared_ptr<CLandscape> const one = run(1), many = run(5);
    std::size_t largest = 0, outside = 0;
    ASSERT_EQ(many->m_Classes.size(), one->m_Classes.size());
    for (std::size_t k = 0; k < one->m_Classes.size(); ++k) {
        std::vector<CAdj> const& a = one->m_Classes[k]->m_Sums.m_Adjacency;
        std::vector<CAdj> const& b = many->m_Classes[k]->m_Sums.m_Adjacency;
        largest = std::max(largest, one->m_Classes[k]->m_Patches.size());
        ASSERT_EQ(b.size(), a.size()) << "class " << k;
        for (std::size_t c = 0; c < a.size(); ++c) {
            EXPECT_EQ(b[c].m_IntAdj, a[c].m_IntAdj) << "class " << k << " with " << c;
            EXPECT_EQ(b[c].m_ExtAdj, a[c].m_ExtAdj) << "class " << k << " with " << c;
            outside += static_cast<std::size_t>(a[c].m_ExtAdj);
        }
    }
    // These two checks keep the comparison from passing on a grid too small to be split or without
    // any outside sides.
    EXPECT_GT(largest, 5000u) << "a class of more patches than the threads start at";
    EXPECT_GT(outside, 0u);
    // Equal counts alone would not ensure this: the sum of logarithms must also be added in the
    // same order to agree to the last bit.
    EXPECT_EQ(bits_of(many->m_Sums.m_sumIJI), bits_of(one->m_Sums.m_sumIJI));
}

TEST(ClassAdjacency, EveryClassBackgroundGivesAnEmptyText) {
    TestGrid g({"33"});
    auto land = consolidated(g, 8);
    for (auto& c : land->m_Classes)
        c->m_Descriptor = Mk_ClassDescriptor(c->m_ClassIDX, c->m_ClassIDX, L"c", true);
    // With no class left to list, even the heading is omitted.
    EXPECT_EQ(land->gen_AdjMatrix(L"map", 1)->get_OutStr(), L"");
}

} // namespace

#include "core/model/model_cat.h"

namespace {

TEST(ConsolidationSettings, EachSwitchFollowsTheMetricsThatNeedIt) {
    using Pick = bool CConsolidationSettings::*;
    struct Case {
        int metric;
        Pick on;
    } const cases[] = {
        {pCIRCLE, &CConsolidationSettings::circle},
        {pCIRCLE_CSD, &CConsolidationSettings::circle},
        {pCIRCLE_CPS, &CConsolidationSettings::circle},
        {pCIRCLE_LSD, &CConsolidationSettings::circle},
        {pCIRCLE_LPS, &CConsolidationSettings::circle},
        {cCIRCLE_CV, &CConsolidationSettings::circle},
        {lCIRCLE_MD, &CConsolidationSettings::circle},
        {cCONNECT, &CConsolidationSettings::joined_pairs},
        {lCONTAG, &CConsolidationSettings::contagion},
        {lIJI, &CConsolidationSettings::interspersion},
        {lSHEI, &CConsolidationSettings::shannon},
        {lMSIEI, &CConsolidationSettings::simpson},
        {cNLSI, &CConsolidationSettings::aggregation},
        {lAI, &CConsolidationSettings::aggregation},
        {lCONNECT, &CConsolidationSettings::land_connect},
    };
    Pick const all[] = {
        &CConsolidationSettings::circle,      &CConsolidationSettings::joined_pairs,
        &CConsolidationSettings::contagion,   &CConsolidationSettings::interspersion,
        &CConsolidationSettings::shannon,     &CConsolidationSettings::simpson,
        &CConsolidationSettings::aggregation, &CConsolidationSettings::land_connect};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.metric);
        // A new model for each case keeps the metric of the case before from leaving its switch
        // on.
        auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
        model->set_MetricStatus(c.metric, true);
        CConsolidationSettings const s = ReadConsolidationSettings(*model);
        // Each of the eight switches is checked, so one that turns on without need fails too.
        // lCONNECT is the exception with two switches, land_connect and the joined_pairs it builds
        // on.
        for (Pick p : all)
            EXPECT_EQ(s.*p, p == c.on || (c.metric == lCONNECT &&
                                          p == &CConsolidationSettings::joined_pairs));
    }
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 250.0);
    EXPECT_EQ(ReadConsolidationSettings(*model).threshold, 250.0);
}

} // namespace
