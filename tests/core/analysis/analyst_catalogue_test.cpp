/*
 * Runs the analyst with the whole metric catalogue or a small selection and checks which results
 * come out, rather than their exact values; one test checks the class adjacency text instead. The
 * catalogue's own grouping by level supplies both the selection and the expected ids, so a new
 * metric is covered without being listed here, apart from one fixed count. Results are keyed by
 * class index, patch id and metric id, with -1 where a class or patch does not apply. Tables and
 * options are configured before the analysis is prepared, because the selected metrics ask for
 * them.
 */
#include "analyst_fixture.h"
#include "grid_fixture.h"

#include "core/engine/resultset_std.h"

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace qtr;
using namespace qtr_test;

constexpr int B = 999; // background

// Three classes with background inside, a class met only outside (4) and a few patches of
// each class, 10 m cells.
std::vector<std::vector<int>> const kGrid = {
    {1, 1, 1, 2, 2, B}, {1, 1, 1, 2, 2, B},  {1, 1, 1, B, 3, 3},
    {B, B, 2, 2, 3, 3}, {3, B, 2, 2, 1, -4}, {3, B, B, 1, 1, -4},
};

// Lists the four classes of kGrid and the background value, so each table below has five rows and
// columns, in this order.
std::string const kTableHead = "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 4, 999)\n";

// Every table and number that the selected metrics ask for.
void configure(ModelAnalysis& a, TempFolder const& dir) {
    a.model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST,
                                dir.write("contrast.qsq", kTableHead + "0, 0.5, 0.25, 1, 1\n"
                                                                       "0.5, 0, 0.75, 1, 1\n"
                                                                       "0.25, 0.75, 0, 1, 1\n"
                                                                       "1, 1, 1, 0, 1\n"
                                                                       "1, 1, 1, 1, 0.5\n"));
    a.model->set_StringProperty(pclTABLE_PATH_SIMILARITY,
                                dir.write("similarity.qsq", kTableHead + "1, 0.5, 0.2, 0, 0\n"
                                                                         "0.5, 1, 0.4, 0, 0\n"
                                                                         "0.2, 0.4, 1, 0, 0\n"
                                                                         "0, 0, 0, 1, 0\n"
                                                                         "0, 0, 0, 0, 1\n"));
    // With 10 m cells the fixed edge depth is one cell, and the 30 m radius and threshold reach
    // three cells.
    a.model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
    a.model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 10.0);
    a.model->set_DoubleProperty(pclSEARCH_RADIUS, 30.0);
    a.model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 30.0);
    a.model->set_DoubleProperty(lMAX_CLASS_NUMBER, 10.0);
    a.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, 50.0);
}

// Groups metric ids by the number of their level: 2 for patches, 3 for classes, 4 for the
// landscape, which are the keys the tests use.
std::map<int, std::vector<int>> catalogue_by_level() {
    auto metrics = Mk_Metrics();
    std::map<int, std::vector<int>> out;
    for (int id : metrics->get_IDS())
        out[static_cast<int>(metrics->get_ByIDX(id)->get_Level())].push_back(id);
    return out;
}

