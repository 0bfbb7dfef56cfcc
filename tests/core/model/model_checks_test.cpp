/*
 * Starts from analysis models that can run, changes a setting or two in each, and pins down what
 * Check() accepts, what it refuses and the exact text it logs. complete() supplies the passing
 * model for types 1 to 9, and most tests are tables whose rows hold a change to apply and the
 * messages to expect. Errors are read at severity 2 and progress lines at severity 4, and they are
 * compared as whole lists, so an extra, lost or reordered message fails too. Each case installs
 * its own environment before it builds the model, which gives it an empty log.
 */
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = std::shared_ptr<qtr::IModel_CAT>;
using Texts = std::vector<std::wstring>;

// These texts are compared in full, so a new wording in the checks has to be made here as well.
// They stand as named constants because many rows expect the same message.
const std::wstring kNoLevel =
    L"No level selected for the analysis, please select at least one level.";
const std::wstring kNoPatch = L"No metrics selected for the patch level.";
const std::wstring kNoClass = L"No metrics selected for the class level.";
const std::wstring kNoLand = L"No metrics selected for the landscape level.";
const std::wstring kNoCell = L"No metrics selected for the cell level.";
// Logged at severity 4, as are kOk, kCannot and kUnknown below. The remaining texts of this group
// are errors of severity 2.
const std::wstring kChecking = L"Checking model consistency";
const std::wstring kSingle = L"Wrong number of layers in the batch list. This analysis type only "
                             L"supports single layer runs.";
const std::wstring kNoPointTable = L"No point table provided for the analysis. Please correct the "
                                   L"sampling parameters and try again.";
const std::wstring kNoPointGrid = L"No point grid provided for the analysis. Please correct the "
                                  L"sampling parameters and try again.";
const std::wstring kNoTileGrid = L"No tile grid provided for the analysis. Please correct the "
                                 L"sampling parameters and try again.";
const std::wstring kNoInput = L"No input layers selected.";
const std::wstring kAutoSave = L"Autosaving results requires a base file path.";
const std::wstring kRule = L"The neighbour rule (NEIGHBORHOOD_RULE) must be 4 or 8.";
const std::wstring kOk = L"Model consistency check: OK";
const std::wstring kCannot = L"Model cannot run in current configuration.";
const std::wstring kUnknown = L"Unknown or unsupported analysis type.";

// Replaces the grids of the model with count new ones, so calling it again after complete()
// changes the number and does not add to it. With 0 the batch stays empty. Nothing creates the
// named files, so the checks cannot depend on reading them.
void set_grids(const Model& m, int count) {
    auto batch = m->get_GrdBatch();
    batch->clear();
    for (int i = 0; i < count; ++i) {
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL((L"/data/grid" + std::to_wstring(i) + L".asc").c_str());
        batch->add_Layer(info);
    }
}

// The patch-level switch of each type that has one, indexed by type.
int patch_option(int type) {
    // Each analysis type has its own set of level switches, so turning on the switch of one type
    // does not select a level for another.
    switch (type) {
    case 1:
        return qtr::DO_NSTD_PATCH_LEVEL_STATS;
    case 3:
        return qtr::DO_XUPT_PATCH_LEVEL_STATS;
    case 4:
        return qtr::DO_XUNI_PATCH_LEVEL_STATS;
    case 5:
        return qtr::DO_PUPP_PATCH_LEVEL_STATS;
    case 6:
        return qtr::DO_RWOV_PATCH_LEVEL_STATS;
    case 7:
        return qtr::DO_RNOV_PATCH_LEVEL_STATS;
    default:
        // Types 2, 8 and 9 end up here. complete() gives them branches of their own and does not
        // ask for their patch switch.
        return 0;
    }
}

// A model of the type that can run: one grid, one level with one metric and whatever
// the type needs besides.
Model complete(int type) {
    // The base of every case: the tests change this model afterwards, so whatever they see refused
    // is due to their change. It must therefore pass Check() for each type from 1 to 9, which the
    // first test confirms.
    auto m = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    m->set_AnalysisType(static_cast<qtr::enumAnalysisType>(type));
    set_grids(m, 1);
    switch (type) {
    // Moving windows get the class level, since type 2 accepts only class and landscape as levels.
    case 2:
        m->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::cCA, true);
        break;
    case 8:
        m->set_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::xKDIVI, true);
        // Kernel metrics need a bandwidth above 0. Without this line types 8 and 9 would be
        // refused with kBandwidth.
        m->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, 500.0);
        break;
    case 9:
        m->set_OptionStatus(qtr::DO_XMWK_CELL_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::xKDIVI, true);
        m->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, 500.0);
        break;
    default:
        m->set_OptionStatus(patch_option(type), true);
        m->set_MetricStatus(qtr::pAREA, true);
        break;
    }
    // Set for all types, though only type 3 needs the tile grid and type 5 the point table. The
    // other types pass with them as well, so no branch is needed.
    m->set_StringProperty(qtr::XUPT_GRID_INFO, L"/data/tiles.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
    m->set_StringProperty(qtr::PUPP_TABLE_PATH, L"/data/points.qpt");
    return m;
}

