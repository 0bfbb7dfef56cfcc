// End-to-end tests: the built qtr_cmd on generated grids, model files and batch files.

#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/session/batch_liner.h"
#include "io/iodrv.h"
#include "support/recording_log.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <list>
#include <map>
#include <set>

using qtr_test::lines_Of;
using qtr_test::ProgramRun;
using qtr_test::read_File;
using qtr_test::RunOptions;
using qtr_test::write_File;
using ::testing::Contains;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Runs the built program to its end and returns its exit code and output. The options carry what a
// test needs changed around the process: working folder, locale or a cap on file size.
ProgramRun run_Cmd(std::vector<std::string> const& args, RunOptions const& options = {}) {
    return qtr_test::run_Program(QTR_CMD_EXE, args, options);
}

// Returns while the program is still running, which lets a test overlap several runs or signal one
// midway. A caller hands the result to finish_Program to get the exit code and output.
qtr_test::StartedProgram start_Cmd(std::vector<std::string> const& args) {
    return qtr_test::start_Program(QTR_CMD_EXE, args);
}

// Side of the square test grid, in cells. The batch lines take their rows and columns from it, so
// the files written and their descriptions stay in step.
constexpr int N = 20;

// Three classes in bands and blocks, so that each has several patches.
int cell_Value(int r, int c) {
    // Bands of 4 rows and blocks of 5 columns form tiles, and the tiles whose indexes add up to a
    // multiple of 3 are class 1. Cell (0, 0) gives 0 + 0, so 1; cell (4, 10) gives 1 + 2 = 3, so 1
    // again.
    if ((r / 4 + c / 5) % 3 == 0)
        return 1;
    // Diagonal stripes fill the other tiles: cell (0, 8) has 8 % 7 = 1 and becomes 2, cell (0, 5)
    // has 5 % 7 = 5 and becomes 3.
    return (r + c) % 7 < 3 ? 2 : 3;
}

void write_Ascii(fs::path const& p) {
    std::string text;
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c)
            text += std::to_string(cell_Value(r, c)) + " ";
        text += "\n";
    }
    write_File(p, text);
}

// Writes one byte per cell, row by row, with no header: 400 bytes for the 20 by 20 grid. The size
// has to come from the batch line.
void write_Raw8(fs::path const& p) {
    std::string bytes;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            bytes += static_cast<char>(cell_Value(r, c));
    write_File(p, bytes);
}

void write_GeoTIFF(fs::path const& p) {
    // The driver has to be registered before it can be looked up by name.
    GDALRegister_GTiff();
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    GDALDatasetH ds = GDALCreate(drv, p.c_str(), N, N, 1, GDT_Byte, nullptr);
    ASSERT_NE(ds, nullptr);
    // Origin, then steps in map units: 10 per column to the east and -10 per row, since rows run
    // southwards. The 10 agrees with the cell size in the ASCII and raw batch lines, so areas come
    // out equal in all three formats.
    double gt[6] = {500000, 10, 0, 4500000, 0, -10};
    GDALSetGeoTransform(ds, gt);
    std::vector<std::uint8_t> row(N);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c)
            row[c] = static_cast<std::uint8_t>(cell_Value(r, c));
        // A failed ASSERT in a helper returns from the helper only; the calling test goes on with
        // its next line.
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, r, N, 1, row.data(), N, 1, GDT_Byte, 0, 0),
                  CE_None);
    }
    // Closing flushes the raster to disk, so it must happen before the program is started on the
    // file.
    GDALClose(ds);
}

// For /tmp/a.asc this gives "/tmp/a.asc, 10, 999, 20, 20, IDF_ASCII". The 10 is the cell size on
// which the area check in the batch test rests.
std::string ascii_Line(fs::path const& p) {
    return p.string() + ", 10, 999, " + std::to_string(N) + ", " + std::to_string(N) +
           ", IDF_ASCII";
}
std::string raw8_Line(fs::path const& p) {
    return p.string() + ", 10, 999, " + std::to_string(N) + ", " + std::to_string(N) + ", IDF_8BIT";
}
// A GeoTIFF carries its own cell size and dimensions, so an x stands where the other formats give
// those numbers.
std::string tiff_Line(fs::path const& p) {
    return p.string() + ", x, 999, x, x, IDF_GeoTIFF";
}

