// The table generator's command line on GeoTIFFs made here: the exit-code table through the
// program's entry, and the built program where its environment or its two streams matter.

#include "qtr_tables/entry.h"
#include "support/run_program.h"
#include "tiff_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace qtr_tables_test;
using qtr_test::ProgramRun;
namespace fs = std::filesystem;

namespace {

// Expected at the very start of standard output in each exit-code case, failing ones included.
const char* const BANNER =
    "qtr_tables - Quiltra Table Generator Utility for TIFF Landscapes v1.0\n";
// Counted by the exit-code test, which wants it exactly once for the codes from 6 up.
const char* const TERMINATED = "Program terminated due to exception: ";
// The leading newline makes the blank line between the last completion line and this sentence.
const char* const COMPLETE =
    "\nAnalysis complete, you can open and edit the table files to fit your needs.\n";
// Listed in the order in which the program is expected to report them; ALL_FILES is built from
// this list.
const char* const FILES[] = {"tbl_census.txt", "tbl_descriptors.qcd", "tbl_edgedepth.qsq",
                             "tbl_contrast.qsq", "tbl_similarity.qsq"};

// The built program in the working folder `cwd`.
ProgramRun run_tables(const std::vector<std::string>& args, const fs::path& cwd) {
    qtr_test::RunOptions options;
    options.cwd = cwd;
    return qtr_test::run_Program(QTR_TABLES_EXE, args, options);
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. `from` must not be empty: an empty match is found at each position
// and the text grows as fast as the position moves, so the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// Moves on by one character after a match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++n;
    return n;
}

// Looks at the top level of the folder only and passes over folders, so the ones a case puts in
// the way of an output file do not count as written. A set, because directory iteration has no
// fixed order.
std::set<std::string> regular_files(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            names.insert(e.path().filename().string());
    return names;
}

// The GeoTIFFs every exit-code case draws from, made once per test program.
class TablesProgram : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The cases share the files and
    // must leave them unchanged; what a case writes goes to a folder of its own.
    static void SetUpTestSuite() {
        s_Fixtures = new TempDir("fixtures");
        const fs::path& fx = s_Fixtures->path();
        write_tiff(fx / "small.tif", {2, 2, GDT_Byte, {1, 2, 2, 3}, {}, {}});
        write_tiff(fx / "float32.tif", {2, 2, GDT_Float32, {1, 2, 2, 3}, {}, {}});
        std::ofstream(fx / "text.tif") << "not a landscape\n";
        // The cells alone take 64 * 64 * 2 = 8192 bytes. With half the file gone the header can
        // still be read but later rows cannot, so the failure comes while reading rows and not on
        // opening.
        write_tiff(fx / "half.tif", {64, 64, GDT_UInt16, std::vector<double>(64 * 64, 3), {}, {}});
        fs::resize_file(fx / "half.tif", fs::file_size(fx / "half.tif") / 2);
        // 2147483648 is one more than the largest signed 32-bit value; it sits at row 0, column 1,
        // as the expected message says.
        write_tiff(fx / "uint32_big.tif", {1, 3, GDT_UInt32, {1, 2147483648.0, 1}, {}, {}});
        // The no-data value 4294967295 is also beyond the signed range, yet it is accepted: the
        // census is expected to record it as -2147483648, with 3 cells, beside 3 cells of class 5.
        write_tiff(fx / "uint32_nodata.tif", {2,
                                              3,
                                              GDT_UInt32,
                                              {4294967295.0, 5, 4294967295.0, 5, 5, 4294967295.0},
                                              4294967295.0,
                                              {}});
        // 20000 * 20000 is 400 million cells. No values are given and SPARSE_OK lets GDAL leave
        // unwritten tiles out of the file, so it stays small on disk.
        write_tiff(fx / "large.tif",
                   {20000, 20000, GDT_Byte, {}, {}, {"TILED=YES", "SPARSE_OK=TRUE"}});
        // 32768 * 65536 = 2147483648 cells, exactly one above the limit of 2147483647.
        write_tiff(fx / "huge.tif",
                   {32768, 65536, GDT_Byte, {}, {}, {"TILED=YES", "SPARSE_OK=TRUE"}});
    }
    static void TearDownTestSuite() {
        delete s_Fixtures;
        s_Fixtures = nullptr;
    }
    // A pointer, so that the folder object lives from suite set-up to tear-down and not from
    // program load to exit.
    static TempDir* s_Fixtures;
};
TempDir* TablesProgram::s_Fixtures = nullptr;

