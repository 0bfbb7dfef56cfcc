// End-to-end: qtr_cmd on small generated landscapes with every patch, class and landscape
// metric, class tables and both neighbour rules must write the result files kept in
// tests/qtr_cmd/identity byte for byte. Faster methods inside the analysis may change
// how values are formed, never their last bits.
//
// The kept files come from a trusted build: run this test with QTR_IDENTITY_CMD set to
// that build's qtr_cmd and QTR_IDENTITY_WRITE to the folder that receives the files.

#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qtr_test::read_File;
using qtr_test::write_File;

namespace {

struct Case {
    char const* name;
    int side;
    int grain;      // cells per side of a square drawn at once; 0: clustered
    int copy_share; // clustered: per thousand cells that copy the upper or left neighbour
    int rule;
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

class ResultIdentity : public ::testing::TestWithParam<Case> {};

TEST_P(ResultIdentity, ResultFilesMatchTheKeptOnes) {
    Case const& c = GetParam();
    qtr_test::TempDir tmp("identity");
    fs::path const dir = tmp.path();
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
    auto const made = qtr_test::run_Program(QTR_MAKE_MODEL, args);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;

    std::string const n = std::to_string(c.side);
    write_File(dir / "grids.qbt", "land.asc, 10, 999, " + n + ", " + n + ", IDF_ASCII\n");
    std::string const cmd = env("QTR_IDENTITY_CMD").empty() ? QTR_CMD_EXE : env("QTR_IDENTITY_CMD");
    qtr_test::RunOptions in_dir;
    in_dir.cwd = dir;
    auto const run =
        qtr_test::run_Program(cmd, {"-m", "model.qca", "-b", "grids.qbt", "-o", "./run"}, in_dir);
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

    std::string const write_to = env("QTR_IDENTITY_WRITE");
    for (char const* ext : {"patch", "class", "land", "adj"}) {
        SCOPED_TRACE(ext);
        std::string const got = read_File(dir / ("run." + std::string(ext)));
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

INSTANTIATE_TEST_SUITE_P(Landscapes, ResultIdentity,
                         ::testing::Values(Case{"clustered4", 40, 0, 900, 4},
                                           Case{"clustered8", 40, 0, 900, 8},
                                           Case{"squares4", 24, 2, 0, 4},
                                           Case{"squares8", 24, 2, 0, 8}),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace
