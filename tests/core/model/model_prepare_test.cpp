/*
 * Runs Prepare on a model with a small integer layer and checks its answer, the texts logged at
 * severity 2 and the state of the layer afterwards. A table of cases changes a model that would
 * otherwise prepare, one situation at a time; the other tests write class descriptor files or work
 * with the layer handle. The cells of a built layer hold class indexes rather than the imported
 * class values, so the census is needed to translate between them.
 */
#include "core/metrics/metrics.h"
#include "core/model/model_cat_impl.h"
#include "core/services/census.h"
#include "core/services/layer_int32.h"
#include "core/tables/table_class_descriptors.h"
#include "core/tables/typed_tables.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Model = std::shared_ptr<qtr::IModel_CAT>;
using Layer = std::shared_ptr<qtr::ILayer_INT32>;
using Texts = std::vector<std::wstring>;

// The message about a small cell size quotes this name, so the expected texts in kCases must
// change along with it.
const wchar_t* kName = L"/data/landscape.asc";

// Classes 1 to 5 over a 4 x 5 grid.
const int kRows = 4, kCols = 5;
// The first two cells are both of class 1. The background test overwrites them, and enough cells
// of each class remain elsewhere in the grid.
const int kCells[kRows][kCols] = {
    {1, 1, 2, 2, 3}, {1, 4, 4, 2, 3}, {5, 5, 4, 3, 3}, {5, 1, 1, 2, 2}};

// The info gets its name and sizes before the layer is built from it. Rows are imported relative
// to usr_row_bgn(), so the helper does not assume that the first usable row is 0.
Layer make_layer(double cell_size) {
    auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
    info->set_NameEXTERNAL(kName);
    info->set_CellSize(cell_size);
    info->set_RowCount(kRows);
    info->set_ColCount(kCols);
    auto layer = qtr::Mk_LayerINT32(info);
    for (int r = 0; r < kRows; ++r)
        layer->import_Row(layer->usr_row_bgn() + r, kCells[r]);
    return layer;
}

// Flattens the usable area row by row, so the cell at row r and column c lands at r * 5 + c. The
// tests use this to compare whole layers.
std::vector<int> cells_of(const Layer& layer) {
    std::vector<int> out;
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r)
        for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c)
            out.push_back(layer->get_Cell(r, c));
    return out;
}

// GoogleTest builds a new fixture for each test, so each starts with its own log and directory.
// Cases looped over within one test share them.
class Prepare : public ::testing::Test {
protected:
    // A descriptor file; rows "value, name, enabled, background".
    std::wstring descriptors(const std::string& rows) {
        // The file name is fixed, so a second call in one test replaces the first file.
        const fs::path p = dir / "classes.qcd";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the model reads it.
        std::ofstream(p) << "ID, Name, Enabled, IsBackground\n" << rows;
        const std::string s = p.string();
        return std::wstring(s.begin(), s.end());
    }

    // Type 1, patch level with one metric: a model that prepares without a message.
    static Model complete() {
        auto m = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        m->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, true);
        m->set_MetricStatus(qtr::pAREA, true);
        return m;
    }

    qtr_test::Installed env;
    qtr_test::TempDir m_Dir;
    // Must stay below m_Dir: members are initialised in the order they are declared, and this one
    // refers to the directory object.
    const fs::path& dir = m_Dir.path();
};

// The texts are compared whole with the logged lines, spelling included, so a message changed in
// the model needs the same change here.
const std::wstring kEdgeDepth =
    L"The metric selection require the Edge Depth table but the table is not loaded.";
const std::wstring kContrast =
    L"The metric selection require the Edge Constrast table but the table is not loaded.";
const std::wstring kSimilarity =
    L"The metric selection require the Similarity table but the table is not loaded.";
const std::wstring kFixedDepth = L"A fixed edge depth value is required but not set.";
const std::wstring kMaxClasses = L"A maximum number of classes is required but not set.";
const std::wstring kThreshold = L"A threshold value is required but not set.";
const std::wstring kRadius = L"A search_radius is required but not set.";
const std::wstring kNoEnabled = L"There are no classes enabled in the descriptor table. Please "
                                L"review the table and restart the analysis.";
const std::wstring kNoLayer = L"Model cannot run without an input layer, please select one first.";
const std::wstring kNoLevel =
    L"No level selected for the analysis, please select at least one level.";
