#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/services/layer_info.h"
#include "support/installed.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Model = std::shared_ptr<qtr::IModel_CAT>;
using Texts = std::vector<std::wstring>;

const std::wstring kNoLevel =
    L"No level selected for the analysis, please select at least one level.";
const std::wstring kNoPatch = L"No metrics selected for the patch level.";
const std::wstring kNoClass = L"No metrics selected for the class level.";
const std::wstring kNoLand = L"No metrics selected for the landscape level.";
const std::wstring kNoCell = L"No metrics selected for the cell level.";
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
        return 0;
    }
}

// A model of the type that can run: one grid, one level with one metric and whatever
// the type needs besides.
Model complete(int type) {
    auto m = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    m->set_AnalysisType(static_cast<qtr::enumAnalysisType>(type));
    set_grids(m, 1);
    switch (type) {
    case 2:
        m->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::cCA, true);
        break;
    case 8:
        m->set_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::xKSIMI, true);
        break;
    case 9:
        m->set_OptionStatus(qtr::DO_XMWK_CELL_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::xKSIMI, true);
        break;
    default:
        m->set_OptionStatus(patch_option(type), true);
        m->set_MetricStatus(qtr::pAREA, true);
        break;
    }
    m->set_StringProperty(qtr::XUPT_GRID_INFO, L"/data/tiles.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
    m->set_StringProperty(qtr::PUPP_TABLE_PATH, L"/data/points.qpt");
    return m;
}

struct Refusal {
    const char* what;
    int type;
    std::function<void(const Model&)> change;
    Texts errors; // severity 2, in order
};

void autosave_without_path(const Model& m) {
    m->set_OptionStatus(qtr::AUTO_SAVE_RESULTS, true);
}

const Refusal kRefusals[] = {
    {"type 1, empty batch", 1, [](const Model& m) { set_grids(m, 0); }, {kNoInput}},
    {"type 1, only the cell switch",
     1,
     [](const Model& m) {
         m->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, false);
         m->set_OptionStatus(qtr::DO_NSTD_CELL_LEVEL_STATS, true);
         m->set_MetricStatus(qtr::xKSIMI, true);
     },
     {kNoLevel}},
    {"type 1, every level without metrics",
     1,
     [](const Model& m) {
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
         m->set_StringProperty(qtr::PUPP_TABLE_PATH, L"");
         m->set_StringProperty(qtr::PUPP_GRID_INFO,
                               L"/data/p.tif, x, 999, x, x, 1, x, IDF_GeoTIFF");
     },
     {kNoPointTable}},
    {"type 5, two grids and autosave",
     5,
     [](const Model& m) {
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
         m->set_MetricStatus(qtr::xKSIMI, false);
         set_grids(m, 2);
     },
     {kNoCell, kSingle}},
    {"type 9, no cell metric",
     9,
     [](const Model& m) { m->set_MetricStatus(qtr::xKSIMI, false); },
     {kNoCell}},
    {"type 9, empty batch", 9, [](const Model& m) { set_grids(m, 0); }, {kNoInput, kSingle}},
};

} // namespace

TEST(Checks, CompleteModelOfEveryTypePasses) {
    for (int type = 1; type <= 9; ++type) {
        SCOPED_TRACE(type);
        qtr_test::Installed env;
        auto m = complete(type);
        EXPECT_TRUE(m->Check());
        EXPECT_EQ(env.log->texts(2), Texts());
        EXPECT_EQ(env.log->texts(4), Texts({kChecking, kOk}));
    }
}

TEST(Checks, EachTypeRefusesWhatItCannotRun) {
    for (const auto& r : kRefusals) {
        SCOPED_TRACE(r.what);
        qtr_test::Installed env;
        auto m = complete(r.type);
        r.change(m);
        EXPECT_FALSE(m->Check());
        EXPECT_EQ(env.log->texts(2), r.errors);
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
        bool refused[10]; // by type, 1 to 9
    };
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
    const std::vector<qtr_test::LogLine> expected = {{2, kNoInput}, {4, kChecking}, {4, kCannot}};
    EXPECT_EQ(env.log->lines, expected);
}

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
             autosave_without_path(m);
             m->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"  ");
         }},
        {"type 2 ignores autosave", 2, autosave_without_path},
        {"type 8 ignores autosave", 8, autosave_without_path},
        {"type 9 ignores the neighbour rule", 9,
         [](const Model& m) { m->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 6); }},
        {"type 5 with a grid ignores the table path", 5,
         [](const Model& m) {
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
    for (int type : {0, 10}) {
        SCOPED_TRACE(type);
        qtr_test::Installed env;
        auto m = complete(1);
        m->set_MetricStatus(qtr::pAREA, false); // a type check would complain about this
        m->set_AnalysisType(static_cast<qtr::enumAnalysisType>(type));
        EXPECT_FALSE(m->Check());
        EXPECT_EQ(env.log->texts(2), Texts());
        EXPECT_EQ(env.log->texts(4), Texts({kChecking, kUnknown, kCannot}));
    }
}
