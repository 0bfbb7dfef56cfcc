/*
 * Tests result sets that hold values by class, patch and metric, list their keys in ascending
 * order and export them as rows of text. Patch -1 marks a class row, and -1 for both class and
 * patch marks the landscape row. Values go in one at a time or in blocks of rows, and a set past
 * its spill threshold moves values to a nameless temporary file; neither may change an answer. The
 * larger tests compare a set with nested maps or with a second set filled from the same seed, so
 * both sides must draw their numbers in the same order.
 */
#include "core/engine/resultset_std.h"

#include "support/scoped.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace qtr;

TEST(ResultsetSTD, EmptySet) {
    auto rs = Mk_ResultsetSTD(3, L"/d/a.tif");
    EXPECT_EQ(rs->get_RunID(), 3);
    EXPECT_EQ(rs->get_SourceName(), L"/d/a.tif");
    EXPECT_TRUE(rs->get_Classes().empty());
    for (int level : {1, 2, 3, 4})
        EXPECT_FALSE(rs->has_Level(level));
    EXPECT_EQ(rs->get_AdjMatrix(), nullptr);
}

TEST(ResultsetSTD, StoresAndReplacesValues) {
    auto rs = Mk_ResultsetSTD(1, L"s");
    rs->add_res_int(5, 7, 10002, 42);
    EXPECT_EQ(rs->get_Result(5, 7, 10002), L"          42");
    rs->add_res_dbl(5, 7, 10004, 1.5);
    EXPECT_EQ(rs->get_Result(5, 7, 10004), L"      1.5000");
    rs->add_res_dbl(5, 7, 10004, 2.0);
    EXPECT_EQ(rs->get_Result(5, 7, 10004), L"      2.0000");
    rs->add_res_nop(5, 7, 10004);
    EXPECT_EQ(rs->get_Result(5, 7, 10004), L"N/A");
    // Metric 10004 was written three times but is listed once, and writing no value over a number
    // keeps its key.
    EXPECT_EQ(rs->get_Metrics(5, 7), (std::vector<int>{10002, 10004}));
}

TEST(ResultsetSTD, TextsByIdAndByValue) {
    auto rs = Mk_ResultsetSTD(1, L"s");
    EXPECT_EQ(rs->reg_String(L"forest"), 0);
    // Equal texts are not merged: a second registration gets an id of its own.
    EXPECT_EQ(rs->reg_String(L"forest"), 1);
    rs->add_res_str(3, 1, 10003, 1);
    EXPECT_EQ(rs->get_Result(3, 1, 10003), L"forest");
    rs->add_res_str(3, 1, 10001, std::wstring(L"site"));
    EXPECT_EQ(rs->get_Result(3, 1, 10001), L"site");
    // The text added by value above was registered too and took id 2, so the next free id is 3.
    EXPECT_EQ(rs->reg_String(L"next"), 3);
}

TEST(ResultsetSTD, LevelFlagsFollowKeys) {
    struct Case {
        int cls, patch;
        // The answers wanted for levels 2, 3 and 4: a patch row, a class row and the landscape
        // row. A class or patch of 0 sets none of them.
        bool p, c, l;
    } const cases[] = {
        {-1, -1, false, false, true}, {3, -1, false, true, false}, {3, 12, true, false, false},
        {0, -1, false, false, false}, {3, 0, false, false, false},
    };
    for (auto const& k : cases) {
        auto rs = Mk_ResultsetSTD(1, L"s");
        rs->add_res_dbl(k.cls, k.patch, 10004, 1.0);
        EXPECT_EQ(rs->has_Level(2), k.p) << k.cls << "," << k.patch;
        EXPECT_EQ(rs->has_Level(3), k.c) << k.cls << "," << k.patch;
        EXPECT_EQ(rs->has_Level(4), k.l) << k.cls << "," << k.patch;
        EXPECT_FALSE(rs->has_Level(1));
    }
}