// One row of a table: the type to build, what to do to the complete model, and the errors that
// must follow. The table of passing cases further down uses the same type with an empty error
// list.
struct Refusal {
    const char* what;
    int type;
    std::function<void(const Model&)> change;
    Texts errors; // severity 2, in order
};

void autosave_without_path(const Model& m) {
    // The switch is enough to cause the error, because complete() sets no base path.
    m->set_OptionStatus(qtr::AUTO_SAVE_RESULTS, true);
}

// Most rows break one thing, so that each message is tied to its cause. An empty batch gives two
// errors for types such as 2 and 7, since 0 grids are no input and also not the single layer
// required. The message lists are in the order in which the checks run.
const Refusal kRefusals[] = {
    {"type 1, empty batch", 1, [](const Model& m) { set_grids(m, 0); }, {kNoInput}},
    {"type 1, only the cell switch",
     1,
     [](const Model& m) {
         // A cell switch with a cell metric does not count as a level for type 1, so the model is
         // treated as having no level at all.
         m->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, false);
         m->set_OptionStatus(qtr::DO_NSTD_CELL_LEVEL_STATS, true);
         m->set_MetricStatus(qtr::xKSIMI, true);
     },
     {kNoLevel}},
    {"type 1, every level without metrics",
     1,
     [](const Model& m) {
         // Three levels are on and none has a metric. Each is reported by itself, in the order
         // patch, class, landscape, and the first does not stop the others.
         m->set_MetricStatus(qtr::pAREA, false);
         m->set_OptionStatus(qtr::DO_NSTD_CLASS_LEVEL_STATS, true);
         m->set_OptionStatus(qtr::DO_NSTD_LANDS_LEVEL_STATS, true);
     },
     {kNoPatch, kNoClass, kNoLand}},
    {"type 1, landscape level without metrics",
     1,
     [](const Model& m) { m->set_OptionStatus(qtr::DO_NSTD_LANDS_LEVEL_STATS, true); },
     {kNoLand}},
    {"type 1, autosave without a base path", 1, autosave_without_path, {kAutoSave}},
    {"type 1, neighbour rule 6",
     1,
     [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 6); },
     {kRule}},
    {"type 1, neighbour rule 9",
     1,
     [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 9); },
     {kRule}},
    {"type 1, everything wrong at once",
     1,
     [](const Model& m) {
         // Four faults at once give four messages in the order input, level metrics, autosave,
         // neighbour rule. There is no single-layer error, as type 1 takes any number of grids
         // from one up.
         set_grids(m, 0);
         m->set_MetricStatus(qtr::pAREA, false);
         autosave_without_path(m);
         m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 0);
     },
     {kNoInput, kNoPatch, kAutoSave, kRule}},
    {"type 2, empty batch", 2, [](const Model& m) { set_grids(m, 0); }, {kNoInput, kSingle}},
    {"type 2, class and landscape off",
     2,
     [](const Model& m) {
         // Neither the cell switch of type 2 nor the patch switch of type 1 makes up for the two
         // levels that were turned off.
         m->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, false);
         m->set_OptionStatus(qtr::DO_XMWA_CELL_LEVEL_STATS, true);
         m->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, true);
     },
     {kNoLevel}},
    {"type 2, landscape level without metrics",
     2,
     [](const Model& m) { m->set_OptionStatus(qtr::DO_XMWA_LANDS_LEVEL_STATS, true); },
     {kNoLand}},
    {"type 2, neighbour rule 5",
     2,
     [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 5); },
     {kRule}},
    {"type 3, no tile grid",
     3,
     [](const Model& m) { m->set_StringProperty(qtr::XUPT_GRID_INFO, L""); },
     {kNoTileGrid}},
    {"type 3, no tile grid with three grids",
     3,
     [](const Model& m) {
         // Three grids bring no error of their own, so type 3 may run over several grids and only
         // the tile grid is reported.
         set_grids(m, 3);
         m->set_StringProperty(qtr::XUPT_GRID_INFO, L"");
     },
     {kNoTileGrid}},
    {"type 3, autosave without a base path", 3, autosave_without_path, {kAutoSave}},
    {"type 4, two grids", 4, [](const Model& m) { set_grids(m, 2); }, {kSingle}},
    {"type 4, class level without metrics",
     4,
     [](const Model& m) { m->set_OptionStatus(qtr::DO_XUNI_CLASS_LEVEL_STATS, true); },
     {kNoClass}},
    {"type 5, point grid chosen but not given",
     5,
     [](const Model& m) { m->set_OptionStatus(qtr::PUPP_USE_GRID, true); },
     {kNoPointGrid}},
    {"type 5, point table chosen but not given",
     5,
     [](const Model& m) {
         // A point grid is given, but PUPP_USE_GRID is off, so the table is what the analysis
         // would read and its empty path is the error. The switch decides, not which of the two
         // happens to be filled in.
         m->set_StringProperty(qtr::PUPP_TABLE_PATH, L"");
         m->set_StringProperty(qtr::PUPP_GRID_INFO,
                               L"/data/p.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
     },
     {kNoPointTable}},
    {"type 5, two grids and autosave",
     5,
     [](const Model& m) {
         // Autosave is reported before the single-layer error, although a missing input comes
         // ahead of both.
         set_grids(m, 2);
         autosave_without_path(m);
     },
     {kAutoSave, kSingle}},
    {"type 6, two grids", 6, [](const Model& m) { set_grids(m, 2); }, {kSingle}},
    {"type 6, neighbour rule 6",
     6,
     [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 6); },
     {kRule}},
    {"type 7, empty batch", 7, [](const Model& m) { set_grids(m, 0); }, {kNoInput, kSingle}},
    {"type 7, patch level without metrics",
     7,
     [](const Model& m) { m->set_MetricStatus(qtr::pAREA, false); },
     {kNoPatch}},
    {"type 8, cell switch off",
     8,
     [](const Model& m) { m->set_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, false); },
     {kNoLevel}},
    {"type 8, no cell metric and two grids",
     8,
     [](const Model& m) {
         // A level that is on without a metric is an error for the cell level too, and the grid
         // count is still checked after it.
         m->set_MetricStatus(qtr::xKDIVI, false);
         set_grids(m, 2);
     },
     {kNoCell, kSingle}},
    {"type 9, no cell metric",
     9,
     [](const Model& m) { m->set_MetricStatus(qtr::xKDIVI, false); },
     {kNoCell}},
    {"type 9, empty batch", 9, [](const Model& m) { set_grids(m, 0); }, {kNoInput, kSingle}},
};

} // namespace

