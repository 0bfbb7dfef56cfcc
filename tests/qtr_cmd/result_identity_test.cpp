// End-to-end: qtr_cmd on small generated landscapes with every patch, class and landscape
// metric, class tables and both neighbour rules must write the result files kept in
// tests/qtr_cmd/identity byte for byte, on the whole landscape and on tiles, points and
// moving windows. Faster methods inside the analysis may change how values are formed,
// never their last bits. The moving window's rasters are kept as one line each: the name,
// the size and a hash of the bytes.
//
// The kept files come from a trusted build: run this test with QTR_IDENTITY_CMD set to
// that build's qtr_cmd and QTR_IDENTITY_WRITE to the folder that receives the files.

#include "support/run_program.h"
#include "support/scoped.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qtr_test::read_File;
using qtr_test::write_File;

namespace {

enum class Engine { whole, uniform_tiles, user_tiles, user_points, moving_window };

struct Case {
    char const* name;
    int side;
    int grain;      // cells per side of a square drawn at once; 0: clustered
    int copy_share; // clustered: per thousand cells that copy the upper or left neighbour
    int rule;
    Engine engine = Engine::whole;
    // Every result set moves its values to its spill file as it fills.
    bool spill = false;
};

// Classes 1 to 6; class 5 is disabled and 6 is background in the descriptor table, and a
// block of the layer's own background value 999 sits near a corner.
std::vector<int> make_Grid(Case const& c) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(c.side * 31 + c.grain);
    auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    int const n = c.side;
    std::vector<int> g(static_cast<std::size_t>(n * n));
    auto at = [&](int r, int col) -> int& { return g[static_cast<std::size_t>(r * n + col)]; };
    for (int r = 0; r < n; ++r)
        for (int col = 0; col < n; ++col) {
            if (c.grain > 0) {
                at(r, col) = (r % c.grain == 0 && col % c.grain == 0) ? 1 + next(6)
                             : r % c.grain != 0                       ? at(r - 1, col)
                                                                      : at(r, col - 1);
                continue;
            }
            bool const copy = (r > 0 || col > 0) && next(1000) < c.copy_share;
            if (!copy)
                at(r, col) = 1 + next(6);
            else if (r == 0 || (col > 0 && next(2) == 0))
                at(r, col) = at(r, col - 1);
            else
                at(r, col) = at(r - 1, col);
        }
    for (int r = 1; r < 4; ++r)
        for (int col = n - 5; col < n - 2; ++col)
            at(r, col) = 999;
    return g;
}

std::string ascii_Of(std::vector<int> const& g, int n) {
    std::string text;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            text += std::to_string(g[static_cast<std::size_t>(r * n + c)]) + " ";
        text += "\n";
    }
    return text;
}

// A square class table whose entry for (a, b) is value(a, b).
template <class Value> std::string square_Table(Value value) {
    std::string text = "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3, 4, 5, 6)\n";
    for (int a = 1; a <= 6; ++a) {
        for (int b = 1; b <= 6; ++b)
            text += (b > 1 ? ", " : "") + value(a, b);
        text += "\n";
    }
    return text;
}

