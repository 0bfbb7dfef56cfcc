#include "analyst_fixture.h"

#include "core/services/parallel.h"

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background

// 10 m cells, 4 neighbours: class 1 a 2 x 2 block, class 2 a pair and a single cell two
// cells below it, class 3 a single cell.
std::vector<std::vector<int>> const kGrid = {
    {1, 1, B, 2},
    {1, 1, B, 2},
    {B, B, B, B},
    {3, B, B, 2},
};

struct PatchCase : ::testing::Test {
    ModelAnalysis a{kGrid, 10.0, 4};
    void SetUp() override {
        a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
        a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
    }
};

TEST_F(PatchCase, MeasuresInTheirUnits) {
    a.select({pAREA, pPERIM, pSHAPE, pENN, pNCORE, pCAI, pCORE});
    ASSERT_TRUE(a.run(true, false, false));
    RecordingSink const& s = *a.sink;
    int const c1 = a.idx(1), c2 = a.idx(2), c3 = a.idx(3);
    int const block = a.patch_at(0, 0), pair = a.patch_at(0, 3), lone = a.patch_at(3, 3),
              single = a.patch_at(3, 0);
    struct Row {
        int cls, patch;
        double area, perim, shape;
    } const rows[] = {
        {c1, block, 0.04, 80, 1.0},
        {c2, pair, 0.02, 60, 1.0},
        {c2, lone, 0.01, 40, 1.0},
        {c3, single, 0.01, 40, 1.0},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.patch);
        EXPECT_EQ(s.text(r.cls, r.patch, pLID), L"grid");
        EXPECT_EQ(s.real(r.cls, r.patch, pPID), r.patch);
        EXPECT_DOUBLE_EQ(s.real(r.cls, r.patch, pAREA), r.area);
        EXPECT_DOUBLE_EQ(s.real(r.cls, r.patch, pPERIM), r.perim);
        EXPECT_DOUBLE_EQ(s.real(r.cls, r.patch, pSHAPE), r.shape);
        EXPECT_EQ(s.real(r.cls, r.patch, pNCORE), 0);
        EXPECT_EQ(s.real(r.cls, r.patch, pCORE), 0);
        EXPECT_EQ(s.real(r.cls, r.patch, pCAI), 0);
        EXPECT_FALSE(s.has(r.cls, r.patch, pGYRATE)) << "not selected";
    }
    EXPECT_EQ(s.text(c1, block, pTYPE), L"cls_1");
    EXPECT_EQ(s.text(c2, lone, pTYPE), L"cls_2");
    // Nearest neighbours of class 2 lie two cells apart; the others have none.
    EXPECT_DOUBLE_EQ(s.real(c2, pair, pENN), 20);
    EXPECT_DOUBLE_EQ(s.real(c2, lone, pENN), 20);
    EXPECT_TRUE(s.empty(c1, block, pENN));
    EXPECT_TRUE(s.empty(c3, single, pENN));
    // Class and landscape levels were not asked for.
    EXPECT_TRUE(s.metrics(c1, -1).empty());
    EXPECT_TRUE(s.metrics(-1, -1).empty());
}

TEST_F(PatchCase, CompanionScoresWithinTheClassAndTheLandscape) {
    a.select({pAREA_CSD, pENN_CSD, pENN_CPS, pAREA_LPS, pSHAPE_LSD});
    ASSERT_TRUE(a.run(true, false, false));
    RecordingSink const& s = *a.sink;
    int const c1 = a.idx(1), c2 = a.idx(2), c3 = a.idx(3);
    int const block = a.patch_at(0, 0), pair = a.patch_at(0, 3), lone = a.patch_at(3, 3),
              single = a.patch_at(3, 0);
    // Within a class of one patch a deviate is 0, except for nearest neighbours.
    EXPECT_EQ(s.real(c1, block, pAREA_CSD), 0);
    EXPECT_TRUE(s.empty(c1, block, pENN_CSD));
    EXPECT_TRUE(s.empty(c1, block, pENN_CPS));
    EXPECT_TRUE(s.empty(c3, single, pENN_CSD));
    // Class 2: areas 2 and 1, equal neighbour distances.
    EXPECT_DOUBLE_EQ(s.real(c2, pair, pAREA_CSD), 1);
    EXPECT_DOUBLE_EQ(s.real(c2, lone, pAREA_CSD), -1);
    EXPECT_NEAR(s.real(c2, pair, pENN_CSD), 0, 1e-12);
    EXPECT_EQ(s.real(c2, lone, pENN_CPS), 0);
    // Landscape areas 4, 2, 1, 1.
    EXPECT_EQ(s.real(c1, block, pAREA_LPS), 100);
    EXPECT_NEAR(s.real(c2, pair, pAREA_LPS), 200.0 / 3, 1e-12);
    EXPECT_EQ(s.real(c2, lone, pAREA_LPS), 0);
    EXPECT_EQ(s.real(c3, single, pAREA_LPS), 0);
    // Every patch has SHAPE 1: deviates of 0, never empty.
    for (int p : {block, pair, lone})
        EXPECT_NEAR(s.real(p == block ? c1 : c2, p, pSHAPE_LSD), 0, 1e-12);
    EXPECT_FALSE(s.has(c2, pair, pAREA_CPS)) << "not selected";
    EXPECT_FALSE(s.has(c2, pair, pAREA)) << "a companion does not write its family";
}

