/*
 * These tests check the text files that a run's result sets become, byte for byte. In most of them
 * site() or the test itself fills a set, the store collects the sets, and save() opens the files
 * and has the store write one run. The later tests call export_ToTEXT directly and compare the
 * byte output with the wide-text output under different thread counts, spill sizes and forced
 * write or read failures. Thread count, file size limit and signal handling belong to the whole
 * process, so each test that changes them puts them back.
 */
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"
#include "core/engine/resultset_std.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include "core/services/parallel.h"
#include "core/services/wide_narrow.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qtr;
using qtr_test::read_File;
using qtr_test::TempDir;

namespace {

// One grid as the analyst writes it: source and class names registered, identity
// columns first, AREA and PERIM per patch, CA per class, TA and NP for the landscape.
std::shared_ptr<IResultsetSTD> site(int run, std::wstring const& source, int first_class) {
    qtr_test::use_Catalogue();
    auto rs = Mk_ResultsetSTD(run, source);
    // Texts are registered first and the rows store the returned number, so one name serves many
    // rows.
    int const src = rs->reg_String(source);
    int const forest = rs->reg_String(L"forest");
    int const water = rs->reg_String(L"water");
    struct Patch {
        int cls, id, name;
        double area, perim;
    } const patches[] = {{first_class, 1, forest, 2.25, 600.0},
                         {first_class, 2, forest, 0.09, 120.0},
                         {first_class + 1, 3, water, 1.0, 400.0}};
    // A value is keyed by class, patch and metric. The class rows below use -1 for the patch, and
    // the landscape row uses -1 for both, which decides the file a value goes to.
    for (auto const& p : patches) {
        rs->add_res_str(p.cls, p.id, 10001, src);
        rs->add_res_int(p.cls, p.id, 10002, p.id);
        rs->add_res_str(p.cls, p.id, 10003, p.name);
        rs->add_res_dbl(p.cls, p.id, 10004, p.area);
        rs->add_res_dbl(p.cls, p.id, 10009, p.perim);
    }
    for (auto const& c :
         {std::make_pair(first_class, forest), std::make_pair(first_class + 1, water)}) {
        rs->add_res_str(c.first, -1, 10099, src);
        rs->add_res_str(c.first, -1, 10100, c.second);
        rs->add_res_dbl(c.first, -1, 10101, c.first == first_class ? 2.34 : 1.0);
    }
    rs->add_res_str(-1, -1, 10233, src);
    // The totals agree with the patches: 2.25 + 0.09 = 2.34 for the first class, and with the 1.0
    // of the second 3.34 for the landscape.
    rs->add_res_dbl(-1, -1, 10234, 3.34);
    rs->add_res_dbl(-1, -1, 10235, 3.0);
    return rs;
}

// Numbers are right-aligned in 12 places, reals with four decimals, and texts are written unpadded
// with " , " between columns. The class number itself appears in no column.
std::string const PATCH_GOLDEN =
    "LID , PID , TYPE , AREA , PERIM\n"
    "/data/site1.tif ,            1 , forest ,       2.2500 ,     600.0000\n"
    "/data/site1.tif ,            2 , forest ,       0.0900 ,     120.0000\n"
    "/data/site1.tif ,            3 , water ,       1.0000 ,     400.0000\n";
std::string const CLASS_GOLDEN = "LID , TYPE , CA\n"
                                 "/data/site1.tif , forest ,       2.3400\n"
                                 "/data/site1.tif , water ,       1.0000\n";
std::string const LAND_GOLDEN = "LID , TA , NP\n"
                                "/data/site1.tif ,       3.3400 ,       3.0000\n";

std::string const ADJ_TEXT = "/data/site1.tif \n"
                             "Class ID / ID, 1, 2, background\n"
                             ", 1,      4, 2,      3\n"
                             ", 2, 2,      1,      0\n";

// The flags after the paths switch on cell, patch, class, landscape and adjacency, in that order,
// so no cell file is asked for here. The files close when the function returns, which is why
// callers may read them straight away.
bool save(IResultStore& store, std::wstring const& base, int run, bool adj = true) {
    qtr_test::use_Catalogue();
    CResultPaths paths(base);
    EXPECT_TRUE(paths.solve_Conflicts());
    COutFiles files(paths, false, true, true, true, adj);
    return store.save_run(files, run);
}

} // namespace