const std::wstring kNoCell = L"No metrics selected for the cell level.";
const std::wstring kNoPatch = L"No metrics selected for the patch level.";
const std::wstring kNoLand = L"No metrics selected for the landscape level.";

// One situation: change is applied to a model from complete(), then Prepare runs on a layer with
// the given cell size.
struct Case {
    const char* what;
    double cell_size;
    std::function<void(const Model&)> change;
    bool ready;
    // In logged order. An empty list does not imply success: analysis type 10 is refused with no
    // text at this severity.
    Texts errors;
};

// Switches on the metric alone and leaves the level options as they are. Several cases rely on
// this to select a metric whose level is off.
void select(const Model& m, int metric) {
    m->set_MetricStatus(metric, true);
}

// The cell size limit is inclusive: 0.001 passes and 0.0005 fails. A level that is off does not
// always silence its metrics. The class metric cTECI then asks for no table, but lCONNECT and lRPR
// still ask for their settings although the landscape level is off.
const Case kCases[] = {
    {"complete", 30, [](const Model&) {}, true, {}},
    {"smallest cell size", 0.001, [](const Model&) {}, true, {}},
    {"cell size too small",
     0.0005,
     [](const Model&) {},
     false,
     {L"Cells size too small for layer /data/landscape.asc ( < 0.001)"}},
    {"edge contrast without its table",
     30,
     [](const Model& m) { select(m, qtr::pECON); },
     false,
     {kContrast}},
    {"class contrast with the class level off",
     30,
     [](const Model& m) { select(m, qtr::cTECI); },
     true,
     {}},
    {"kernel similarity alone needs the similarity table",
     30,
     [](const Model& m) {
         // The analysis type decides here. With the same metric and the type left alone, a later
         // case expects no table to be asked for. No search radius is required either, unlike for
         // pSIMI.
         m->set_AnalysisType(qtr::ANALYSIS_UNIK);
         m->set_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, true);
         select(m, qtr::xKSIMI);
     },
     false,
     {kSimilarity}},
    {"kernel contrast-weighted edges need the contrast table",
     30,
     [](const Model& m) {
         m->set_AnalysisType(qtr::ANALYSIS_XMWK);
         m->set_OptionStatus(qtr::DO_XMWK_CELL_LEVEL_STATS, true);
         select(m, qtr::xKCWEDI);
     },
     false,
     {kContrast}},
    {"a kernel metric that no kernel computes needs nothing",
     30,
     [](const Model& m) { select(m, qtr::xKSIMI); },
     true,
     {}},
    {"patch similarity needs table and radius",
     30,
     [](const Model& m) { select(m, qtr::pSIMI); },
     false,
     {kSimilarity, kRadius}},
    {"proximity statistic needs a radius",
     30,
     [](const Model& m) { select(m, qtr::pPROX_CSD); },
     false,
     {kRadius}},
    {"a radius of 0 is set",
     30,
     [](const Model& m) {
         select(m, qtr::pPROX_CSD);
         // The unset default is -1, so 0 counts as set even though it lies below the parameter's
         // lower limit of 30.
         m->set_DoubleProperty(qtr::pclSEARCH_RADIUS, 0);
     },
     true,
     {}},
    {"landscape connectance needs a threshold",
     30,
     [](const Model& m) { select(m, qtr::lCONNECT); },
     false,
     {kThreshold}},
    {"relative patch richness needs a class number",
     30,
     [](const Model& m) { select(m, qtr::lRPR); },
     false,
     {kMaxClasses}},
    {"core areas with the variable depth table missing",
     30,
     [](const Model& m) { select(m, qtr::pCORE); },
     false,
     {kEdgeDepth}},
    {"core areas with a fixed depth not set",
     30,
     [](const Model& m) {
         // With the fixed depth in use, the missing value is reported in place of the missing
         // table; the value is still at its default of -1.
         select(m, qtr::pCORE);
         m->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, true);
     },
     false,
     {kFixedDepth}},
    {"core areas with a fixed depth",
     30,
     [](const Model& m) {
         select(m, qtr::pCORE);
         m->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, true);
         m->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 60);
     },
     true,
     {}},
    {"every check runs after a failure",
     0.0001,
     [](const Model& m) {
         // Brings several failures together to show that Prepare goes on after the first one and
         // logs them in a fixed order: cell size, table, radius, then level.
         select(m, qtr::pECON);
         select(m, qtr::pPROX);
         select(m, qtr::lRPR);
         m->set_OptionStatus(qtr::DO_NSTD_LANDS_LEVEL_STATS, true);
         // Taking lRPR back removes the need for a class number and leaves the landscape level
         // with no metric, so kNoLand is expected and kMaxClasses is not.
         m->set_MetricStatus(qtr::lRPR, false);
     },
     false,
     {L"Cells size too small for layer /data/landscape.asc ( < 0.001)", kContrast, kRadius,
      kNoLand}},
    {"no level switched on",
     30,
     [](const Model& m) { m->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, false); },
     false,
     {kNoLevel}},
    {"cell level without a cell metric",
     30,
     [](const Model& m) {
         // The patch level goes off so that the cell level, which has no metric, is the only one
         // left.
         m->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, false);
         m->set_OptionStatus(qtr::DO_NSTD_CELL_LEVEL_STATS, true);
     },
     false,
     {kNoCell}},
    {"patch level without a patch metric",
     30,
     [](const Model& m) { m->set_MetricStatus(qtr::pAREA, false); },
     false,
     {kNoPatch}},
    {"moving windows ignore the patch switch",
     30,
     [](const Model& m) { m->set_AnalysisType(qtr::ANALYSIS_XMWA); },
     false,
     {kNoLevel}},
    {"moving windows with the class level",
     30,
     [](const Model& m) {
         m->set_AnalysisType(qtr::ANALYSIS_XMWA);
         // Moving windows have their own level switches. The patch switch set by complete() does
         // not count for them, as the case before this one shows.
         m->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, true);
         select(m, qtr::cCA);
     },
     true,
     {}},
    {"analysis type 10",
     30,
     [](const Model& m) { m->set_AnalysisType(static_cast<qtr::enumAnalysisType>(10)); },
     false,
     {}},
};

} // namespace

