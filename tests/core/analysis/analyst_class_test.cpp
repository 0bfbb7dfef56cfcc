/*
 * Checks class-level results against values worked out by hand on tiny grids. A test builds a
 * ModelAnalysis from rows, a cell size and a neighbour rule of 4 or 8, sets options and the metric
 * selection, runs it and reads the recording sink by class index. Loops over cases record a
 * failure and continue, so a case that does not run leaves the others tested. The last test
 * instead drives one analyst over two models through Reset.
 */
#include "analyst_fixture.h"

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background

// 10 m cells with background inside: class 1 a 2 x 2 block and a cell diagonal to it
// (one patch under 8 neighbours, two under 4), class 2 a pair on the right.
std::vector<std::vector<int>> const kGrid = {
    {1, 1, B, 2},
    {1, 1, B, 2},
    {B, B, 1, B},
};

// A NaN value means that the sink must report the metric as empty.
struct Expected {
    int metric;
    double value;
};

// The tolerance is 1e-9 for values up to 1 and grows with larger ones: an expected 500 may be off
// by 5e-7.
void expect_class(RecordingSink const& s, int cls, std::vector<Expected> const& values) {
    for (Expected const& e : values) {
        SCOPED_TRACE(e.metric);
        if (std::isnan(e.value))
            EXPECT_TRUE(s.empty(cls, -1, e.metric));
        else
            EXPECT_NEAR(s.real(cls, -1, e.metric), e.value,
                        1e-9 * std::max(1.0, std::fabs(e.value)));
    }
}

double const NA = std::nan("");