TEST(ResultFiles, GoldenTablesOfOneGrid) {
    TempDir dir;
    auto store = Mk_ResultStore();
    auto rs = site(1, L"/data/site1.tif", 3);
    rs->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(
        1, std::wstring(ADJ_TEXT.begin(), ADJ_TEXT.end())));
    store->append(rs);
    ASSERT_TRUE(save(*store, dir.file("run"), 1));
    EXPECT_EQ(read_File(dir.path() / "run.patch"), PATCH_GOLDEN);
    EXPECT_EQ(read_File(dir.path() / "run.class"), CLASS_GOLDEN);
    EXPECT_EQ(read_File(dir.path() / "run.land"), LAND_GOLDEN);
    EXPECT_EQ(read_File(dir.path() / "run.adj"), ADJ_TEXT);
    // The cell level is switched off in save(), and a level that is off must not even leave an
    // empty file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "run.cell"));
}

TEST(ResultFiles, TwoGridsShareOneHeaderAndAdjacencyBlocksFollow) {
    TempDir dir;
    auto store = Mk_ResultStore();
    auto a = site(2, L"/data/site1.tif", 3);
    auto b = site(2, L"/data/b.tif", 3);
    // Belongs to run 1 while run 2 is saved, so none of its rows may turn up in the files.
    auto other = site(1, L"/data/other.tif", 3);
    a->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(2, L"A\n"));
    b->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(2, L"B\n"));
    auto no_adj = site(2, L"/data/c.tif", 3);
    ResultSets sets{a, other, nullptr, no_adj, b};
    store->append(sets);
    // Five entries went in and four are counted: the null one is dropped when the list is
    // appended.
    ASSERT_EQ(store->idx_end(), 4);
    ASSERT_TRUE(save(*store, dir.file("run"), 2));
    std::string const patch = read_File(dir.path() / "run.patch");
    std::string const expected_rows = PATCH_GOLDEN.substr(PATCH_GOLDEN.find('\n') + 1);
    auto rows_of = [&](std::string const& name) {
        std::string r = expected_rows;
        // Replaces the 15 characters of the path wherever they occur. The loop ends because the
        // new names do not contain the old path.
        for (std::size_t p; (p = r.find("/data/site1.tif")) != std::string::npos;)
            r.replace(p, 15, name);
        return r;
    };
    // One header, then the rows in the order the sets were appended: site1, c, b.
    EXPECT_EQ(patch, PATCH_GOLDEN + rows_of("/data/c.tif") + rows_of("/data/b.tif"));
    // The set without a matrix adds nothing between the two blocks, not even an empty line.
    EXPECT_EQ(read_File(dir.path() / "run.adj"), "A\nB\n");
}

// The header of each file is settled by the first set of the run. That set has class values alone,
// so the class file gets its CA line, while the landscape and patch rows of the second set follow
// without a header.
TEST(ResultFiles, HeadersFollowTheFirstSetOnly) {
    TempDir dir;
    auto store = Mk_ResultStore();
    auto first = Mk_ResultsetSTD(1, L"a");
    first->add_res_dbl(3, -1, 10101, 1.0); // class values, no landscape values
    auto second = Mk_ResultsetSTD(1, L"b");
    second->add_res_dbl(-1, -1, 10234, 2.0);
    second->add_res_dbl(3, 1, 10004, 1.0);
    // A stored value without a number is written as N/A and keeps its column. Patch 1 has no entry
    // for 10009 at all, and its row simply ends earlier.
    second->add_res_nop(3, 2, 10004);
    second->add_res_dbl(3, 2, 10009, 4.0);
    store->append(first);
    store->append(second);
    ASSERT_TRUE(save(*store, dir.file("r"), 1));
    EXPECT_EQ(read_File(dir.path() / "r.land"), "      2.0000\n");
    EXPECT_EQ(read_File(dir.path() / "r.class"), "CA\n      1.0000\n");
    EXPECT_EQ(read_File(dir.path() / "r.patch"), "      1.0000\nN/A ,       4.0000\n");
}

