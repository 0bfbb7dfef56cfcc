/*
 * Tests the batch loop of CEngine_BASE apart from any real analysis. ScriptedEngine replaces
 * DoStatistics with a function supplied by the test, which can keep a result, return a failure
 * code, request a cancel or throw. Proceed takes the grids of the model's batch in order, loads
 * each through the fake input service and passes it to the script. The tests then compare the
 * returned sets, the log lines, the reporter's status and the run outcome, which together tell a
 * completed, a cancelled and a halted run apart.
 */
#include "core/engine/engine_base.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/services/qtr_exception.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>

using namespace qtr;
using qtr_test::EngineWorld;

namespace {

// An engine whose analysis of a grid is scripted by its external name.
class ScriptedEngine : public CEngine_BASE {
public:
    using Script = std::function<int(ScriptedEngine&, std::shared_ptr<ILayer_INT32>)>;

    // The run counter is taken by reference, so engines built on the same variable number their
    // runs in one sequence. Without a reporter argument each engine gets a new one.
    ScriptedEngine(std::shared_ptr<IModel_CAT> model, int& run_id, Script script,
                   std::shared_ptr<IProgressReporter> reporter = Mk_ProgressReporter(false))
        : CEngine_BASE(std::move(model), run_id, std::move(reporter)), m_Script(std::move(script)) {
    }
    // These four ids name the model options that Cells_ON, Patch_ON, Class_ON and Lands_ON depend
    // on.
    int get_CellsLevelID() const override { return DO_NSTD_CELL_LEVEL_STATS; }
    int get_PatchLevelID() const override { return DO_NSTD_PATCH_LEVEL_STATS; }
    int get_ClassLevelID() const override { return DO_NSTD_CLASS_LEVEL_STATS; }
    int get_LandsLevelID() const override { return DO_NSTD_LANDS_LEVEL_STATS; }
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override {
        // Recorded before the script runs, so a grid whose script throws or is cancelled is listed
        // too.
        analysed.push_back(layer->get_LayerINFO()->get_NameEXTERNAL());
        return m_Script(*this, layer);
    }
    // The usual good ending: one result set named after the grid.
    int keep(std::shared_ptr<ILayer_INT32> layer) {
        // The set takes the grid's name at this moment; a later rename of the layer does not reach
        // the name the tests expect. What is pushed to m_Results is what Proceed returns, and 1 is
        // the code for success.
        auto rs = Mk_ResultsetSTD(get_RunID(), layer->get_LayerINFO()->get_NameEXTERNAL());
        rs->add_res_dbl(-1, -1, 10234, 1.0);
        m_Results.push_back(rs);
        return 1;
    }
    std::vector<std::wstring> analysed;

private:
    Script m_Script;
};

// Reduces the sets to their grid names, in order, so that one comparison checks both which grids
// were kept and their sequence.
std::vector<std::wstring> sources(ResultSets const& sets) {
    std::vector<std::wstring> out;
    for (auto const& s : sets)
        out.push_back(s->get_SourceName());
    return out;
}

ScriptedEngine::Script const good = [](ScriptedEngine& e, std::shared_ptr<ILayer_INT32> l) {
    return e.keep(l);
};

} // namespace

// The fake service returns null for bad.tif. That costs one log line at info level and no result,
// and the run still counts as completed, with two grids analysed out of three.
TEST(EngineBase, GridThatCannotBeLoadedIsSkipped) {
    EngineWorld w;
    w.batch({L"a.tif", L"bad.tif", L"c.tif"});
    ScriptedEngine engine(w.model, w.run_counter, good);
    auto const sets = engine.Proceed();
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"a.tif", L"c.tif"}));
    EXPECT_EQ(
        w.logs.log->texts(),
        (std::vector<std::wstring>{L"Starting run 1.", L"Analyzing file: a.tif",
                                   L"Analyzing file: bad.tif", L"Analysis failed for file: bad.tif",
                                   L"Analyzing file: c.tif", L"Run 1 ended."}));
    for (auto const& line : w.logs.log->lines)
        EXPECT_EQ(line.level, SEV_INFO);
    EXPECT_EQ(engine.get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
    auto const outcome = engine.get_RunOutcome();
    EXPECT_TRUE(outcome.completed);
    EXPECT_FALSE(outcome.halted);
    EXPECT_EQ(outcome.grids_analysed, 2);
}

TEST(EngineBase, RunReportsToTheReporterGivenAtConstruction) {
    EngineWorld w;
    w.batch({L"a.tif", L"b.tif"});
    auto reporter = Mk_ProgressReporter(false);
    ScriptedEngine engine(w.model, w.run_counter, good, reporter);
    EXPECT_EQ(engine.get_ProgressReporter(), reporter);
    EXPECT_EQ(reporter->get_Status(), ENGINE_NEW);
    engine.Proceed();
    EXPECT_EQ(reporter->get_Status(), ENGINE_FINISHED);
    // The file name is not cleared at the end: it still shows the last grid of the batch.
    EXPECT_EQ(reporter->get_FileName(), L"b.tif");
}