// A whole-landscape model with patch, class and landscape metrics; `grids` are batch
// lines stored in the model's own batch.
void save_Model(fs::path const& path, std::wstring const& base,
                std::vector<std::string> const& grids = {}) {
    // Holds the log for the length of this function, since the model code runs here inside the
    // test process and not in the program under test.
    qtr_test::ScopedLog quiet;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(qtr::ANALYSIS_NSTD);
    for (int id : {qtr::DO_NSTD_PATCH_LEVEL_STATS, qtr::DO_NSTD_CLASS_LEVEL_STATS,
                   qtr::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_OptionStatus(id, true);
    // pAREA, pPERIM, cCA, lTA, lNP
    for (int id : {10004, 10009, 10101, 10234, 10235})
        model->set_MetricStatus(id, true);
    // The tests pass an empty base, which leaves the result name to the -o argument. The exit code
    // 4 cases depend on that: with a stored base the model check would have nothing to refuse.
    model->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, base);
    auto registry = qtr_io::Mk_IODrv_Registry();
    for (auto const& line : grids) {
        // Lines reach the model as wide strings, so the UTF-8 text is converted first; this is
        // what carries the non-ASCII paths through.
        qtr::CBatchEntry entry(qtr::from_utf8(line).c_str(), false);
        auto info = qtr_io::import_Entry(*registry, entry);
        ASSERT_TRUE(info) << line;
        model->get_GrdBatch()->add_Layer(info);
    }
    // SaveAs reports success as 1. When this runs from SetUp, a failure here is fatal and
    // GoogleTest skips the test body, so no test runs on a half-made model.
    ASSERT_EQ(qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(path), true), 1);
}

// The fields of a result-file line, blanks around them dropped.
std::vector<std::string> fields_Of(std::string const& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The test is <= and not <, so that a trailing comma yields a last empty field: "a," gives "a"
    // and "". An empty line gives one empty field. "LID , TA , NP" gives "LID", "TA", "NP".
    while (start <= line.size()) {
        std::size_t end = line.find(',', start);
        if (end == std::string::npos)
            end = line.size();
        std::string f = line.substr(start, end - start);
        f.erase(0, f.find_first_not_of(' '));
        // For a field that is all blanks the search returns npos, and npos + 1 wraps to 0, so the
        // whole string is erased.
        f.erase(f.find_last_not_of(' ') + 1);
        out.push_back(f);
        start = end + 1;
    }
    return out;
}

// The file names listed under the listing header.
std::vector<std::string> listed(std::string const& out) {
    std::vector<std::string> names;
    bool in = false;
    for (auto const& l : lines_Of(out)) {
        // The order of the three checks matters. The end line is tested before anything is
        // collected, and the header is tested last, so neither gets into the list. Without a
        // header the result is empty, which the tests of failed saves rely on.
        if (l.rfind("Run completed in ", 0) == 0)
            break;
        if (in)
            names.push_back(l);
        if (l == "Results were saved in the following files:")
            in = true;
    }
    return names;
}

// Gives each test a temporary folder of its own with a saved model in it. A test then adds grids
// and a batch file, runs the program on them and looks at the exit code, the printed lines and the
// files left in the folder.
class CmdProgram : public ::testing::Test {
protected:
    void SetUp() override {
        model = dir / "model.qca";
        save_Model(model, L"");
    }
    std::string S(fs::path const& p) const { return p.string(); }
    // The file name is fixed, so a second call in one test would replace the first batch. Tests
    // that need several batches write them under their own names.
    fs::path batch(std::vector<std::string> const& lines) {
        fs::path const p = dir / "grids.qbt";
        std::string text;
        for (auto const& l : lines)
            text += l + "\n";
        write_File(p, text);
        return p;
    }
    // Must stay above dir: members are initialised in order of declaration, and dir is a reference
    // to this object's path.
    qtr_test::TempDir m_Dir{"cmd_e2e"};
    const fs::path& dir = m_Dir.path();
    fs::path model;
};