TEST(Checks, CompleteModelOfEveryTypePasses) {
    // Covers the base model of each type. If one stopped passing, the refusal tests for that type
    // would see errors that their own change did not cause, so look at this test first.
    for (int type = 1; type <= 9; ++type) {
        SCOPED_TRACE(type);
        qtr_test::Installed env;
        auto m = complete(type);
        EXPECT_TRUE(m->Check());
        EXPECT_EQ(env.log->texts(2), Texts());
        // A passing check logs exactly these two progress lines, in this order.
        EXPECT_EQ(env.log->texts(4), Texts({kChecking, kOk}));
    }
}

TEST(Checks, EachTypeRefusesWhatItCannotRun) {
    for (const auto& r : kRefusals) {
        SCOPED_TRACE(r.what);
        qtr_test::Installed env;
        auto m = complete(r.type);
        // Applied to the finished model, so a change can both take away what complete() set and
        // add to it.
        r.change(m);
        EXPECT_FALSE(m->Check());
        EXPECT_EQ(env.log->texts(2), r.errors);
        // A refusal ends with kCannot in place of kOk, and the individual reasons appear only
        // among the errors.
        EXPECT_EQ(env.log->texts(4), Texts({kChecking, kCannot}));
    }
}

// The neighbour-rule, autosave and single-grid steps, type by type: each type runs
// exactly the steps it needs, so a step added to or left out of one type shows here.
TEST(Checks, StepsOfEveryType) {
    struct Step {
        const char* what;
        std::function<void(const Model&)> change;
        std::wstring message;
        // Ten entries, so that the type number is the index. Entry 0 only fills the place and is
        // not read by the loop.
        bool refused[10]; // by type, 1 to 9
    };
    // Read across, the rows say that the neighbour rule is checked for types 1 to 7, autosave for
    // type 1 and types 3 to 7, and the single grid for all types but 1 and 3. The values 0, 6 and
    // 9 lie below, between and above the allowed 4 and 8, so a plain range check would not pass.
    const Step steps[] = {
        {"neighbour rule 6",
         [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 6); },
         kRule,
         {false, true, true, true, true, true, true, true, false, false}},
        {"neighbour rule 9",
         [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 9); },
         kRule,
         {false, true, true, true, true, true, true, true, false, false}},
        {"neighbour rule 0",
         [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 0); },
         kRule,
         {false, true, true, true, true, true, true, true, false, false}},
        {"autosave without a base path",
         autosave_without_path,
         kAutoSave,
         {false, true, false, true, true, true, true, true, false, false}},
        {"two grids",
         [](const Model& m) { set_grids(m, 2); },
         kSingle,
         {false, false, true, false, true, true, true, true, true, true}},
    };
    for (const auto& s : steps) {
        for (int type = 1; type <= 9; ++type) {
            SCOPED_TRACE(std::string(s.what) + ", type " + std::to_string(type));
            qtr_test::Installed env;
            auto m = complete(type);
            s.change(m);
            // A refused step must give its one message and nothing else, and a step that does not
            // belong to the type must leave the log without errors. With five steps and nine types
            // this makes 45 models.
            EXPECT_EQ(m->Check(), !s.refused[type]);
            EXPECT_EQ(env.log->texts(2), s.refused[type] ? Texts({s.message}) : Texts());
        }
    }
}

