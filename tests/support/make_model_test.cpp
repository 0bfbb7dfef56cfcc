#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/model/scenario.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qtr;

namespace {

int make_model(const std::string& args) {
    const int status =
        std::system((std::string("'") + QTR_MAKE_MODEL + "' " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path test_dir() {
    const fs::path dir = fs::path(QTR_BINARY_DIR) / "make_model" /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

TEST(MakeModel, WritesTheModelItWasAskedFor) {
    const fs::path file = test_dir() / "m.qca";
    ASSERT_EQ(make_model("'" + file.string() +
                         "' --layer path=/data/a.tif,driver_id=ID1,driver_name=GeoTIFF,"
                         "driver_lib=GDAL,rows=151,cols=210,cell=100,nodata=-9999,band=2"
                         " --numeric NEIGHBORHOOD_RULE=4 --numeric 30003=250.5"
                         " --option AUTO_SAVE_RESULTS=1 --string OUTPUT_FOLDER_PATH=/tmp/out/r"
                         " --metric cNP --no-metric lNP"),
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
    const fs::path file = test_dir() / "m.qca";
    ASSERT_EQ(make_model("'" + file.string() + "' --no-preset"), 0);
    auto m = Mk_ModelCAT(MODEL_TYPE_CAT);
    ASSERT_EQ(Mk_SQLite3DB()->Load(m, from_utf8(file.string())), 1);
    EXPECT_FALSE(m->get_MetricStatus(pAREA, 0));
    EXPECT_FALSE(m->get_OptionStatus(DO_NSTD_PATCH_LEVEL_STATS, 0));
}

TEST(MakeModel, RefusesBadArgumentsAndReportsAFailedSave) {
    const fs::path dir = test_dir();
    const std::string file = "'" + (dir / "m.qca").string() + "'";
    const std::vector<std::string> bads = {"",
                                           "--metric pAREA",
                                           file + " --metric pNOPE",
                                           file + " --numeric NOPE=1",
                                           file + " --option 50011=2",
                                           file + " --layer rows=3",
                                           file + " --layer path=a,rows=x",
                                           file + " --numeric"};
    for (const std::string& bad : bads) {
        EXPECT_EQ(make_model(bad), 1) << bad;
        EXPECT_FALSE(fs::exists(dir / "m.qca")) << bad;
    }
    EXPECT_EQ(make_model("'" + (dir / "no folder" / "m.qca").string() + "'"), 2);
}