// Zero is an ordinary class or patch number; -1 is what marks a level as absent. A test for
// "greater than zero" in the export would lose both of these rows.
TEST(ResultFiles, ZeroKeysGoToClassAndPatchFiles) {
    TempDir dir;
    auto store = Mk_ResultStore();
    auto rs = Mk_ResultsetSTD(1, L"a");
    rs->add_res_dbl(0, -1, 10101, 1.0);
    rs->add_res_dbl(3, 0, 10004, 2.0);
    store->append(rs);
    ASSERT_TRUE(save(*store, dir.file("r"), 1, false));
    EXPECT_EQ(read_File(dir.path() / "r.class"), "CA\n      1.0000\n");
    EXPECT_EQ(read_File(dir.path() / "r.patch"), "AREA\n      2.0000\n");
    EXPECT_EQ(read_File(dir.path() / "r.adj"), "");
}

// Covers a run whose one set holds no values and a run number that has no sets. Both saves succeed
// and write no header either.
TEST(ResultFiles, EmptySetAndEmptyRunWriteNothing) {
    TempDir dir;
    auto store = Mk_ResultStore();
    store->append(Mk_ResultsetSTD(1, L"a"));
    ASSERT_TRUE(save(*store, dir.file("r"), 1));
    ASSERT_TRUE(save(*store, dir.file("s"), 7));
    for (char const* f : {"r.patch", "r.class", "r.land", "r.adj", "s.patch"})
        EXPECT_EQ(read_File(dir.path() / f), "") << f;
}

// A lookup must not create the entry it fails to find. If it did, the looked-up set would gain
// rows or N/A columns that the untouched one lacks.
TEST(ResultFiles, LookupsBeforeSaveLeaveFilesUnchanged) {
    TempDir dir;
    auto plain = Mk_ResultStore();
    plain->append(site(1, L"/data/site1.tif", 3));
    ASSERT_TRUE(save(*plain, dir.file("plain"), 1));

    auto looked = Mk_ResultStore();
    auto rs = site(1, L"/data/site1.tif", 3);
    looked->append(rs);
    // What the result grids do: the columns of the first row looked up for every row,
    // plus keys that were never stored.
    int const first = rs->get_Classes().front();
    auto const patch_cols = rs->get_Metrics(first, rs->get_Patches(first).back());
    auto const class_cols = rs->get_Metrics(first, -1);
    for (int cls : rs->get_Classes()) {
        // The list may hold a negative key for the class's own row, which is then looked up with
        // the class columns.
        for (int patch : rs->get_Patches(cls))
            for (int m : patch < 0 ? class_cols : patch_cols)
                rs->get_Result(cls, patch, m);
        for (int m : class_cols)
            rs->get_Result(cls, 99, m);
    }
    for (int m : rs->get_Metrics(-1, -1))
        rs->get_Result(-1, -1, m);
    // The three misses differ: an unused metric of an existing patch, a class that does not exist,
    // and a patch number without a class.
    rs->get_Result(3, 1, 10050);
    rs->get_Result(42, -1, 10101);
    rs->get_Result(-1, 5, 10234);
    ASSERT_TRUE(save(*looked, dir.file("looked"), 1));
    EXPECT_EQ(read_File(dir.path() / "looked.class"), read_File(dir.path() / "plain.class"));
    EXPECT_EQ(read_File(dir.path() / "looked.land"), read_File(dir.path() / "plain.land"));
    EXPECT_EQ(read_File(dir.path() / "looked.patch"), read_File(dir.path() / "plain.patch"));
}

