/*
 * Pins down what callers can observe of a model built by Mk_ModelCAT, together with its scenario,
 * its batch and the CTasks derived from it. Settings written through the model are read back from
 * the active scenario, and analysis type plus options are turned into the level flags of CTasks.
 * The metric tests then ask which families of work a selected metric needs. Tests that care about
 * notifications create qtr_test::Installed before the model or batch and read the calls its
 * tracker has recorded.
 */
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat_impl.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/model/tasks.h"
#include "core/services/layer_info.h"
#include "support/installed.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Calls = std::vector<bool>;

} // namespace

// The defaults asserted here matter beyond this test: the no-change checks for the setters write
// these same values back and expect silence.
TEST(Model, NewModelIdentity) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    EXPECT_EQ(model->get_ID(), 0);
    EXPECT_EQ(model->get_Name(), L"default");
    EXPECT_EQ(model->get_Description(), L"");
    EXPECT_EQ(model->get_Version(), L"4.2");
    EXPECT_EQ(model->GetModelType(), qtr::MODEL_TYPE_CAT);
    EXPECT_EQ(model->get_AnalysisType(), qtr::ANALYSIS_NSTD);
    EXPECT_FALSE(model->IsModified());
    EXPECT_FALSE(model->Changed());
    // Must be an ASSERT, because the next line indexes element 0 and would be undefined on an
    // empty list.
    ASSERT_EQ(model->get_Scenarios().size(), 1u);
    EXPECT_EQ(model->get_Scenarios()[0], model->get_ActiveScenario());
    EXPECT_EQ(model->get_ActiveScenario()->get_Name(), L"default");
    EXPECT_EQ(model->get_ActiveScenario()->get_Description(), L"");
    std::shared_ptr<qtr::ILayer_INT32> layer;
    // The return value and the layer are separate answers: the call reports success although a new
    // model has no layer to hand out, so callers must still test the pointer.
    EXPECT_TRUE(model->get_LayerLND(layer));
    EXPECT_FALSE(layer);
    EXPECT_TRUE(model->get_ClassMAP().empty());
    EXPECT_EQ(model->EdgeDepth(0), nullptr);
    EXPECT_EQ(model->EdgeContrast(), nullptr);
    EXPECT_FALSE(model->ClassDescriptors());
    // Seeded with a recognisable text so that an untouched output argument can be told from one
    // that was cleared. Both path calls answer 10 here, and the getter must leave the caller's
    // string alone.
    std::wstring path = L"kept";
    EXPECT_EQ(model->SetTablePath(qtr::pclTABLE_PATH_EDGE_DEPTH, L"/x"), 10);
    EXPECT_EQ(model->GetTablePath(qtr::pclTABLE_PATH_EDGE_DEPTH, path), 10);
    EXPECT_EQ(path, L"kept");
}

TEST(Model, IdentitySettersTellOnlyRealChanges) {
    qtr_test::Installed env;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    // A reference, not a copy, so it keeps showing new entries as the setters run and can be
    // cleared between phases.
    auto& calls = env.tracker->calls;

    // Every value in this group equals the current one. The scenario is selected once by index and
    // once by name, and both routes must notice that it is already active.
    model->set_Name(L"default");
    model->set_ID(0);
    model->set_Description(L"");
    model->set_AnalysisType(qtr::ANALYSIS_NSTD);
    model->set_ActiveScenario(0);
    model->set_ActiveScenario(std::wstring(L"default"));
    EXPECT_EQ(calls, Calls()) << "writing the value that is there tells nobody";

    // Differs from the current name only in the case of one letter, which must count as a change:
    // the comparison is exact.
    model->set_Name(L"Default");
    EXPECT_EQ(model->get_Name(), L"Default");
    model->set_ID(7);
    model->set_Description(L"forest fragments");
    // One entry per effective setter: name, ID and description give three.
    EXPECT_EQ(calls, Calls({true, true, true}));

    // Indices and names that select nothing are ignored.
    calls.clear();
    // With a single scenario the only valid index is 0, so 1 is the first index past the end and
    // -1 lies below the range.
    auto active = model->get_ActiveScenario();
    model->set_ActiveScenario(1);
    model->set_ActiveScenario(-1);
    model->set_ActiveScenario(std::wstring(L"none"));
    EXPECT_EQ(model->get_ActiveScenario(), active);
    EXPECT_EQ(calls, Calls());
}