TEST_F(CmdProgram, RunsABatchOfSeveralFormats) {
    write_Ascii(dir / "plain.asc");
    write_Raw8(dir / "bytes.raw");
    write_GeoTIFF(dir / "geo.tif");
    fs::path const b = batch({"# three formats", ascii_Line(dir / "plain.asc"),
                              raw8_Line(dir / "bytes.raw"), tiff_Line(dir / "geo.tif")});
    // The base name run has no extension; the program adds one for each result file.
    ProgramRun const r = run_Cmd({"-m", S(model), "-b", S(b), "-o", S(dir / "run")});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The list is compared in the order the program prints it: patch, class, land, adj.
    EXPECT_EQ(listed(r.out), (std::vector<std::string>{S(dir / "run.patch"), S(dir / "run.class"),
                                                       S(dir / "run.land"), S(dir / "run.adj")}))
        << r.out;
    EXPECT_EQ(r.out.rfind("Quiltra v", 0), 0u);
    EXPECT_NE(r.out.find("\nRun completed in 0h : 0m : "), std::string::npos);
    auto const land = lines_Of(read_File(dir / "run.land"));
    // Three grids and a header make four lines, so the batch line starting with # has not been
    // taken for a grid. The ASSERT also guards the indexing of land[0] and land[1] below.
    ASSERT_EQ(land.size(), 4u) << read_File(dir / "run.land"); // header and one row per grid
    for (char const* name : {"plain.asc", "bytes.raw", "geo.tif"}) {
        EXPECT_THAT(land, Contains(HasSubstr(name)).Times(1)) << name;
        EXPECT_NE(read_File(dir / "run.patch").find(name), std::string::npos) << name;
        EXPECT_NE(read_File(dir / "run.class").find(name), std::string::npos) << name;
    }
    // The selected metrics, and the same values for the same cells in every format.
    EXPECT_EQ(land[0], "LID , TA , NP");
    EXPECT_EQ(lines_Of(read_File(dir / "run.class"))[0], "LID , TYPE , CA");
    EXPECT_EQ(lines_Of(read_File(dir / "run.patch"))[0], "LID , PID , TYPE , AREA , PERIM");
    for (std::size_t i = 1; i < land.size(); ++i) {
        auto const f = fields_Of(land[i]);
        ASSERT_EQ(f.size(), 3u) << land[i];
        // 400 cells of 10 by 10 metres are 40000 square metres, and 10000 square metres make a
        // hectare, so each row must show 4.
        EXPECT_DOUBLE_EQ(std::stod(f[1]), N * N * 100 / 10000.0) << land[i]; // hectares
        // The patch count is not fixed to a number, only required to equal that of the first row,
        // because the three files hold the same cells.
        EXPECT_EQ(f[2], fields_Of(land[1])[2]);
    }
    // No cell-level statistics are switched on in the model, so no file for them may appear.
    EXPECT_FALSE(fs::exists(dir / "run.cell"));
}

TEST_F(CmdProgram, EarlierResultsAreKeptAsBackups) {
    write_Ascii(dir / "plain.asc");
    fs::path const b = batch({ascii_Line(dir / "plain.asc")});
    // Only the land file exists beforehand. It must move to the first backup number with its
    // content intact while the new result takes the plain name.
    write_File(dir / "run.land", "earlier");
    ProgramRun const r = run_Cmd({"-m", S(model), "-b", S(b), "-o", S(dir / "run")});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(read_File(dir / "run.land_bk1"), "earlier");
    EXPECT_NE(read_File(dir / "run.land").find("plain.asc"), std::string::npos);
}

