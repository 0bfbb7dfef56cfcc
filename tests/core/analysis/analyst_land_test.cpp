#include "analyst_fixture.h"

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background
double const NA = std::nan("");

struct Expected {
    int metric;
    double value; // NaN: an empty value
};

void expect_land(RecordingSink const& s, std::vector<Expected> const& values) {
    for (Expected const& e : values) {
        SCOPED_TRACE(e.metric);
        if (std::isnan(e.value)) {
            EXPECT_TRUE(s.empty(-1, -1, e.metric));
            continue;
        }
        double const v = s.real(-1, -1, e.metric);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(v, e.value, 1e-9 * std::max(1.0, std::fabs(e.value)));
    }
}

ModelAnalysis& prepared(ModelAnalysis& a, std::vector<Expected> const& values) {
    for (Expected const& e : values)
        a.select({e.metric});
    return a;
}

// The grid of the class tests: 10 m cells with background inside; class 1 a 2 x 2 block
// and a cell diagonal to it, class 2 a pair.
std::vector<std::vector<int>> const kGrid = {
    {1, 1, B, 2},
    {1, 1, B, 2},
    {B, B, 1, B},
};

TEST(LandOutput, HandWorkedValuesUnderBothRules) {
    // 12 cells, 7 of them patch cells. Sides to background inside 10, to the frame 8,
    // between background inside and the frame 6; like sides 8 + 2 (both ways).
    double const p1 = 5.0 / 7, p2 = 2.0 / 7;
    double const plnp = p1 * std::log(p1) + p2 * std::log(p2);
    double const pp = p1 * p1 + p2 * p2;
    double const g = std::sqrt(0.5) * 10;
    double const sq2 = std::sqrt(2.0);
    std::vector<Expected> const common = {
        {lTA, 0.12},
        {lTE, 120},
        {lED, 1000},
        {lLSI, 19.0 / 14},
        {lLPI, NA},
        {lPLADJ, 1000.0 / 28},
        {lCONTAG, (1 + plnp / (2 * std::log(2.0))) * 100},
        {lIJI, NA},
        {lPR, 2},
        {lPRD, 200 / 0.12},
        {lRPR, 50},
        {lSHDI, -plnp},
        {lSIDI, 1 - pp},
        {lMSIDI, -std::log(pp)},
        {lSHEI, -plnp / std::log(2.0)},
        {lSIEI, (1 - pp) / 0.5},
        {lMSIEI, -std::log(pp) / std::log(2.0)},
        {lAI, p1 * 80 + p2 * 100},
        {lTCA, 0},
        {lNDCA, 0},
        {lDCAD, 0},
        {lDCORE_MN, 0},
        {lDCORE_AM, 0},
        {lDCORE_MD, 0},
        {lDCORE_RA, 0},
        {lDCORE_SD, 0},
        {lDCORE_CV, 0},
        {lCORE_CV, 0},
        {lCPLAND, NA},
        {lCONNECTEDNESS, NA},
    };
    struct Rule {
        int rule;
        std::vector<Expected> values;
    } const rules[] = {
        {4,
         {{lNP, 3},
          {lPD, 2500},
          {lAREA_MN, 0.07 / 3},
          {lAREA_AM, 0.03},
          {lAREA_MD, 0.02},
          {lAREA_RA, 0.03},
          {lAREA_SD, std::sqrt((std::pow(0.04 - 0.07 / 3, 2) + std::pow(0.01 - 0.07 / 3, 2) +
                                std::pow(0.02 - 0.07 / 3, 2)) /
                               3)},
          {lGYRATE_MN, (g + 10) / 3},
          {lGYRATE_RA, g - 5},
          {lSHAPE_MN, 1},
          {lSHAPE_SD, 0},
          {lSHAPE_CV, 0},
          {lENN_MN, sq2 * 10},
          {lENN_AM, sq2 * 10},
          {lENN_MD, sq2 * 10},
          {lENN_RA, 0},
          {lENN_SD, 0},
          {lENN_CV, 0},
          {lCONNECT, 100},
          {lCOHESION, (1 - 18 / (20 + 6 * sq2)) / (1 - 1 / std::sqrt(7.0)) * 100},
          {lDIVISION, 1 - 21.0 / 144},
          {lSPLIT, 144.0 / 21},
          {lMESH, 21.0 / 12 * 0.01}}},
        {8,
         {{lNP, 2},
          {lPD, 100 * 2 / 0.12},
          {lAREA_MN, 0.035},
          {lAREA_AM, 29.0 / 7 * 0.01},
          {lAREA_RA, 0.03},
          {lENN_MN, 0},
          {lENN_AM, 0},
          {lENN_MD, 0},
          {lENN_RA, 0},
          {lENN_SD, 0},
          {lENN_CV, 0},
          {lCONNECT, 0},
          {lDIVISION, 1 - 29.0 / 144}}},
    };
    for (Rule const& r : rules) {
        SCOPED_TRACE(r.rule);
        ModelAnalysis a(kGrid, 10.0, r.rule);
        a.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, 50.0);
        a.model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 15.0);
        a.model->set_DoubleProperty(lMAX_CLASS_NUMBER, 4.0);
        a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
        a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
        prepared(prepared(a, common), r.values);
        if (!a.run(false, false, true)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        RecordingSink const& s = *a.sink;
        EXPECT_EQ(s.text(-1, -1, lLID), L"grid");
        std::vector<Expected> values = common;
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [](Expected const& e) {
                                        return e.metric == lLPI || e.metric == lCPLAND ||
                                               e.metric == lCONNECTEDNESS;
                                    }),
                     values.end());
        expect_land(s, values);
        expect_land(s, r.values);
        EXPECT_NEAR(s.real(-1, -1, lLPI), r.rule == 4 ? 100.0 / 3 : 500.0 / 12, 1e-9);
        EXPECT_FALSE(s.has(-1, -1, lCPLAND)) << "never written";
        EXPECT_FALSE(s.has(-1, -1, lCONNECTEDNESS)) << "never written";
        EXPECT_FALSE(s.has(-1, -1, lFRAC_MN)) << "not selected";
        EXPECT_TRUE(s.metrics(a.idx(1), -1).empty());
    }
}