std::vector<std::string> all_Metrics() {
    std::vector<std::string> names;
#define QTR_METRIC(id, level, name, alt, req, mw)                                                  \
    if (std::string(#level) != "ML_CELL")                                                          \
        names.push_back(#name);
#include "core/metrics/metric_table.def"
#undef QTR_METRIC
    return names;
}

std::string env(char const* name) {
    char const* v = std::getenv(name);
    return v ? v : "";
}

// The model parameters of each engine beyond the whole-landscape preset; files the engine
// reads are written into `dir`.
std::vector<std::string> engine_Args(Case const& c, fs::path const& dir) {
    auto levels = [](char const* engine, std::vector<char const*> const& names) {
        std::vector<std::string> args;
        for (char const* level : names) {
            args.push_back("--option");
            args.push_back(std::string("DO_") + engine + "_" + level + "_LEVEL_STATS=1");
        }
        return args;
    };
    std::vector<std::string> args;
    auto add = [&args](std::vector<std::string> const& more) {
        args.insert(args.end(), more.begin(), more.end());
    };
    int const n = c.side;
    switch (c.engine) {
    case Engine::whole:
        break;
    case Engine::uniform_tiles:
        // Tiles of 11 cells with a border of a fifth: strips left over on two sides.
        add({"--numeric", "ANALYSIS_TYPE=4", "--numeric", "TILE_SIZE_XUNI=110", "--numeric",
             "BORDER_PERCENT_XUNI=20"});
        add(levels("XUNI", {"PATCH", "CLASS", "LANDS"}));
        break;
    case Engine::user_tiles: {
        // Bands of uneven width and height, with cells of no tile between them.
        std::string text;
        for (int r = 0; r < n; ++r) {
            for (int col = 0; col < n; ++col)
                text += std::to_string(col % 9 == 8 ? -1 : 1 + (r / 12) * 3 + col / 9) + " ";
            text += "\n";
        }
        write_File(dir / "tiles.asc", text);
        std::string const side = std::to_string(n);
        add({"--numeric", "ANALYSIS_TYPE=3", "--string",
             "XUPT_GRID_INFO=" + (dir / "tiles.asc").string() + ", 10, -1, " + side + ", " + side +
                 ", IDF_ASCII"});
        add(levels("XUPT", {"PATCH", "CLASS", "LANDS"}));
        break;
    }
    case Engine::user_points:
        // Circles of 50 m; the last point lies so near the edge that the border share drops it.
        write_File(dir / "points.qpt", "QPT_TABLE\n[1:6:6][2:12:12][3:17:8][4:8:17][5:1:1]\n");
        add({"--numeric", "ANALYSIS_TYPE=5", "--numeric", "KERNEL_SHAPE_PUPP=1", "--numeric",
             "KERNEL_CIRCLE_RADIUS_PUPP=50", "--numeric", "BORDER_PERCENT_PUPP=30", "--string",
             "PUPP_TABLE_PATH=" + (dir / "points.qpt").string()});
        add(levels("PUPP", {"PATCH", "CLASS", "LANDS"}));
        break;
    case Engine::moving_window:
        add({"--numeric", "ANALYSIS_TYPE=2", "--numeric", "KERNEL_SHAPE_XMWA=0", "--numeric",
             "KERNEL_SQUARE_SIDE_XMWA=70", "--numeric", "BORDER_PERCENT_XMWA=50"});
        add(levels("XMWA", {"CLASS", "LANDS"}));
        break;
    }
    return args;
}

// One line per raster file of the folder, by name: its size and a hash (64-bit FNV-1a) of
// its bytes.
std::string raster_Digest(fs::path const& folder) {
    std::vector<fs::path> files;
    for (auto const& e : fs::directory_iterator(folder))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string text;
    for (auto const& f : files) {
        std::string const bytes = read_File(f);
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (char b : bytes) {
            h ^= static_cast<unsigned char>(b);
            h *= 0x100000001b3ull;
        }
        char line[64];
        std::snprintf(line, sizeof line, " %zu %016llx\n", bytes.size(),
                      static_cast<unsigned long long>(h));
        text += f.filename().string() + line;
    }
    return text;
}

// The grid, class tables, model and batch of a case in `dir`.
void write_Inputs(Case const& c, fs::path const& dir) {
    write_File(dir / "land.asc", ascii_Of(make_Grid(c), c.side));
    write_File(dir / "descriptors.qcd", "QCD_TABLE\nID, Name, Enabled, IsBackground\n"
                                        "1, one, true, false\n2, two, true, false\n"
                                        "3, three, true, false\n4, four, true, false\n"
                                        "5, five, false, false\n6, six, true, true\n");
    // Weights in tenths and thirds: none is a sum of powers of two.
    write_File(dir / "contrast.qsq", square_Table([](int a, int b) {
                   return a == b ? std::string("0") : "0." + std::to_string((a * 3 + b) % 9 + 1);
               }));
    write_File(dir / "similarity.qsq", square_Table([](int a, int b) {
                   return a == b ? std::string("1") : std::to_string(1.0 / (a + b + 1));
               }));
    write_File(dir / "depth.qsq", square_Table([](int a, int b) {
                   return a == b ? std::string("0") : std::to_string(10 * ((a + 2 * b) % 3 + 1));
               }));

    std::vector<std::string> args{(dir / "model.qca").string(),
                                  "--numeric",
                                  "NEIGHBORHOOD_RULE=" + std::to_string(c.rule),
                                  "--numeric",
                                  "pclSEARCH_RADIUS=35",
                                  "--numeric",
                                  "clTHRESHOLD_DISTANCE=25",
                                  "--numeric",
                                  "lMAX_CLASS_NUMBER=10",
                                  "--option",
                                  "pclEDGE_DEPTH_FIXED_USE=0"};
    for (auto const& [key, file] :
         {std::pair<char const*, char const*>{"pclTABLE_PATH_CLASS_DESCRIPTORS", "descriptors.qcd"},
          {"pclTABLE_PATH_EDGE_CONTRAST", "contrast.qsq"},
          {"pclTABLE_PATH_SIMILARITY", "similarity.qsq"},
          {"pclTABLE_PATH_EDGE_DEPTH", "depth.qsq"}}) {
        args.push_back("--string");
        args.push_back(std::string(key) + "=" + (dir / file).string());
    }
    for (auto const& m : all_Metrics()) {
        args.push_back("--metric");
        args.push_back(m);
    }
    for (auto const& a : engine_Args(c, dir))
        args.push_back(a);
    auto const made = qtr_test::run_Program(QTR_MAKE_MODEL, args);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;

    std::string const n = std::to_string(c.side);
    write_File(dir / "grids.qbt", "land.asc, 10, 999, " + n + ", " + n + ", IDF_ASCII\n");
}

class ResultIdentity : public ::testing::TestWithParam<Case> {};

TEST_P(ResultIdentity, ResultFilesMatchTheKeptOnes) {
    Case const& c = GetParam();
    qtr_test::TempDir tmp("identity");
    fs::path const dir = tmp.path();
    ASSERT_NO_FATAL_FAILURE(write_Inputs(c, dir));
    qtr_test::ScopedEnv const spill("QTR_RESULT_SPILL", c.spill ? "8" : nullptr);
    std::string const cmd = env("QTR_IDENTITY_CMD").empty() ? QTR_CMD_EXE : env("QTR_IDENTITY_CMD");
    qtr_test::RunOptions in_dir;
    in_dir.cwd = dir;
    auto const run =
        qtr_test::run_Program(cmd, {"-m", "model.qca", "-b", "grids.qbt", "-o", "./run"}, in_dir);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

    std::string const write_to = env("QTR_IDENTITY_WRITE");
    std::vector<std::string> kinds{"patch", "class", "land", "adj"};
    if (c.engine == Engine::moving_window)
        kinds = {"rasters"};
    else if (c.engine != Engine::whole)
        kinds = {"patch", "class", "land"};
    for (std::string const& ext : kinds) {
        SCOPED_TRACE(ext);
        std::string const got = ext == "rasters" ? raster_Digest(dir / "land.asc_mw1")
                                                 : read_File(dir / ("run." + ext));
        ASSERT_FALSE(got.empty());
        fs::path const kept = fs::path(QTR_IDENTITY_DIR) / (std::string(c.name) + "." + ext);
        if (!write_to.empty()) {
            write_File(fs::path(write_to) / kept.filename(), got);
            continue;
        }
        ASSERT_TRUE(fs::exists(kept)) << kept;
        EXPECT_TRUE(got == read_File(kept)) << "differs from " << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Landscapes, ResultIdentity,
    ::testing::Values(Case{"clustered4", 40, 0, 900, 4}, Case{"clustered8", 40, 0, 900, 8},
                      Case{"squares4", 24, 2, 0, 4}, Case{"squares8", 24, 2, 0, 8},
                      Case{"uniform_tiles4", 24, 0, 850, 4, Engine::uniform_tiles},
                      Case{"user_tiles8", 24, 0, 850, 8, Engine::user_tiles},
                      Case{"user_points8", 24, 0, 850, 8, Engine::user_points},
                      Case{"moving_window4", 20, 2, 0, 4, Engine::moving_window},
                      Case{"clustered8", 40, 0, 900, 8, Engine::whole, true},
                      Case{"user_tiles8", 24, 0, 850, 8, Engine::user_tiles, true}),
    [](auto const& info) {
        return std::string(info.param.name) + (info.param.spill ? "_spilled" : "");
    });

TEST(ResultFiles, ASpillFileThatCannotBeWrittenHaltsTheRunAsOutOfMemory) {
    qtr_test::TempDir tmp("identity");
    fs::path const dir = tmp.path();
    ASSERT_NO_FATAL_FAILURE(write_Inputs(Case{"clustered8", 40, 0, 900, 8}, dir));
    struct Failure {
        char const* name;
        std::string tmpdir;
        rlim_t file_limit;
    } const failures[] = {{"no such folder", (dir / "missing").string(), 0},
                          {"file size limit", dir.string(), 4096}};
    for (auto const& f : failures) {
        SCOPED_TRACE(f.name);
        qtr_test::RunOptions options;
        options.cwd = dir;
        options.max_file_size = f.file_limit;
        // Through env, so that only the program sees the temporary folder.
        auto const run =
            qtr_test::run_Program("env",
                                  {"TMPDIR=" + f.tmpdir, "QTR_RESULT_SPILL=8", QTR_CMD_EXE, "-m",
                                   "model.qca", "-b", "grids.qbt", "-o", "./run"},
                                  options);
        EXPECT_EQ(run.exit_code, 10) << run.out << run.err;
        EXPECT_NE(
            run.out.find("Quiltra cannot allocate memory for analysis. Model execution halted."),
            std::string::npos)
            << run.out;
        for (char const* ext : {"patch", "class", "land", "adj"})
            EXPECT_FALSE(fs::exists(dir / (std::string("run.") + ext))) << ext;
    }
}

} // namespace