TEST_F(CmdProgram, FailedGridIsNamedAndTheOthersCount) {
    write_Ascii(dir / "good.asc");
    // Three values where the batch line promises 400.
    write_File(dir / "short.asc", "1 2 3\n");
    // The grid that fails comes first, so the test also shows that the run carries on after a
    // failure.
    fs::path const b = batch({ascii_Line(dir / "short.asc"), ascii_Line(dir / "good.asc")});
    ProgramRun const r = run_Cmd({"-m", S(model), "-b", S(b), "-o", S(dir / "run")});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(r.has_line("Analysis failed for file: " + S(dir / "short.asc"))) << r.out;
    // The header and the row of good.asc; the failed grid leaves no row.
    EXPECT_EQ(lines_Of(read_File(dir / "run.land")).size(), 2u);
}

TEST_F(CmdProgram, ExitCodes) {
    write_Ascii(dir / "good.asc");
    write_File(dir / "short.asc", "1 2 3\n");
    fs::path const good = dir / "good.qbt";
    write_File(good, ascii_Line(dir / "good.asc") + "\n");
    fs::path const failing = dir / "failing.qbt";
    write_File(failing, ascii_Line(dir / "short.asc") + "\n");
    fs::path const unusable = dir / "unusable.qbt";
    write_File(unusable, "# no grid\nnot a grid line\n");
    fs::path const missing_model = dir / "missing.qca";
    // Longer than the 255 bytes that common file systems allow for one path component.
    std::string const long_part(300, 'n');
    std::string const failed_line = "Analysis failed for file: " + S(dir / "short.asc");
    // Kept in named strings, as is failed_line, because the table below stores only their c_str()
    // pointers, which are valid as long as these strings live.
    std::string const long_line =
        "'\"" + S(dir / long_part) + "\"' cannot be examined: File name too long.";

    // One command line with the exit code it must give. A null line means that only the code and
    // the presence of the completion message are checked.
    struct Case {
        char const* what;
        std::vector<std::string> args;
        int code;
        char const* line; // a line standard output must hold
    } const cases[] = {
        {"a run that went through",
         {"-m", S(model), "-b", S(good), "-o", S(dir / "ok")},
         0,
         "Results were saved in the following files:"},
        {"no arguments", {}, 1, "The value for the option 'm (or model)' must be specified."},
        {"model file that does not exist",
         {"-m", S(missing_model), "-b", S(good), "-o", S(dir / "r")},
         2,
         "Model file cannot be loaded, please check that it exists and is a Quiltra model file."},
        {"no model and a batch without grids",
         {"-m", S(missing_model), "-b", S(unusable), "-o", S(dir / "r")},
         3,
         "Cannot load batch file, check for existence, format and permissions and try again"},
        {"model check refuses an empty base name",
         {"-m", S(model), "-b", S(good)},
         4,
         "Autosaving results requires a base file path."},
        {"an empty base name given",
         {"-m", S(model), "-b", S(good), "-o", ""},
         4,
         "Autosaving results requires a base file path."},
        {"a base name that is a folder only",
         {"-m", S(model), "-b", S(good), "-o", S(dir) + "/"},
         1,
         nullptr},
        {"result folder missing",
         {"-m", S(model), "-b", S(good), "-o", S(dir / "gone" / "run")},
         7,
         nullptr},
        {"no grid analysed",
         {"-m", S(model), "-b", S(failing), "-o", S(dir / "f")},
         9,
         failed_line.c_str()},
        {"path component too long for the file system",
         {"-m", S(model), "-b", S(good), "-o", S(dir / long_part / "run")},
         7,
         long_line.c_str()},
    };
    // The same missing model gives 2 with a good batch and 3 with an unusable one, so a batch that
    // cannot be loaded takes precedence over the model. Keep both cases when changing the order of
    // the program's checks.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun const r = run_Cmd(c.args);
        EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
        if (c.line) {
            EXPECT_TRUE(r.has_line(c.line)) << r.out;
        }
        // Codes 0 and 9 are the two cases here where grids were really processed; with any other
        // code in the table the completion line must be absent.
        bool const ran = c.code == 0 || c.code == 9;
        EXPECT_EQ(r.out.find("Run completed in ") != std::string::npos, ran) << r.out;
    }
    // Trying to open a model must not create the file, as opening a database can do. The base name
    // r belongs to the two cases with that model, so no r.patch may exist either.
    EXPECT_FALSE(fs::exists(missing_model));
    EXPECT_FALSE(fs::exists(dir / "r.patch"));
}

