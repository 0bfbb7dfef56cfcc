/*
 * Runs the real CEngine_NSTD on tiny grids held in memory and checks its results, its patch id
 * files and the text files written from a run. The path goes from the batch through Proceed to the
 * result sets, then into a result store and from there to one file per level. Two helper classes
 * place a cancel inside the scan of a chosen grid. The last tests cover the builders, which create
 * an engine for a requested analysis type and pass on the shared run counter.
 */
#include "core/engine/engine_nstd.h"
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/sampling/aoi_engine.h"
#include "core/sampling/kernel_engine.h"
#include "core/sampling/mwa_engine.h"
#include "core/sampling/points_engine.h"
#include "core/sampling/tiles_engine.h"
#include "core/session/engine_builders.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace qtr;
using qtr_test::EngineWorld;

namespace {

// Requests a cancel the moment the scan announces itself, as a user pressing Cancel
// while the patches are being found.
class CancelOnScan : public CProgressReporter {
public:
    void set_Message(wchar_t const* text) override {
        // The status is set before the base class handles the message, so the request already
        // stands when the scan goes on.
        if (std::wstring(text) == L"Scanning landscape for patches.")
            set_Status(ENGINE_CANCEL_REQUESTED);
        CProgressReporter::set_Message(text);
    }
};

class CancellingEngine : public CEngine_NSTD {
public:
    CancellingEngine(std::shared_ptr<IModel_CAT> model, int& run_id, int cancel_at)
        : CEngine_NSTD(std::move(model), run_id), m_CancelAt(cancel_at) {}
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override {
        // Counts from 1, so cancel_at 2 means the second grid. Earlier grids run with the ordinary
        // reporter. The replacement happens before the base analysis starts, since the scan
        // message must reach the new reporter.
        if (++m_Grid == m_CancelAt)
            m_Reporter = std::make_shared<CancelOnScan>();
        return CEngine_NSTD::DoStatistics(layer);
    }

private:
    int m_CancelAt;
    int m_Grid = 0;
};

std::vector<std::wstring> sources(ResultSets const& sets) {
    std::vector<std::wstring> out;
    for (auto const& s : sets)
        out.push_back(s->get_SourceName());
    return out;
}

} // namespace

// The suffix _id and the rule go before the last dot of the last path part. A dot in a directory
// name does not count, as in a.b/c, nor does one that starts the name, as in .hidden; then the
// suffix goes at the end. For c.tar.gz only .gz is treated as the extension.
TEST(EngineNSTD, PatchIdFileNames) {
    struct Case {
        std::wstring name;
        int rule;
        std::wstring expected;
    } const cases[] = {
        {L"lake.tif", 8, L"lake_id8.tif"},
        {L"lake", 4, L"lake_id4"},
        {L"a.b/c", 8, L"a.b/c_id8"},
        {L"c.tar.gz", 8, L"c.tar_id8.gz"},
        {L"c.", 8, L"c_id8."},
        {L"/d/.hidden", 8, L"/d/.hidden_id8"},
        {L"/d/..", 4, L"/d/.._id4"},
        {L"/data/x.y/lake.asc", 4, L"/data/x.y/lake_id4.asc"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(CEngine_NSTD::Mk_PathPID(c.name, c.rule), c.expected) << c.name;
}

TEST(EngineNSTD, RunsTheBatchAndSkipsAGridThatCannotBeLoaded) {
    EngineWorld w;
    w.batch({L"a.tif", L"bad.tif", L"c.tif"});
    CEngine_NSTD engine(w.model, w.run_counter);
    auto const sets = engine.Proceed();
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"a.tif", L"c.tif"}));
    EXPECT_TRUE(w.logs.log->has(L"Analysis failed for file: bad.tif"));
    for (auto const& s : sets) {
        EXPECT_EQ(s->get_RunID(), 1);
        EXPECT_NE(s->get_AdjMatrix(), nullptr);
        // Levels 2, 3 and 4 are patch, class and landscape, the three that the fixture switches
        // on.
        EXPECT_TRUE(s->has_Level(2));
        EXPECT_TRUE(s->has_Level(3));
        EXPECT_TRUE(s->has_Level(4));
    }
    EXPECT_TRUE(engine.get_RunOutcome().completed);
    EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 2);
    EXPECT_TRUE(w.io->saved.empty()); // patch-id output is off
    for (auto const& t : w.logs.log->texts())
        EXPECT_EQ(t.find(L"Patch ID"), std::wstring::npos) << t;
}

TEST(EngineNSTD, SwitchedOffLevelIsNotWritten) {
    EngineWorld w;
    // A landscape metric is selected, but the level is off.
    w.model->set_OptionStatus(DO_NSTD_LANDS_LEVEL_STATS, false);
    w.batch({L"a.tif"});
    CEngine_NSTD engine(w.model, w.run_counter);
    auto const sets = engine.Proceed();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets[0]->has_Level(2));
    EXPECT_TRUE(sets[0]->has_Level(3));
    EXPECT_FALSE(sets[0]->has_Level(4));
}