TEST(Checks, EmptyBatchLinesComeInOrder) {
    qtr_test::Installed env;
    auto m = complete(1);
    set_grids(m, 0);
    EXPECT_FALSE(m->Check());
    // The whole log is compared here, across severities. The error about the empty batch comes
    // before the line that announces the check, which the other tests cannot see because they read
    // one severity at a time.
    const std::vector<qtr_test::LogLine> expected = {{2, kNoInput}, {4, kChecking}, {4, kCannot}};
    EXPECT_EQ(env.log->lines, expected);
}

// The counterpart of the refusals: settings that look wrong or incomplete but must pass, because
// the type does not use them or because they lie within what is allowed.
TEST(Checks, WhatTheChecksLeaveAlone) {
    struct Pass {
        const char* what;
        int type;
        std::function<void(const Model&)> change;
    };
    const Pass passes[] = {
        {"type 1 with two grids", 1, [](const Model& m) { set_grids(m, 2); }},
        {"type 1 with rule 4", 1,
         [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 4); }},
        {"a base path of blanks is not empty", 1,
         [](const Model& m) {
             // Two blanks count as a base path. The check asks only whether the text is empty and
             // does not trim it.
             autosave_without_path(m);
             m->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"  ");
         }},
        {"type 2 ignores autosave", 2, autosave_without_path},
        {"type 8 ignores autosave", 8, autosave_without_path},
        {"type 9 ignores the neighbour rule", 9,
         [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 6); }},
        {"type 5 with a grid ignores the table path", 5,
         [](const Model& m) {
             // With the grid chosen, the empty table path is not looked at. This mirrors the
             // refused case in which a grid was given but the table was the one in use.
             m->set_OptionStatus(qtr::PUPP_USE_GRID, true);
             m->set_StringProperty(qtr::PUPP_TABLE_PATH, L"");
             m->set_StringProperty(qtr::PUPP_GRID_INFO,
                                   L"/d/p.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
         }},
    };
    for (const auto& p : passes) {
        SCOPED_TRACE(p.what);
        qtr_test::Installed env;
        auto m = complete(p.type);
        p.change(m);
        EXPECT_TRUE(m->Check());
        EXPECT_EQ(env.log->texts(2), Texts());
    }
}

TEST(Checks, UnknownAnalysisTypeRunsNoTypeCheck) {
    // The values next to the valid range of 1 to 9 on either side.
    for (int type : {0, 10}) {
        SCOPED_TRACE(type);
        qtr_test::Installed env;
        auto m = complete(1);
        m->set_MetricStatus(qtr::pAREA, false); // a type check would complain about this
        // Only the type is changed after complete(), so the model still has the grid and level of
        // type 1, and nothing but the type can cause the refusal.
        m->set_AnalysisType(static_cast<qtr::enumAnalysisType>(type));
        EXPECT_FALSE(m->Check());
        // Check() returns false without a single error of severity 2. The unknown type is named at
        // severity 4 only, so a caller that looks just at the errors would not find the reason.
        EXPECT_EQ(env.log->texts(2), Texts());
        EXPECT_EQ(env.log->texts(4), Texts({kChecking, kUnknown, kCannot}));
    }
}