TEST(ResultFiles, WrittenAsUtf8WhateverTheLocale) {
    TempDir dir;
    auto store = Mk_ResultStore();
    auto rs = Mk_ResultsetSTD(1, L"x");
    // e-acute, a CJK character, one outside the basic plane, a lone surrogate and a value
    // past the last code point.
    std::wstring name = L"caf\u00e9_\u6797_";
    name += static_cast<wchar_t>(0x1F332);
    // Neither this value nor the next one has a UTF-8 form, so each is written as the replacement
    // character, bytes EF BF BD, and the text around them stays intact. The casts are needed
    // because a literal cannot spell a surrogate.
    name += static_cast<wchar_t>(0xDC80);
    name += static_cast<wchar_t>(0x110000);
    rs->add_res_str(-1, -1, 10233, rs->reg_String(name));
    rs->add_res_dbl(-1, -1, 10234, 0.5);
    store->append(rs);
    ASSERT_TRUE(save(*store, dir.file("u"), 1));
    EXPECT_EQ(read_File(dir.path() / "u.land"), "LID , TA\n"
                                                "caf\xC3\xA9_\xE6\x9E\x97_\xF0\x9F\x8C\xB2"
                                                "\xEF\xBF\xBD\xEF\xBF\xBD ,       0.5000\n");
}

TEST(ResultFiles, RowsWrittenAsBytesEqualTheWideTextInUtf8) {
    // Every kind of value and text, huge values and non-numbers, integers out of range,
    // an unregistered text id; more rows than the file's buffer holds, behind a wide header.
    qtr_test::use_Catalogue();
    auto rs = Mk_ResultsetSTD(1, L"x");
    std::wstring odd = L"caf\u00e9 ";
    odd += static_cast<wchar_t>(0xDC80);
    odd += static_cast<wchar_t>(0x1F332);
    int const texts[] = {rs->reg_String(L"forest"), rs->reg_String(odd), 99};
    double const reals[] = {3.14159,   -0.00004,    1e300, -1e19, std::nan(""),
                            -HUGE_VAL, 12345.67895, 0.0,   -2.5,  1e-9};
    double const integers[] = {7, -2147483648.0, 3000000000.0, 2147483647.9};
    // The differing divisors mix the cases, so texts, reals and integers meet in many
    // combinations. Every seventh row takes its real unscaled; the others multiply it by the row
    // number, which spreads the lengths.
    for (int id = 1; id <= 3000; ++id) {
        int const cls = 1 + id % 4;
        rs->add_res_str(cls, id, 10001, texts[id % 3]);
        rs->add_res_int(cls, id, 10002, id);
        rs->add_res_dbl(cls, id, 10004, reals[id % 10] * (id % 7 == 0 ? 1.0 : id));
        rs->add_res_dbl(cls, id, 10009, integers[id % 4]);
        rs->add_res_int(cls, id, 10010, id * 1000);
        if (id % 5 == 0)
            rs->add_res_nop(cls, id, 10011);
        else
            rs->add_res_dbl(cls, id, 10011, reals[(id + 3) % 10]);
        // An integer stored from a value past the int range.
        if (id % 11 == 0)
            rs->add_res_dbl(cls, id, 10010, integers[id % 4]);
    }
    rs->add_res_str(2, -1, 10100, texts[1]);
    rs->add_res_dbl(2, -1, 10101, 1e300);
    rs->add_res_str(-1, -1, 10233, texts[1]);
    rs->add_res_dbl(-1, -1, 10234, std::nan(""));
    // The same set in the wide form.
    std::wostringstream adj, cell, patch, cls, land;
    // This wide output is the reference. It carries no header, so the file's first line has to be
    // cut off before the two are compared.
    ASSERT_TRUE(rs->export_ToTEXT(adj, cell, patch, cls, land));
    TempDir dir;
    auto store = Mk_ResultStore();
    store->append(rs);
    ASSERT_TRUE(save(*store, dir.file("b"), 1, false));
    // Takes everything up to and including the first line break. Without a break, npos + 1 wraps
    // to 0 and the header is empty.
    auto header = [](std::string const& file) { return file.substr(0, file.find('\n') + 1); };
    for (auto const& [ext, wide] :
         {std::make_pair("patch", patch.str()), std::make_pair("class", cls.str()),
          std::make_pair("land", land.str())}) {
        SCOPED_TRACE(ext);
        std::string const file = read_File(dir.path() / (std::string("b.") + ext));
        ASSERT_GT(wide.size(), 0u);
        // Compared inside EXPECT_TRUE, so a mismatch does not print both texts in full.
        EXPECT_TRUE(file.substr(header(file).size()) == to_utf8_replacing(wide));
    }
}