std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(Catalogue, EveryMetricSelectedIsWrittenIntoTheStandardResultSet) {
    TempFolder dir;
    ModelAnalysis a(kGrid, 10.0, 4);
    configure(a, dir);
    auto levels = catalogue_by_level();
    for (int level : {2, 3, 4})
        for (int id : levels[level])
            a.model->set_MetricStatus(id, true);
    ASSERT_TRUE(a.prepare(true, true, true));
    auto set = Mk_ResultsetSTD(1, L"grid");
    auto analyst = Mk_QTRAnalyst(L"grid", a.layer, set, a.model, a.land);
    ASSERT_TRUE(analyst->Proceed(true, true, true));
    // The same values once more into the recording sink, to see their kinds.
    a.analyse(true, true, true);

    std::vector<int> land_ids;
    // These two belong to the landscape level and are selected like the rest, yet no result is
    // expected for them.
    for (int id : levels[4])
        if (id != lCPLAND && id != lCONNECTEDNESS)
            land_ids.push_back(id);
    // The fixed count catches a metric that vanishes from the catalogue, which would drop out of
    // both sides of the next comparison; a new landscape metric has to raise it.
    EXPECT_EQ(land_ids.size(), 116u);
    EXPECT_EQ(sorted(set->get_Metrics(-1, -1)), sorted(land_ids));

    std::vector<int> const classes = set->get_Classes();
    EXPECT_EQ(classes, sorted({a.idx(1), a.idx(2), a.idx(3)})) << "class 4 lies outside";
    std::size_t patches = 0;
    for (int cls : classes) {
        SCOPED_TRACE(cls);
        EXPECT_EQ(sorted(set->get_Metrics(cls, -1)), sorted(levels[3]));
        for (int pid : set->get_Patches(cls)) {
            // A negative id is the class's own row and not a patch; its metrics were compared
            // above.
            if (pid < 0)
                continue;
            ++patches;
            EXPECT_EQ(sorted(set->get_Metrics(cls, pid)), sorted(levels[2])) << "patch " << pid;
        }
    }
    EXPECT_EQ(patches, a.land->m_PatchRecords.size());

    // Every value is a number, a text or empty; none is infinite or not a number.
    std::size_t empties = 0;
    for (auto const& kv : a.sink->values) {
        SinkValue const& v = kv.second;
        if (v.kind == SinkValue::Empty) {
            ++empties;
            EXPECT_EQ(set->get_Result(std::get<0>(kv.first), std::get<1>(kv.first),
                                      std::get<2>(kv.first)),
                      L"N/A");
        }
        if (v.kind == SinkValue::Real) {
            EXPECT_TRUE(std::isfinite(v.value)) << "metric " << std::get<2>(kv.first);
        }
    }
    EXPECT_GT(empties, 0u) << "lone patches have no nearest neighbour";
    // No key beyond these may exist. Under the 4-neighbour rule kGrid has 3 classes with 2 patches
    // each, so the sum is 116 plus 3 times the class metrics plus 6 times the patch metrics.
    EXPECT_EQ(a.sink->values.size(),
              land_ids.size() + classes.size() * levels[3].size() + patches * levels[2].size());
}

// Classes drawn per cell give thousands of patches a class, so that rows, class sums and
// medians are formed on several threads; the files hold the bytes of one thread, whether
// the rows stay in memory or go to the spill file.
TEST(Catalogue, EveryMetricOnSeveralThreadsGivesTheFilesOfOne) {
    // A fixed seed and plain remainders, not a standard distribution, give the same grid with
    // every standard library: about a fifth background, the rest spread evenly over classes 1 to
    // 3.
    std::mt19937 rng(23);
    std::vector<std::vector<int>> grid(240, std::vector<int>(240));
    for (auto& row : grid)
        for (int& v : row)
            v = rng() % 5 == 0 ? B : 1 + int(rng() % 3);
    auto levels = catalogue_by_level();
    for (std::size_t spill : {std::size_t(0), std::size_t(1) << 16}) {
        SCOPED_TRACE(spill);
        // Declared inside the spill loop, so each spill size is compared with its own one-thread
        // run.
        std::wstring first;
        for (unsigned threads : {1u, 6u}) {
            SCOPED_TRACE(threads);
            Threads const count(threads);
            TempFolder dir;
            ModelAnalysis a(grid, 10.0, 4);
            configure(a, dir);
            for (int level : {2, 3, 4})
                for (int id : levels[level])
                    a.model->set_MetricStatus(id, true);
            ASSERT_TRUE(a.prepare(true, true, true));
            auto set = std::make_shared<CResultsetSTD>(1, L"grid", spill);
            ASSERT_TRUE(
                Mk_QTRAnalyst(L"grid", a.layer, set, a.model, a.land)->Proceed(true, true, true));
            // Makes sure that the grid is big enough for the work to be split among threads; a
            // smaller one could let the test pass without trying that.
            for (auto const& c : a.land->m_Classes) {
                if (c->m_IsLandscape) {
                    ASSERT_GT(c->m_Patches.size(), 4096u);
                }
            }
            std::wostringstream adj, cell, patch, cls, land;
            ASSERT_TRUE(set->export_ToTEXT(adj, cell, patch, cls, land));
            std::wstring const files = patch.str() + L"|" + cls.str() + L"|" + land.str();
            // The single thread comes first and sets the reference. The separators keep the text
            // from being empty, so the second run is sure to be compared.
            if (first.empty())
                first = files;
            else
                EXPECT_TRUE(files == first);
        }
    }
}