namespace {

// The second group of messages is about what the chosen metrics need besides a level. The edge
// depth alone has three: nothing set at all, the fixed depth switched on without a value, and a
// table path that names no file.
const std::wstring kEdgeDepth =
    L"Core-area metrics need an edge depth: switch pclEDGE_DEPTH_FIXED_USE on and set "
    L"pclEDGE_DEPTH_FIXED_VAL, or set pclTABLE_PATH_EDGE_DEPTH to an edge depth table.";
const std::wstring kFixedDepth = L"Core-area metrics need an edge depth: pclEDGE_DEPTH_FIXED_USE "
                                 L"is on, so set pclEDGE_DEPTH_FIXED_VAL (metres, 0 or more).";
const std::wstring kContrast = L"Edge contrast metrics need an edge contrast table: set "
                               L"pclTABLE_PATH_EDGE_CONTRAST.";
const std::wstring kSimilarity =
    L"Similarity metrics need a similarity table: set pclTABLE_PATH_SIMILARITY.";
// Shared by proximity and similarity metrics. Similarity may need its table as well, in which case
// both lines appear, the table first.
const std::wstring kRadius = L"Proximity and similarity metrics need a search radius: set "
                             L"pclSEARCH_RADIUS (metres, 0 or more).";
const std::wstring kThreshold = L"Connectance metrics need a threshold distance: set "
                                L"clTHRESHOLD_DISTANCE (metres, 0 or more).";
const std::wstring kMaxClasses =
    L"Relative patch richness needs a maximum number of classes: set lMAX_CLASS_NUMBER.";
const std::wstring kBandwidth =
    L"Kernel metrics need a kernel bandwidth: set UNIPOINTS_BANDWIDTH (metres, more than 0).";
// There are three ways to give a source probability, and this text is for a model that has none of
// them switched on. A table or grid that is on but has no usable path gets a more exact message.
const std::wstring kSource =
    L"Conductance needs a source probability: switch xUSE_SOURCE_PROBABILITY_NONE on "
    L"(probability 1 everywhere), or xUSE_SOURCE_PROBABILITY_TABLE with "
    L"XCELL_CONNECTEDNESS_PROBABILITY_TABLE, or xUSE_SOURCE_PROBABILITY_GRID with "
    L"XCELL_CONNECTEDNESS_PROBABILITY_GRID.";
const std::wstring kResistance =
    L"A resistant kernel (UNIPOINTS_KERNEL_TYPE 1) needs a resistance source: switch "
    L"xUSE_RESISTANCE_TABLE on and set XCELL_CONNECTEDNESS_RESISTANCE_TABLE, or switch "
    L"xUSE_RESISTANCE_GRID on and set XCELL_CONNECTEDNESS_RESISTANCE_GRID.";
// Ends with the offending value, so this text fits a percentage of 0 and no other.
const std::wstring kPercentage0 =
    L"Conductance on uniform points needs a sampling percentage: set UNIPOINTS_PERCENTAGE (more "
    L"than 0, at most 100); it is 0.";

// Makes a change that switches the given metrics on and leaves their further needs unset.
std::function<void(const Model&)> with(std::initializer_list<int> metrics) {
    // The lambda needs its own copy of the numbers. The array behind an initializer_list lasts
    // only for the call, while the returned function runs much later, from a loop over the table.
    std::vector<int> ids(metrics);
    return [ids](const Model& m) {
        for (int id : ids)
            m->set_MetricStatus(id, true);
    };
}

// Conductance on a kernel type, with everything it needs but what the case takes away.
void conductance(const Model& m) {
    m->set_MetricStatus(qtr::xCONDUCTANCE, true);
    // Probability 1 everywhere needs no file, which makes it the simplest source. The 10 percent
    // below lies within the allowed range of more than 0 to 100.
    m->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, true);
    m->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 10.0);
}

} // namespace