TEST_F(PatchCase, IdentityValuesAloneWhenNoPatchMetricIsSelected) {
    a.select({cCA});
    ASSERT_TRUE(a.prepare(false, true, false));
    a.analyse(true, false, false);
    int const c2 = a.idx(2), pair = a.patch_at(0, 3);
    EXPECT_EQ(a.sink->metrics(c2, pair), (std::vector<int>{pLID, pPID, pTYPE}));
    EXPECT_EQ(a.sink->values.size(), 3u * 4u);
}

TEST_F(PatchCase, DisabledClassGetsNoValueAtAll) {
    TempFolder dir;
    a.model->set_StringProperty(
        pclTABLE_PATH_CLASS_DESCRIPTORS,
        dir.write("classes.qcd", "ID, Name, Enabled, IsBackground\n1, forest, true, false\n"
                                 "3, lake, false, false\n"));
    a.select({pAREA});
    ASSERT_TRUE(a.run(true, false, false));
    int const c1 = a.idx(1), c3 = a.idx(3);
    EXPECT_EQ(a.sink->text(c1, a.patch_at(0, 0), pTYPE), L"forest");
    EXPECT_TRUE(a.sink->metrics(c3, a.patch_at(3, 0)).empty());
    EXPECT_EQ(a.sink->values.size(), 4u * 3u);
}

TEST_F(PatchCase, ProceedingTwiceLeavesTheSameValues) {
    a.select({pAREA, pENN, pAREA_CSD, pAREA_LPS, pENN_LSD});
    ASSERT_TRUE(a.run(true, false, false));
    auto const first = a.sink->values;
    int const writes = a.sink->writes;
    a.analyse(true, false, false);
    EXPECT_EQ(a.sink->writes, 2 * writes);
    ASSERT_EQ(a.sink->values.size(), first.size());
    for (auto const& kv : first) {
        SinkValue const& again = a.sink->values.at(kv.first);
        EXPECT_EQ(again.kind, kv.second.kind);
        EXPECT_EQ(again.value, kv.second.value);
    }
}

TEST(PatchRows, HandedOverWindowByWindowInTheOrderOfOneThread) {
    // A checkerboard under 4 neighbours: every cell a patch, 5,000 of each class, enough
    // for the rows to be formed on the pool in windows of a few blocks.
    std::vector<std::vector<int>> rows(100, std::vector<int>(100));
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            rows[r][c] = (r + c) % 2 ? 2 : 1;
    auto trail = [&](unsigned threads, std::size_t window) {
        set_ThreadCount(threads);
        set_PatchRowWindow(window);
        ModelAnalysis a{rows, 10.0, 4};
        a.select({pAREA, pPERIM, pSHAPE, pENN, pAREA_CSD, pAREA_LPS});
        EXPECT_TRUE(a.run(true, false, false));
        set_ThreadCount(0);
        set_PatchRowWindow(0);
        EXPECT_EQ(a.sink->values.size(), std::size_t(10000) * 9);
        return a.sink->trail;
    };
    uint64_t const one = trail(1, 0);
    // Windows of a block a thread (the least), of 8 blocks, and one window for the whole
    // class.
    for (std::size_t window : {std::size_t(1), std::size_t(512 * 9 * 8 + 1), std::size_t(0)})
        for (unsigned threads : {3u, 4u}) {
            SCOPED_TRACE(testing::Message() << window << " values, " << threads << " threads");
            EXPECT_EQ(trail(threads, window), one);
        }
}

} // namespace