TEST_F(CmdProgram, MissingResultFolderIsFoundBeforeTheRun) {
    write_Ascii(dir / "good.asc");
    fs::path const b = batch({ascii_Line(dir / "good.asc")});
    fs::path const base = dir / "gone" / "run";
    ProgramRun const r = run_Cmd({"-m", S(model), "-b", S(b), "-o", S(base)});
    EXPECT_EQ(r.exit_code, 7);
    // The message is checked in two pieces: the folder named must be the missing parent, not the
    // base name itself.
    EXPECT_NE(r.out.find((dir / "gone").string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("' must be an existing folder.\n"), std::string::npos) << r.out;
    // Neither the start nor the completion line may appear, so the refusal comes before any grid
    // is analysed.
    EXPECT_EQ(r.out.find("Starting run"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Run completed"), std::string::npos) << r.out;
}

// Isolated cells of class 1 (no two touch, not even at corners) give a patch file far
// larger than the others.
std::string checker_Ascii(int n) {
    std::string text;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            text += (r % 2 == 0 && c % 2 == 0) ? "1 " : "2 ";
        text += "\n";
    }
    return text;
}

TEST_F(CmdProgram, FullDeviceSavesNothingAndKeepsTheEarlierResults) {
    int const n = 200;
    write_File(dir / "checker.asc", checker_Ascii(n));
    fs::path const b = batch({S(dir / "checker.asc") + ", 10, 999, " + std::to_string(n) + ", " +
                              std::to_string(n) + ", IDF_ASCII"});
    fs::create_directories(dir / "out");
    for (char const* ext : {"patch", "class", "land", "adj"})
        write_File(dir / "out" / ("run." + std::string(ext)), std::string("earlier ") + ext);
    RunOptions opt;
    // A cap on file size takes the place of a full device. Over 10000 patch rows it leaves at most
    // 20 bytes a row, too few for a row with the grid name and five fields, while the other result
    // files stay small.
    opt.max_file_size = 200000;
    ProgramRun const r = run_Cmd({"-m", S(model), "-b", S(b), "-o", S(dir / "out" / "run")}, opt);
    EXPECT_EQ(r.exit_code, 7) << r.out;
    EXPECT_TRUE(
        r.has_line("Results could not be written completely to: " + S(dir / "out" / "run.patch")))
        << r.out;
    EXPECT_TRUE(listed(r.out).empty()) << r.out;
    // No temporary is left and the earlier results are where they were.
    EXPECT_EQ(qtr_test::names_In(dir / "out"),
              (std::vector<std::string>{"run.adj", "run.class", "run.land", "run.patch"}));
    for (char const* ext : {"patch", "class", "land", "adj"})
        EXPECT_EQ(read_File(dir / "out" / ("run." + std::string(ext))),
                  std::string("earlier ") + ext);
}

// Runs on copies of the Swiss land-cover map.
class CmdSave : public CmdProgram {
protected:
    void SetUp() override {
        // The base set-up comes first because it saves the model that these tests use too.
        CmdProgram::SetUp();
        source = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";
        // The skip leaves SetUp and keeps the test body from running, so a checkout without the
        // map reports skipped tests, not failures.
        if (!fs::exists(source))
            GTEST_SKIP() << "no " << source;
    }
    // A copy of the map named `name` and a batch file of it.
    fs::path grid_Batch(std::string const& name) {
        // A copy under its own name makes the rows of each grid recognisable in the results, and
        // overwriting lets a test ask for the same name twice.
        fs::copy_file(source, dir / (name + ".tif"), fs::copy_options::overwrite_existing);
        fs::path const b = dir / (name + ".qbt");
        write_File(b, tiff_Line(dir / (name + ".tif")) + "\n");
        return b;
    }
    fs::path source;
};

TEST_F(CmdSave, BareBaseNameIsInTheWorkingFolderAndAFolderAloneIsRefused) {
    fs::path const b = grid_Batch("swiss");
    fs::create_directories(dir / "work" / "res");
    RunOptions opt;
    opt.cwd = dir / "work";
    ProgramRun const bare = run_Cmd({"-m", S(model), "-b", S(b), "-o", "out"}, opt);
    EXPECT_EQ(bare.exit_code, 0) << bare.out;
    // The names are printed as relative as they were given, so the full path of the working folder
    // does not show up.
    EXPECT_EQ(listed(bare.out),
              (std::vector<std::string>{"out.patch", "out.class", "out.land", "out.adj"}));
    // The four results lie beside the res folder, with nothing else left in the working folder.
    EXPECT_EQ(qtr_test::names_In(dir / "work"),
              (std::vector<std::string>{"out.adj", "out.class", "out.land", "out.patch", "res"}));

    // The folder exists, so it is the lack of a file name after the slash that is refused, with
    // code 1 and before any analysis.
    ProgramRun const folder = run_Cmd({"-m", S(model), "-b", S(b), "-o", "res/"}, opt);
    EXPECT_EQ(folder.exit_code, 1) << folder.out;
    EXPECT_NE(folder.out.find("'res/'"), std::string::npos) << folder.out;
    EXPECT_EQ(folder.out.find("Analyzing file"), std::string::npos) << folder.out;
    EXPECT_TRUE(fs::is_empty(dir / "work" / "res"));
}

TEST_F(CmdSave, RunsOnOneBaseNameEachKeepACompleteSetOfTheirOwn) {
    int const processes = 8;
    std::vector<fs::path> batches;
    for (int p = 0; p < processes; ++p)
        batches.push_back(grid_Batch("grid" + std::to_string(p)));
    // Several rounds give the processes more chances to meet in different orders; a new folder for
    // each keeps the backup numbers starting from nothing.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::path const out = dir / ("round" + std::to_string(round));
        fs::create_directories(out);
        // All programs are started before the first is waited for, otherwise they would run one
        // after another and never compete.
        std::vector<qtr_test::StartedProgram> started;
        for (int p = 0; p < processes; ++p)
            started.push_back(
                start_Cmd({"-m", S(model), "-b", S(batches[p]), "-o", S(out / "run")}));
        int succeeded = 0;
        for (auto const& s : started) {
            ProgramRun const r = qtr_test::finish_Program(s);
            // A process may lose the contest for the name and give up with 7, but no other code is
            // accepted. The number of successes is what the sets are counted against.
            EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 7) << r.exit_code << r.out;
            succeeded += r.exit_code == 0;
        }
        // Every set is under one name: the base name or one backup number, holding the rows
        // of one grid only; every grid is in one set.
        std::set<std::string> grids;
        int sets = 0;
        // With eight successes the sets take the base name and seven backup numbers, so the range
        // up to 8 covers them all. Numbers not in use are passed over.
        for (int k = 0; k <= processes; ++k) {
            std::string const suffix = k == 0 ? "" : "_bk" + std::to_string(k);
            if (!fs::exists(out / ("run.patch" + suffix)))
                continue;
            std::string grid;
            for (char const* ext : {"patch", "class", "land", "adj"}) {
                std::string const text = read_File(out / ("run." + std::string(ext) + suffix));
                std::vector<std::string> found;
                for (int p = 0; p < processes; ++p)
                    if (text.find("grid" + std::to_string(p) + ".tif") != std::string::npos)
                        found.push_back("grid" + std::to_string(p));
                // Two grids in one file would mean mixed writes, and none an incomplete set.
                // Stopping here also protects the found[0] reads that follow.
                ASSERT_EQ(found.size(), 1u) << ext << suffix;
                if (grid.empty())
                    grid = found[0];
                EXPECT_EQ(found[0], grid) << ext << suffix;
            }
            grids.insert(grid);
            ++sets;
        }
        EXPECT_EQ(sets, succeeded);
        // As many different grids as sets means that no grid was saved twice and none was
        // overwritten by another process.
        EXPECT_EQ(static_cast<int>(grids.size()), sets);
        // Four files per set and nothing more, so temporaries or half-moved files are caught too.
        EXPECT_EQ(static_cast<int>(qtr_test::names_In(out).size()), 4 * sets);
    }
}