// The tracker's exception must reach the caller with the old name still in place. Storing the name
// first and notifying afterwards, without undoing the write, would fail here.
TEST(Model, ThrowingTrackerLeavesTheIdentity) {
    qtr_test::Installed env;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    env.tracker->fail = true;
    EXPECT_THROW(model->set_Name(L"other"), std::runtime_error);
    EXPECT_EQ(model->get_Name(), L"default");
}

// The return value says whether the flag flipped, not what it is now: false to true gives true,
// true to true gives false, true to false gives true again. None of these flips is reported to the
// tracker, unlike the identity setters.
TEST(Model, ModifiedFlagAnswersWhetherItChanged) {
    qtr_test::Installed env;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    EXPECT_TRUE(model->SetModified(true));
    EXPECT_FALSE(model->SetModified(true));
    EXPECT_TRUE(model->IsModified());
    EXPECT_TRUE(model->SetModified(false));
    EXPECT_TRUE(env.tracker->calls.empty());
}

TEST(Model, AnalysisTypeLivesInTheNumericParameter) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(qtr::ANALYSIS_PUPP);
    EXPECT_EQ(model->get_AnalysisType(), qtr::ANALYSIS_PUPP);
    // The type has no second copy to keep in step: the setter's effect is visible as the integer
    // value 5 under ANALYSIS_TYPE.
    EXPECT_EQ(model->get_IntegerProperty(qtr::ANALYSIS_TYPE, 0), 5);
    // Set behind the model's back, the numeric still decides.
    model->set_DoubleProperty(qtr::ANALYSIS_TYPE, 2.9);
    // The stored 2.9 is cut to 2, not rounded to 3, before it is taken as an analysis type.
    EXPECT_EQ(model->get_AnalysisType(), qtr::ANALYSIS_XMWA);
}

TEST(Model, SettingsGoToTheActiveScenario) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    // Taken before any write, so the checks below prove that the model's setters reach this very
    // scenario's numerics, options, strings and metrics.
    auto scenario = model->get_ActiveScenario();
    model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 4);
    model->set_OptionStatus(qtr::AUTO_SAVE_RESULTS, true);
    model->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"/out/run");
    EXPECT_EQ(model->SetMetricStatus(qtr::pAREA, true), 1);
    EXPECT_EQ(scenario->Numerics()->get_ValueINT32(qtr::NEIGHBORHOOD_RULE), 4);
    EXPECT_TRUE(scenario->Options()->get_Status(qtr::AUTO_SAVE_RESULTS));
    EXPECT_EQ(scenario->Strings()->get_String(qtr::OUTPUT_FOLDER_PATH), L"/out/run");
    EXPECT_TRUE(model->get_MetricStatus(qtr::pAREA, 2));
    EXPECT_EQ(model->get_MetricCount(2, true), 1);
    EXPECT_EQ(scenario->get_MetricCount(2, true), 1);
    // Only equality is required of the maps for levels 1 and 4; the selected pAREA is looked for
    // at level 2.
    EXPECT_EQ(model->get_MetricMAP(1), model->get_MetricMAP(4));
    EXPECT_EQ(model->get_MetricMAP(2).count(qtr::pAREA), 1u);
}

TEST(Model, BatchIsMadeOnceAndShared) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto batch = model->get_GrdBatch();
    // Stops the test before the batch is dereferenced. The last check compares the two results, so
    // a getter that built a new batch per call would fail.
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->idx_end(), 0);
    EXPECT_EQ(model->get_GrdBatch(), batch);
}