// A selection that every grid would refuse is refused here, one line per missing item,
// naming what to set.
TEST(Checks, WhatTheSelectionNeedsIsNamed) {
    // Here the level and its metric are in order, and it is the metric that asks for something
    // more. A need is reported once and the checks go on, so one row may expect several lines.
    const Refusal refusals[] = {
        {"core area without any edge depth", 1, with({qtr::pCORE}), {kEdgeDepth}},
        {"class core area without any edge depth",
         1,
         [](const Model& m) {
             // The class level has to be on, or the metric would not be computed and its edge
             // depth not asked for. The landscape metrics below, such as lCONNECT, are asked about
             // even though their level is off.
             m->set_OptionStatus(qtr::DO_NSTD_CLASS_LEVEL_STATS, true);
             m->set_MetricStatus(qtr::cTCA, true);
         },
         {kEdgeDepth}},
        {"fixed edge depth switched on but not set",
         1,
         [](const Model& m) {
             // The value is left at its default, which counts as not set. A depth of 0 that is set
             // explicitly passes in the next test, so 0 and unset are different things.
             m->set_MetricStatus(qtr::pCAI, true);
             m->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, true);
         },
         {kFixedDepth}},
        {"edge depth table that is not there",
         1,
         [](const Model& m) {
             // A path alone is not enough: the file must exist, and the message then repeats the
             // path.
             m->set_MetricStatus(qtr::pCORE, true);
             m->set_StringProperty(qtr::pclTABLE_PATH_EDGE_DEPTH, L"/no/such/depth.qsq");
         },
         {L"Core-area metrics need an edge depth table: pclTABLE_PATH_EDGE_DEPTH names no file: "
          L"/no/such/depth.qsq"}},
        {"edge contrast without its table", 1, with({qtr::pECON}), {kContrast}},
        {"contrast table that is not there",
         1,
         [](const Model& m) {
             m->set_MetricStatus(qtr::pECON, true);
             m->set_StringProperty(qtr::pclTABLE_PATH_EDGE_CONTRAST, L"/no/contrast.qsq");
         },
         {L"Edge contrast metrics need an edge contrast table: pclTABLE_PATH_EDGE_CONTRAST names "
          L"no file: /no/contrast.qsq"}},
        {"proximity without a search radius", 1, with({qtr::pPROX}), {kRadius}},
        {"similarity without table and radius", 1, with({qtr::pSIMI}), {kSimilarity, kRadius}},
        {"connectance without a threshold", 1, with({qtr::lCONNECT}), {kThreshold}},
        {"relative richness without a class number", 1, with({qtr::lRPR}), {kMaxClasses}},
        {"moving window core area without an edge depth", 2, with({qtr::cTCA}), {kEdgeDepth}},
        {"conductance without a source probability",
         8,
         [](const Model& m) {
             // Everything conductance needs is set first and then one item is taken away, so that
             // only this item can be reported.
             conductance(m);
             m->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, false);
         },
         {kSource}},
        {"kernel-weighted conductance without a source probability",
         9,
         with({qtr::xCONDUCTANCE}),
         {kSource}},
        {"probability table switched on without a path",
         8,
         [](const Model& m) {
             // The source without a file is still on from conductance(). The table takes
             // precedence over it, so the empty table path is an error and not covered by the
             // other switch.
             conductance(m);
             m->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_TABLE, true);
         },
         {L"The source probability table is on (xUSE_SOURCE_PROBABILITY_TABLE): set "
          L"XCELL_CONNECTEDNESS_PROBABILITY_TABLE."}},
        {"probability grid that is no batch line",
         9,
         [](const Model& m) {
             // The text must be a whole batch-file line with its fields, and a bare path such as
             // /d/p.tif has just one.
             conductance(m);
             m->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_GRID, true);
             m->set_StringProperty(qtr::XCELL_CONNECTEDNESS_PROBABILITY_GRID, L"/d/p.tif");
         },
         {L"XCELL_CONNECTEDNESS_PROBABILITY_GRID is not a batch-file line: /d/p.tif"}},
        {"conductance on uniform points with percentage 0",
         8,
         [](const Model& m) {
             conductance(m);
             m->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 0.0);
         },
         {kPercentage0}},
        {"conductance spaced by a distance of 0",
         8,
         [](const Model& m) {
             // Intensity type 2 spaces the points by distance, so the percentage of 10 set by
             // conductance() no longer counts and the cell distance that was never set does.
             conductance(m);
             m->set_IntegerProperty(qtr::UNIPOINTS_INTENSITY_TYPE, 2);
         },
         {L"Conductance on uniform points spaced by distance (UNIPOINTS_INTENSITY_TYPE 2) needs a "
          L"focal-cell distance: set UNIPOINTS_CELL_DISTANCE (metres, at least one cell size)."}},
        {"kernel similarity without its table", 9, with({qtr::xKSIMI}), {kSimilarity}},
        {"kernel contrast edges without the contrast table", 8, with({qtr::xKCWEDI}), {kContrast}},
        {"no bandwidth",
         8,
         [](const Model& m) { m->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, 0.0); },
         {kBandwidth}},
        {"kernel function 3",
         9,
         [](const Model& m) { m->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, 3); },
         {L"The kernel function UNIPOINTS_KERNEL_FUNCTION must be 0 (Gaussian), 1 (linear) or 2 "
          L"(exponential); it is 3."}},
        {"resistant kernel without a resistance source",
         8,
         [](const Model& m) { m->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, 1); },
         {kResistance}},
        {"resistance grid switched on without its line",
         9,
         [](const Model& m) {
             // The grid switch is on but its line is empty. The message is then about that line
             // and replaces the general one about a resistance source, which would suggest that
             // nothing had been chosen.
             m->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, 1);
             m->set_OptionStatus(qtr::xUSE_RESISTANCE_GRID, true);
         },
         {L"xUSE_RESISTANCE_GRID is on: set XCELL_CONNECTEDNESS_RESISTANCE_GRID to the grid's "
          L"batch-file line."}},
        {"every need at once, in a fixed order",
         8,
         [](const Model& m) {
             // conductance() is not used here, so both the source probability and the percentage
             // are missing too. The bandwidth of -5 is refused just as 0 is.
             m->set_MetricStatus(qtr::xCONDUCTANCE, true);
             m->set_MetricStatus(qtr::xKSIMI, true);
             m->set_MetricStatus(qtr::pPROX, true);
             m->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, -5.0);
         },
         {kSimilarity, kRadius, kBandwidth, kSource, kPercentage0}},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        qtr_test::Installed env;
        auto m = complete(r.type);
        r.change(m);
        EXPECT_FALSE(m->Check());
        EXPECT_EQ(env.log->texts(2), r.errors);
        EXPECT_EQ(env.log->texts(4), Texts({kChecking, kCannot}));
    }
}