TEST_F(CmdSave, InterruptDuringTheSaveLeavesTheEarlierResults) {
    // A grid whose patch file takes a while to write.
    int const n = 1200;
    write_File(dir / "checker.asc", checker_Ascii(n));
    fs::path const b = batch({S(dir / "checker.asc") + ", 10, 999, " + std::to_string(n) + ", " +
                              std::to_string(n) + ", IDF_ASCII"});
    fs::path const out = dir / "out";
    fs::create_directories(out);
    // A complete ordinary run provides the earlier results, and both names and contents are
    // recorded before the second program starts on the same base.
    ASSERT_EQ(
        run_Cmd({"-m", S(model), "-b", S(grid_Batch("swiss")), "-o", S(out / "run")}).exit_code, 0);
    std::vector<std::string> const before = qtr_test::names_In(out);
    std::map<std::string, std::string> earlier;
    for (auto const& name : before)
        earlier[name] = read_File(out / name);

    qtr_test::StartedProgram const started =
        start_Cmd({"-m", S(model), "-b", S(b), "-o", S(out / "run")});
    // The temporary patch file shows that the save has begun.
    bool saving = false;
    // Looks once a millisecond, up to 60000 times, so a program that never begins to save ends the
    // wait after about a minute.
    for (int i = 0; i < 60000 && !saving; ++i) {
        for (auto const& name : qtr_test::names_In(out))
            saving = saving || name.rfind("run.patch~", 0) == 0;
        if (!saving)
            ::usleep(1000);
    }
    ASSERT_TRUE(saving);
    ::kill(started.pid, SIGINT);
    ProgramRun const r = qtr_test::finish_Program(started);
    // 130 is the usual shell code for a run ended by SIGINT, 128 + 2.
    EXPECT_EQ(r.exit_code, 130) << r.out;
    EXPECT_TRUE(r.has_line(
        "The run was interrupted while its results were being saved: nothing was saved."))
        << r.out;
    EXPECT_TRUE(listed(r.out).empty());
    // Equal name lists mean that the temporaries are gone and no earlier file was left under a
    // backup name.
    EXPECT_EQ(qtr_test::names_In(out), before);
    for (auto const& [name, text] : earlier)
        EXPECT_EQ(read_File(out / name), text) << name;
}