// The landscape has 12 cells of 0.01 ha, background included, and they are the base of
// percentages, density and division. Cohesion uses the 7 cells that are not background, hence the
// root of 7.
TEST(ClassOutput, HandWorkedValuesUnderBothRules) {
    // Class 1 sides: 8 like (both ways), 7 to background inside, 5 to the frame; areas 4
    // and 1 under 4 neighbours. Class 2: 2 like, 3 inside background, 3 to the frame.
    double const sq = std::sqrt(7.0);
    // Gyration radii, m: the block's cells lie 0.71 cells from its centre; a single cell
    // counts half a cell.
    double const g = std::sqrt(0.5) * 10;
    // Class 1 has 12 outer sides against a least possible 10 for 5 cells, so cLSI is 1.2; against
    // a largest 20, cNLSI is (12 - 10) / (20 - 10) = 0.2. Under 4 neighbours the area-weighted
    // mean is (4 * 4 + 1 * 1) / 5 = 3.4 cells, or 0.034 ha. Under 8 the two patches merge: spreads
    // become 0 and neighbour distances empty, while side counts, and with them cTE and cAI, stay.
    struct Rule {
        int rule;
        std::vector<Expected> class1;
    } const rules[] = {
        {4,
         {{cCA, 0.05},
          {cPLAND, 500.0 / 12},
          {cNP, 2},
          {cPD, 100.0 / 12 * 2 / 0.01},
          {cTE, 60},
          {cED, 500},
          {cLSI, 1.2},
          {cNLSI, 0.2},
          {cLPI, 100.0 / 3},
          {cAREA_MN, 0.025},
          {cAREA_AM, 0.034},
          {cAREA_MD, 0.025},
          {cAREA_RA, 0.03},
          {cAREA_SD, 0.015},
          {cAREA_CV, 60},
          {cGYRATE_MN, (g + 5) / 2},
          {cGYRATE_AM, (g * 4 + 5) / 5},
          {cGYRATE_MD, (g + 5) / 2},
          {cGYRATE_RA, g - 5},
          {cGYRATE_SD, (g - 5) / 2},
          {cGYRATE_CV, (g - 5) / (g + 5) * 100},
          {cSHAPE_MN, 1},
          {cSHAPE_SD, 0},
          {cSHAPE_CV, 0},
          {cPAFRAC, NA},
          {cENN_MN, std::sqrt(2.0) * 10},
          {cENN_AM, std::sqrt(2.0) * 10},
          {cENN_MD, std::sqrt(2.0) * 10},
          {cENN_RA, 0},
          {cENN_SD, 0},
          {cENN_CV, 0},
          {cCLUMPY, (0.8 - 5.0 / 12) / (1 - 5.0 / 12)},
          {cPLADJ, 40},
          {cIJI, NA},
          {cCONNECT, 100},
          {cCOHESION, 100 * (1 - 12.0 / 20) / (1 - 1 / sq)},
          {cDIVISION, 1 - 17.0 / 144},
          {cSPLIT, 144.0 / 17},
          {cMESH, 17.0 / 12 * 0.01},
          {cAI, 80},
          {cTCA, 0},
          {cNDCA, 0},
          {cDCORE_MN, 0},
          {cDCORE_SD, 0},
          {cDCORE_CV, 0}}},
        {8,
         {{cCA, 0.05},
          {cNP, 1},
          {cPD, 100.0 / 12 / 0.01},
          {cTE, 60},
          {cLSI, 1.2},
          {cAREA_MN, 0.05},
          {cAREA_AM, 0.05},
          {cAREA_MD, 0.05},
          {cAREA_RA, 0},
          {cAREA_SD, 0},
          {cAREA_CV, 0},
          {cGYRATE_SD, 0},
          {cGYRATE_RA, 0},
          {cENN_MN, NA},
          {cENN_AM, NA},
          {cENN_MD, NA},
          {cENN_RA, NA},
          {cENN_SD, NA},
          {cENN_CV, NA},
          {cPLADJ, 40},
          {cCONNECT, 0},
          {cCOHESION, 100 * (1 - 12.0 / (12 * std::sqrt(5.0))) / (1 - 1 / sq)},
          {cDIVISION, 1 - 25.0 / 144},
          {cAI, 80}}},
    };
    for (Rule const& r : rules) {
        SCOPED_TRACE(r.rule);
        ModelAnalysis a(kGrid, 10.0, r.rule);
        // Half weight: the 12 sides of 10 m facing background or frame make 120 m, of which 60 m
        // count in cTE.
        a.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, 50.0);
        // Just above the 14.14 m between the two patches of class 1, so under 4 neighbours they
        // count as connected and cCONNECT is 100.
        a.model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 15.0);
        a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
        // One cell deep, which leaves no core in a 2 x 2 block; the core metrics are then 0 and
        // not empty.
        a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
        for (Expected const& e : r.class1)
            a.select({e.metric});
        // Needed for the class 2 checks: the list of the 8-neighbour rule does not select cCLUMPY.
        a.select({cLSI, cPLADJ, cCLUMPY, cAI});
        if (!a.run(false, true, false)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        RecordingSink const& s = *a.sink;
        int const c1 = a.idx(1), c2 = a.idx(2);
        EXPECT_EQ(s.text(c1, -1, cLID), L"grid");
        EXPECT_EQ(s.text(c1, -1, cTYPE), L"cls_1");
        expect_class(s, c1, r.class1);
        // The pair has 8 sides, 2 of them like: 2 / 8 is 25 percent. Its 6 outer sides are the
        // fewest two cells can have, so cLSI is 1.
        expect_class(s, c2, {{cLSI, 1}, {cPLADJ, 25}, {cAI, 100}, {cCLUMPY, 1}});
        EXPECT_FALSE(s.has(c1, -1, cECON_MN)) << "not selected";
        EXPECT_TRUE(s.metrics(-1, -1).empty());
    }
}

TEST(ClassOutput, BackgroundEdgeWeight) {
    struct Case {
        double percent, te;
    } const cases[] = {{0, 0}, {50, 60}, {100, 120}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.percent);
        ModelAnalysis a(kGrid, 10.0, 4);
        a.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, c.percent);
        a.select({cED, cLSI, cNLSI});
        if (!a.run(false, true, false)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        int const c1 = a.idx(1);
        EXPECT_FALSE(a.sink->has(c1, -1, cTE)) << "not selected";
        // Metres per hectare on 1200 square metres: at 50 percent, 60 * 10000 / 1200 = 500.
        EXPECT_NEAR(a.sink->real(c1, -1, cED), c.te * 10000 / (12 * 100), 1e-9);
        // The shape indices count background sides fully whatever the weight.
        EXPECT_NEAR(a.sink->real(c1, -1, cLSI), 1.2, 1e-12);
        EXPECT_NEAR(a.sink->real(c1, -1, cNLSI), 0.2, 1e-12);
    }
}