struct ExitCase {
    const char* name;
    std::vector<std::string> args;   // "{fx}": fixture folder, "{out}": this case's folder
    std::vector<std::string> blocks; // folders made in {out} where output files belong
    int code;
    // Searched for as a part of the output, after its placeholders are filled in. An empty text is
    // found anywhere, so it checks nothing.
    std::string out_part; // expected on standard output
    // Also a partial match, but placeholders are not filled in here.
    std::string err_part; // expected on standard error
    // The complete set of files expected in {out}; empty means that none may be left there.
    std::vector<std::string> written;
    std::string census_part;  // expected in {out}/tbl_census.txt
    rlim_t address_space = 0; // memory cap of the run, 0 for none (needs the built program)
    bool program = false;     // run the built program instead of the entry
};

// Has to stay above EXIT_CASES, which copies it. Objects at namespace scope are initialised in the
// order of their definitions within a file, so further down it would be copied before it is built.
const std::vector<std::string> ALL_FILES(std::begin(FILES), std::end(FILES));

// As the cases show: 0 is success, 1 a bad command line, 2 the usage text, 3 no input given, 4
// input not found, 5 no usable output folder, 6 a landscape that cannot be used, 7 an output file
// that cannot be written and 8 other exceptions. The 5000-character path is longer than the 4096
// Linux allows, so the case expects an exception rather than code 4. The memory cap 1000u << 20 is
// 1048576000 bytes.
const ExitCase EXIT_CASES[] = {
    {"no_argument",
     {},
     {},
     2,
     "Usage: qtr_tables [--help] --tiff landscape_file_name.tif --out folder_name\n",
     "",
     {},
     ""},
    {"help_wins",
     {"--help", "-t", "{fx}/small.tif", "-o", "{out}"},
     {},
     2,
     "Usage: qtr_tables [--help]",
     "",
     {},
     ""},
    {"bare_word_dropped", {"{fx}/small.tif"}, {}, 2, "Usage: qtr_tables [--help]", "", {}, ""},
    // The built program, for the report and the complaint on their own streams.
    {"unknown_option",
     {"--bogus"},
     {},
     1,
     "",
     "\nTo get a full list of options type qtr_tables --help",
     {},
     "",
     0,
     true},
    {"tiff_twice",
     {"-t", "{fx}/small.tif", "--tiff", "{fx}/small.tif"},
     {},
     1,
     "",
     "\nTo get a full list of options type qtr_tables --help",
     {},
     ""},
    {"tiff_without_value",
     {"--tiff"},
     {},
     1,
     "",
     "\nTo get a full list of options type qtr_tables --help",
     {},
     ""},
    {"only_out",
     {"-o", "{out}"},
     {},
     3,
     "Input dataset must be specified for the table generator to work\n",
     "",
     {},
     ""},
    // The input is looked at before the (also missing) output folder.
    {"missing_input",
     {"-t", "{fx}/missing.tif", "-o", "{out}/missing"},
     {},
     4,
     "Table generator cannot find the file specified. Check the name and try again.\n",
     "",
     {},
     ""},
    {"out_missing",
     {"-t", "{fx}/small.tif", "-o", "{out}/missing"},
     {},
     5,
     "Table generator cannot find the provided output folder. Check the name and try again.\n",
     "",
     {},
     ""},
    {"out_regular_file",
     {"-t", "{fx}/small.tif", "-o", "{fx}/small.tif"},
     {},
     5,
     "Table generator cannot find the provided output folder. Check the name and try again.\n",
     "",
     {},
     ""},
    {"float32",
     {"-t", "{fx}/float32.tif", "-o", "{out}"},
     {},
     6,
     "Loading file: {fx}/float32.tif\nProgram terminated due to exception: Unsupported data "
     "type\n",
     "",
     {},
     ""},
    {"folder_as_input",
     {"-t", "{fx}", "-o", "{out}"},
     {},
     6,
     "Cannot open file: {fx}. Error: ",
     "",
     {},
     ""},
    // GDAL's reason ends its line, so the next message starts on its own.
    {"not_a_tiff",
     {"-t", "{fx}/text.tif", "-o", "{out}"},
     {},
     6,
     "supported file format.\nAnalyzing file ...\nProgram terminated due to exception: "
     "Unsupported data type\n",
     "",
     {},
     ""},
    {"cut_in_half",
     {"-t", "{fx}/half.tif", "-o", "{out}"},
     {},
     6,
     "Program terminated due to exception: Cannot read row ",
     "",
     {},
     ""},
    {"uint32_above_range",
     {"-t", "{fx}/uint32_big.tif", "-o", "{out}"},
     {},
     6,
     "Program terminated due to exception: Value 2147483648 at row 0, column 1",
     "",
     {},
     ""},
    {"too_many_cells",
     {"-t", "{fx}/huge.tif", "-o", "{out}"},
     {},
     6,
     "Program terminated due to exception: Landscape of 32768 rows and 65536 columns has more "
     "than 2147483647 cells.\n",
     "",
     {},
     ""},
    {"census_blocked",
     {"-t", "{fx}/small.tif", "-o", "{out}"},
     {"tbl_census.txt"},
     7,
     "Analyzing file ...\nProgram terminated due to exception: Cannot write file: "
     "{out}/tbl_census.txt\n",
     "",
     {},
     ""},
    // Files before the failed one stay, the ones after it are not attempted.
    {"contrast_blocked",
     {"-t", "{fx}/small.tif", "-o", "{out}"},
     {"tbl_contrast.qsq"},
     7,
     "   completed: {out}/tbl_edgedepth.qsq\nProgram terminated due to exception: Cannot write "
     "file: {out}/tbl_contrast.qsq\n",
     "",
     {"tbl_census.txt", "tbl_descriptors.qcd", "tbl_edgedepth.qsq"},
     ""},
    // 400 million cells do not fit into 1 GB.
    {"memory_exhausted",
     {"-t", "{fx}/large.tif", "-o", "{out}"},
     {},
     8,
     "Program terminated due to exception: std::bad_alloc\n",
     "",
     {},
     "",
     1000u << 20,
     true},
    {"path_too_long", {"-t", std::string(5000, 'a')}, {}, 8, TERMINATED, "", {}, ""},
    {"uint32_nodata_cells",
     {"-t", "{fx}/uint32_nodata.tif", "-o", "{out}"},
     {},
     0,
     COMPLETE,
     "",
     ALL_FILES,
     "No data value is: -2147483648\n\nThe following classes were identified:\nID, "
     "Count\n-2147483648, 3\n5, 3\n"},
};