TEST_F(CmdSave, AClosedOutputPipeDoesNotStopTheRun) {
    fs::path const b = grid_Batch("swiss");
    fs::path const out = dir / "out";
    fs::create_directories(out);
    // The reader goes away after the first line; the log lines after it are lost, the
    // results are not. The shell reports the program's own exit code.
    std::string const line = std::string("'") + QTR_CMD_EXE + "' -m '" + S(model) + "' -b '" +
                             S(b) + "' -o '" + S(out / "run") +
                             "' | head -1; exit \"${PIPESTATUS[0]}\"";
    // PIPESTATUS is a bash array, so a plain sh would not do. Without it the exit code would be
    // that of head, which succeeds whatever happens to the program.
    ProgramRun const r = qtr_test::run_Program("bash", {"-c", line});
    EXPECT_EQ(r.signal, 0);
    // A program killed by SIGPIPE would show up here as 141, 128 + 13, since the shell passes on
    // its status.
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(qtr_test::lines_Of(r.out).size(), 1u) << r.out;
    EXPECT_EQ(r.out.rfind("Quiltra v", 0), 0u) << r.out;
    EXPECT_EQ(qtr_test::names_In(out),
              (std::vector<std::string>{"run.adj", "run.class", "run.land", "run.patch"}));
    EXPECT_NE(read_File(out / "run.land").find("swiss.tif"), std::string::npos);
}

