// End-to-end: qtr_cmd runs both kernel analysis types on a copy of a real land-cover map.

#include "core/metrics/metrics.h"
#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/sampling/kernel_engine.h"
#include "core/services/wide_narrow.h"
#include "core/session/batch_liner.h"
#include "io/iodrv.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <initializer_list>

using qtr_test::ProgramRun;
using qtr_test::RunOptions;
namespace fs = std::filesystem;

namespace {

ProgramRun run_Cmd(std::vector<std::string> const& args, RunOptions const& options = {}) {
    return qtr_test::run_Program(QTR_CMD_EXE, args, options);
}

// The tests work on a copy of this map, because results go into an _out folder beside the copy and
// the model.
fs::path const kSwiss = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";

// A kernel model: Gaussian kernels of 500 m, resistance 1, no source probability.
void save_KernelModel(fs::path const& path, qtr::enumAnalysisType type, fs::path const& grid,
                      fs::path const& tables, std::initializer_list<int> metrics) {
    // The layer and the three tables have to exist before this is called: the layer is imported
    // from the grid on disk, and the table paths point at files that SetUp has qtr_tables write.
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(type);
    model->set_OptionStatus(type == qtr::ANALYSIS_UNIK ? qtr::DO_UNIK_CELL_LEVEL_STATS
                                                       : qtr::DO_XMWK_CELL_LEVEL_STATS,
                            true);
    for (int id : metrics)
        model->set_MetricStatus(id, true);
    // The map has cells of 100 m, so this bandwidth spans five cells.
    model->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, 500.0);
    model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, qtr::KERNEL_GAUSSIAN);
    model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, 0);
    model->set_IntegerProperty(qtr::UNIPOINTS_INTENSITY_TYPE, 1);
    model->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 25.0);
    model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 8);
    model->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, true);
    model->set_StringProperty(qtr::pclTABLE_PATH_CLASS_DESCRIPTORS,
                              qtr::from_path(tables / "tbl_descriptors.qcd"));
    model->set_StringProperty(qtr::pclTABLE_PATH_SIMILARITY,
                              qtr::from_path(tables / "tbl_similarity.qsq"));
    model->set_StringProperty(qtr::pclTABLE_PATH_EDGE_CONTRAST,
                              qtr::from_path(tables / "tbl_contrast.qsq"));
    auto registry = qtr_io::Mk_IODrv_Registry();
    qtr::CBatchEntry entry((qtr::from_path(grid) + L", x, 999, x, x, IDF_GeoTIFF").c_str(), false);
    // The layer's properties come from the file itself, through the driver registry. A null result
    // stops the helper before anything is added to the batch.
    auto info = qtr_io::import_Entry(*registry, entry);
    ASSERT_TRUE(info);
    model->get_GrdBatch()->add_Layer(info);
    // A failure here ends only the helper. The calling test goes on to run the program and then
    // fails at its own exit code check.
    ASSERT_EQ(qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(path), true), 1);
}

// Owns one GDAL dataset and closes it on destruction. If the file cannot be opened, ds is null and
// info is empty, so callers check ds before they use pixel(). It must not be copied, since both
// copies would close the same handle.
struct Raster {
    std::string info; // what gdalinfo prints
    GDALDatasetH ds = nullptr;
    explicit Raster(fs::path const& p) {
        ds = GDALOpen(p.c_str(), GA_ReadOnly);
        if (!ds)
            return;
        char* text = GDALInfo(ds, nullptr);
        info = text ? text : "";
        // The text belongs to the caller of GDALInfo and is released with CPLFree once info holds
        // its own copy.
        CPLFree(text);
    }
    ~Raster() {
        if (ds)
            GDALClose(ds);
    }
    // Reads a one-cell window of the first band, converted to float; x is the column and y the
    // row, both from 0. A failed read marks the test as failed but still returns a value, so the
    // caller carries on.
    float pixel(int x, int y) const {
        float v = 0.0f;
        if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, x, y, 1, 1, &v, 1, 1, GDT_Float32, 0,
                         0) != CE_None)
            ADD_FAILURE() << "cannot read pixel " << x << ", " << y;
        return v;
    }
};

class KernelCmd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSwiss))
            GTEST_SKIP() << "no " << kSwiss;
        // The driver is registered for this process, where Raster opens the results; the programs
        // under test run as processes of their own.
        GDALRegister_GTiff();
        // The process id and the test name keep tests that run in parallel apart, and the removal
        // below clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() /
              ("qtr_kernel_e2e_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        grid = dir / "swiss.tif";
        fs::copy_file(kSwiss, grid);
        // Writes the descriptor, similarity and contrast tables next to the grid, under the names
        // save_KernelModel stores in the model.
        ProgramRun const t =
            qtr_test::run_Program(QTR_TABLES_EXE, {"-t", grid.string(), "-o", dir.string()});
        ASSERT_EQ(t.exit_code, 0) << t.out << t.err;
    }
    // This also runs after a skipped SetUp, when dir is still an empty path and there is nothing
    // to remove.
    void TearDown() override { fs::remove_all(dir); }

    // Checks the geometry and band of one output raster.
    static void expect_Geometry(fs::path const& p) {
        SCOPED_TRACE(p.string());
        Raster r(p);
        ASSERT_TRUE(r.ds);
        // gdalinfo prints columns before rows: 210 columns by 151 rows. The output has to keep the
        // size, origin and cell size of the input map.
        EXPECT_NE(r.info.find("Size is 210, 151"), std::string::npos) << r.info;
        EXPECT_NE(r.info.find("Origin = (2644000.000000000000000,1228000.000000000000000)"),
                  std::string::npos)
            << r.info;
        EXPECT_NE(r.info.find("Pixel Size = (100.000000000000000,-100.000000000000000)"),
                  std::string::npos);
        EXPECT_NE(r.info.find("ID[\"EPSG\",2056]]"), std::string::npos);
        EXPECT_EQ(GDALGetRasterCount(r.ds), 1);
        EXPECT_NE(r.info.find("Type=Float32"), std::string::npos);
        EXPECT_NE(r.info.find("NoData Value=-999\n"), std::string::npos) << r.info;
    }

    fs::path dir;
    fs::path grid;
};