TEST(ResultFiles, LostWritesAreReported) {
    TempDir dir;
    auto store = Mk_ResultStore();
    // Forty sets give 120 patch rows of about 70 bytes, over 8,000 bytes, well past the limit of
    // 1,000 set below.
    for (int i = 0; i < 40; ++i)
        store->append(site(1, L"/data/site" + std::to_wstring(i) + L".tif", 3));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error that the save can report.
    auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers the soft limit alone; the hard limit stays, so the old value can be restored without
    // privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool const saved = save(*store, dir.file("big"), 1);
    // Restored before the check, so neither the test's own output nor the second save runs under
    // the small limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved);
    // Within the limit the same save succeeds.
    EXPECT_TRUE(save(*store, dir.file("fine"), 1));
}

namespace {

// Enough patch rows for the export to go to the pool in several windows: texts (one not
// ASCII, one never registered), integers, reals of every kind, values without a number,
// rows of other lengths, some far longer than a row's buffer, with texts longer than it,
// the class and landscape rows.
void fill_Large(CResultsetSTD& rs) {
    std::wstring odd = L"caf\u00e9 ";
    odd += static_cast<wchar_t>(0x1F332);
    int const texts[] = {rs.reg_String(L"forest"), rs.reg_String(odd), 99};
    int const long_text = rs.reg_String(std::wstring(3000, L'x'));
    double const reals[] = {3.14159, -0.00004, 1e300, std::nan(""), -HUGE_VAL, 12345.67895, 0.0};
    for (int id = 1; id <= 30000; ++id) {
        int const cls = 1 + id % 3;
        rs.add_res_str(cls, id, 10001, texts[id % 3]);
        rs.add_res_int(cls, id, 10002, id);
        // Gives between 0 and 23 real columns: row 24 gets none, row 47 gets 10004 to 10026.
        for (int m = 10004; m < 10004 + id % 24; ++m)
            rs.add_res_dbl(cls, id, m,
                           (id + m) % 31 ? id * 0.37 - m / 7.0 : reals[(id + m) % 7] * id);
        // Metric 10011 may already hold a real from the loop above. Row 9 has one and stores over
        // it, while row 27 stopped at 10006 and gains a new column.
        if (id % 9 == 0)
            rs.add_res_nop(cls, id, 10011);
        if (id % 13 == 0)
            rs.add_res_dbl(cls, id, 10012, 3000000000.0);
        // Thirty rows, 997 to 29,910, get 200 more columns. Four of these are texts, two of them
        // the 3,000-character one, so such a row runs to more than 6,000 characters.
        if (id % 997 == 0)
            for (int m = 10100; m < 10300; ++m) {
                if (m % 50 == id % 50)
                    rs.add_res_str(cls, id, m, m % 100 < 50 ? long_text : texts[1]);
                else
                    rs.add_res_dbl(cls, id, m, reals[m % 7] * (m - id));
            }
    }
    for (int cls = 1; cls <= 3; ++cls)
        rs.add_res_dbl(cls, -1, 10101, cls / 3.0);
    rs.add_res_str(-1, -1, 10233, texts[1]);
}

// The patch, class and landscape files one export writes, read back; `ok` its answer.
std::string export_Files(CResultsetSTD& rs, TempDir& dir, std::string const& name, bool& ok) {
    CResultStream patch, cls, land;
    patch.open((dir.path() / (name + ".patch")).string());
    cls.open((dir.path() / (name + ".class")).string());
    land.open((dir.path() / (name + ".land")).string());
    std::wofstream none;
    // The streams stand for adjacency, cell, patch, class and landscape. Adjacency gets a stream
    // that was never opened, and the cell place is given the patch stream a second time.
    ok = rs.export_ToTEXT(none, patch, patch, cls, land);
    // Closed before reading back, as rows still in a buffer would be missing from the file.
    patch.close();
    cls.close();
    land.close();
    return read_File(dir.path() / (name + ".patch")) + "|" +
           read_File(dir.path() / (name + ".class")) + "|" +
           read_File(dir.path() / (name + ".land"));
}

// Fixes the thread count for one scope. The destructor sets it back to 0 even when a failed ASSERT
// leaves the test early, so the next test does not inherit it.
struct ThreadCount {
    explicit ThreadCount(unsigned n) { set_ThreadCount(n); }
    ~ThreadCount() { set_ThreadCount(0); }
};

} // namespace