TEST_F(CmdSave, OutputProblemsAreFoundBeforeTheRun) {
    fs::path const b = grid_Batch("swiss");
    fs::create_directories(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not bind root: a file system that refuses new files does.
    fs::path const read_only = ::geteuid() == 0 ? fs::path("/sys") : dir / "ro";
    // 250 characters fit into the usual limit of 255 on their own, but with ".patch" they make
    // 256. The check must therefore look at the full result name and not at the base name.
    std::string const long_name(250, 'n');
    struct Case {
        char const* what;
        fs::path base;
        std::string line;
    } const cases[] = {
        {"read-only folder", read_only / "run",
         "'\"" + S(read_only) + "\"' cannot be written: Permission denied."},
        {"base name too long for the file system", dir / long_name,
         "'" + S(dir / long_name) +
             ".patch' is longer than the file system allows: File name "
             "too long."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun const r = run_Cmd({"-m", S(model), "-b", S(b), "-o", S(c.base)});
        EXPECT_EQ(r.exit_code, 7) << r.out;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        EXPECT_EQ(r.out.find("Analyzing file"), std::string::npos) << r.out;
    }
    // Gives the owner full rights again. The loop uses only EXPECT, so this line is reached after
    // a failed case too.
    fs::permissions(dir / "ro", fs::perms::owner_all);
}

TEST_F(CmdProgram, NonAsciiNamesUnderAnyLocale) {
    // UTF-8 and plain C locales must behave alike: paths are compared byte for byte with what the
    // program prints and writes.
    for (std::string locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        // A folder per locale keeps the second pass from finding the results of the first.
        fs::path const sub = dir / ("donn\u00e9es_" + std::string(locale == "C" ? "c" : "u"));
        fs::create_directories(sub / "r\u00e9sultats");
        fs::path const in_model = sub / "for\u00eat_\u6797.asc";
        fs::path const in_batch = sub / "grille_\u00e9.tif";
        write_Ascii(in_model);
        write_GeoTIFF(in_batch);
        fs::path const m = sub / "mod\u00e8le.qca";
        save_Model(m, L"", {ascii_Line(in_model)});
        fs::path const b = sub / "lot_\u00e9.qbt";
        write_File(b, tiff_Line(in_batch) + "\n");
        fs::path const base = sub / "r\u00e9sultats" / "sortie_\u00e9";

        RunOptions opt;
        opt.locale = locale;
        struct Variant {
            std::vector<std::string> args;
            // The grid whose name must appear in the results. The first variant takes it from the
            // model's own batch; the second passes -b with the same model, and the grid of that
            // batch is looked for instead.
            fs::path grid;
        } const variants[] = {
            {{"-m", S(m), "-o", S(base)}, in_model},
            {{"-m", S(m), "-b", S(b), "-o", S(base)}, in_batch},
        };
        for (auto const& v : variants) {
            ProgramRun const r = run_Cmd(v.args, opt);
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            // After a failed run the result files may not exist, so reading them would only add
            // misleading failures.
            if (r.exit_code != 0)
                continue;
            // The extension is appended to the whole base name as text, the way the program forms
            // its result names. Both variants share the base, so the second must put its own
            // results under the plain name.
            fs::path const patch = base.string() + ".patch";
            EXPECT_TRUE(r.has_line(S(patch))) << r.out;
            EXPECT_NE(read_File(patch).find(v.grid.filename().string()), std::string::npos)
                << read_File(patch);
            EXPECT_NE(read_File(base.string() + ".land").find(v.grid.filename().string()),
                      std::string::npos);
            EXPECT_TRUE(r.has_line("Results were saved in the following files:")) << r.out;
            EXPECT_NE(r.out.find("\nRun completed in "), std::string::npos) << r.out;
        }
    }
}

} // namespace
