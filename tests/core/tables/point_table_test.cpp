/*
 * Loads short point files, compares the kept points as plain tuples and saves them again. A load
 * first looks for the signature line and then reads the points text; a wrong signature or a file
 * that does not open is logged, while unreadable points text shows just in the status 10. Kept
 * points stay in file order, and duplicates go to a separate list with the reason for leaving them
 * out. Saving writes a fixed block of remarks and then the points, seven to a line.
 */
#include "core/tables/point_table.h"

#include "table_test_support.h"

#include <algorithm>
#include <tuple>

namespace qtr_test {
namespace {

using Points = std::vector<std::tuple<int, int, int>>;

// Walks the half-open index range, so an empty table gives an empty list and the stored order is
// part of the comparison.
Points points_Of(const qtr::IPointTable& t) {
    Points p;
    for (int i = t.get_idx_bgn(); i < t.get_idx_end(); ++i)
        p.emplace_back(t.get_Point(i).id, t.get_Point(i).row, t.get_Point(i).col);
    return p;
}

struct PointCase {
    const char* body; // file text after the signature line
    Points points;
    int status;
};

class PointTableTest : public TablesTest {};

TEST_F(PointTableTest, ReadsPointsTextAsWritten) {
    // Line ends vanish before the points are read, so "1" and "0" on two lines join to 10, while a
    // blank inside a number makes the text unreadable. A remark needs a line of its own; after a
    // point it spoils the whole text. Dropped points do not block later ones: in
    // [1:10:20][1:30:40][2:30:40] the second goes for its id, so its cell is still free for the
    // third. Numbers must fit an int, so 2147483647 passes and 2147483648 does not.
    const PointCase cases[] = {
        {"[1 : 10 : 20][2 : 11 : 21]", {{1, 10, 20}, {2, 11, 21}}, 1},
        {"[1 : 10 : 20]\n[2 : 11 : 21]\n", {{1, 10, 20}, {2, 11, 21}}, 1},
        {"[1 : 10 :\n 20]", {{1, 10, 20}}, 1},
        {"[1:1\n0:20]", {{1, 10, 20}}, 1},
        {"  [ 1 : 10 : 20 ]  ", {{1, 10, 20}}, 1},
        {"[-1 : -5 : +7]", {{-1, -5, 7}}, 1},
        {"[1:10:20]\n# a remark on its own line\n\n[2:3:4]", {{1, 10, 20}, {2, 3, 4}}, 1},
        // Duplicates: first by id, then by cell among the points kept.
        {"[1:10:20][1:30:40][2:10:20][3:50:60]", {{1, 10, 20}, {3, 50, 60}}, 1},
        {"[1:10:20][1:30:40][2:30:40]", {{1, 10, 20}, {2, 30, 40}}, 1},
        {"[2147483647:-2147483648:0]", {{2147483647, -2147483648, 0}}, 1},
        // Unreadable points text: nothing is kept.
        {"[1, 10, 20]", {}, 10},
        {"[1:10:20] # a remark", {}, 10},
        {"[1 : 1 0 : 20]", {}, 10},
        {"[1:10:20][2:11", {}, 10},
        {"[2147483648:1:1]", {}, 10},
        {"[1:2:3.5]", {}, 10},
        // No points text at all.
        {"", {}, 10},
        {"# only a remark\n\n", {}, 10},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.body);
        log->lines.clear();
        auto t = qtr::Mk_PointTable();
        const auto path = write_File("p.qpt", std::string("QPT_TABLE\n") + c.body);
        EXPECT_EQ(t->LoadTXT(path), c.status);
        EXPECT_EQ(points_Of(*t), c.points);
        // Holds for the failing cases too: unreadable or absent points text leaves no log line, so
        // a caller has to look at the status.
        EXPECT_TRUE(log->lines.empty());
    }
}

TEST_F(PointTableTest, DuplicatesLeftOutAreListedWithTheirReasonInFileOrder) {
    auto t = qtr::Mk_PointTable();
    // 4 repeats the cell of 1; 1 again repeats an id; 2 again repeats an id, and its cell
    // (that of 3) is not what drops it.
    ASSERT_EQ(t->LoadTXT(write_File("d.qpt", "QPT_TABLE\n[1:10:20][3:5:5][4:10:20][1:7:7][2:1:1]"
                                             "[2:5:5]")),
              1);
    // Order of acceptance, not of id: 2 comes after 3 and keeps its first cell, 1:1.
    EXPECT_EQ(points_Of(*t), (Points{{1, 10, 20}, {3, 5, 5}, {2, 1, 1}}));
    using R = qtr::CPointDropped;
    std::vector<std::tuple<int, int, int, R::enumReason>> dropped;
    for (const auto& d : t->get_Dropped())
        dropped.emplace_back(d.point.id, d.point.row, d.point.col, d.reason);
    EXPECT_EQ(dropped,
              (std::vector<std::tuple<int, int, int, R::enumReason>>{{4, 10, 20, R::DUPLICATE_CELL},
                                                                     {1, 7, 7, R::DUPLICATE_ID},
                                                                     {2, 5, 5, R::DUPLICATE_ID}}));
}

// Unlike a refused square or linear file, a failed parse empties the table. Neither point 1 of the
// first file nor point 4, which stands complete before the broken bracket, remains.
TEST_F(PointTableTest, FailedParseDropsPointsOfEarlierLoads) {
    auto t = qtr::Mk_PointTable();
    ASSERT_EQ(t->LoadTXT(write_File("a.qpt", "QPT_TABLE\n[1:2:3]")), 1);
    EXPECT_EQ(t->LoadTXT(write_File("b.qpt", "QPT_TABLE\n[4:5:6][7")), 10);
    EXPECT_EQ(t->get_idx_end(), 0);
}

// The signature must begin the first line that is neither blank nor a remark. Its letter case
// counts, and words after it do not matter. With the signature alone the load still gives 10, but
// without a complaint, since it is the points text that is absent.
TEST_F(PointTableTest, SignatureRules) {
    struct {
        const char* text;
        int status;
        bool complaint;
    } cases[] = {
        {"# leading remark\n\n  QPT_TABLE and more words\n[1:2:3]", 1, false},
        {"qpt_table\n[1:2:3]", 10, true},
        {"[1:2:3]\nQPT_TABLE\n", 10, true},
        {"QPT_TABLE\n", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        auto t = qtr::Mk_PointTable();
        EXPECT_EQ(t->LoadTXT(write_File("s.qpt", c.text)), c.status);
        if (c.complaint)
            EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, L"Table files require signature."}}));
        else
            EXPECT_TRUE(log->lines.empty());
        EXPECT_EQ(t->get_idx_end(), c.status == 1 ? 1 : 0);
    }
}

