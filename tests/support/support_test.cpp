// The shared test support: what the other tests take on trust from it.

#include "core/services/wide_narrow.h"
#include "support/layer_info_compare.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qtr::CLayer_INFO;
using qtr::ILayer_INFO;

namespace {

// One field of the layer info: `getter` is the text the failure message must contain, `flag` the
// bit that leaves the field out of the comparison, and `change` makes that field differ.
struct FieldCase {
    const char* getter;
    unsigned flag;
    std::function<void(ILayer_INFO<int>&)> change;
};

// Without this overload GoogleTest would print the raw bytes of the parameter in its messages.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.getter;
}

class LayerCompare : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LayerCompare, EachFieldIsComparedAndLeftOutOnlyByItsOwnFlag) {
    const FieldCase& c = GetParam();
    CLayer_INFO<int> a(L"", L""), b(L"", L"");
    // Both infos get the same filling, so after `change` the field under test is the sole
    // difference between them.
    qtr_test::fill_Distinct(a);
    qtr_test::fill_Distinct(b);
    c.change(b);
    // The macro demands exactly one non-fatal failure whose message contains the getter's name, so
    // a field reported twice or under another name fails the test.
    EXPECT_NONFATAL_FAILURE(qtr_test::expect_SameLayerInfo(a, b), c.getter);
    // With every bit set but its own, the field must still be reported, which shows that no other
    // flag covers it. The last call sets just its own bit and must pass.
    EXPECT_NONFATAL_FAILURE(qtr_test::expect_SameLayerInfo(a, b, ~c.flag), c.getter);
    qtr_test::expect_SameLayerInfo(a, b, c.flag);
}

// Each new value has to differ from the one `fill_Distinct` gives that field, or the expected
// failure does not come. The getter text also becomes part of the test name, so it must be unique
// and hold just letters, digits and underscores.
const FieldCase FIELDS[] = {
    {"get_NameEXTERNAL", qtr_test::LF_NAME_EXTERNAL, [](auto& i) { i.set_NameEXTERNAL(L"x"); }},
    {"get_NameINTERNAL", qtr_test::LF_NAME_INTERNAL, [](auto& i) { i.set_NameINTERNAL(L"x"); }},
    {"get_NameCPF", qtr_test::LF_NAME_CPF, [](auto& i) { i.set_NameCPF(L"x"); }},
    {"get_FileORG", qtr_test::LF_FILE_ORG, [](auto& i) { i.set_FileORG(L"x"); }},
    {"get_FileEXT", qtr_test::LF_FILE_EXT, [](auto& i) { i.set_FileEXT(L"x"); }},
    {"get_IOInfo", qtr_test::LF_IO_INFO, [](auto& i) { i.set_IOInfo(L"x"); }},
    {"get_Description", qtr_test::LF_DESCRIPTION, [](auto& i) { i.set_Description(L"x"); }},
    {"get_DriverLib", qtr_test::LF_DRIVER_LIB, [](auto& i) { i.set_DriverLib(L"x"); }},
    {"get_DriverName", qtr_test::LF_DRIVER_NAME, [](auto& i) { i.set_DriverName(L"x"); }},
    {"get_DriverID", qtr_test::LF_DRIVER_ID, [](auto& i) { i.set_DriverID(L"x"); }},
    {"get_XLL", qtr_test::LF_XLL, [](auto& i) { i.set_XLL(-1.5); }},
    {"get_YLL", qtr_test::LF_YLL, [](auto& i) { i.set_YLL(-1.5); }},
    {"get_XUR", qtr_test::LF_XUR, [](auto& i) { i.set_XUR(-1.5); }},
    {"get_YUR", qtr_test::LF_YUR, [](auto& i) { i.set_YUR(-1.5); }},
    {"get_CellSize", qtr_test::LF_CELL_SIZE, [](auto& i) { i.set_CellSize(-1.5); }},
    {"get_RowCount", qtr_test::LF_ROW_COUNT, [](auto& i) { i.set_RowCount(99); }},
    {"get_ColCount", qtr_test::LF_COL_COUNT, [](auto& i) { i.set_ColCount(99); }},
    {"get_Band", qtr_test::LF_BAND, [](auto& i) { i.set_Band(99); }},
    {"get_BandCount", qtr_test::LF_BAND_COUNT, [](auto& i) { i.set_BandCount(99); }},
    {"get_AllowClassZero", qtr_test::LF_ALLOW_CLASS_ZERO,
     [](auto& i) { i.set_AllowClassZero(true); }},
    {"get_NoDataValue", qtr_test::LF_NO_DATA, [](auto& i) { i.set_NoDataValue(99); }},
    {"get_BackgroundValue", qtr_test::LF_BACKGROUND, [](auto& i) { i.set_BackgroundValue(99); }},
};

