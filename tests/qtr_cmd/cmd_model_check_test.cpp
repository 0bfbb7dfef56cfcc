// End-to-end tests: qtr_cmd refuses, before any grid is read, a model that no grid could
// run with, and names what to set; models made by the model maker on a copy of a real map.

#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using qtr_test::ProgramRun;
using qtr_test::read_File;
using qtr_test::run_Program;
using qtr_test::write_File;
namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// Takes the first list by value and appends to that copy, so shared lists such as kConductance
// stay unchanged. The order is kept: settings from b follow those from a on the command line.
Args joined(Args a, Args const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A kernel model on uniform points: conductance, kernels of 500 m, a tenth of the cells.
Args const kConductance = {"--no-preset",
                           "--numeric",
                           "ANALYSIS_TYPE=8",
                           "--option",
                           "DO_UNIK_CELL_LEVEL_STATS=1",
                           "--metric",
                           "xCONDUCTANCE",
                           "--numeric",
                           "UNIPOINTS_BANDWIDTH=500",
                           "--numeric",
                           "UNIPOINTS_PERCENTAGE=10"};

// Gives each test a scratch folder with a copy of the map and a batch file naming it. Tests may
// run several models there in turn, so model() replaces m.qca and expect_Refused() clears old
// results before each check.
class CmdModelCheck : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path const map = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";
        // A skip in the set-up also keeps the test body from running, so the helpers never meet an
        // unset folder.
        if (!fs::exists(map))
            GTEST_SKIP() << "the real land-cover maps are not beside the project";
        scratch = std::make_unique<qtr_test::TempDir>("cmd_check");
        dir = scratch->path();
        fs::copy_file(map, dir / "swiss.tif");
        // The batch line names the copy, not the shared map, so whatever a run writes beside its
        // grid stays in the scratch folder.
        write_File(dir / "swiss.qbt",
                   (dir / "swiss.tif").string() + ", x, 999, x, x, IDF_GeoTIFF\n");
    }

    fs::path model(Args const& args) {
        // The old model is removed first; if the model maker fails, the next run finds no file
        // instead of silently using the previous case's model.
        fs::path const p = dir / "m.qca";
        fs::remove(p);
        ProgramRun const r = run_Program(QTR_MAKE_MODEL, joined({p.string()}, args));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return p;
    }
    ProgramRun run(fs::path const& m) {
        // The output argument is a stem: results are looked for as out.patch, out.class, out.land
        // and out.adj in the scratch folder.
        return run_Program(QTR_CMD_EXE, {"-m", m.string(), "-b", (dir / "swiss.qbt").string(), "-o",
                                         (dir / "out").string()});
    }
    // Refused by the check: exit 4, the lines given, and not a grid read.
    ProgramRun expect_Refused(Args const& args, std::vector<std::string> const& lines) {
        // A table test may have completed a successful run just before, and its out.patch would
        // make the check for absent output fail.
        for (char const* ext : {".patch", ".class", ".land", ".adj"})
            fs::remove(dir / ("out" + std::string(ext)));
        ProgramRun const r = run(model(args));
        EXPECT_EQ(r.exit_code, 4) << r.out;
        for (auto const& line : lines)
            EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
        EXPECT_TRUE(r.has_line("Model cannot run in current configuration.")) << r.out;
        // The program prints this text when it starts on a grid, as the successful runs below
        // confirm, so its absence shows that the refusal came earlier.
        EXPECT_EQ(r.out.find("Analyzing file"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out.patch"));
        return r;
    }

    std::unique_ptr<qtr_test::TempDir> scratch;
    fs::path dir;
};

TEST_F(CmdModelCheck, AMissingParameterIsNamedAndSettingItLetsTheModelRun) {
    // Each case holds arguments that must be refused, the exact line that must explain why, and
    // the settings that cure it.
    struct Case {
        char const* what;
        Args args;
        std::string line;
        Args fix;
    } const cases[] = {
        {"core area without an edge depth",
         {"--metric", "pCORE"},
         "Core-area metrics need an edge depth: switch pclEDGE_DEPTH_FIXED_USE on and set "
         "pclEDGE_DEPTH_FIXED_VAL, or set pclTABLE_PATH_EDGE_DEPTH to an edge depth table.",
         {"--option", "pclEDGE_DEPTH_FIXED_USE=1", "--numeric", "pclEDGE_DEPTH_FIXED_VAL=100"}},
        {"fixed edge depth without its value",
         {"--metric", "cCORE_MN", "--option", "pclEDGE_DEPTH_FIXED_USE=1"},
         "Core-area metrics need an edge depth: pclEDGE_DEPTH_FIXED_USE is on, so set "
         "pclEDGE_DEPTH_FIXED_VAL (metres, 0 or more).",
         {"--numeric", "pclEDGE_DEPTH_FIXED_VAL=0"}},
        {"proximity without a search radius",
         {"--metric", "pPROX"},
         "Proximity and similarity metrics need a search radius: set pclSEARCH_RADIUS (metres, "
         "0 or more).",
         {"--numeric", "pclSEARCH_RADIUS=500"}},
        {"conductance without a source probability",
         kConductance,
         "Conductance needs a source probability: switch xUSE_SOURCE_PROBABILITY_NONE on "
         "(probability 1 everywhere), or xUSE_SOURCE_PROBABILITY_TABLE with "
         "XCELL_CONNECTEDNESS_PROBABILITY_TABLE, or xUSE_SOURCE_PROBABILITY_GRID with "
         "XCELL_CONNECTEDNESS_PROBABILITY_GRID.",
         {"--option", "xUSE_SOURCE_PROBABILITY_NONE=1"}},
    };
    // Every case runs twice, first as it stands and then with only its fix appended. The second
    // run shows that following the message is enough. In the fixed edge depth case the fix is the
    // value 0, so a depth of zero must count as set.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        expect_Refused(c.args, {c.line});
        ProgramRun const r = run(model(joined(c.args, c.fix)));
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_TRUE(r.has_line("Model consistency check: OK")) << r.out;
        EXPECT_TRUE(r.has_line("Analyzing file: " + (dir / "swiss.tif").string())) << r.out;
    }
}