TEST(EngineNSTD, GridWithoutLandscapeStillWritesItsPatchIds) {
    EngineWorld w;
    // 999 is the background value that FakeIO gives to each grid, so no cell belongs to a class.
    w.io->rows = {{999, 999}, {999, 999}};
    w.model->set_OptionStatus(GENERATE_PATCH_ID_FILE, true);
    w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, 4);
    // The model refuses such a grid before its analysis; the engine must cope anyway.
    auto layer = w.io->Load_LayerINT32(qtr_test::grid_entry(L"/d/empty.tif"));
    // DoStatistics is called directly below, without the batch loop, so the test hands the grid to
    // the model itself.
    w.model->set_LayerLND(layer, true);
    CEngine_NSTD engine(w.model, w.run_counter);
    EXPECT_EQ(engine.DoStatistics(layer), 10);
    // The batch was never filled, so this run adds nothing, and an empty answer shows that the
    // failed analysis left no result behind.
    EXPECT_TRUE(engine.Proceed().empty()); // nothing was kept for the grid
    EXPECT_EQ(w.io->saved, (std::vector<std::wstring>{L"/d/empty_id4.tif"}));
    EXPECT_TRUE(w.logs.log->has(L"Patch ID file saved as: /d/empty_id4.tif"));
    EXPECT_TRUE(w.logs.log->has(
        L"This dataset does not contain a landscape, please review the file content."));
    ASSERT_EQ(w.io->saved_layers.size(), 1u);
    // The saved layer names the grid it was made from, although its file has a new name.
    EXPECT_EQ(std::wstring(w.io->saved_layers[0]->get_LayerINFO()->get_FileORG()), L"/d/empty.tif");
}

TEST(EngineNSTD, PatchIdFileThatCannotBeSavedIsLoggedAndCounted) {
    EngineWorld w;
    // Any save now returns 10 instead of 1. The engine logs this as an error but does not halt:
    // the grid keeps its result set and is counted both as analysed and as unwritten.
    w.io->save_result = 10;
    w.model->set_OptionStatus(GENERATE_PATCH_ID_FILE, true);
    w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, 8);
    w.batch({L"a.tif"});
    CEngine_NSTD engine(w.model, w.run_counter);
    EXPECT_EQ(engine.Proceed().size(), 1u);
    EXPECT_TRUE(w.logs.log->has(SEV_ERROR, L"Failed to save Patch ID file as: a_id8.tif"));
    // The results are still there; the program ends with "not written" for the grid.
    EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
    EXPECT_EQ(engine.get_RunOutcome().rasters_unwritten, 1);
}

TEST(EngineNSTD, CancelDuringTheScanKeepsEarlierGrids) {
    EngineWorld w;
    w.batch({L"a.tif", L"b.tif", L"c.tif"});
    // The cancel falls into the scan of b.tif. a.tif is already kept, and c.tif is never loaded.
    CancellingEngine engine(w.model, w.run_counter, 2);
    auto const sets = engine.Proceed();
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"a.tif"}));
    EXPECT_TRUE(w.logs.log->has(L"Model execution cancelled by user."));
    EXPECT_FALSE(w.logs.log->has(L"Run 1 ended."));
    EXPECT_EQ(w.io->loads, (std::vector<std::wstring>{L"a.tif", L"b.tif"}));
    EXPECT_TRUE(engine.get_RunOutcome().cancelled);
}