// Small and degenerate grids with every metric selected: means of 0, single cells, one
// class, no neighbours; a value is a number, a text or empty, never infinite or NaN.
TEST(Catalogue, NoValueOfADegenerateGridIsInfiniteOrNaN) {
    std::vector<std::vector<std::vector<int>>> const grids = {
        {{1}},
        {{1, 2}},
        {{1, 1}, {1, 1}},
        {{1, B, 1}, {B, B, B}, {1, B, 1}},
        {{1, B, 2}, {B, 3, B}, {2, B, 1}},
        {{B, B, B}, {B, 1, B}, {B, B, B}},
    };
    auto levels = catalogue_by_level();
    for (std::size_t g = 0; g < grids.size(); ++g)
        for (int rule : {4, 8}) {
            SCOPED_TRACE(::testing::Message() << "grid " << g << " rule " << rule);
            TempFolder dir;
            ModelAnalysis a(grids[g], 10.0, rule);
            configure(a, dir);
            for (int level : {2, 3, 4})
                for (int id : levels[level])
                    a.model->set_MetricStatus(id, true);
            // A recorded failure and continue instead of an assertion, so that one bad grid does
            // not hide the results of the others.
            if (!a.run()) {
                ADD_FAILURE() << "the analysis did not run";
                continue;
            }
            // Without this an empty sink would pass, as the loop below would have nothing to
            // check.
            EXPECT_FALSE(a.sink->values.empty());
            if (a.sink->values.empty())
                continue;
            for (auto const& kv : a.sink->values)
                if (kv.second.kind == SinkValue::Real) {
                    EXPECT_TRUE(std::isfinite(kv.second.value))
                        << "metric " << std::get<2>(kv.first) << " at (" << std::get<0>(kv.first)
                        << ", " << std::get<1>(kv.first) << ")";
                }
        }
}

TEST(Catalogue, UnselectedMetricsAreAbsentAndIdentityAlwaysWritten) {
    TempFolder dir;
    ModelAnalysis a(kGrid, 10.0, 8);
    configure(a, dir);
    // Two metrics of each level. The results must hold just these and the identity columns: LID at
    // every level, TYPE for classes and patches, PID for patches.
    a.select({pECON, pSIMI_LPS, cTECI, cDCORE_RA, lIJI, lENN_CV});
    ASSERT_TRUE(a.run());
    RecordingSink const& s = *a.sink;
    EXPECT_EQ(sorted(s.metrics(-1, -1)), sorted({lLID, lIJI, lENN_CV}));
    int const c1 = a.idx(1);
    EXPECT_EQ(sorted(s.metrics(c1, -1)), sorted({cLID, cTYPE, cTECI, cDCORE_RA}));
    for (auto const& p : a.land->m_PatchRecords)
        EXPECT_EQ(sorted(s.metrics(p->get_ClassID(), p->PatchID)),
                  sorted({pLID, pPID, pTYPE, pECON, pSIMI_LPS}));
}

TEST(Catalogue, ClassAdjacencyTextOfAModelGrid) {
    ModelAnalysis a({{1, 1, 2}, {1, B, 2}, {-4, 2, 2}}, 10.0, 4);
    a.select({lPR});
    ASSERT_TRUE(a.prepare(false, false, true));
    // Each row of a class inside adds up to four sides per cell: class 1 with 3 cells gives 4 + 1
    // + 1 + 6 = 12, class 2 with 4 cells 6 + 1 + 1 + 8 = 16. The cell of class 4 lies outside, so
    // its own row stays 0.
    auto matrix = a.land->gen_AdjMatrix(L"grid.asc", 3);
    EXPECT_EQ(matrix->get_RunID(), 3);
    // Class 1: 4 like sides (both ways), 1 side to class 2, 1 to class 4 outside, 2 to
    // the background inside and 4 to the frame. Class 2: 6 like sides, 1 to class 1, 1 to
    // class 4, 2 to the background inside, 6 to the frame.
    EXPECT_EQ(matrix->get_OutStr(), L"grid.asc \n"
                                    L"Class ID / ID, 1, 2, 4, background\n"
                                    L", 1,      4, 1, 1,      6\n"
                                    L", 2, 1,      6, 1,      8\n"
                                    L", 4, 0, 0,      0,      0\n");
}

} // namespace
