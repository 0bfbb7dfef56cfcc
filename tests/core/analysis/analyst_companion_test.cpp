#include "analyst_fixture.h"

#include <set>

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background

// 10 m cells, three classes of patches of different sizes and shapes, background inside.
std::vector<std::vector<int>> const kGrid = {
    {1, 1, 1, B, 2, 2, B, 1, B, 3}, {1, 1, 1, B, 2, B, B, 1, 1, 3}, {1, 1, 1, B, B, B, 3, 3, B, B},
    {B, B, B, 2, 2, 2, 3, 3, B, 1}, {3, 3, B, 2, 2, 2, B, B, B, 1}, {3, 3, B, 2, 2, 2, 2, B, 2, B},
    {B, B, B, B, B, B, B, B, 2, 2}, {1, 1, 1, 1, B, 3, 3, 3, B, 2}, {1, 1, 1, 1, B, 3, 3, 3, B, B},
    {1, 1, 1, 1, B, 3, 3, 3, B, 1},
};

std::string const kTableHead = "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 999)\n";

void configure(ModelAnalysis& a, TempFolder const& dir) {
    a.model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST,
                                dir.write("contrast.qsq", kTableHead + "0, 0.5, 0.25, 1\n"
                                                                       "0.5, 0, 0.75, 1\n"
                                                                       "0.25, 0.75, 0, 1\n"
                                                                       "1, 1, 1, 0\n"));
    a.model->set_StringProperty(pclTABLE_PATH_SIMILARITY,
                                dir.write("similarity.qsq", kTableHead + "1, 0.5, 0.2, 0\n"
                                                                         "0.5, 1, 0.4, 0\n"
                                                                         "0.2, 0.4, 1, 0\n"
                                                                         "0, 0, 0, 1\n"));
    a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
    a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
    a.model->set_DoubleProperty(pclSEARCH_RADIUS, 60.0);
    a.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, 50.0);
}

// Values of one metric over every patch, an empty value as NaN.
std::map<std::pair<int, int>, double> patch_values(ModelAnalysis const& a, int metric) {
    std::map<std::pair<int, int>, double> out;
    for (auto const& p : a.land->m_PatchRecords) {
        int const c = p->get_ClassID();
        out[{c, p->PatchID}] = a.sink->empty(c, p->PatchID, metric)
                                   ? std::nan("")
                                   : a.sink->real(c, p->PatchID, metric);
    }
    return out;
}

// A companion score selected without its family's patch metric still has its measure
// computed first: it gets the values it gets beside the patch metric.
TEST(CompanionAlone, ScoresAsBesideTheFamilyMetric) {
    int const families[] = {pGYRATE, pCORE, pNCORE, pCAI, pPROX, pSIMI, pENN, pECON, pCIRCLE};
    for (int family : families)
        for (int offset = 1; offset <= 4; ++offset) {
            int const companion = family + offset;
            SCOPED_TRACE(companion);
            TempFolder dir;
            ModelAnalysis alone(kGrid, 10.0, 8), beside(kGrid, 10.0, 8);
            configure(alone, dir);
            configure(beside, dir);
            alone.select({companion});
            beside.select({family, companion});
            if (!alone.run(true, false, false)) {
                ADD_FAILURE() << "the analysis did not run";
                continue;
            }
            if (!beside.run(true, false, false)) {
                ADD_FAILURE() << "the analysis did not run";
                continue;
            }
            auto const want = patch_values(beside, companion);
            auto const got = patch_values(alone, companion);
            std::set<double> distinct;
            for (auto const& kv : want) {
                if (!std::isnan(kv.second))
                    distinct.insert(kv.second);
                double const g = got.at(kv.first);
                if (std::isnan(kv.second))
                    EXPECT_TRUE(std::isnan(g)) << "patch " << kv.first.second;
                else
                    EXPECT_EQ(g, kv.second) << "patch " << kv.first.second;
            }
            // The grid gives the scores a spread, so that an uncomputed measure shows.
            EXPECT_GT(distinct.size(), 1u);
        }
}

// Preparation asks for the table the family metric needs when only a companion is selected.
TEST(CompanionAlone, PreparationDemandsTheFamilyTable) {
    struct Case {
        int companion;
        char const* what;
    } const cases[] = {
        {pCORE_CSD, "edge depth"}, {pNCORE_LPS, "edge depth"}, {pCAI_CPS, "edge depth"},
        {pECON_LSD, "contrast"},   {pSIMI_CPS, "similarity"},  {pSIMI_LPS, "similarity"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.companion);
        ModelAnalysis a(kGrid, 10.0, 8);
        a.model->set_DoubleProperty(pclSEARCH_RADIUS, 60.0);
        a.select({c.companion});
        a.model->set_OptionStatus(DO_NSTD_PATCH_LEVEL_STATS, true);
        qtr_test::ScopedLog logs;
        EXPECT_FALSE(a.model->Prepare(a.layer)) << "no " << c.what << " table was given";
        EXPECT_FALSE(logs.log->lines.empty());
    }
}

} // namespace