TEST_F(PointTableTest, SaveLayoutAndRoundTrip) {
    std::string body;
    // Eight points, one more than fits on a line, with a negative column to show that signs
    // survive.
    for (int i = 1; i <= 8; ++i)
        body +=
            "[" + std::to_string(i) + ":" + std::to_string(i * 10) + ":" + std::to_string(-i) + "]";
    auto t = qtr::Mk_PointTable();
    ASSERT_EQ(t->LoadTXT(write_File("in.qpt", "QPT_TABLE\n" + body)), 1);
    const auto out = path_Of("out.qpt");
    ASSERT_EQ(t->SaveTXT(out), 1);

    const std::string expected =
        "QPT_TABLE\n"
        "# contains point coordinates of the following form: [id : row : column] or "
        "[id:row:column]\n"
        "# id values must be unique integer values, duplicates will be ignored,\n"
        "# row and column values must be integer values within the ranges specific to the "
        "target dataset,\n"
        "# out of range and duplicate coordinates will be ignored\n"
        "\n"
        "[1 : 10 : -1][2 : 20 : -2][3 : 30 : -3][4 : 40 : -4][5 : 50 : -5][6 : 60 : -6]"
        "[7 : 70 : -7]\n"
        "[8 : 80 : -8]";
    // The line feed follows the seventh point and not the last one, so this file ends directly
    // after [8 : 80 : -8].
    EXPECT_EQ(read_File(out), expected);

    auto back = qtr::Mk_PointTable();
    // Reading the file back also proves that the saved remarks, each on its own line, are skipped.
    ASSERT_EQ(back->LoadTXT(out), 1);
    EXPECT_EQ(points_Of(*back), points_Of(*t));
}

TEST_F(PointTableTest, SevenPointsEndWithLineFeed) {
    auto t = qtr::Mk_PointTable();
    ASSERT_EQ(t->LoadTXT(write_File("in.qpt", "QPT_TABLE\n[1:1:1][2:2:2][3:3:3][4:4:4][5:5:5]"
                                              "[6:6:6][7:7:7]")),
              1);
    ASSERT_EQ(t->SaveTXT(path_Of("out.qpt")), 1);
    const std::string text = read_File(path_Of("out.qpt"));
    const std::string tail = "[6 : 6 : 6][7 : 7 : 7]\n";
    // Without this guard a shorter text would make the unsigned subtraction below wrap round.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // One line feed for the signature, four for the remarks, one for the empty line and one after
    // the seventh point.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
}

TEST_F(PointTableTest, FilesThatCannotBeOpened) {
    auto t = qtr::Mk_PointTable();
    EXPECT_EQ(t->LoadTXT(path_Of("missing.qpt")), 10);
    EXPECT_EQ(t->SaveTXT(path_Of("no_such_folder/out.qpt")), 10);
    // Opens, but every write fails.
    EXPECT_EQ(t->SaveTXT(L"/dev/full"), 10);
    EXPECT_EQ(log->lines,
              (std::vector<LogLine>{{2, L"Point table file cannot be opened for loading."},
                                    {2, L"Point table file cannot be opened for saving."},
                                    {2, L"Point table file cannot be opened for saving."}}));
}

} // namespace
} // namespace qtr_test