TEST(Checks, WhatTheSettingsNeverReadIsNotAsked) {
    qtr_test::TempDir dir("checks");
    const std::wstring depth = dir.file("depth.qsq");
    // The file is empty and still passes, both as an edge depth table and as a probability table.
    // The checks ask whether it exists, and its content is not judged at this point.
    qtr_test::write_File(qtr::to_path(depth), "");
    // Each row leaves something unset or unusable that would matter under other settings, and no
    // error may follow. Asking for it would stop analyses that can run.
    const Refusal passes[] = {
        {"core area with a fixed depth of 0",
         1,
         [](const Model& m) {
             m->set_MetricStatus(qtr::pCORE, true);
             m->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, true);
             // Allowed, as the depth may be 0 or more.
             m->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 0.0);
         },
         {}},
        {"core area with an edge depth table",
         1,
         [&](const Model& m) {
             m->set_MetricStatus(qtr::pCORE, true);
             m->set_StringProperty(qtr::pclTABLE_PATH_EDGE_DEPTH, depth);
         },
         {}},
        {"a fixed depth leaves the table path unread",
         1,
         [](const Model& m) {
             m->set_MetricStatus(qtr::pCORE, true);
             m->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, true);
             m->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 100.0);
             // The path names no file, and in a model without a fixed depth it would be refused.
             // The fixed depth is on and has a value, so the table is not needed.
             m->set_StringProperty(qtr::pclTABLE_PATH_EDGE_DEPTH, L"/no/such/depth.qsq");
         },
         {}},
        {"class contrast with the class level off", 1, with({qtr::cTECI}), {}},
        {"kernel metrics in a whole-landscape analysis",
         1,
         with({qtr::xKSIMI, qtr::xCONDUCTANCE}),
         {}},
        {"uniform points spaced by distance need no percentage",
         8,
         [](const Model& m) {
             // The percentage of 0 would be refused with the default spacing. Intensity type 2
             // reads the distance of 300 in its place.
             conductance(m);
             m->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 0.0);
             m->set_IntegerProperty(qtr::UNIPOINTS_INTENSITY_TYPE, 2);
             m->set_DoubleProperty(qtr::UNIPOINTS_CELL_DISTANCE, 300.0);
         },
         {}},
        {"the kernel-weighted window reads no spacing",
         9,
         [](const Model& m) {
             // Type 9 does not lay out uniform points, so the percentage is of no interest even
             // with conductance selected. The same settings are refused for type 8.
             conductance(m);
             m->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 0.0);
         },
         {}},
        {"without conductance no spacing and no probability",
         8,
         [](const Model& m) { m->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 0.0); },
         {}},
        {"a standard kernel reads no resistance",
         8,
         [](const Model& m) { m->set_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, true); },
         {}},
        {"the probability table wins over none",
         8,
         [&](const Model& m) {
             // Both sources are on and the table exists, so the model passes. The refused case
             // with both on and no path shows that it is the table that is looked at.
             conductance(m);
             m->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_TABLE, true);
             m->set_StringProperty(qtr::XCELL_CONNECTEDNESS_PROBABILITY_TABLE, depth);
         },
         {}},
    };
    for (const auto& p : passes) {
        SCOPED_TRACE(p.what);
        qtr_test::Installed env;
        auto m = complete(p.type);
        p.change(m);
        EXPECT_TRUE(m->Check());
        EXPECT_EQ(env.log->texts(2), Texts());
    }
}