TEST(EngineBase, FailedAnalysisIsLoggedAndTheBatchGoesOn) {
    EngineWorld w;
    w.batch({L"a.tif", L"b.tif"});
    // A return code of 10 stands for a failed analysis. Unlike an exception it does not end the
    // batch, so b.tif is still analysed and is the one grid counted.
    ScriptedEngine engine(w.model, w.run_counter,
                          [](ScriptedEngine& e, std::shared_ptr<ILayer_INT32> l) {
                              if (std::wstring(l->get_LayerINFO()->get_NameEXTERNAL()) == L"a.tif")
                                  return 10;
                              return e.keep(l);
                          });
    EXPECT_EQ(sources(engine.Proceed()), (std::vector<std::wstring>{L"b.tif"}));
    EXPECT_TRUE(w.logs.log->has(L"Analysis failed for file: a.tif"));
    EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
}

// An empty batch is a normal run: it uses up a run number, logs its start and end and completes
// with zero grids. The second engine continues at 2 because both hold the same counter.
TEST(EngineBase, EmptyBatchAndSharedRunCounter) {
    EngineWorld w;
    w.batch({});
    ScriptedEngine first(w.model, w.run_counter, good);
    EXPECT_TRUE(first.Proceed().empty());
    EXPECT_EQ(first.get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
    ScriptedEngine second(w.model, w.run_counter, good);
    second.Proceed();
    EXPECT_EQ(w.logs.log->texts(),
              (std::vector<std::wstring>{L"Starting run 1.", L"Run 1 ended.", L"Starting run 2.",
                                         L"Run 2 ended."}));
    EXPECT_EQ(w.run_counter, 2);
    EXPECT_EQ(first.get_RunOutcome().grids_analysed, 0);
    EXPECT_TRUE(first.get_RunOutcome().completed);
}

TEST(EngineBase, CancelReturnsTheSetsFinishedSoFar) {
    EngineWorld w;
    w.batch({L"a.tif", L"b.tif", L"c.tif"});
    ScriptedEngine engine(
        w.model, w.run_counter, [](ScriptedEngine& e, std::shared_ptr<ILayer_INT32> l) {
            if (std::wstring(l->get_LayerINFO()->get_NameEXTERNAL()) == L"b.tif") {
                // What the run dialog's Cancel does mid-analysis.
                e.get_ProgressReporter()->set_Status(ENGINE_CANCEL_REQUESTED);
                // The request takes effect at this progress update. If the call returned as usual,
                // the script would go on and keep b.tif, which is expected neither in the sets nor
                // in the count.
                e.get_ProgressReporter()->set_Position(50);
            }
            return e.keep(l);
        });
    auto const sets = engine.Proceed();
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"a.tif"}));
    EXPECT_EQ(engine.analysed, (std::vector<std::wstring>{L"a.tif", L"b.tif"}));
    // c.tif is missing here, so the cancel also prevents the loading of later grids.
    EXPECT_EQ(w.io->loads, (std::vector<std::wstring>{L"a.tif", L"b.tif"}));
    EXPECT_TRUE(w.logs.log->has(L"Model execution cancelled by user."));
    EXPECT_FALSE(w.logs.log->has(L"Run 1 ended."));
    // A cancelled run ends with the same reporter status as a completed one; only the outcome
    // tells them apart.
    EXPECT_EQ(engine.get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
    auto const outcome = engine.get_RunOutcome();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.halted);
    EXPECT_EQ(outcome.grids_analysed, 1);
}

TEST(EngineBase, CancelBeforeTheNextGridIsAnnouncedStopsThere) {
    EngineWorld w;
    w.batch({L"a.tif", L"b.tif"});
    ScriptedEngine engine(w.model, w.run_counter,
                          [](ScriptedEngine& e, std::shared_ptr<ILayer_INT32> l) {
                              // No progress update follows within this script, so a.tif is
                              // finished and kept. The request is noticed before b.tif is loaded.
                              e.get_ProgressReporter()->set_Status(ENGINE_CANCEL_REQUESTED);
                              return e.keep(l);
                          });
    EXPECT_EQ(sources(engine.Proceed()), (std::vector<std::wstring>{L"a.tif"}));
    EXPECT_EQ(w.io->loads, (std::vector<std::wstring>{L"a.tif"}));
}