// The bytes must depend neither on the number of threads nor on the spill size given to the set.
// The wide export, made before any count is fixed, serves as reference for all three counts.
TEST(ResultFiles, RowsMadeUpOnManyThreadsAreTheBytesOfOne) {
    for (std::size_t spill : {std::size_t(0), std::size_t(1) << 18}) {
        SCOPED_TRACE(spill);
        CResultsetSTD rs(1, L"x", spill);
        fill_Large(rs);
        TempDir dir;
        std::wostringstream adj, cell, patch, cls, land;
        ASSERT_TRUE(rs.export_ToTEXT(adj, cell, patch, cls, land));
        // Joined with the same bars as in export_Files, so one comparison covers all three files.
        std::string const wide =
            to_utf8_replacing(patch.str() + L"|" + cls.str() + L"|" + land.str());
        for (unsigned threads : {1u, 3u, 8u}) {
            SCOPED_TRACE(threads);
            ThreadCount const count(threads);
            bool ok = false;
            std::string const files = export_Files(rs, dir, "t" + std::to_string(threads), ok);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(files == wide);
        }
    }
}

TEST(ResultFiles, AFailedWriteOrReadBackInTheMiddleFailsOnEveryThreadCount) {
    // The patch file stops at a size limit; the spill file loses its second half.
    for (bool lose_spill : {false, true}) {
        SCOPED_TRACE(lose_spill);
        CResultsetSTD rs(1, L"x", std::size_t(1) << 18);
        fill_Large(rs);
        TempDir dir;
        bool ok = false;
        // Exported before anything is damaged; the shortened outputs below are measured against
        // it.
        std::string const whole = export_Files(rs, dir, "whole", ok);
        ASSERT_TRUE(ok);
        if (lose_spill) {
            int spill = -1;
            for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                int const fd = std::stoi(entry.path().filename().string());
                struct stat st {};
                // The spill file has no name to look for. It is recognised among the open
                // descriptors as a regular file whose link count is zero, that is, one already
                // removed from its folder.
                if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
                    spill = fd;
                    ASSERT_EQ(::ftruncate(fd, st.st_size / 2), 0);
                }
            }
            // Without this check a set that had not spilled would leave nothing to damage, and the
            // test would fail later for an unclear reason.
            ASSERT_GE(spill, 0);
        }
        // Keeps the output of the first thread count. The second has to stop at exactly the same
        // byte, even though its rows are made up in parallel.
        std::string first;
        for (unsigned threads : {1u, 8u}) {
            SCOPED_TRACE(threads);
            ThreadCount const count(threads);
            struct rlimit old {};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = old;
            small.rlim_cur = 1000000;
            if (!lose_spill) {
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            }
            std::string const part = export_Files(rs, dir, "t" + std::to_string(threads), ok);
            // Put back in both cases, before the checks. When the spill file is the one damaged,
            // this merely sets the unchanged limit again.
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, old_handler);
            EXPECT_FALSE(ok);
            // What reached the patch file is the start of the whole.
            std::string const patch = part.substr(0, part.find('|'));
            // An empty file would pass the prefix comparison below without proving anything, and a
            // full one would mean that nothing failed.
            ASSERT_GT(patch.size(), 0u);
            ASSERT_LT(patch.size(), whole.find('|'));
            EXPECT_TRUE(whole.compare(0, patch.size(), patch) == 0);
            // The joined text has at least its two bars, so first is empty in the first round
            // alone.
            if (first.empty())
                first = part;
            else
                EXPECT_TRUE(part == first);
        }
    }
}