// Settings with which no grid could give a single sample, window or tile.
TEST(Checks, SamplingSettingsThatLeaveNothingToAnalyse) {
    // Unlike the tables above, a row here sets one property to one number, so it needs no function
    // of its own.
    struct Setting {
        const char* what;
        int type;
        int id;
        double value;
        std::wstring message; // empty: passes
    };
    // Rows sit on both sides of a limit: a count of 1 passes and 0.5 does not, a border of 100
    // passes and 101 does not. The last rows set the radius of a square window and properties of
    // other types to 0, which must pass because the type does not read them. The messages print
    // the value without trailing zeros, 0.5 but 101.
    const Setting settings[] = {
        {"no random samples", 7, qtr::SAMPLE_COUNT_RNOV, 0,
         L"The sample count SAMPLE_COUNT_RNOV must be at least 1; it is 0."},
        {"half a random sample", 6, qtr::SAMPLE_COUNT_RWOV, 0.5,
         L"The sample count SAMPLE_COUNT_RWOV must be at least 1; it is 0.5."},
        {"one random sample", 6, qtr::SAMPLE_COUNT_RWOV, 1, L""},
        {"border 101 of moving windows", 2, qtr::BORDER_PERCENT_XMWA, 101,
         L"The border percentage BORDER_PERCENT_XMWA must lie between 0 and 100; it is 101."},
        {"border 100 of moving windows", 2, qtr::BORDER_PERCENT_XMWA, 100, L""},
        {"negative border of tiles", 4, qtr::BORDER_PERCENT_XUNI, -1,
         L"The border percentage BORDER_PERCENT_XUNI must lie between 0 and 100; it is -1."},
        {"border 101 of user points", 5, qtr::BORDER_PERCENT_PUPP, 101,
         L"The border percentage BORDER_PERCENT_PUPP must lie between 0 and 100; it is 101."},
        {"border 101 of random samples", 7, qtr::BORDER_PERCENT_RNOV, 101,
         L"The border percentage BORDER_PERCENT_RNOV must lie between 0 and 100; it is 101."},
        {"tile size 0", 4, qtr::TILE_SIZE_XUNI, 0,
         L"The tile size TILE_SIZE_XUNI must be at least 1 m; it is 0."},
        {"window side 0", 2, qtr::KERNEL_SQUARE_SIDE_XMWA, 0,
         L"The window size KERNEL_SQUARE_SIDE_XMWA must be at least 1 m; it is 0."},
        {"window side -30", 6, qtr::KERNEL_SQUARE_SIDE_RWOV, -30,
         L"The window size KERNEL_SQUARE_SIDE_RWOV must be at least 1 m; it is -30."},
        {"the square's side is all a square reads", 2, qtr::KERNEL_CIRCLE_RADIUS_XMWA, 0, L""},
        {"another type's window", 1, qtr::KERNEL_SQUARE_SIDE_XMWA, 0, L""},
        {"another type's count", 6, qtr::SAMPLE_COUNT_RNOV, 0, L""},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.what);
        qtr_test::Installed env;
        auto m = complete(s.type);
        // One setter serves all rows, counts included, which is how a fractional count such as 0.5
        // gets into the model.
        m->set_DoubleProperty(s.id, s.value);
        // An empty message stands for a row that passes, so the same field gives the expected
        // result and the expected log.
        EXPECT_EQ(m->Check(), s.message.empty());
        EXPECT_EQ(env.log->texts(2), s.message.empty() ? Texts() : Texts({s.message}));
    }

    // The round window reads its radius; a shape the engine refuses is left to it.
    const struct {
        // shape_id chooses the form of the window and size_id is the radius that the round form
        // reads. Each pair belongs to the type beside it.
        int type, shape_id, size_id;
        std::wstring message;
    } shapes[] = {
        {5, qtr::KERNEL_SHAPE_PUPP, qtr::KERNEL_CIRCLE_RADIUS_PUPP,
         L"The window size KERNEL_CIRCLE_RADIUS_PUPP must be at least 1 m; it is 0."},
        {7, qtr::KERNEL_SHAPE_RNOV, qtr::KERNEL_CIRCLE_RADIUS_RNOV,
         L"The window size KERNEL_CIRCLE_RADIUS_RNOV must be at least 1 m; it is 0."},
    };
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.type);
        qtr_test::Installed env;
        auto m = complete(s.type);
        // Shape 1 makes the radius count. With the square form, a radius of 0 passed in the table
        // above.
        m->set_IntegerProperty(s.shape_id, 1);
        m->set_DoubleProperty(s.size_id, 0);
        EXPECT_FALSE(m->Check());
        EXPECT_EQ(env.log->texts(2), Texts({s.message}));
        env.log->lines.clear();
        // The radius is still 0 and only the shape has changed. With shape 2 no size is looked at,
        // so the model passes.
        m->set_IntegerProperty(s.shape_id, 2);
        EXPECT_TRUE(m->Check());
    }
}