TEST(ClassOutput, FractalDimensionNeedsTenPatchesAndASpread) {
    // Single cells one apart, then a 2 x 2 block: areas grow with the square of the
    // perimeters, so the dimension is 1.
    std::vector<std::vector<int>> const singles = {
        {1, B, 1, B, 1, B, 1, B, 1, B},
        {B, B, B, B, B, B, B, B, B, B},
        {1, B, 1, B, 1, B, 1, B, 2, 2},
    };
    std::vector<std::vector<int>> with_block = singles;
    // The background row keeps the block from touching the single cell above it, which would join
    // them and leave nine patches.
    with_block.push_back({B, B, B, B, B, B, B, B, B, B});
    with_block.push_back({1, 1, B, B, B, B, B, B, B, B});
    with_block.push_back({1, 1, B, B, B, B, B, B, B, B});
    // Fewer than ten patches, or ten with the same area and perimeter, give no line to fit. In the
    // last case the area goes from 1 to 4 while the perimeter goes from 4 to 8; the log slope is 2
    // and the dimension 2 / 2 = 1.
    struct Case {
        char const* what;
        std::vector<std::vector<int>> rows;
        double value;
    } const cases[] = {
        {"nine patches", singles, NA},
        {"ten patches, all alike",
         [&] {
             auto r = singles;
             r[2][9] = 1;
             r[2][8] = B;
             return r;
         }(),
         NA},
        {"ten patches of two sizes", with_block, 1.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ModelAnalysis a(c.rows, 1.0, 4);
        a.select({cPAFRAC});
        if (!a.run(false, true, false)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        expect_class(*a.sink, a.idx(1), {{cPAFRAC, c.value}});
    }
}

TEST(ClassOutput, InterspersionOfThreeClassesAndAClassMetOutside) {
    ModelAnalysis a({{-9, -9, -9, -9}, {1, 1, 2, 2}, {3, 3, 1, 1}, {2, 2, 3, 3}}, 1.0, 8);
    a.select({cIJI});
    ASSERT_TRUE(a.run(false, true, false));
    // Class 1: of its 10 sides to other classes 3 face class 2, 5 class 3 and 2 class 9
    // outside; four records.
    double const s = 0.3 * std::log(0.3) + 0.5 * std::log(0.5) + 0.2 * std::log(0.2);
    // The divisor is the log of the class count less one, 4 - 1 = 3, so the outside class 9
    // counts. The result is about 93.7.
    EXPECT_NEAR(a.sink->real(a.idx(1), -1, cIJI), -s / std::log(3.0) * 100, 1e-9);
    EXPECT_FALSE(a.sink->has(a.idx(9), -1, cLID)) << "met only outside the landscape";
}

} // namespace

namespace {

TEST(ClassOutput, ValuesThatCannotBeFormedAreEmpty) {
    std::vector<int> const all = {cAI,     cPLADJ,     cCLUMPY,    cPAFRAC,   cENN_MN,
                                  cENN_CV, cAREA_SD,   cAREA_CV,   cCONNECT,  cIJI,
                                  cNLSI,   cCIRCLE_CV, cCONTIG_CV, cDCORE_AM, cDCORE_MD};
    // In the first case class 1 has one patch, so spreads are 0 and neighbour distances empty, and
    // a single neighbouring class leaves cIJI a divisor of log 1 = 0. In the second the class
    // fills the landscape: cCLUMPY would divide by 1 - 1 = 0, and 8 like sides of 16 make cPLADJ
    // 50.
    struct Case {
        char const* what;
        std::vector<std::vector<int>> rows;
        int value;
        std::vector<Expected> expected;
    } const cases[] = {
        {"a single cell beside another class",
         {{1, 2}, {2, 2}},
         1,
         {{cAI, NA},
          {cPLADJ, NA},
          {cCLUMPY, NA},
          {cPAFRAC, NA},
          {cENN_MN, NA},
          {cENN_CV, NA},
          {cAREA_SD, 0},
          {cAREA_CV, 0},
          {cCONNECT, 0},
          {cIJI, NA},
          {cCONTIG_CV, 0},
          {cDCORE_AM, 0},
          {cDCORE_MD, 0}}},
        {"one class over the whole landscape",
         {{1, 1}, {1, 1}},
         1,
         {{cCLUMPY, NA}, {cNLSI, NA}, {cAI, 100}, {cPLADJ, 50}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ModelAnalysis a(c.rows, 10.0, 4);
        for (int id : all)
            a.select({id});
        a.model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 10.0);
        a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
        a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
        if (!a.run(false, true, false)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        expect_class(*a.sink, a.idx(c.value), c.expected);
    }
}

} // namespace

namespace {

TEST(ClassOutput, NormalisedShapeIndexOfALargeClass) {
    // Class 1 covers more than half of the landscape; whether its largest edge is bounded
    // by the landscape or by the patches on the border depends on how many patches' seeds
    // touch the outside.
    struct Case {
        char const* what;
        std::vector<std::vector<int>> rows;
        double value;
    } const cases[] = {
        {"more border patches than half the rest, even count", {{1, 1, 1, 1, 2, 3}}, 1.0},
        {"more border patches than half the rest, odd count", {{1, 1, 1, 1, 2, 3, 4}}, 0.25},
        {"fewer border patches", {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}}, 0.0},
    };
    // The strip of four cells has 10 outer sides against a least 8; with a largest edge of 16 the
    // odd case gives (10 - 8) / (16 - 8) = 0.25. The 8 cells in the square have 12, the fewest
    // possible, hence 0.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ModelAnalysis a(c.rows, 10.0, 8);
        a.select({cNLSI});
        if (!a.run(false, true, false)) {
            ADD_FAILURE() << "the analysis did not run";
            continue;
        }
        EXPECT_NEAR(a.sink->real(a.idx(1), -1, cNLSI), c.value, 1e-12);
    }
}

} // namespace

namespace {

// The analyst keeps the selection it asked for between windows, but a reset to another
// model must ask that model.
TEST(ClassOutput, AResetToAnotherModelTakesItsSelection) {
    ModelAnalysis a(kGrid, 10.0, 8);
    a.select({cPLAND, lSHDI});
    ASSERT_TRUE(a.prepare(false, true, true));
    auto analyst = qtr::Mk_QTRAnalyst(L"grid", a.layer, a.sink, a.model, a.land);
    analyst->Proceed(false, true, true);
    // Both fixtures use the same grid, so the index of class 1 found in one serves for the other
    // too.
    int const one = a.idx(1);
    EXPECT_TRUE(a.sink->has(one, -1, cPLAND));
    EXPECT_FALSE(a.sink->has(one, -1, cCA));

    ModelAnalysis b(kGrid, 10.0, 8);
    b.select({cCA, lTA});
    ASSERT_TRUE(b.prepare(false, true, true));
    analyst->Reset(L"grid", b.layer.get(), b.sink.get(), b.model.get(), b.land.get());
    analyst->Proceed(false, true, true);
    EXPECT_TRUE(b.sink->has(one, -1, cCA));
    EXPECT_FALSE(b.sink->has(one, -1, cPLAND));
    EXPECT_TRUE(b.sink->has(-1, -1, lTA));
    EXPECT_FALSE(b.sink->has(-1, -1, lSHDI));

    // The same model again, after its selection changed, between two grids.
    b.model->set_MetricStatus(cPLAND, true);
    // Going to the first model and back, with no run between, must make the analyst ask b again.
    // cPLAND was absent from this sink before, so its presence afterwards comes from the new
    // selection.
    analyst->Reset(L"grid", a.layer.get(), a.sink.get(), a.model.get(), a.land.get());
    analyst->Reset(L"grid", b.layer.get(), b.sink.get(), b.model.get(), b.land.get());
    analyst->Proceed(false, true, true);
    EXPECT_TRUE(b.sink->has(one, -1, cPLAND));
}

} // namespace