INSTANTIATE_TEST_SUITE_P(Fields, LayerCompare, ::testing::ValuesIn(FIELDS),
                         [](const auto& info) { return std::string(info.param.getter); });

// A shell script with the run options and the result expected from it. In `out`, the text {cwd}
// stands for the test's own folder, whose path is unknown when the table is built.
struct ProgramCase {
    const char* name;
    std::string script; // for sh -c
    qtr_test::RunOptions options;
    int exit_code, signal;
    std::string out, err;
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

class RunProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(RunProgram, StreamsExitAndEnvironment) {
    const ProgramCase& c = GetParam();
    qtr_test::TempDir dir("support");
    // The parameter is const, so a copy takes the real folder. A non-empty `cwd` in the table
    // merely asks for one; its text is never used as a path.
    qtr_test::RunOptions options = c.options;
    if (!options.cwd.empty())
        options.cwd = dir.path();
    const qtr_test::ProgramRun r = qtr_test::run_Program("sh", {"-c", c.script}, options);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.signal, c.signal);
    // The added line break is the one that pwd prints after the path.
    EXPECT_EQ(r.out, c.out == "{cwd}" ? dir.path().string() + "\n" : c.out);
    EXPECT_EQ(r.err, c.err);
}

qtr_test::RunOptions with_cwd() {
    qtr_test::RunOptions o;
    o.cwd = "set by the test";
    return o;
}
qtr_test::RunOptions with_locale() {
    qtr_test::RunOptions o;
    o.locale = "C.UTF-8";
    return o;
}
// The folder is set as well, so that the file the script writes lands in the temporary folder and
// goes away with it.
qtr_test::RunOptions with_file_cap() {
    qtr_test::RunOptions o;
    o.cwd = "set by the test";
    o.max_file_size = 1000;
    return o;
}

// In the locale case, ${LANG-unset} prints "unset" only if the variable is absent, not if it is
// empty, so it proves the removal. In the capped case head offers 5000 bytes, 1000 fit, and the
// next write fails: head answers 1 and wc counts 1000. Its complaint goes to /dev/null, which
// keeps the expected error stream empty. The killed shell never exits normally, hence -1 beside
// signal 15.
const ProgramCase PROGRAMS[] = {
    {"streams_apart", "printf out; printf err >&2; exit 3", {}, 3, 0, "out", "err"},
    {"working_folder", "pwd", with_cwd(), 0, 0, "{cwd}", ""},
    {"locale_replaces_the_callers", "echo \"$LC_ALL|${LANG-unset}|${LC_NUMERIC-unset}\"",
     with_locale(), 0, 0, "C.UTF-8|unset|unset\n", ""},
    // The write past the cap fails; the signal that would end the program is ignored.
    {"file_size_cap", "head -c 5000 /dev/zero > big 2>/dev/null; echo $?; wc -c < big",
     with_file_cap(), 0, 0, "1\n1000\n", ""},
    {"killed", "kill -TERM $$", {}, -1, 15, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunProgram, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunEntry, CapturesBothStreamsOfTheCallAndItsAnswer) {
    const qtr_test::ProgramRun r = qtr_test::run_Entry("prog",
                                                       [](int argc, char** argv) {
                                                           // One stream is written through iostream and the
                                                           // other through stdio, so the capture has to work
                                                           // for both libraries.
                                                           std::cout << argv[0] << ' '
                                                                     << argv[argc - 1] << '\n';
                                                           std::fprintf(stderr, "%d", argc);
                                                           // The arguments are "prog", "a" and "b", so argc is
                                                           // 3 and argv[3] must be null. The answer 4 reports
                                                           // that this held.
                                                           return argv[argc] == nullptr ? 4 : 0;
                                                       },
                                                       {"a", "b"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.out, "prog b\n");
    EXPECT_EQ(r.err, "3");
}

TEST(TempDir, FreshFoldersGoWithAllTheyHoldEvenWithoutPermissions) {
    fs::path kept, other;
    {
        // The inner scope runs both destructors before the final checks, which is why the paths
        // are copied out first.
        qtr_test::TempDir a("support"), b("support");
        kept = a.path();
        other = b.path();
        EXPECT_NE(kept, other);
        EXPECT_TRUE(fs::is_empty(kept));
        fs::create_directories(kept / "locked/inner");
        qtr_test::write_File(kept / "locked/inner/f", "x");
        // The permissions go last, since nothing could be created below the folder afterwards. For
        // an ordinary user a plain removal now fails, which sends the destructor down its second
        // path.
        fs::permissions(kept / "locked", fs::perms::none);
        EXPECT_EQ(a.file("f"), qtr::from_path(kept) + L"/f");
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(other));
}

} // namespace