TEST_F(Prepare, ChecksTheSettingsAgainstTheLayer) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the whole loop, so lines from the previous case would otherwise
        // join this one's.
        env.log->lines.clear();
        auto model = complete();
        c.change(model);
        auto layer = make_layer(c.cell_size);
        EXPECT_EQ(model->Prepare(layer), c.ready);
        EXPECT_EQ(env.log->texts(2), c.errors);
        Layer held;
        model->get_LayerLND(held);
        EXPECT_EQ(held, layer) << "the layer stays attached whatever the answer";
    }
}

// Classes 3 and 5 are marked as background, so their cells must all end up with index 2, while the
// remaining classes keep their own.
TEST_F(Prepare, BackgroundClassesBecomeBackground) {
    auto model = complete();
    model->set_StringProperty(qtr::pclTABLE_PATH_CLASS_DESCRIPTORS,
                              descriptors("3, water, true, true\n5, urban, true, true\n"));
    auto layer = make_layer(30);
    auto census = layer->get_Census();
    const int i3 = census->class_index(3), i4 = census->class_index(4), i5 = census->class_index(5);
    // Cells outside the landscape hold the negated index.
    const int r = layer->usr_row_bgn(), c = layer->usr_col_bgn();
    // These two cells stand for the negative form of each background class. Both must become -2,
    // so the sign has to survive the change.
    layer->set_Cell(r, c, -i3);
    layer->set_Cell(r, c + 1, -i5);

    ASSERT_TRUE(model->Prepare(layer));
    std::vector<int> expected;
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col) {
            const int v = kCells[row][col];
            // The top row 1 1 2 2 3 shows both outcomes: class 2 keeps its census index and class
            // 3 becomes 2. The first two entries are replaced below.
            expected.push_back(v == 3 || v == 5 ? 2 : census->class_index(v));
        }
    expected[0] = -2;
    expected[1] = -2;
    EXPECT_EQ(cells_of(layer), expected);
    // If class 4 had index 2 itself, the grid comparison could not tell its untouched cells from
    // background ones.
    EXPECT_NE(i4, 2);
    // The class map still has the name under the old index, although no cell carries that index
    // now. Class 4 has no row in the file and gets a name made from its value.
    EXPECT_EQ(model->get_ClassMAP().at(i3), L"water");
    EXPECT_EQ(model->get_ClassMAP().at(i4), L"cls_4");
}