// Keeps the report of a failing case down to its name.
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

// TablesProgram already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class ExitCodes : public TablesProgram, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCodes, CommandLineGivesItsCodeAndFiles) {
    const ExitCase& c = GetParam();
    TempDir out(std::string("exit_") + c.name);
    // A folder that holds an output file's name makes opening that file for writing fail for every
    // user, while permission bits would not stop root.
    for (const std::string& b : c.blocks)
        fs::create_directory(out.path() / b);
    // Applied to the arguments and to the expected output alike, because the program prints paths
    // as they were given. "{out}/tbl_census.txt" becomes the path inside this case's own folder.
    const auto fill = [&](const std::string& s) {
        return replace_all(replace_all(s, "{fx}", s_Fixtures->path().string()), "{out}",
                           out.path().string());
    };
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(fill(a));

    ProgramRun r;
    // The entry runs without the built program and is the default. A memory cap takes the built
    // program, since a limit set in this process would hit the test itself.
    if (c.program) {
        qtr_test::RunOptions options;
        options.cwd = out.path();
        options.address_space = c.address_space;
        r = qtr_test::run_Program(QTR_TABLES_EXE, args, options);
    } else {
        r = qtr_test::run_Entry("qtr_tables", tables_Main, args);
    }

    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, c.code) << r.out << r.err;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(r.out.rfind(BANNER, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(fill(c.out_part)), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    if (c.code != 0) {
        EXPECT_EQ(r.out.find("Analysis complete"), std::string::npos) << r.out;
    }
    // From 6 up, failures are reported as exceptions. One such line is wanted, so a failure is not
    // announced twice, and the output has to end with a complete line.
    if (c.code >= 6) {
        EXPECT_EQ(count_of(r.out, TERMINATED), 1u) << r.out;
        EXPECT_EQ(r.out.back(), '\n');
    }
    const std::vector<std::string> written = c.written;
    const std::set<std::string> expected(written.begin(), written.end());
    // In contrast_blocked, for example, the folder tbl_contrast.qsq is passed over and three files
    // remain, matched below by three completion lines.
    EXPECT_EQ(regular_files(out.path()), expected);
    // Exactly the files that exist were announced.
    EXPECT_EQ(count_of(r.out, "   completed: "), expected.size()) << r.out;
    // Failing cases leave this text empty, and the census file need not exist for them.
    if (!c.census_part.empty()) {
        EXPECT_NE(read_File(out.path() / "tbl_census.txt").find(c.census_part), std::string::npos);
    }
}

// The case name becomes part of the test name, so it must be unique and free of blanks and dashes.
INSTANTIATE_TEST_SUITE_P(Table, ExitCodes, ::testing::ValuesIn(EXIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The worked example: a Byte landscape with no-data 255 holding 1 (1520 cells), 2 (310) and
// 255 (44), 2 rows of 937 columns.
void write_example(const fs::path& path) {
    // 1520 + 310 + 44 = 1874 = 2 * 937. The sum has to match exactly, because write_tiff hands
    // GDAL the vector as rows * cols cells.
    std::vector<double> v;
    v.insert(v.end(), 1520, 1);
    v.insert(v.end(), 310, 2);
    v.insert(v.end(), 44, 255);
    // Moves the first 1000 cells to the end: 520 cells of 1, then 310 of 2, 44 of 255 and the
    // other 1000 of 1. Class 1 thus comes in two separate stretches that must be added up.
    std::rotate(v.begin(), v.begin() + 1000, v.end()); // classes need not come in order
    // Creating a GeoTIFF does not create the folder it goes into.
    fs::create_directories(path.parent_path());
    write_tiff(path, {2, 937, GDT_Byte, v, 255.0, {}});
}

// 255 is the no-data value and is still listed: no-data cells are counted as a class of their own,
// and the two texts below carry it as well.
const char* const EXAMPLE_CENSUS =
    "This census reflects the content of: maps/lc.tif\n"
    "The data type in the landscape is: GDT_Byte - Eight bit unsigned integer     \n"
    "No data value is: 255\n"
    "\n"
    "The following classes were identified:\n"
    "ID, Count\n"
    "1, 1520\n"
    "2, 310\n"
    "255, 44\n";
const char* const EXAMPLE_DESCRIPTORS = "QCD_TABLE\n"
                                        "ID, Name, Enabled, IsBackground\n"
                                        "1, class_1, true, false\n"
                                        "2, class_2, true, false\n"
                                        "255, class_255, true, false\n";
const char* const EXAMPLE_SQUARE = "QSQ_TABLE\n"
                                   "CLASS_LIST_LITERAL(class_1, class_2, class_255)\n"
                                   "CLASS_LIST_NUMERIC(1, 2, 255)\n"
                                   "0, 0, 0\n"
                                   "0, 0, 0\n"
                                   "0, 0, 0\n";

TEST(TablesExample, FilesAndReportByteForByte) {
    TempDir work("example");
    write_example(work.path() / "maps/lc.tif");
    fs::create_directory(work.path() / "out");
    // Earlier, longer files of the same names are replaced; other files stay.
    for (const char* f : FILES)
        std::ofstream(work.path() / "out" / f) << std::string(5000, 'x');
    std::ofstream(work.path() / "out/keep.txt") << "mine";

    // Relative paths and the work folder as current folder keep the temporary path out of the
    // output, so it can be compared as a whole.
    const ProgramRun r = run_tables({"-t", "maps/lc.tif", "-o", "out"}, work.path());

    // Stops here on failure, as the file checks would only repeat the same problem.
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, std::string(BANNER) +
                         "Copyright (c) 2024 The Quiltra developers\n"
                         "\n"
                         "...\n"
                         "Loading file: maps/lc.tif\n"
                         "Analyzing file ...\n"
                         "   completed: out/tbl_census.txt\n"
                         "   completed: out/tbl_descriptors.qcd\n"
                         "   completed: out/tbl_edgedepth.qsq\n"
                         "   completed: out/tbl_contrast.qsq\n"
                         "   completed: out/tbl_similarity.qsq\n" +
                         COMPLETE);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_File(work.path() / "out/tbl_census.txt"), EXAMPLE_CENSUS);
    EXPECT_EQ(read_File(work.path() / "out/tbl_descriptors.qcd"), EXAMPLE_DESCRIPTORS);
    for (const char* f : {"tbl_edgedepth.qsq", "tbl_contrast.qsq", "tbl_similarity.qsq"})
        EXPECT_EQ(read_File(work.path() / "out" / f), EXAMPLE_SQUARE) << f;
    EXPECT_EQ(read_File(work.path() / "out/keep.txt"), "mine");
}

struct PlaceCase {
    const char* name;
    std::string cwd; // below the work folder
    std::vector<std::string> args;
    // Relative to `cwd`; empty when the bare file names are printed.
    std::string folder; // as printed in the completion lines, with its separator
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class TablesPlace : public ::testing::TestWithParam<PlaceCase> {};

// The folder expected in the completion lines is also used to look up the files, so the report and
// the real location are tied together. For working_folder that is maps/ plus an empty prefix,
// hence maps/tbl_census.txt below the work folder.
TEST_P(TablesPlace, FilesGoWhereTheCompletionLinesSay) {
    const PlaceCase& c = GetParam();
    TempDir work(std::string("place_") + c.name);
    write_example(work.path() / "maps/lc.tif");
    fs::create_directory(work.path() / "out");

    const ProgramRun r = run_tables(c.args, work.path() / c.cwd);

    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* f : FILES) {
        // With a newline at both ends the whole line has to match, so an absolute path or a
        // doubled separator fails.
        EXPECT_NE(r.out.find("\n   completed: " + c.folder + f + "\n"), std::string::npos) << r.out;
        EXPECT_TRUE(fs::is_regular_file(work.path() / c.cwd / (c.folder + f))) << f;
    }
}

// The first two cases give no output folder, and the files land beside the input. The others name
// the same folder in different spellings: a trailing separator that must not be doubled, values
// attached to short options, and the long option cut to --ou.
const PlaceCase PLACE_CASES[] = {
    {"input_folder", "", {"-t", "maps/lc.tif"}, "maps/"},
    {"working_folder", "maps", {"-t", "lc.tif"}, ""},
    {"trailing_separator", "", {"-t", "maps/lc.tif", "-o", "out/"}, "out/"},
    {"attached_short_value", "", {"-tmaps/lc.tif", "-oout"}, "out/"},
    {"long_with_equals_and_abbreviated", "", {"--tiff=maps/lc.tif", "--ou", "out"}, "out/"},
};

INSTANTIATE_TEST_SUITE_P(Folders, TablesPlace, ::testing::ValuesIn(PLACE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A final newline does not yield an extra empty line: "a\nb\n" gives two. The line counts expected
// below rely on this.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(TablesRealMap, SwissLandCover) {
    const fs::path map = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";
    // The map is optional; without it the test is skipped and does not fail.
    if (!fs::exists(map))
        GTEST_SKIP() << "missing " << map;
    TempDir out("swiss");

    const ProgramRun r = run_tables({"-t", map.string(), "-o", out.path().string()}, out.path());

    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::vector<std::string> census = lines_of(read_File(out.path() / "tbl_census.txt"));
    // Guards the fixed indexes below. Six lines come before the classes, so more than 7 lines
    // means at least two classes.
    ASSERT_GT(census.size(), 7u);
    EXPECT_EQ(census[1],
              "The data type in the landscape is: GDT_Int32 - Thirty two bit signed integer  ");
    EXPECT_EQ(census[2], "No data value is: -9999");
    long total = 0;
    std::vector<int> classes;
    for (std::size_t i = 6; i < census.size(); ++i) {
        int value = 0;
        long count = 0;
        // Both numbers must be read; a line of another form stops the test before unset values are
        // used.
        ASSERT_EQ(std::sscanf(census[i].c_str(), "%d, %ld", &value, &count), 2) << census[i];
        EXPECT_TRUE((value >= 1 && value <= 26) || value == -9999) << value;
        EXPECT_GT(count, 0);
        // Strictly ascending, which also rules out a class listed twice. The order is a signed
        // one, so -9999 comes before 1.
        if (!classes.empty()) {
            EXPECT_LT(classes.back(), value);
        }
        classes.push_back(value);
        total += count;
    }
    // 210 * 151 = 31710: each cell is counted once, no-data cells included.
    EXPECT_EQ(total, 210L * 151L);
    EXPECT_GE(classes.size(), 10u);

    const std::size_t n = classes.size();
    // Two heading lines, then one line per class.
    EXPECT_EQ(lines_of(read_File(out.path() / "tbl_descriptors.qcd")).size(), n + 2);
    // One row of the square: for n = 3 this is "0, 0, 0", with no separator after the last zero.
    std::string zeros;
    for (std::size_t i = 0; i < n; ++i)
        zeros += i + 1 < n ? "0, " : "0";
    for (const char* f : {"tbl_edgedepth.qsq", "tbl_contrast.qsq", "tbl_similarity.qsq"}) {
        const std::vector<std::string> sq = lines_of(read_File(out.path() / f));
        EXPECT_EQ(sq.size(), n + 3) << f;
        // A file with too few lines has already failed above; going on would index past its end.
        if (sq.size() != n + 3)
            continue;
        // The separator after the number makes the match exact, so that 1 is not taken for the
        // start of 12.
        EXPECT_EQ(sq[2].rfind("CLASS_LIST_NUMERIC(" + std::to_string(classes.front()) + ", ", 0),
                  0u);
        EXPECT_TRUE(std::all_of(sq.begin() + 3, sq.end(), [&](const std::string& row) {
            return row == zeros;
        })) << f;
    }
}

} // namespace