// kConductance already carries a percentage of 10 and the list then sets 0. With intensity type 2
// the points are spaced by distance, so the message must ask for the distance.
TEST_F(CmdModelCheck, UniformPointsSpacedByDistanceAskForTheDistanceOnly) {
    Args const spaced =
        joined(kConductance, {"--option", "xUSE_SOURCE_PROBABILITY_NONE=1", "--numeric",
                              "UNIPOINTS_INTENSITY_TYPE=2", "--numeric", "UNIPOINTS_PERCENTAGE=0"});
    ProgramRun const r =
        expect_Refused(spaced, {"Conductance on uniform points spaced by distance "
                                "(UNIPOINTS_INTENSITY_TYPE 2) needs a focal-cell distance: set "
                                "UNIPOINTS_CELL_DISTANCE (metres, at least one cell size)."});
    // The percentage must not be mentioned at all, as it would send the user to a setting that
    // does not help here.
    EXPECT_EQ(r.out.find("UNIPOINTS_PERCENTAGE"), std::string::npos) << r.out;
}

// Settings with which a run would analyse nothing are refused before any grid is read.
TEST_F(CmdModelCheck, SamplingSettingsThatLeaveNothingToAnalyseAreRefused) {
    // The values sit just outside the allowed range: 0 where at least 1 is required, and 101 where
    // 100 is the most.
    struct Case {
        char const* what;
        Args args;
        std::string line;
    } const cases[] = {
        {"no random samples",
         {"--numeric", "ANALYSIS_TYPE=7", "--option", "DO_RNOV_PATCH_LEVEL_STATS=1", "--numeric",
          "SAMPLE_COUNT_RNOV=0"},
         "The sample count SAMPLE_COUNT_RNOV must be at least 1; it is 0."},
        {"border share of 101 %",
         {"--numeric", "ANALYSIS_TYPE=2", "--option", "DO_XMWA_CLASS_LEVEL_STATS=1", "--numeric",
          "BORDER_PERCENT_XMWA=101"},
         "The border percentage BORDER_PERCENT_XMWA must lie between 0 and 100; it is 101."},
        {"window of side 0",
         {"--numeric", "ANALYSIS_TYPE=6", "--option", "DO_RWOV_CLASS_LEVEL_STATS=1", "--numeric",
          "KERNEL_SQUARE_SIDE_RWOV=0"},
         "The window size KERNEL_SQUARE_SIDE_RWOV must be at least 1 m; it is 0."},
        {"tiles of size 0",
         {"--numeric", "ANALYSIS_TYPE=4", "--option", "DO_XUNI_LANDS_LEVEL_STATS=1", "--numeric",
          "TILE_SIZE_XUNI=0"},
         "The tile size TILE_SIZE_XUNI must be at least 1 m; it is 0."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        expect_Refused(c.args, {c.line});
        // Nothing was written beside the grid either.
        EXPECT_EQ(qtr_test::names_In(dir),
                  (std::vector<std::string>{"m.qca", "swiss.qbt", "swiss.tif"}));
    }
}

// The name stored in the model differs from its file name, m.qca, and this must not hinder
// loading. The area looked for, 31710, equals 210 x 151, the full cell count of the map at 1 ha
// each.
TEST_F(CmdModelCheck, AModelSavedUnderAnotherNameLoadsAndRuns) {
    ProgramRun const r = run(model({"--name", "Survey 2026"}));
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out.find("cannot be loaded"), std::string::npos) << r.out;
    // 210 x 151 cells of 1 ha minus the no-data cells.
    EXPECT_NE(read_File(dir / "out.land").find("31710.0000"), std::string::npos);
}

} // namespace