// Selecting pECON without its table makes Prepare fail while the descriptor file asks for class 3
// to become background. The cells must stay as they were, so reclassifying may happen only once
// the checks have passed.
TEST_F(Prepare, NothingIsReclassifiedWhenACheckFails) {
    auto model = complete();
    model->set_StringProperty(qtr::pclTABLE_PATH_CLASS_DESCRIPTORS,
                              descriptors("3, water, true, true\n"));
    model->set_MetricStatus(qtr::pECON, true);
    auto layer = make_layer(30);
    const auto before = cells_of(layer);
    EXPECT_FALSE(model->Prepare(layer));
    EXPECT_EQ(cells_of(layer), before);
}

TEST_F(Prepare, NoEnabledClassLeavesTheLayer) {
    auto model = complete();
    // All five classes are disabled, and class 3 is also background, so a reclassification done
    // too early would show in the cells.
    model->set_StringProperty(qtr::pclTABLE_PATH_CLASS_DESCRIPTORS,
                              descriptors("1, a, false, false\n2, b, false, false\n"
                                          "3, c, false, true\n4, d, false, false\n"
                                          "5, e, false, false\n"));
    auto layer = make_layer(30);
    const auto before = cells_of(layer);
    EXPECT_FALSE(model->Prepare(layer));
    EXPECT_EQ(env.log->texts(2), Texts({kNoEnabled}));
    EXPECT_EQ(cells_of(layer), before);
}

TEST_F(Prepare, EmptyLayerIsRefused) {
    auto model = complete();
    // Gives the model a layer first, so that the refusal below has something to drop. This call
    // logs nothing at severity 2, so the log needs no clearing.
    ASSERT_TRUE(model->Prepare(make_layer(30)));
    EXPECT_FALSE(model->Prepare(nullptr));
    EXPECT_EQ(env.log->texts(2), Texts({kNoLayer}));
    // Starts with a real layer, so it can end up empty only if the call overwrites it.
    Layer held = make_layer(30);
    model->get_LayerLND(held);
    EXPECT_FALSE(held) << "the previous grid's layer is not kept";
}

TEST_F(Prepare, LayerHandleAndTables) {
    auto model = complete();
    auto layer = make_layer(30);
    // The second argument decides whether the tables are loaded; without it the layer is attached
    // and the descriptors stay empty.
    EXPECT_TRUE(model->set_LayerLND(layer, false));
    EXPECT_FALSE(model->ClassDescriptors()) << "no reload, no tables";
    EXPECT_TRUE(model->set_LayerLND(layer, true));
    ASSERT_TRUE(model->ClassDescriptors());
    // The indexes form a half-open range, so the difference is the number of classes, and the map
    // must have one entry for each.
    EXPECT_EQ(model->get_ClassMAP().size(),
              static_cast<size_t>(model->ClassDescriptors()->idx_end() -
                                  model->ClassDescriptors()->idx_bgn()));
    // The fixed edge depth carries the numeric parameter at every call.
    model->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, true);
    model->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 60);
    auto* fixed = model->EdgeDepth(0);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetValue(3, 4), 60);
    model->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 90);
    // The same table object comes back with its value refreshed from 60 to 90. The test asks for
    // it again before reading, so it does not promise that a pointer kept from earlier follows the
    // parameter without such a call.
    EXPECT_EQ(model->EdgeDepth(0), fixed);
    EXPECT_EQ(fixed->GetValue(4, 3), 90);
    model->set_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, false);
    EXPECT_EQ(model->EdgeDepth(0), nullptr) << "no variable table without a path";
    // Accepts 1 and 2; the neighbours 0 and 3 are answered with 10.
    EXPECT_EQ(model->SetEdgeDepth_Current(1), 1);
    EXPECT_EQ(model->SetEdgeDepth_Current(2), 1);
    EXPECT_EQ(model->SetEdgeDepth_Current(0), 10);
    EXPECT_EQ(model->SetEdgeDepth_Current(3), 10);

    model->CleanUp();
    Layer held = layer;
    // The call answers true even with no layer attached, so callers must look at the handle and
    // not at the result.
    EXPECT_TRUE(model->get_LayerLND(held));
    EXPECT_FALSE(held);
}