TEST(EngineNSTD, ResultFilesOfARun) {
    // Two grids of rows "1 1 2 / 1 2 2", 10 m cells: two patches of three cells each.
    EngineWorld w;
    qtr_test::TempDir dir;
    w.batch({L"a.tif", L"b.tif"});
    CEngine_NSTD engine(w.model, w.run_counter);
    auto sets = engine.Proceed();
    ASSERT_EQ(sets.size(), 2u);
    auto store = Mk_ResultStore();
    store->append(sets);
    ASSERT_TRUE(store->has_adj(1));
    CResultPaths paths(dir.file("run"));
    // The output paths are settled before COutFiles receives them.
    ASSERT_TRUE(paths.solve_Conflicts());
    {
        // The level switches decide which files are wanted. The inner block ends the life of files
        // before the texts are read back below.
        COutFiles files(paths, engine.Cells_ON(), engine.Patch_ON(), engine.Class_ON(),
                        engine.Lands_ON(), store->has_adj(1));
        ASSERT_TRUE(store->save_run(files, 1));
    }
    // A patch has three cells of 10 m by 10 m, 300 square metres, which is written as 0.0300
    // hectares.
    EXPECT_EQ(qtr_test::read_File(dir.path() / "run.patch"),
              "LID , PID , TYPE , AREA\n"
              "a.tif ,            1 , cls_1 ,       0.0300\n"
              "a.tif ,            2 , cls_2 ,       0.0300\n"
              "b.tif ,            1 , cls_1 ,       0.0300\n"
              "b.tif ,            2 , cls_2 ,       0.0300\n");
    // Each class consists of a single patch, so the class areas equal the patch areas above.
    EXPECT_EQ(qtr_test::read_File(dir.path() / "run.class"), "LID , TYPE , CA\n"
                                                             "a.tif , cls_1 ,       0.0300\n"
                                                             "a.tif , cls_2 ,       0.0300\n"
                                                             "b.tif , cls_1 ,       0.0300\n"
                                                             "b.tif , cls_2 ,       0.0300\n");
    // The landscape area is the sum of both classes, 0.0300 + 0.0300.
    EXPECT_EQ(qtr_test::read_File(dir.path() / "run.land"), "LID , TA\n"
                                                            "a.tif ,       0.0600\n"
                                                            "b.tif ,       0.0600\n");
    // Counts cell sides. Class 1 has two inner pairs, each counted from both cells, which gives 4;
    // three sides touch class 2 and five lie on the outer border, which counts as background.
    // Together that is 12, four sides for each of three cells. Class 2 mirrors this.
    std::string const adj = "Class ID / ID, 1, 2, background\n"
                            ", 1,      4, 3,      5\n"
                            ", 2, 3,      4,      5\n";
    EXPECT_EQ(qtr_test::read_File(dir.path() / "run.adj"), "a.tif \n" + adj + "b.tif \n" + adj);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "run.cell")); // no cell level here
}

TEST(EngineBuilders, RegistrationAndTypes) {
    std::vector<std::shared_ptr<IEngineBuilder>> list;
    register_Builders(list);
    // Registration order is type order; each builder answers its own type only.
    using Check = bool (*)(IQTR_Engine*);
    const struct {
        enumAnalysisType type;
        Check is_class;
    } registered[] = {
        {ANALYSIS_NSTD, [](IQTR_Engine* e) { return dynamic_cast<CEngine_NSTD*>(e) != nullptr; }},
        {ANALYSIS_XMWA, [](IQTR_Engine* e) { return dynamic_cast<CEngine_XMWA*>(e) != nullptr; }},
        {ANALYSIS_XUPT, [](IQTR_Engine* e) { return dynamic_cast<CEngine_XUPT*>(e) != nullptr; }},
        {ANALYSIS_XUNI, [](IQTR_Engine* e) { return dynamic_cast<CEngine_XUNI*>(e) != nullptr; }},
        {ANALYSIS_PUPP, [](IQTR_Engine* e) { return dynamic_cast<CEngine_PUPP*>(e) != nullptr; }},
        {ANALYSIS_RWOV, [](IQTR_Engine* e) { return dynamic_cast<CEngine_RWOV*>(e) != nullptr; }},
        {ANALYSIS_RNOV, [](IQTR_Engine* e) { return dynamic_cast<CEngine_RNOV*>(e) != nullptr; }},
        {ANALYSIS_UNIK,
         [](IQTR_Engine* e) {
             // dynamic_cast also accepts derived classes, so the second test makes sure that the
             // engine is not an XMWK one.
             return dynamic_cast<CEngine_UNIK*>(e) != nullptr &&
                    dynamic_cast<CEngine_XMWK*>(e) == nullptr;
         }},
        {ANALYSIS_XMWK, [](IQTR_Engine* e) { return dynamic_cast<CEngine_XMWK*>(e) != nullptr; }},
    };
    // Must hold before the loops, because i indexes both lists.
    ASSERT_EQ(list.size(), std::size(registered));
    EngineWorld w;
    // The range holds more values than there are registered types, so it includes some that every
    // builder has to answer with null.
    for (int type = 0; type <= 10; ++type) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto engine =
                list[i]->mk_Engine(static_cast<enumAnalysisType>(type), w.model, w.run_counter);
            if (type == registered[i].type)
                EXPECT_TRUE(registered[i].is_class(engine.get())) << type;
            else
                EXPECT_EQ(engine, nullptr) << type << " from builder " << i;
        }
    }
    // Registering again appends to the list; it neither clears it nor drops duplicates.
    register_Builders(list);
    EXPECT_EQ(list.size(), 2 * std::size(registered));
}

TEST(EngineBuilders, EnginesOfOneSessionShareTheRunCounter) {
    EngineWorld w;
    w.batch({L"a.tif"});
    std::vector<std::shared_ptr<IEngineBuilder>> list;
    register_Builders(list);
    auto first = list[0]->mk_Engine(ANALYSIS_NSTD, w.model, w.run_counter);
    auto second = list[0]->mk_Engine(ANALYSIS_NSTD, w.model, w.run_counter);
    // Both engines exist before either runs, so the number is taken from the shared counter when
    // Proceed is called, not at construction.
    EXPECT_EQ(first->Proceed().at(0)->get_RunID(), 1);
    EXPECT_EQ(second->Proceed().at(0)->get_RunID(), 2);
}
