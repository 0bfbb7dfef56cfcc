// Batch files through the session's own converter and the registered raster drivers.
#include "core/model/grd_batch.h"
#include "core/services/layer_info.h"
#include "core/session/session.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class BatchWithDrivers : public ::testing::Test {
protected:
    // This session brings its own converter, in contrast to a fake one. The former session is kept
    // for TearDown to restore.
    void SetUp() override { m_Old = qtr::set_Session(qtr::Mk_Session(nullptr, nullptr)); }
    void TearDown() override { qtr::set_Session(m_Old); }
    // Widens byte by byte, which suits ASCII paths; the é in the batch line is left for the batch
    // to decode.
    static std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    qtr_test::Installed env;
    qtr_test::TempDir m_Dir;
    const fs::path& dir = m_Dir.path();

private:
    std::shared_ptr<qtr::ISession> m_Old;
};

} // namespace

TEST_F(BatchWithDrivers, LinesRoundTripThroughTheDrivers) {
    // The folder comes from a macro set by the build, and the test is skipped where the map is
    // absent.
    const std::string tif = std::string(QTR_SHARED_DATA_DIR) + "/swiss_landcover_100m.tif";
    if (!fs::exists(tif))
        GTEST_SKIP() << "real maps not available";
    const std::string ascii = "/data/caf\xC3\xA9/land.asc, 30, 999, 400, 600, IDF_ASCII";
    const std::string gtiff = tif + ", x, 999, x, x, 1, x, IDF_GeoTIFF";
    // One line ends in CR LF and the other in LF, and both must load without an error.
    std::ofstream(dir / "in.qbt", std::ios::binary) << ascii << "\r\n" << gtiff << "\n";

    auto batch = qtr::Mk_GrdBatch();
    ASSERT_EQ(batch->load_file(wide((dir / "in.qbt").string()), false), 1);
    EXPECT_TRUE(env.log->texts(2).empty());
    ASSERT_EQ(batch->idx_end(), 2);
    EXPECT_STREQ(batch->get_Layer(0)->get_NameEXTERNAL(), L"/data/caf\u00e9/land.asc");
    EXPECT_EQ(batch->get_Layer(0)->get_RowCount(), 400);
    // The GeoTIFF driver filled in what the line left to it.
    EXPECT_EQ(batch->get_Layer(1)->get_CellSize(), 100.0);
    EXPECT_GT(batch->get_Layer(1)->get_RowCount(), 0);

    // The six-field line comes back with eight, gaining band 1 and no-data 9999. The GeoTIFF line
    // is unchanged: its layer now has a cell size of 100, but x is still written.
    ASSERT_EQ(batch->save_file(wide((dir / "out.qbt").string())), 1);
    EXPECT_EQ(read(dir / "out.qbt"),
              "/data/caf\xC3\xA9/land.asc, 30.0000, 999, 400, 600, 1, 9999, IDF_ASCII\n" + gtiff +
                  "\n");
}