TEST(Batch, ListEditsTellTheTrackerClearDoesNot) {
    qtr_test::Installed env;
    auto batch = qtr::Mk_GrdBatch();
    auto a = qtr::Mk_LayerInfoINT32(nullptr, true);
    auto b = qtr::Mk_LayerInfoINT32(nullptr, true);
    a->set_NameEXTERNAL(L"a");
    b->set_NameEXTERNAL(L"b");
    // The list goes a, b, a; removing index 0 leaves b, a; replacing index 1 leaves b, b. The same
    // layer may therefore appear more than once, and removal shifts later entries down. Three
    // adds, one removal and one replacement make the five notifications.
    batch->add_Layer(a);
    batch->add_Layer(b);
    batch->add_Layer(a);
    batch->rem_Layer(0);
    batch->rep_Layer(1, b);
    EXPECT_EQ(env.tracker->calls, Calls({true, true, true, true, true}));
    ASSERT_EQ(batch->idx_end(), 2);
    EXPECT_EQ(batch->get_Layer(0), b);
    EXPECT_EQ(batch->get_Layer(1), b);
    batch->get_Layer(0)->set_NameEXTERNAL(L"renamed");
    EXPECT_STREQ(b->get_NameEXTERNAL(), L"renamed") << "elements are shared, not copied";
    // Emptying the list is silent: the tracker still holds the five earlier entries.
    batch->clear();
    EXPECT_EQ(batch->idx_end(), 0);
    EXPECT_EQ(env.tracker->calls.size(), 5u);
}

TEST(Tasks, LevelsFollowTheAnalysisType) {
    struct Case {
        int type;
        bool cell, patch, cls, land;
    };
    // Every option on: what each type reads decides.
    const Case cases[] = {
        {1, true, true, true, true},      {2, false, false, true, true},
        {3, true, true, true, true},      {4, true, true, true, true},
        {5, true, true, true, true},      {6, true, true, true, true},
        {7, true, true, true, true},      {8, true, false, false, false},
        {9, true, false, false, false},   {0, false, false, false, false},
        {10, false, false, false, false},
    };
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    for (int id : model->get_ActiveScenario()->Options()->get_IDS())
        model->set_OptionStatus(id, true);
    // One model serves all rows, with only the analysis type changing. Types 0 and 10 lie outside
    // the 1 to 9 that have levels, and must yield none even with every option on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        model->set_AnalysisType(static_cast<qtr::enumAnalysisType>(c.type));
        // Built anew in each round, after the type is set, so the flags reflect the current row.
        const qtr::CTasks t(model);
        EXPECT_EQ(t.m_Cell, c.cell);
        EXPECT_EQ(t.m_Patch, c.patch);
        EXPECT_EQ(t.m_Class, c.cls);
        EXPECT_EQ(t.m_Land, c.land);
    }

    // Each type's own options, one at a time: the right switch for the right level.
    struct Switch {
        int type, option;
        bool cell, patch, cls, land;
    };
    // Rows with four false values are the negative cases: type 2 ignores its own cell switch, and
    // type 7 ignores the class switch that carries the RWOV name used by type 6.
    const Switch switches[] = {
        {1, qtr::DO_NSTD_CELL_LEVEL_STATS, true, false, false, false},
        {1, qtr::DO_NSTD_LANDS_LEVEL_STATS, false, false, false, true},
        {2, qtr::DO_XMWA_CELL_LEVEL_STATS, false, false, false, false},
        {2, qtr::DO_XMWA_LANDS_LEVEL_STATS, false, false, false, true},
        {3, qtr::DO_XUPT_PATCH_LEVEL_STATS, false, true, false, false},
        {4, qtr::DO_XUNI_CLASS_LEVEL_STATS, false, false, true, false},
        {5, qtr::DO_PUPP_CELL_LEVEL_STATS, true, false, false, false},
        {5, qtr::DO_PUPP_LANDS_LEVEL_STATS, false, false, false, true},
        {6, qtr::DO_RWOV_PATCH_LEVEL_STATS, false, true, false, false},
        {7, qtr::DO_RNOV_CLASS_LEVEL_STATS, false, false, true, false},
        {7, qtr::DO_RWOV_CLASS_LEVEL_STATS, false, false, false, false},
        {8, qtr::DO_UNIK_CELL_LEVEL_STATS, true, false, false, false},
        {9, qtr::DO_XMWK_CELL_LEVEL_STATS, true, false, false, false},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.option);
        // A fresh model keeps the previous row's option from leaking in. It also means that a
        // default option which turned on another level for that type would show up as a failure.
        auto m = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        m->set_AnalysisType(static_cast<qtr::enumAnalysisType>(s.type));
        m->set_OptionStatus(s.option, true);
        const qtr::CTasks t(m);
        EXPECT_EQ(t.m_Cell, s.cell);
        EXPECT_EQ(t.m_Patch, s.patch);
        EXPECT_EQ(t.m_Class, s.cls);
        EXPECT_EQ(t.m_Land, s.land);
    }
}

