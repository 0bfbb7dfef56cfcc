/*
 * Runs the make_model program and judges it by its exit code and by the file it leaves. The first
 * two tests load the saved file into a new model and compare what it gives back with the
 * arguments, once with the preset and once without. The last test passes bad command lines, which
 * must exit with 1 and leave no file, and then a path that cannot be saved, which must exit with
 * 2. Each test writes in a temporary directory of its own.
 */
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/model/scenario.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qtr;

namespace {

int make_model(const std::vector<std::string>& args) {
    return qtr_test::run_Program(QTR_MAKE_MODEL, args).exit_code;
}

} // namespace

TEST(MakeModel, WritesTheModelItWasAskedFor) {
    qtr_test::TempDir dir("make_model");
    const fs::path file = dir.path() / "m.qca";
    // Covers both ways to give an identifier, by name and by number: 30003 is read back below as
    // pclSEARCH_RADIUS. ASSERT stops the test if the program failed, since the load needs its
    // file.
    ASSERT_EQ(
        make_model({file.string(), "--layer",
                    "path=/data/a.tif,driver_id=ID1,driver_name=GeoTIFF,driver_lib=GDAL,"
                    "rows=151,cols=210,cell=100,nodata=-9999,band=2",
                    "--numeric", "NEIGHBORHOOD_RULE=4", "--numeric", "30003=250.5", "--option",
                    "AUTO_SAVE_RESULTS=1", "--string", "OUTPUT_FOLDER_PATH=/tmp/out/r", "--metric",
                    "cNP", "--no-metric", "lNP"}),
        0);
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    ASSERT_EQ(Mk_SQLite3DB()->Load(m, from_utf8(file.string())), 1);
    EXPECT_EQ(m->get_AnalysisType(), ANALYSIS_NSTD);
    EXPECT_EQ(m->get_IntegerProperty(NEIGHBORHOOD_RULE, 0), 4);
    EXPECT_EQ(m->get_DoubleProperty(pclSEARCH_RADIUS, 0), 250.5);
    EXPECT_TRUE(m->get_OptionStatus(AUTO_SAVE_RESULTS, 0));
    EXPECT_TRUE(m->get_OptionStatus(DO_NSTD_CLASS_LEVEL_STATS, 0));
    EXPECT_EQ(m->get_StringProperty(OUTPUT_FOLDER_PATH, 0), L"/tmp/out/r");
    for (int id : {pAREA, pPERIM, cCA, lTA, cNP})
        EXPECT_TRUE(m->get_MetricStatus(id, 0)) << id;
    // lNP is on in the preset, so a false status shows that a later flag overrides it.
    EXPECT_FALSE(m->get_MetricStatus(lNP, 0));
    ASSERT_EQ(m->get_GrdBatch()->idx_end(), 1);
    const auto layer = m->get_GrdBatch()->get_Layer(0);
    EXPECT_STREQ(layer->get_NameEXTERNAL(), L"/data/a.tif");
    EXPECT_STREQ(layer->get_DriverID(), L"ID1");
    EXPECT_EQ(layer->get_RowCount(), 151);
    EXPECT_EQ(layer->get_ColCount(), 210);
    EXPECT_EQ(layer->get_CellSize(), 100.0);
    EXPECT_EQ(layer->get_NoDataValue(), -9999);
    EXPECT_EQ(layer->get_Band(), 2);
}

TEST(MakeModel, WithoutPresetTheModelIsANewOne) {
    qtr_test::TempDir dir("make_model");
    const fs::path file = dir.path() / "m.qca";
    ASSERT_EQ(make_model({file.string(), "--no-preset"}), 0);
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    ASSERT_EQ(Mk_SQLite3DB()->Load(m, from_utf8(file.string())), 1);
    EXPECT_FALSE(m->get_MetricStatus(pAREA, 0));
    EXPECT_FALSE(m->get_OptionStatus(DO_NSTD_PATCH_LEVEL_STATS, 0));
}

TEST(MakeModel, RefusesBadArgumentsAndReportsAFailedSave) {
    qtr_test::TempDir scratch("make_model");
    const fs::path& dir = scratch.path();
    const std::string file = (dir / "m.qca").string();
    const std::vector<std::vector<std::string>> bads = {{},
                                                        {"--metric", "pAREA"},
                                                        {file, "--metric", "pNOPE"},
                                                        {file, "--numeric", "NOPE=1"},
                                                        {file, "--option", "50011=2"},
                                                        {file, "--layer", "rows=3"},
                                                        {file, "--layer", "path=a,rows=x"},
                                                        {file, "--numeric"}};
    // The cases share one path and none may create it, so a file left by one would also fail those
    // after it.
    for (const auto& bad : bads) {
        const std::string shown = ::testing::PrintToString(bad);
        EXPECT_EQ(make_model(bad), 1) << shown;
        EXPECT_FALSE(fs::exists(dir / "m.qca")) << shown;
    }
    // The arguments are valid here but the parent folder does not exist, so the failure comes from
    // saving.
    EXPECT_EQ(make_model({(dir / "no folder" / "m.qca").string()}), 2);
}