TEST(OutFiles, SwitchedOffLevelsHaveDetachedStreams) {
    TempDir dir;
    // Form 0 builds the files from the result paths, form 1 from the base name; both must treat
    // the switches alike.
    for (int form = 0; form < 2; ++form) {
        std::wstring const base = dir.file("f" + std::to_string(form));
        CResultPaths paths(base);
        auto files = form == 0 ? std::make_unique<COutFiles>(paths, false, true, false, true, false)
                               : std::make_unique<COutFiles>(base, false, true, false, true, false);
        EXPECT_TRUE(files->m_Patch->is_open());
        EXPECT_TRUE(files->m_Lands->is_open());
        EXPECT_FALSE(files->m_WithAdj);
        for (auto* s : {files->m_Cell.get(), files->m_Class.get(), files->m_Adj.get()}) {
            // A stream that is switched off looks good until something is written to it, then it
            // fails. Its state after a write therefore says nothing about lost results.
            EXPECT_TRUE(s->good());
            EXPECT_FALSE(s->is_open());
            *s << L"x" << std::flush;
            EXPECT_FALSE(s->good());
        }
        // Destroys the streams first, so the checks below see what remains on disk.
        files.reset();
        EXPECT_TRUE(std::filesystem::exists(base + L".patch"));
        EXPECT_FALSE(std::filesystem::exists(base + L".class"));
        EXPECT_FALSE(std::filesystem::exists(base + L".cell"));
    }
}

// The constructor does not throw when a file cannot be opened. The failure shows in the state of
// each stream, so a caller has to check there.
TEST(OutFiles, MissingFolderFailsSwitchedOnStreams) {
    COutFiles files(L"/no/such/folder/run", true, true, true, true, true);
    for (auto* s : {files.m_Cell.get(), files.m_Patch.get(), files.m_Class.get(),
                    files.m_Lands.get(), files.m_Adj.get()})
        EXPECT_FALSE(s->good());
    // Tells that adjacency was asked for, not that its file could be opened.
    EXPECT_TRUE(files.m_WithAdj);
}

TEST(OutFiles, OpeningEmptiesAnExistingFile) {
    TempDir dir;
    // Both constructors: from the base name and from the result paths.
    for (int form = 0; form < 2; ++form) {
        qtr_test::write_File(dir.path() / "r.patch", "old content\n");
        qtr_test::write_File(dir.path() / "r.land", "old land\n");
        if (form == 0) {
            COutFiles files(dir.file("r"), false, true, false, true, false);
        } else {
            CResultPaths paths(dir.file("r"));
            COutFiles files(paths, false, true, false, true, false);
        }
        // Opening alone empties the file, although nothing is written. Old results have to be
        // moved aside before this point, since no backup is made here.
        EXPECT_EQ(read_File(dir.path() / "r.patch"), "") << form;
        EXPECT_EQ(read_File(dir.path() / "r.land"), "") << form;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "r.patch_bk1")) << "no backup";
    }
}