TEST(Tasks, FamilyQuestions) {
    struct Case {
        int metric;
        bool patch, cls, land; // levels passed to the three level-bound questions
        bool nne, prox, gyrate, sim, edge, core;
    };
    // For the level-bound questions the metric's own level must be on: pSIMI with only patch on
    // needs similarity work, but with class and land on and patch off it does not. A shared name
    // does not imply a shared family: cCPLAND counts as core, lCPLAND does not. pAREA_CSD belongs
    // to none of the six, even with all levels on.
    const Case cases[] = {
        // The first three look at every level whatever the switches.
        {qtr::lENN_CV, false, false, false, true, false, false, false, false, false},
        {qtr::cPROX_AM, false, false, false, false, true, false, false, false, false},
        {qtr::pGYRATE, false, false, false, false, false, true, false, false, false},
        // A companion score counts like the family's patch metric.
        {qtr::pPROX_CSD, true, true, true, false, true, false, false, false, false},
        {qtr::pGYRATE_LPS, false, false, false, false, false, true, false, false, false},
        {qtr::pENN_CPS, false, false, false, true, false, false, false, false, false},
        {qtr::pSIMI_LSD, true, false, false, false, false, false, true, false, false},
        {qtr::pECON_CSD, true, false, false, false, false, false, false, true, false},
        {qtr::pNCORE_LPS, true, false, false, false, false, false, false, false, true},
        {qtr::pCAI_CPS, true, false, false, false, false, false, false, false, true},
        {qtr::pAREA_CSD, true, true, true, false, false, false, false, false, false},
        // The last three only on a switched-on level.
        {qtr::pSIMI, true, false, false, false, false, false, true, false, false},
        {qtr::pSIMI, false, true, true, false, false, false, false, false, false},
        {qtr::lSIMI_SD, false, false, true, false, false, false, true, false, false},
        {qtr::cCWED, false, true, false, false, false, false, false, true, false},
        {qtr::lTECI, false, false, true, false, false, false, false, true, false},
        {qtr::pECON, false, true, true, false, false, false, false, false, false},
        {qtr::pNCORE, true, false, false, false, false, false, false, false, true},
        {qtr::cCPLAND, false, true, false, false, false, false, false, false, true},
        {qtr::lCPLAND, false, false, true, false, false, false, false, false, false},
        {qtr::lDCAD, false, false, true, false, false, false, false, false, true},
        {qtr::cCAI_CV, false, true, false, false, false, false, false, false, true},
        {qtr::pCORE_CSD, true, true, true, false, false, false, false, false, true},
        {qtr::pCORE_CSD, false, true, true, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        // If the selection failed, the rows' many false expectations would pass for the wrong
        // reason. Such a row is reported and skipped, and the remaining rows still run.
        if (auto const got = model->SetMetricStatus(c.metric, true); got != 1) {
            ADD_FAILURE() << "selecting the metric gave " << got;
            continue;
        }
        EXPECT_EQ(model->IsNNERequested(), c.nne);
        EXPECT_EQ(model->IsProxRequested(), c.prox);
        EXPECT_EQ(model->IsGyrateRequested(), c.gyrate);
        // The levels come straight from the row as arguments, so no option or analysis type has to
        // be set up for these three questions.
        EXPECT_EQ(model->IsSimRequested(c.patch, c.cls, c.land), c.sim);
        EXPECT_EQ(model->IsEdgeRequested(c.patch, c.cls, c.land), c.edge);
        EXPECT_EQ(model->IsCoreRequested(c.patch, c.cls, c.land), c.core);
    }
}