TEST_F(KernelCmd, UniformPointsWriteEveryRasterIntoTheNextNumberedFolder) {
    fs::path const model = dir / "unik.qca";
    save_KernelModel(model, qtr::ANALYSIS_UNIK, grid, dir,
                     {qtr::xCONDUCTANCE, qtr::xKSIMI, qtr::xKDIVI, qtr::xKEDI, qtr::xKCWEDI});
    ProgramRun const r = run_Cmd({"-m", model.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The folder is new for each test, so the first run takes number 1.
    fs::path const out = dir / "_out" / "uniform_1";
    struct Main {
        char const* file;
        char const* what;
    } const mains[] = {{"conductance", "conductance"},
                       {"ksim", "kernel similarity index"},
                       {"kdi", "kernel diversity index"},
                       {"kedi", "kernel edge density index"},
                       {"kwedi", "kernel weighted edge density index"}};
    for (auto const& m : mains)
        EXPECT_NE(r.out.find("Uniform points analysis - " + std::string(m.what) +
                             " output file is: " + (out / m.file).string() + ".tif"),
                  std::string::npos)
            << m.file << "\n"
            << r.out;
    // Five metrics give seven rasters, because conductance also brings its raw_conductance and
    // hit_conductance parts.
    for (char const* name :
         {"conductance", "raw_conductance", "hit_conductance", "ksim", "kdi", "kedi", "kwedi"})
        expect_Geometry(out / (std::string(name) + ".tif"));
    Raster kdi(out / "kdi.tif");
    ASSERT_TRUE(kdi.ds);
    // The diversity index is one minus a sum of squared shares, so it is at least 0 and stays
    // below 1. The first cell is a focal cell and has a value; its right-hand neighbour is not one
    // and holds no-data.
    EXPECT_GE(kdi.pixel(0, 0), 0.0f);
    EXPECT_LT(kdi.pixel(0, 0), 1.0f);
    EXPECT_EQ(kdi.pixel(1, 0), -999.0f);

    // A second run of the same model must take the next free number and leave uniform_1 alone.
    ProgramRun const again = run_Cmd({"-m", model.string()});
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::exists(dir / "_out" / "uniform_2" / "kwedi.tif"));
}

TEST_F(KernelCmd, TheKernelWeightedMovingWindowGivesEachMetricItsFolder) {
    fs::path const model = dir / "xmwk.qca";
    save_KernelModel(model, qtr::ANALYSIS_XMWK, grid, dir, {qtr::xKDIVI, qtr::xKEDI});
    ProgramRun const r = run_Cmd({"-m", model.string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    fs::path const out = dir / "_out";
    // Here the number goes up per metric and not per run: kdi takes 1 and kedi takes 2, so the
    // repeated run below continues with 3 and 4.
    expect_Geometry(out / "mwk_1" / "kdi.tif");
    expect_Geometry(out / "mwk_2" / "kedi.tif");
    EXPECT_NE(r.out.find("Moving window with kernel weighting - kernel diversity index output "
                         "file is: " +
                         (out / "mwk_1" / "kdi.tif").string()),
              std::string::npos)
        << r.out;
    ProgramRun const again = run_Cmd({"-m", model.string()});
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(fs::exists(out / "mwk_3" / "kdi.tif"));
    EXPECT_TRUE(fs::exists(out / "mwk_4" / "kedi.tif"));
}

TEST_F(KernelCmd, RastersThatCannotBeSavedEndTheRunWithExitSeven) {
    fs::path const model = dir / "unik.qca";
    save_KernelModel(model, qtr::ANALYSIS_UNIK, grid, dir, {qtr::xKDIVI});
    RunOptions capped;
    // Uncompressed, one raster needs 210 x 151 x 4 = 126,840 bytes, while the cap is 65,536. The
    // cap applies to the program's run, after the model has been saved without it.
    capped.max_file_size = 64 * 1024; // smaller than one raster
    ProgramRun const r = run_Cmd({"-m", model.string()}, capped);
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    EXPECT_NE(r.out.find("Cannot save output raster: " +
                         (dir / "_out" / "uniform_1" / "kdi.tif").string()),
              std::string::npos)
        << r.out;
    // Nothing was written: no temporary, and no numbered folder without a raster.
    EXPECT_EQ(qtr_test::names_In(dir / "_out"), std::vector<std::string>{});
    // The "output file is" line may appear only for a raster that was really saved.
    EXPECT_EQ(r.out.find("output file is"), std::string::npos);
    // The failure is also reported against the input grid, next to the name of the raster that
    // could not be written.
    EXPECT_NE(r.out.find("Analysis failed for file: " + grid.string()), std::string::npos);
}

} // namespace