TEST(ResultsetSTD, ListsKeysInAscendingOrder) {
    auto rs = Mk_ResultsetSTD(1, L"s");
    rs->add_res_dbl(3, 12, 10004, 1);
    rs->add_res_dbl(3, 4, 10004, 1);
    rs->add_res_dbl(3, -1, 10101, 1);
    rs->add_res_dbl(-1, -1, 10234, 1);
    rs->add_res_dbl(1, 2, 10004, 1);
    // Class -1, the landscape row, is left out of the classes, whereas patch -1 is listed among
    // the patches and sorts first.
    EXPECT_EQ(rs->get_Classes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(rs->get_Patches(3), (std::vector<int>{-1, 4, 12}));
    EXPECT_TRUE(rs->get_Patches(9).empty());
    EXPECT_TRUE(rs->get_Metrics(9, 9).empty());
    EXPECT_EQ(rs->get_Metrics(-1, -1), (std::vector<int>{10234}));
}

TEST(ResultsetSTD, LookupsOfMissingKeysChangeNothing) {
    auto rs = Mk_ResultsetSTD(1, L"s");
    rs->add_res_dbl(3, 1, 10004, 1.0);
    EXPECT_EQ(rs->get_Result(3, 1, 10009), L"R_ERR");
    EXPECT_EQ(rs->get_Result(3, 2, 10004), L"R_ERR");
    EXPECT_EQ(rs->get_Result(8, -1, 10101), L"R_ERR");
    // The three failed lookups asked for a new metric, a new patch and a new class; none of them
    // may have left a key behind.
    EXPECT_EQ(rs->get_Metrics(3, 1), (std::vector<int>{10004}));
    EXPECT_EQ(rs->get_Patches(3), (std::vector<int>{1}));
    EXPECT_EQ(rs->get_Classes(), (std::vector<int>{3}));
    // An unregistered text id reads empty and registers nothing.
    rs->add_res_str(3, 1, 10003, 5);
    EXPECT_EQ(rs->get_Result(3, 1, 10003), L"");
    EXPECT_EQ(rs->reg_String(L"first"), 0);
}

TEST(ResultsetSTD, AdjacencyMatrixIsReplaced) {
    auto rs = Mk_ResultsetSTD(1, L"s");
    auto a = std::make_shared<qtr_test::FakeAdjMatrix>(1, L"a");
    auto b = std::make_shared<qtr_test::FakeAdjMatrix>(1, L"b");
    rs->reg_AdjMatrix(a);
    rs->reg_AdjMatrix(b);
    EXPECT_EQ(rs->get_AdjMatrix(), b);
    // Only the local pointer is left, so the set let go of the first matrix when the second came
    // in.
    EXPECT_EQ(a.use_count(), 1);
}

TEST(ResultsetSTD, RowsFilledInAnyOrderKeepTheirOwnValuesAndKinds) {
    // Rows that share metric lists, rows filled in other orders, a value whose kind changes
    // in one row only.
    struct Put {
        int patch, metric;
        char kind; // d real, i integer, n none
        double value;
    } const puts[] = {
        {1, 10009, 'd', 0.5}, {1, 10004, 'd', 1.0}, {1, 10002, 'i', 7},    {2, 10002, 'i', 8},
        {2, 10004, 'd', 2.0}, {2, 10009, 'd', 2.5}, {3, 10004, 'd', 3.0},  {3, 10002, 'i', 9},
        {1, 10004, 'i', 11},  {3, 10009, 'n', 0},   {4, 10004, 'd', 4.25}, {2, 10004, 'd', -2.0},
    };
    auto rs = Mk_ResultsetSTD(1, L"s");
    for (auto const& p : puts) {
        if (p.kind == 'd')
            rs->add_res_dbl(5, p.patch, p.metric, p.value);
        else if (p.kind == 'i')
            rs->add_res_int(5, p.patch, p.metric, static_cast<int>(p.value));
        else
            rs->add_res_nop(5, p.patch, p.metric);
    }
    // Under 10004 row 1 ends with the integer 11 in place of the real 1.0, while row 2 still holds
    // a real there, -2.0 in place of 2.0. Row 4 got one metric and must not take on those of its
    // neighbours.
    struct Want {
        int patch;
        std::vector<int> metrics;
        std::vector<std::wstring> texts;
    } const wants[] = {
        {1, {10002, 10004, 10009}, {L"           7", L"          11", L"      0.5000"}},
        {2, {10002, 10004, 10009}, {L"           8", L"     -2.0000", L"      2.5000"}},
        {3, {10002, 10004, 10009}, {L"           9", L"      3.0000", L"N/A"}},
        {4, {10004}, {L"      4.2500"}},
    };
    // Collects the expected patch export from the same texts: fields joined by " , ", one line for
    // each patch in ascending order.
    std::wstring file;
    for (auto const& w : wants) {
        EXPECT_EQ(rs->get_Metrics(5, w.patch), w.metrics) << w.patch;
        for (std::size_t k = 0; k < w.metrics.size(); ++k) {
            EXPECT_EQ(rs->get_Result(5, w.patch, w.metrics[k]), w.texts[k]) << w.patch;
            file += (k ? L" , " : L"") + w.texts[k];
        }
        file += L'\n';
    }
    std::wostringstream adj, cell, patch, cls, land;
    EXPECT_TRUE(rs->export_ToTEXT(adj, cell, patch, cls, land));
    EXPECT_EQ(patch.str(), file);
    EXPECT_EQ(cls.str(), L"");
}

TEST(ResultsetSTD, AKeyRepeatedUnderAnotherClassOrPatchIsARowOfItsOwn) {
    // Each put goes to another row than the one before it.
    struct Put {
        int cls, patch, metric;
        double value;
    } const puts[] = {{5, 1, 10004, 1.0},  {6, 1, 10004, 2.0}, {5, 1, 10009, 3.0},
                      {5, -1, 10101, 4.0}, {5, 1, 10002, 5.0}, {-1, -1, 10234, 6.0},
                      {6, 1, 10009, 7.0},  {5, -1, 10102, 8.0}};
    auto rs = Mk_ResultsetSTD(1, L"s");
    for (auto const& p : puts)
        rs->add_res_dbl(p.cls, p.patch, p.metric, p.value);
    // Class 5, patch 1 is left and returned to twice. Its metrics arrive as 10004, 10009, 10002
    // and must come out sorted, each with its own value.
    struct Want {
        int cls, patch;
        std::vector<int> metrics;
        std::vector<std::wstring> texts;
    } const wants[] = {
        {5, 1, {10002, 10004, 10009}, {L"      5.0000", L"      1.0000", L"      3.0000"}},
        {6, 1, {10004, 10009}, {L"      2.0000", L"      7.0000"}},
        {5, -1, {10101, 10102}, {L"      4.0000", L"      8.0000"}},
        {-1, -1, {10234}, {L"      6.0000"}},
    };
    for (auto const& w : wants) {
        SCOPED_TRACE(std::to_string(w.cls) + "/" + std::to_string(w.patch));
        EXPECT_EQ(rs->get_Metrics(w.cls, w.patch), w.metrics);
        for (std::size_t k = 0; k < w.metrics.size(); ++k)
            EXPECT_EQ(rs->get_Result(w.cls, w.patch, w.metrics[k]), w.texts[k]);
    }
}

TEST(ResultsetSTD, RowsArrivingInAnyOrderAcrossManyValues) {
    // Runs of rows by ascending, descending and scattered keys, rows reopened long after,
    // the class rows among them; enough values to fill the value store many times over.
    std::map<int, std::map<int, std::map<int, double>>> want;
    auto rs = Mk_ResultsetSTD(1, L"s");
    std::uint64_t state = 12345;
    auto next = [&state](int n) {
        // The fixed start value makes the sequence repeat on each run. The low bits of such a
        // generator have short periods, so the shift keeps the upper 31 bits, which also fit an
        // int; the remainder gives 0 to n - 1, so n must be above zero.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    auto put = [&](int cls, int patch, int metric) {
        // Drawn once and given to both sides. The map keeps the last value written to a key, which
        // is what the set has to do as well.
        double const v = next(2000000) / 64.0;
        rs->add_res_dbl(cls, patch, metric, v);
        want[cls][patch][metric] = v;
    };
    for (int round = 0; round < 3; ++round)
        for (int cls : {7, 3, 9}) {
            for (int k = 0; k < 1500; ++k) {
                // Round 0 goes up through 1, 4, 7 to 4498, round 1 goes down through 4501, 4499 to
                // 1503, and round 2 picks keys from 1 to 5000. Some keys come up again, such as
                // 4498 - 3 = 4495 in round 1, which reopens a row from round 0.
                int const patch = round == 0   ? 1 + k * 3
                                  : round == 1 ? 4501 - k * 2
                                               : 1 + next(5000);
                // In round 2 the metrics are drawn from 10004 to 10023, so one can repeat within a
                // row, and rows differ in which metrics they hold.
                for (int m = 0; m < 12; ++m)
                    put(cls, patch, 10004 + (round == 2 ? next(20) : m));
            }
            put(cls, -1, 10101 + round);
            put(-1, -1, 10234 + next(5));
        }
    std::vector<int> classes;
    // The map also holds class -1 for the landscape row, which get_Classes does not list.
    for (auto const& c : want)
        if (c.first > 0)
            classes.push_back(c.first);
    EXPECT_EQ(rs->get_Classes(), classes);
    std::wstring patch_file, class_file, land_file;
    // The maps are walked in ascending order, the order the export must have, so the three
    // expected files grow in one pass. A row with patch -1 goes to the class file, or to the
    // landscape file if its class is -1 too.
    for (auto const& [cls, rows] : want) {
        std::vector<int> keys;
        for (auto const& [patch, values] : rows) {
            keys.push_back(patch);
            std::vector<int> metrics;
            std::wstring line;
            for (auto const& [metric, v] : values) {
                metrics.push_back(metric);
                line += (line.empty() ? L"" : L" , ") + format_Real(v, 12);
            }
            (patch != -1 ? patch_file : cls != -1 ? class_file : land_file) += line + L"\n";
            ASSERT_EQ(rs->get_Metrics(cls, patch), metrics) << cls << "/" << patch;
            // One lookup for each row is enough here, since the export compared below contains the
            // other values.
            EXPECT_EQ(rs->get_Result(cls, patch, metrics.back()),
                      format_Real(values.rbegin()->second, 12));
        }
        EXPECT_EQ(rs->get_Patches(cls), keys) << cls;
    }
    EXPECT_EQ(rs->get_Result(3, 2, 10004), L"R_ERR");
    std::wostringstream adj, cell, patch, cls, land;
    EXPECT_TRUE(rs->export_ToTEXT(adj, cell, patch, cls, land));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of thousands of
    // lines.
    EXPECT_TRUE(patch.str() == patch_file);
    EXPECT_EQ(cls.str(), class_file);
    EXPECT_EQ(land.str(), land_file);
}

namespace {

// A stream buffer that holds what it is given and fails when it is flushed, as a file
// does when the disk fills up behind the buffer.
class FlushFailsBuf : public std::wstreambuf {
public:
    // With this put area, writes of up to 4096 characters succeed without reaching any device, so
    // a small export meets its first error at the flush.
    FlushFailsBuf() { setp(m_Room, m_Room + sizeof m_Room / sizeof m_Room[0]); }

protected:
    // A flush of the stream ends up here, and -1 makes the stream set its bad bit.
    int sync() override { return -1; }

private:
    wchar_t m_Room[4096];
};

} // namespace

TEST(ResultsetSTD, ExportAnswersFalseWhenAWrittenStreamFailsAtTheFlush) {
    qtr_test::use_Catalogue();
    auto rs = Mk_ResultsetSTD(1, L"s");
    rs->add_res_dbl(3, 1, 10004, 1.0);
    rs->add_res_dbl(3, -1, 10101, 2.0);
    rs->add_res_dbl(-1, -1, 10234, 3.0);
    rs->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(1, L"adj\n"));
    // "none" is the control: no stream fails and the export must answer true. The other names each
    // put the failing stream in one place, so a missing check of that stream's state would show.
    char const* const targets[] = {"none", "adj", "patch", "class", "land"};
    for (char const* target : targets) {
        SCOPED_TRACE(target);
        std::wostringstream adj, cell, patch, cls, land;
        FlushFailsBuf failing;
        std::wostream bad(&failing);
        std::string const t = target;
        bool const ok = rs->export_ToTEXT(t == "adj" ? bad : adj, cell, t == "patch" ? bad : patch,
                                          t == "class" ? bad : cls, t == "land" ? bad : land);
        EXPECT_EQ(ok, t == "none");
    }
}

