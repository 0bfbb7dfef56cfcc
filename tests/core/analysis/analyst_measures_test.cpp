#include "analyst_fixture.h"

// Core areas, isolation and contrast at class and landscape level, worked by hand.

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background
constexpr double kTol = 1e-9;

void expect(RecordingSink const& s, int cls, std::vector<std::pair<int, double>> const& values) {
    for (auto const& v : values) {
        SCOPED_TRACE(v.first);
        EXPECT_NEAR(s.real(cls, -1, v.first), v.second, kTol * std::max(1.0, std::fabs(v.second)));
    }
}

std::vector<int> ids_of(std::vector<std::pair<int, double>> const& values) {
    std::vector<int> out;
    for (auto const& v : values)
        out.push_back(v.first);
    return out;
}

TEST(MeasuresOutput, CoreAreasAndProximity) {
    // 10 m cells, edge depth 10 m: the 3 x 3 block of class 1 keeps its centre cell.
    // Class 2: a pair and a single cell two cells below it (search radius 30 m).
    ModelAnalysis a({{1, 1, 1, B, 2}, {1, 1, 1, B, 2}, {1, 1, 1, B, B}, {B, B, B, B, 2}}, 10.0, 4);
    a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
    a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
    a.model->set_DoubleProperty(pclSEARCH_RADIUS, 30.0);
    std::vector<std::pair<int, double>> const class1 = {
        {cTCA, 0.01},      {cCPLAND, 5},      {cNDCA, 1},           {cDCAD, 500},
        {cCORE_MN, 0.01},  {cCORE_SD, 0},     {cCAI_MN, 100.0 / 9}, {cCAI_AM, 100.0 / 9},
        {cDCORE_MN, 0.01}, {cDCORE_AM, 0.01}, {cDCORE_MD, 0.01},    {cDCORE_RA, 0},
        {cDCORE_SD, 0},    {cDCORE_CV, 0},    {cPROX_MN, 0}};
    std::vector<std::pair<int, double>> const class2 = {
        {cTCA, 0},         {cCORE_CV, 0},         {cCAI_CV, 0},      {cDCORE_MN, 0},
        {cPROX_MN, 0.375}, {cPROX_AM, 1.0 / 3},   {cPROX_MD, 0.375}, {cPROX_RA, 0.25},
        {cPROX_SD, 0.125}, {cPROX_CV, 100.0 / 3}, {cENN_MN, 20}};
    double const core_sd = std::sqrt((std::pow(0.02 / 3, 2) + 2 * std::pow(0.01 / 3, 2)) / 3);
    std::vector<std::pair<int, double>> const land = {{lTCA, 0.01},
                                                      {lNDCA, 1},
                                                      {lDCAD, 500},
                                                      {lCORE_MN, 0.01 / 3},
                                                      {lCORE_AM, 0.0075},
                                                      {lCORE_SD, core_sd},
                                                      {lCORE_CV, core_sd / (0.01 / 3) * 100},
                                                      {lCAI_MN, 100.0 / 27},
                                                      {lCAI_AM, 100.0 / 12},
                                                      {lDCORE_MN, 0.01},
                                                      {lDCORE_AM, 0.01},
                                                      {lDCORE_MD, 0.01},
                                                      {lDCORE_RA, 0},
                                                      {lDCORE_SD, 0},
                                                      {lDCORE_CV, 0},
                                                      {lPROX_MN, 0.25},
                                                      {lPROX_AM, 1.0 / 12},
                                                      {lPROX_RA, 0.5}};
    for (auto const* list : {&class1, &class2, &land})
        for (int id : ids_of(*list))
            a.select({id});
    ASSERT_TRUE(a.run(false, true, true));
    expect(*a.sink, a.idx(1), class1);
    expect(*a.sink, a.idx(2), class2);
    expect(*a.sink, -1, land);
}

TEST(MeasuresOutput, ContrastWeightedEdgeWithBackgroundInside) {
    // 10 m cells: 1 | 2 | background inside. Weights: 0.5 between the classes, 1 against
    // background, 0.5 for background against the outside (its three frame sides).
    TempFolder dir;
    ModelAnalysis a({{1, 2, B}}, 10.0, 4);
    a.model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST,
                                dir.write("contrast.qsq",
                                          "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 2, 999)\n"
                                          "0, 0.5, 1\n0.5, 0, 1\n1, 1, 0.5\n"));
    // Each patch weighs 0.5 + 3 x 1 of its 4 sides; the landscape 0.5 between the
    // classes, 5 frame sides of patches, 1 side to the background and 3 x 0.5.
    std::vector<std::pair<int, double>> const class1 = {{cCWED, 3.5 * 10 / (3 * 0.01)},
                                                        {cTECI, 87.5},
                                                        {cECON_MN, 87.5},
                                                        {cECON_SD, 0},
                                                        {cECON_CV, 0},
                                                        {cECON_MD, 87.5}};
    std::vector<std::pair<int, double>> const land = {{lCWED, 8 * 10 / (3 * 0.01)},
                                                      {lTECI, 80},
                                                      {lECON_MN, 87.5},
                                                      {lECON_AM, 87.5},
                                                      {lECON_SD, 0},
                                                      {lECON_CV, 0}};
    for (auto const* list : {&class1, &land})
        for (int id : ids_of(*list))
            a.select({id});
    a.select({pECON});
    ASSERT_TRUE(a.run(true, true, true));
    expect(*a.sink, a.idx(1), class1);
    expect(*a.sink, a.idx(2), class1);
    expect(*a.sink, -1, land);
    for (auto const& p : a.land->m_PatchRecords)
        EXPECT_NEAR(a.sink->real(p->get_ClassID(), p->PatchID, pECON), 87.5, kTol);
}

} // namespace