TEST(LandOutput, NearestNeighbourMeanIsWeightedByThePatchesItCovers) {
    ModelAnalysis a({{1, B, B, B, 1}, {2, 2, 2, 2, 2}}, 10.0, 8);
    a.select({lENN_AM, lENN_MN});
    ASSERT_TRUE(a.run(false, false, true));
    expect_land(*a.sink, {{lENN_AM, 40}, {lENN_MN, 40}});
}

TEST(LandOutput, InterspersionOfThreeClassesAndAClassMetOutside) {
    ModelAnalysis a({{-9, -9, -9, -9}, {1, 1, 2, 2}, {3, 3, 1, 1}, {2, 2, 3, 3}}, 1.0, 8);
    a.select({lIJI});
    ASSERT_TRUE(a.run(false, false, true));
    EXPECT_NEAR(a.sink->real(-1, -1, lIJI), 86.356, 0.0005);
}

TEST(LandOutput, DegenerateLandscapesGiveZerosOrEmptyValuesNeverNaN) {
    struct Case {
        char const* what;
        std::vector<std::vector<int>> rows;
        std::vector<Expected> values;
    } const cases[] = {
        {"one patch of several cells",
         {{1, 1}, {1, 1}},
         {{lAREA_SD, 0},
          {lAREA_CV, 0},
          {lSHAPE_SD, 0},
          {lGYRATE_CV, 0},
          {lPAFRAC, NA},
          {lCONTAG, 0},
          {lIJI, NA},
          {lSHDI, 0},
          {lMSIDI, 0},
          {lSIDI, 0},
          {lSHEI, 0},
          {lSIEI, 0},
          {lMSIEI, 0},
          {lPR, 1},
          {lENN_MN, 0},
          {lENN_AM, 0},
          {lENN_CV, 0},
          {lCIRCLE_CV, 0},
          {lCONTIG_CV, 0}}},
        {"single cells only",
         {{1, 2, 1}},
         {{lCONTIG_MN, 0}, {lCONTIG_CV, 0}, {lCIRCLE_MN, 0}, {lCIRCLE_CV, 0}, {lAI, 0}}},
        {"every class a single cell", {{1, 2}}, {{lAI, NA}}},
        {"a single cell", {{1}}, {{lPLADJ, NA}, {lCOHESION, 0}, {lAI, NA}, {lRPR, 0}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ModelAnalysis a(c.rows, 10.0, 4);
        a.model->set_DoubleProperty(lMAX_CLASS_NUMBER, 0.0);
        prepared(a, c.values);
        if (!a.run(false, false, true)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        expect_land(*a.sink, c.values);
    }
}

TEST(LandOutput, DisabledClassesStillCount) {
    TempFolder dir;
    ModelAnalysis a(kGrid, 10.0, 4);
    a.model->set_StringProperty(pclTABLE_PATH_CLASS_DESCRIPTORS,
                                dir.write("classes.qcd", "ID, Name, Enabled, IsBackground\n"
                                                         "2, river, false, false\n"));
    a.select({lNP, lPR, cCA, pAREA});
    ASSERT_TRUE(a.run(true, true, true));
    expect_land(*a.sink, {{lNP, 3}, {lPR, 2}});
    EXPECT_TRUE(a.sink->metrics(a.idx(2), -1).empty());
    EXPECT_FALSE(a.sink->metrics(a.idx(1), -1).empty());
}

} // namespace
