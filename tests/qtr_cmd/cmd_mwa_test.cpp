// End-to-end moving-window runs of the built qtr_cmd on a copy of a real land-cover map.

#include "../core/sampling/mwa_reference.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "support/recording_log.h"
#include "support/run_program.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <cstdint>
#include <set>

using qtr_test::ProgramRun;
using qtr_test::RunOptions;
namespace fs = std::filesystem;

namespace {

fs::path const kSwiss = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";

// cPLAND and lSHDI in a square window of 500 m.
std::shared_ptr<qtr::IModel_CAT> mwa_Model(int shape) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(qtr::ANALYSIS_XMWA);
    model->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, true);
    model->set_OptionStatus(qtr::DO_XMWA_LANDS_LEVEL_STATS, true);
    model->set_MetricStatus(qtr::cPLAND, true);
    model->set_MetricStatus(qtr::lSHDI, true);
    model->set_IntegerProperty(qtr::KERNEL_SHAPE_XMWA, shape);
    model->set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_XMWA, 500);
    model->set_IntegerProperty(qtr::KERNEL_HEXAGON_RADIUS_XMWA, 500);
    model->set_DoubleProperty(qtr::BORDER_PERCENT_XMWA, 100.0);
    return model;
}

void save(std::shared_ptr<qtr::IModel_CAT> const& model, fs::path const& path) {
    qtr_test::ScopedLog quiet;
    ASSERT_EQ(qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(path), true), 1);
}

// The map's cells, row by row.
std::vector<std::vector<int>> read_Cells(fs::path const& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    std::vector<std::vector<int>> rows;
    if (!ds)
        return rows;
    int const cols = GDALGetRasterXSize(ds);
    int const n = GDALGetRasterYSize(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    rows.assign(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(cols)));
    for (int r = 0; r < n; ++r)
        if (GDALRasterIO(band, GF_Read, 0, r, cols, 1, rows[r].data(), cols, 1, GDT_Int32, 0, 0) !=
            CE_None)
            rows.clear();
    GDALClose(ds);
    return rows;
}

float read_Pixel(fs::path const& path, int col, int row) {
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    float v = 0.0f;
    if (ds) {
        if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, col, row, 1, 1, &v, 1, 1, GDT_Float32,
                         0, 0) != CE_None)
            v = 0.0f;
        GDALClose(ds);
    }
    return v;
}

class CmdMovingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSwiss))
            GTEST_SKIP() << "no shared map at " << kSwiss;
        dir = fs::temp_directory_path() /
              ("qtr_cmd_mwa_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The rasters go beside the grid, so the grid is a copy in a scratch folder.
        grid = dir / "swiss_landcover_100m.tif";
        fs::copy_file(kSwiss, grid);
        batch = dir / "grids.qbt";
        std::ofstream(batch) << grid.string() << ", x, 999, x, x, IDF_GeoTIFF\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    ProgramRun run(int shape, RunOptions const& opt = {}) {
        fs::path const model = dir / "mwa.qca";
        save(mwa_Model(shape), model);
        return qtr_test::run_Program(QTR_CMD_EXE, {"-m", model.string(), "-b", batch.string()},
                                     opt);
    }
    fs::path dir;
    fs::path grid;
    fs::path batch;
};

TEST_F(CmdMovingWindow, WritesOneRasterPerClassAndMetricBesideTheGrid) {
    ProgramRun const r = run(0);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    fs::path const out = dir / "swiss_landcover_100m.tif_mw1";
    EXPECT_TRUE(r.has_line("Target folder for MWA output file: " + out.string())) << r.out;

    auto const cells = read_Cells(grid);
    ASSERT_EQ(cells.size(), 151u);
    std::set<std::string> expected = {"shdi.tif"};
    for (auto const& row : cells)
        for (int v : row)
            if (v != -9999)
                expected.insert("pland_" + std::to_string(v) + ".tif");
    ASSERT_EQ(expected.size(), 24u);
    std::set<std::string> written;
    for (auto const& e : fs::directory_iterator(out))
        written.insert(e.path().filename().string());
    EXPECT_EQ(written, expected);

    fs::path const shdi = out / "shdi.tif";
    GDALDatasetH ds = GDALOpen(shdi.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(GDALGetRasterXSize(ds), 210);
    EXPECT_EQ(GDALGetRasterYSize(ds), 151);
    double gt[6] = {};
    GDALGetGeoTransform(ds, gt);
    EXPECT_EQ(gt[0], 2644000.0);
    EXPECT_EQ(gt[3], 1228000.0);
    EXPECT_EQ(gt[1], 100.0);
    EXPECT_EQ(gt[5], -100.0);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(GDALGetProjectionRef(ds));
    ASSERT_NE(srs, nullptr);
    OSRAutoIdentifyEPSG(srs);
    ASSERT_NE(OSRGetAuthorityCode(srs, nullptr), nullptr);
    EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "2056");
    OSRDestroySpatialReference(srs);
    ASSERT_EQ(GDALGetRasterCount(ds), 1);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
    int has_nodata = 0;
    GDALGetRasterNoDataValue(band, &has_nodata);
    EXPECT_EQ(has_nodata, 0);
    GDALClose(ds);

    EXPECT_EQ(read_Pixel(shdi, 0, 0), -999.0f);
    EXPECT_EQ(read_Pixel(shdi, 1, 1), -999.0f);
    // Inner cells against the standard road on their 5 x 5 cut-outs.
    auto const model = mwa_Model(0);
    for (auto const& [row, col] : {std::pair{40, 60}, std::pair{100, 150}}) {
        std::vector<std::vector<int>> cut;
        for (int r = row - 2; r <= row + 2; ++r)
            cut.emplace_back(cells[r].begin() + (col - 2), cells[r].begin() + (col + 3));
        auto const values =
            qtr_test::standard_Values(model, qtr_test::layer_Of(cut, 100.0, -9999, 999));
        ASSERT_TRUE(values.count({-1, qtr::lSHDI}));
        EXPECT_EQ(read_Pixel(shdi, col, row), static_cast<float>(values.at({-1, qtr::lSHDI})))
            << row << ", " << col;
    }

    // A second run keeps the first one's rasters and takes the next number.
    ProgramRun const again = run(0);
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::exists(dir / "swiss_landcover_100m.tif_mw2" / "shdi.tif"));
}

TEST_F(CmdMovingWindow, AHexagonIsRefusedBeforeAnyFolderIsMade) {
    ProgramRun const r = run(2);
    EXPECT_EQ(r.exit_code, 9) << r.out;
    EXPECT_NE(r.out.find("[Parameter error: unsupported window shape (KERNEL_SHAPE_XMWA = 2).]. "
                         "Model execution halted."),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(dir / "swiss_landcover_100m.tif_mw1"));
}

TEST_F(CmdMovingWindow, RastersThatCannotBeWrittenEndInExitSeven) {
    // A raster of the map takes about 127 kB.
    RunOptions opt;
    opt.max_file_size = 60000;
    ProgramRun const r = run(0, opt);
    EXPECT_EQ(r.exit_code, 7) << r.out;
    fs::path const out = dir / "swiss_landcover_100m.tif_mw1";
    EXPECT_NE(r.out.find("Cannot save output raster: " + (out / "shdi.tif").string()),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.has_line("Analysis failed for file: " + grid.string())) << r.out;
}

} // namespace