TEST(EngineBase, EveryExceptionBecomesOneLogLine) {
    struct Case {
        // Each case throws another type, and the expected line shows which handler took it. The
        // two texts of qtr_exception are joined inside the brackets, and a thrown string literal
        // is no std::exception, so it ends as the unknown error.
        std::function<void()> raise;
        enumSeverityLevel severity;
        std::wstring line;
    } const cases[] = {
        {[] { throw qtr_exception(L"Data error encountered: ", L"bad cell"); }, SEV_ERROR,
         L"[Data error encountered: bad cell]. Model execution halted."},
        {[] { throw std::bad_alloc(); }, SEV_ERROR,
         L"Quiltra cannot allocate memory for analysis. Model execution halted."},
        {[] { throw std::runtime_error("disk on fire"); }, SEV_ERROR,
         L"Unexpected error encountered: [disk on fire]. Model execution halted."},
        {[] { throw "Bad id or index"; }, SEV_ERROR,
         L"Unknown error encountered. Model execution halted."},
        {[] { throw user_interruption(L""); }, SEV_INFO, L"Model execution cancelled by user."},
    };
    for (auto const& c : cases) {
        EngineWorld w;
        w.batch({L"a.tif", L"b.tif", L"c.tif"});
        // Index 1 is b.tif. The entry is fetched before the run so that its name can be checked
        // after the failure.
        auto entry = w.model->get_GrdBatch()->get_Layer(1);
        ScriptedEngine engine(
            w.model, w.run_counter, [&](ScriptedEngine& e, std::shared_ptr<ILayer_INT32> l) {
                if (std::wstring(l->get_LayerINFO()->get_NameEXTERNAL()) == L"b.tif") {
                    // Renamed during its analysis, then the failure.
                    l->get_LayerINFO()->set_NameEXTERNAL(L"renamed.tif");
                    c.raise();
                }
                return e.keep(l);
            });
        auto const sets = engine.Proceed();
        EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"a.tif"})) << c.line;
        auto const& lines = w.logs.log->lines;
        EXPECT_GE(lines.size(), 1u);
        // EXPECT_GE does not leave the test, and back() on an empty list is undefined, so this
        // case is skipped and the next one still runs.
        if (lines.size() < 1u)
            continue;
        EXPECT_EQ(lines.back().text, c.line);
        EXPECT_EQ(lines.back().level, c.severity);
        // A failure must be logged as an error exactly once, and a user's cancel not at all.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](auto const& l) { return l.level == SEV_ERROR; }),
                  c.severity == SEV_ERROR ? 1 : 0);
        EXPECT_EQ(engine.get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
        // The script renamed the grid before it threw, so the old name shows that the entry is
        // restored on the failure path as well.
        EXPECT_EQ(std::wstring(entry->get_NameEXTERNAL()), L"b.tif");
        EXPECT_EQ(engine.get_RunOutcome().halted, c.severity == SEV_ERROR) << c.line;
        EXPECT_FALSE(engine.get_RunOutcome().completed);
    }
}

TEST(EngineBase, EntryNameIsRestoredAfterANormalEnd) {
    EngineWorld w;
    w.batch({L"a.tif"});
    auto entry = w.model->get_GrdBatch()->get_Layer(0);
    ScriptedEngine engine(w.model, w.run_counter,
                          [](ScriptedEngine& e, std::shared_ptr<ILayer_INT32> l) {
                              // The result is kept before the rename, so the set carries the
                              // original name.
                              int const r = e.keep(l);
                              l->get_LayerINFO()->set_NameEXTERNAL(L"other");
                              return r;
                          });
    engine.Proceed();
    EXPECT_EQ(std::wstring(entry->get_NameEXTERNAL()), L"a.tif");
}

// A level is on only if its option is set and at least one metric of that level is selected. The
// fixture starts with patch, class and landscape on, one metric each. The model is changed after
// the engine was built, so the switches have to follow its current state.
TEST(EngineBase, LevelSwitchesNeedOptionAndMetric) {
    EngineWorld w;
    ScriptedEngine engine(w.model, w.run_counter, good);
    EXPECT_TRUE(engine.Patch_ON());
    EXPECT_TRUE(engine.Class_ON());
    EXPECT_TRUE(engine.Lands_ON());
    EXPECT_FALSE(engine.Cells_ON());
    w.model->set_MetricStatus(10234, false); // option on, nothing selected
    EXPECT_FALSE(engine.Lands_ON());
    w.model->set_OptionStatus(DO_NSTD_CLASS_LEVEL_STATS, false); // selected, option off
    EXPECT_FALSE(engine.Class_ON());
    // Selects a cell metric while the cell option is still off, the reverse of the landscape case
    // above.
    w.model->set_MetricStatus(10379, true);
    EXPECT_FALSE(engine.Cells_ON());
    w.model->set_OptionStatus(DO_NSTD_CELL_LEVEL_STATS, true);
    EXPECT_TRUE(engine.Cells_ON());
}