namespace {

// Fills a set the way runs do and then some: patch rows of three classes by ascending,
// descending and scattered keys, integers, texts (one not ASCII) and values without a
// number; then rows reopened long after (a value replaced, one of another kind, one
// added), the class rows and the landscape row.
void fill_Mixed(IResultsetSTD& rs) {
    // Seeded on each call, so two sets filled here get the same values in the same order. The
    // comparison of a spilled set with one in memory rests on that.
    std::uint64_t state = 777;
    auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    int const source = rs.reg_String(L"/d/l\u00e4nd.tif");
    int const name = rs.reg_String(L"forest");
    std::vector<std::pair<int, int>> made;
    for (int cls : {7, 3, 9})
        for (int k = 0; k < 700; ++k) {
            // The first 300 keys rise from 1 to 898, the next 200 fall from 1400 to 1002, and the
            // rest are scattered from 3000 to 6999, where a key may come up twice.
            int const patch = k < 300 ? 1 + k * 3 : k < 500 ? 2000 - k * 2 : 3000 + next(4000);
            made.emplace_back(cls, patch);
            rs.add_res_str(cls, patch, 10001, source);
            rs.add_res_int(cls, patch, 10002, patch);
            rs.add_res_str(cls, patch, 10003, name);
            for (int m = 10004; m < 10020; ++m) {
                if (next(10) == 0)
                    rs.add_res_nop(cls, patch, m);
                else
                    rs.add_res_dbl(cls, patch, m, next(20000000) / 640.0 - 100.0);
            }
        }
    for (int k = 0; k < 400; ++k) {
        auto const [cls, patch] =
            made[static_cast<std::size_t>(next(static_cast<int>(made.size())))];
        rs.add_res_dbl(cls, patch, 10004, -next(1000) / 16.0);
        rs.add_res_int(cls, patch, 10009, next(100));
        // The first fill stops at metric 10019, so 10030 adds a metric to a row that was left long
        // ago.
        rs.add_res_dbl(cls, patch, 10030, next(1000) / 3.0);
    }
    for (int cls : {3, 7, 9})
        for (int m = 10101; m < 10110; ++m)
            rs.add_res_dbl(cls, -1, m, next(100000) / 7.0);
    rs.add_res_str(-1, -1, 10201, source);
    rs.add_res_dbl(-1, -1, 10234, 0.125);
}

std::wstring export_Of(IResultsetSTD& rs) {
    std::wostringstream adj, cell, patch, cls, land;
    EXPECT_TRUE(rs.export_ToTEXT(adj, cell, patch, cls, land));
    // The bars keep the three files apart, so a row written to the wrong one changes the text.
    return patch.str() + L"|" + cls.str() + L"|" + land.str();
}

// Classes, patches, metrics and every value of `got` as `want` answers them, for the
// classes that fill_Mixed and fill_Blocks write.
void expect_SameLookups(IResultsetSTD& got, IResultsetSTD& want) {
    // ASSERT leaves this function at the first difference instead of reporting thousands; the
    // calling test goes on.
    ASSERT_EQ(got.get_Classes(), want.get_Classes());
    // Class -1 is named here because get_Classes leaves out the landscape row.
    for (int cls : {7, 3, 9, -1}) {
        ASSERT_EQ(got.get_Patches(cls), want.get_Patches(cls)) << cls;
        for (int patch : want.get_Patches(cls)) {
            ASSERT_EQ(got.get_Metrics(cls, patch), want.get_Metrics(cls, patch));
            for (int metric : want.get_Metrics(cls, patch))
                ASSERT_EQ(got.get_Result(cls, patch, metric), want.get_Result(cls, patch, metric))
                    << cls << "/" << patch << "/" << metric;
        }
    }
}

// Descriptors open in this process.
std::size_t open_Files() {
    // The count includes the descriptor that the directory iterator itself holds. It is there on
    // each call, so only differences between two counts mean anything.
    std::size_t n = 0;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

TEST(ResultsetSTD, SpilledSetsAnswerAndExportAsSetsInMemory) {
    // The threshold 0 stands for a set kept in memory; its export and lookups are the reference
    // for the spilled sets.
    CResultsetSTD memory(1, L"s", 0);
    fill_Mixed(memory);
    std::wstring const want = export_Of(memory);
    // Every filled block spilled; blocks spilled once the set is a few thousand values.
    for (std::size_t spill : {std::size_t(8), std::size_t(32768)}) {
        SCOPED_TRACE(spill);
        std::size_t const files = open_Files();
        CResultsetSTD rs(1, L"s", spill);
        fill_Mixed(rs);
        // The spill file stays open as long as its set, so one more descriptor than before the set
        // was built shows that values did go to a file. Without this check the comparisons could
        // pass with nothing spilled.
        EXPECT_EQ(open_Files(), files + 1) << "the set did not spill";
        EXPECT_TRUE(export_Of(rs) == want);
        expect_SameLookups(rs, memory);
        // Exporting reads the file and changes nothing.
        EXPECT_TRUE(export_Of(rs) == want);
    }
}

namespace {

// Rows in blocks as the patch pass hands them over, metrics not in ascending order, kinds
// that vary from row to row; blocks of rows after all others of their class, rows before
// them, rows the set holds already, a class row and a metric given twice. `bulk` false
// adds every block value by value.
void fill_Blocks(CResultsetSTD& rs, bool bulk) {
    std::uint64_t state = 4242;
    auto next = [&state](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    // The qualified call skips virtual dispatch and runs the base class version on the very same
    // rows. Both routes draw the same random numbers, so any difference comes from how the rows
    // are added.
    auto add = [&](CResultRows const& rows) {
        if (bulk)
            rs.add_res_rows(rows);
        else
            rs.IResultSink::add_res_rows(rows);
    };
    int const source = rs.reg_String(L"/d/l\u00e4nd.tif");
    int const name = rs.reg_String(L"forest");
    std::vector<int> const metrics = {10001, 10002, 10003, 10084, 10079, 10004, 10010, 10005};
    auto block = [&](int cls, std::vector<int> const& keys, std::vector<int> const& m) {
        // Kinds and values are flat lists, row after row, with one entry for each metric. With 8
        // metrics, metric 1 of row 2, both counted from 0, is at 2 * 8 + 1 = 17.
        CResultRows rows;
        rows.cls = cls;
        rows.metrics = m;
        for (int key : keys) {
            rows.patches.push_back(key);
            for (int metric : m) {
                unsigned char kind = kindReal;
                double v = next(20000000) / 640.0 - 100.0;
                // The values are doubles whatever their kind: a text travels as its registered id
                // and an integer as its number, and the kind at the same position tells how to
                // read it.
                if (metric == 10001 || metric == 10003) {
                    kind = kindText;
                    v = metric == 10001 ? source : name;
                } else if (metric == 10002) {
                    kind = kindInteger;
                    v = key;
                } else if (next(6) == 0) {
                    kind = kindNone;
                    v = 0.0;
                } else if (next(50) == 0) {
                    v = -0.0;
                }
                rows.kinds.push_back(kind);
                rows.values.push_back(v);
            }
        }
        add(rows);
    };
    for (int cls : {7, 3, 9}) {
        // Six blocks of 500 rows give the even keys 2 to 6000. That leaves a gap for key 5 between
        // rows already held, while 6001 follows the last one.
        for (int from = 1; from < 3000; from += 500) {
            std::vector<int> keys;
            for (int k = from; k < from + 500; ++k)
                keys.push_back(k * 2);
            block(cls, keys, metrics);
        }
        block(cls, {6001, 5, 6003, 6002, 6004}, metrics);       // before others, then after
        block(cls, {6004, 9000, -1, 9001}, metrics);            // held already, the class row
        // Added value by value, the second 10004 of a row replaces the first, so the block route
        // must keep the later one too.
        block(cls, {9500, 9501}, {10001, 10004, 10002, 10004}); // a metric twice
        block(cls, {}, metrics);
        // A row without metrics has no value to add, so key 9600 must not turn up among the
        // patches by either route.
        block(cls, {9600}, {});
    }
    // Single values after the blocks: a new metric in a row that came in a block, then a value
    // replaced by none. The block that follows checks that adding rows in bulk still works after
    // such changes.
    rs.add_res_dbl(3, 6004, 10030, 1.25);
    rs.add_res_nop(7, 2, 10084);
    block(3, {9700, 9702}, metrics);
    rs.add_res_str(-1, -1, 10201, source);
    rs.add_res_dbl(-1, -1, 10234, 0.125);
}

} // namespace

TEST(ResultsetSTD, RowsInBlocksAreTheRowsAddedValueByValue) {
    for (std::size_t spill : {std::size_t(0), std::size_t(8), std::size_t(32768)}) {
        SCOPED_TRACE(spill);
        // Both sets get the same threshold, so the two ways of adding are compared in memory and
        // again with spilling.
        CResultsetSTD one(1, L"s", spill), bulk(1, L"s", spill);
        fill_Blocks(one, false);
        fill_Blocks(bulk, true);
        EXPECT_TRUE(export_Of(bulk) == export_Of(one));
        for (int level : {2, 3, 4})
            EXPECT_EQ(bulk.has_Level(level), one.has_Level(level)) << level;
        expect_SameLookups(bulk, one);
        // Values added after the blocks land in their rows.
        EXPECT_EQ(bulk.get_Result(3, 6004, 10030), L"      1.2500");
        EXPECT_EQ(bulk.get_Result(7, 2, 10084), L"N/A");
    }
}

TEST(ResultsetSTD, ThousandsOfSmallSetsMakeNoFiles) {
    // Takes the variable out of the environment for this test, so a threshold set in the shell
    // cannot make the small sets spill.
    qtr_test::ScopedEnv const unset("QTR_RESULT_SPILL", nullptr);
    std::size_t const files = open_Files();
    // A run over thousands of tiles or points keeps a small set for each.
    std::vector<std::shared_ptr<IResultsetSTD>> sets;
    for (int s = 0; s < 3000; ++s) {
        sets.push_back(Mk_ResultsetSTD(1, L"tile"));
        for (int patch = 1; patch <= 30; ++patch)
            for (int m = 10004; m < 10030; ++m)
                sets.back()->add_res_dbl(1 + patch % 3, patch, m, patch * 0.5);
    }
    // Each set holds 30 * 26 = 780 values. A file for each would take 3000 descriptors, more than
    // many systems let a process open by default.
    EXPECT_EQ(open_Files(), files);
    sets.clear();
    {
        // The same 780 values take 6240 bytes as doubles alone, past the threshold of 4096, so
        // this set must open its file. The braces end its life before the last count, which shows
        // that the file is closed with it.
        CResultsetSTD big(1, L"s", 4096);
        for (int patch = 1; patch <= 30; ++patch)
            for (int m = 10004; m < 10030; ++m)
                big.add_res_dbl(1, patch, m, patch * 0.5);
        EXPECT_EQ(open_Files(), files + 1);
    }
    EXPECT_EQ(open_Files(), files) << "a spill file outlived its set";
}

TEST(ResultsetSTD, SpillThresholdFromTheEnvironment) {
    // Unset, empty and not wholly numeric values fall back to 32 << 20 = 33554432 bytes. "0" is a
    // valid number and is passed on as 0, not taken for a missing value.
    struct Case {
        char const* value;
        std::size_t bytes;
    } const cases[] = {{nullptr, std::size_t(32) << 20},
                       {"", std::size_t(32) << 20},
                       {"0", 0},
                       {"4096", 4096},
                       {"12x", std::size_t(32) << 20}};
    for (auto const& c : cases) {
        qtr_test::ScopedEnv const env("QTR_RESULT_SPILL", c.value);
        EXPECT_EQ(default_SpillBytes(), c.bytes) << (c.value ? c.value : "unset");
    }
}

TEST(ResultsetSTD, ASpillFileThatCannotBeWrittenFailsAsAnAllocation) {
    qtr_test::TempDir tmp("spill");
    // A large set writes its blocks while rows go on: the failure shows by its class rows.
    struct Case {
        char const* name;
        std::string tmpdir;
        // The large case writes 40000 * 26 = 1040000 values, 8320000 bytes as doubles, against a
        // limit of 1 << 20 = 1048576. The small one writes 5200 values against 1024 bytes.
        rlim_t file_limit; // 0: none
        int patches;
    } const cases[] = {{"no such folder", (tmp.path() / "missing").string(), 0, 200},
                       {"file full", tmp.path().string(), 1024, 200},
                       {"file full, large set", tmp.path().string(), 1 << 20, 40000}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // TMPDIR names the folder for the spill file, so a missing folder makes creating the file
        // fail, before any write.
        qtr_test::ScopedEnv const env("TMPDIR", c.tmpdir.c_str());
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // A write past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write returns an error, and the set can turn that into an
        // exception.
        auto const old_signal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.file_limit) {
            rlimit capped = old;
            // Only the soft limit is lowered; the hard limit stays, so the old value can be set
            // again without special rights.
            capped.rlim_cur = c.file_limit;
            ::setrlimit(RLIMIT_FSIZE, &capped);
        }
        CResultsetSTD rs(1, L"s", 4096);
        auto fill = [&rs, &c] {
            for (int patch = 1; patch <= c.patches; ++patch)
                for (int m = 10004; m < 10030; ++m)
                    rs.add_res_dbl(1, patch, m, patch * 0.5);
            // The class row comes last, so an error from blocks written while rows were still
            // being added has to surface by this call, inside fill.
            rs.add_res_dbl(1, -1, 10101, 1.0);
        };
        EXPECT_THROW(fill(), std::bad_alloc);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Limit and signal handling belong to the whole process, so both go back before the next
        // case.
        std::signal(SIGXFSZ, old_signal);
    }
}

TEST(ResultsetSTD, ALostSpillFileFailsTheExport) {
    CResultsetSTD rs(1, L"s", 4096);
    for (int patch = 1; patch <= 200; ++patch)
        for (int m = 10004; m < 10030; ++m)
            rs.add_res_dbl(1, patch, m, patch * 0.5);
    // The spill file is the open file without a name.
    std::vector<int> open;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        open.push_back(std::stoi(entry.path().filename().string()));
    int spill = -1;
    for (int fd : open) {
        struct stat st {};
        // A link count of 0 on a regular file means that its name is gone from the folder while
        // the descriptor keeps it alive.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0)
            spill = fd;
    }
    ASSERT_GE(spill, 0);
    // Patch 1 holds 1 * 0.5. Reading it before the cut shows that the later error comes from the
    // emptied file and not from a wrong key.
    EXPECT_EQ(rs.get_Result(1, 1, 10004), L"      0.5000");
    ASSERT_EQ(::ftruncate(spill, 0), 0);
    // ERR differs from the R_ERR of an unknown key: the set still knows the key but can no longer
    // read its value.
    EXPECT_EQ(rs.get_Result(1, 1, 10004), L"ERR");
    std::wostringstream adj, cell, patch, cls, land;
    // The export must report the failed read through its result instead of passing off incomplete
    // rows as a success.
    EXPECT_FALSE(rs.export_ToTEXT(adj, cell, patch, cls, land));
}
