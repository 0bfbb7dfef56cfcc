/*
 * Saves and loads square and linear tables as text, checking the exact layout, the files that are
 * refused with their messages, and the forms the reader accepts. Loading and saving need the class
 * descriptors, which translate between the class names or numbers in a file and the indices in the
 * table, so the fixture builds the landscape and its descriptors before a table is used. A refused
 * file leaves the table as it was. In an accepted file, a value that the validator refuses leaves
 * just its own cell unchanged. Loading never calls the tracker in these tests, while a later edit
 * does.
 */
#include "core/tables/table_class_descriptors.h"
#include "core/tables/table_linear.h"
#include "core/tables/table_square.h"
#include "core/tables/validators.h"

#include "table_test_support.h"

namespace qtr_test {
namespace {

// Remark block that follows the signature of a saved square table. The layout test compares it
// character for character, so a change of wording in the writer has to be repeated here. The
// linear table words its line about the order of values differently.
const std::string COMMENTS_SQUARE =
    "# comment lines start with # and are allowed anywhere in the table\n"
    "# literal class names cannot contain spaces\n"
    "# the order of rows and column is the one specified in the CLASS_LIST_???????\n"
    "# two types of class lists are allowed CLASS_LIST_LITERAL() and CLASS_LIST_NUMERIC(), but "
    "only the first one encountered is considered\n"
    "# class names or ids will be compared with the class descriptors in the model and only "
    "the matches will be imported\n";

// Severity-2 texts. Apart from the signature check, which ends the load at once, the checks go on
// after a failure, so one file can log several of these: header first, then row count, row size
// and repeated classes, and last the missing match.
const std::wstring MISSING_HEADER = L"Missing or invalid header.";
const std::wstring ROW_COUNT = L"Data row count not matching table header size.";
const std::wstring ROW_SIZE = L"Some data rows not matching table header size.";
const std::wstring NO_MATCH = L"No classes in table match current landscape.";
const std::wstring TWICE = L"Multiple instances of the same class encountered in header.";
const std::wstring NO_SIGNATURE = L"Table files require signature.";

// Landscape classes 3, 1 and 7 at census indices 3, 4 and 5; background 999 at index 2.
enum { BG = 2, C3 = 3, C1 = 4, C7 = 5, END = 6 };

class TableFilesTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        layer = make_Landscape({3, 1, 7});
        // Stops the setup here, since the next lines use the layer.
        ASSERT_TRUE(layer);
        descriptors = std::make_shared<qtr::CTable_ClassDescriptors>(layer->get_Census(),
                                                                     layer->get_LayerINFO().get());
    }
    // The range covers the background and the three classes. The validator takes all numbers, so a
    // cell that stays unchanged after a load points to the reading and not to a refused value.
    qtr::CTable_Square square(float diagonal = 0.0f) {
        return qtr::CTable_Square(2, END, 0.0f, diagonal, qtr::Mk_ValidatorDBL64());
    }
    std::shared_ptr<qtr::ILayer_INT32> layer;
    // These hold the generated names cls_1, cls_3, cls_7 and cls_999, which the literal class
    // lists in the files have to match.
    std::shared_ptr<qtr::CTable_ClassDescriptors> descriptors;
};

TEST_F(TableFilesTest, SquareFileLayoutAndRoundTrip) {
    auto t = square();
    // Eight values for sixteen cells, so each is used twice. They cover plain decimals, values
    // that need rounding, both exponent signs and a negative number.
    const double values[] = {0.5, 1, 1.0 / 3, 0.1234567, 0.00001, 1e6, -1, 123456789};
    int k = 0;
    for (int i = BG; i < END; ++i)
        for (int j = BG; j < END; ++j)
            t.set_Value(i, j, values[(k++) % 8]);
    const auto path = path_Of("t.qsq");
    ASSERT_EQ(t.SaveTXT(path, descriptors.get()), 1);

    // Rows and columns in class-value order 1, 3, 7, 999, i.e. indices 4, 3, 5, 2.
    auto text = [&](int i, int j) {
        // A stream with default settings writes six significant digits, which is the form expected
        // in the file: 0.1234567 becomes 0.123457.
        std::ostringstream s;
        s << t.get_Value(i, j);
        return s.str();
    };
    std::string expected = "QSQ_TABLE\n" + COMMENTS_SQUARE +
                           "CLASS_LIST_LITERAL(cls_1, cls_3, cls_7, cls_999)\n"
                           "CLASS_LIST_NUMERIC(1, 3, 7, 999)\n";
    const int order[] = {C1, C3, C7, BG};
    for (int i : order) {
        // The separator goes before each value but the first, so a row has no trailing comma.
        for (int n = 0; n < 4; ++n)
            expected += (n ? ", " : "") + text(i, order[n]);
        expected += "\n";
    }
    EXPECT_EQ(read_File(path), expected);
    // The expected text was itself made with a stream, so these literals fix the forms
    // independently of it.
    for (const char* written :
         {"0.5", "0.333333", "0.123457", "1e-05", "1e+06", "-1", "1.23457e+08"})
        EXPECT_NE(expected.find(written), std::string::npos) << written;

    auto back = square();
    ASSERT_EQ(back.LoadTXT(path, descriptors.get()), 1);
    // Six significant digits keep a value to within 5e-6 of its size. For example 123456789 comes
    // back as 123457000, off by 211 where about 617 is allowed.
    for (int i = BG; i < END; ++i)
        for (int j = BG; j < END; ++j)
            EXPECT_NEAR(back.get_Value(i, j), t.get_Value(i, j), std::abs(t.get_Value(i, j)) * 5e-6)
                << i << "," << j;
    // The cell in row 2, column 5 is the fourth one filled and so got 0.1234567. It returns as the
    // rounded number, since the file is the only source.
    EXPECT_EQ(back.get_Value(BG, C7), 0.123457); // stored as written
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(TableFilesTest, LinearFileLayoutAndRoundTrip) {
    qtr::CTable_Linear t(2, END, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    t.set_Value(C1, 0.25);
    t.set_Value(C3, 2.0 / 3);
    t.set_Value(C7, 1e-7);
    const auto path = path_Of("t.qln");
    ASSERT_EQ(t.SaveTXT(path, descriptors.get()), 1);
    const std::string text = read_File(path);
    EXPECT_EQ(text.substr(0, 10), "QLN_TABLE\n");
    EXPECT_NE(text.find("# the order of values is the one specified in the CLASS_LIST_???????\n"),
              std::string::npos);
    // A linear table has a single row of values, in the order of the class lists: classes 1, 3 and
    // 7, then the background with 0.
    const std::string tail = "CLASS_LIST_LITERAL(cls_1, cls_3, cls_7, cls_999)\n"
                             "CLASS_LIST_NUMERIC(1, 3, 7, 999)\n"
                             "0.25, 0.666667, 1e-07, 0\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // The default 0.5 equals none of the values saved for classes 1, 3 and 7, so those checks
    // cannot pass on defaults.
    qtr::CTable_Linear back(2, END, 0.5f, 0.0f, qtr::Mk_ValidatorDBL64());
    ASSERT_EQ(back.LoadTXT(path, descriptors.get()), 1);
    EXPECT_EQ(back.get_Value(C1), 0.25);
    EXPECT_EQ(back.get_Value(C3), 0.666667);
    EXPECT_EQ(back.get_Value(C7), 1e-07);
    EXPECT_EQ(back.get_Value(BG), 0);
    EXPECT_TRUE(log->lines.empty());

    // Offered to the other kind, each file lacks its signature.
    auto sq = square();
    EXPECT_EQ(sq.LoadTXT(path, descriptors.get()), 10);
    EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, NO_SIGNATURE}}));
}

// One refused file with the complete log it must produce, in order.
struct BadFile {
    const char* name;
    const char* text;
    std::vector<LogLine> messages;
};

// A wrong signature gives one message and nothing else, and its letter case counts. An empty file
// is reported for its header instead, as there is no line to judge as a signature.
TEST_F(TableFilesTest, RefusedFilesLeaveTheTableAlone) {
    // A repeated class spoils the whole list, so the no-match line follows even though the names
    // are known. Unmatched classes are named at severity 4 when others do match and the file is
    // refused for another reason. Blanks split names: "cls_1, cls 3" gives the three names cls_1,
    // cls and 3, which two rows of two values cannot fit. A second signature counts as a data row
    // without numbers, so both the row count and the row size are wrong.
    const BadFile cases[] = {
        {"empty file", "", {{2, MISSING_HEADER}, {2, NO_MATCH}}},
        {"signature only", "# remark\n\n  QSQ_TABLE\n", {{2, MISSING_HEADER}, {2, NO_MATCH}}},
        {"missing signature", "CLASS_LIST_NUMERIC(1, 3)\n1, 2\n3, 4\n", {{2, NO_SIGNATURE}}},
        {"lower-case signature", "qsq_table\nCLASS_LIST_NUMERIC(1)\n1\n", {{2, NO_SIGNATURE}}},
        {"wrong kind", "QLN_TABLE\nCLASS_LIST_NUMERIC(1)\n1\n", {{2, NO_SIGNATURE}}},
        {"data without class list",
         "QSQ_TABLE\n1, 2\n",
         {{2, MISSING_HEADER}, {2, ROW_COUNT}, {2, ROW_SIZE}, {2, NO_MATCH}}},
        {"no matching class",
         "QSQ_TABLE\nCLASS_LIST_NUMERIC(50, 60)\n1, 2\n3, 4\n",
         {{2, NO_MATCH}}},
        {"class listed twice",
         "QSQ_TABLE\nCLASS_LIST_LITERAL(cls_1, cls_3, cls_1, cls_7)\n"
         "1, 1, 1, 1\n1, 1, 1, 1\n1, 1, 1, 1\n1, 1, 1, 1\n",
         {{2, TWICE}, {2, TWICE}, {2, NO_MATCH}}},
        {"class listed twice, short",
         "QSQ_TABLE\nCLASS_LIST_NUMERIC(3, 3)\n1, 1\n",
         {{2, ROW_COUNT}, {2, TWICE}, {2, NO_MATCH}}},
        {"too few rows, one unmatched",
         "QSQ_TABLE\nCLASS_LIST_LITERAL(cls_1, cls_3, foo)\n"
         "1, 1, 1\n1, 1, 1\n",
         {{2, ROW_COUNT}, {4, L"Mismatched classes found in imported table: foo"}}},
        {"short row", "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n1, 2\n3\n", {{2, ROW_SIZE}}},
        {"row of letters", "QSQ_TABLE\nCLASS_LIST_NUMERIC(1)\nx, 1\n", {{2, ROW_SIZE}}},
        {"second signature is a row",
         "QSQ_TABLE\nCLASS_LIST_NUMERIC(1)\n5\nQSQ_TABLE\n",
         {{2, ROW_COUNT}, {2, ROW_SIZE}}},
        {"names with a blank",
         "QSQ_TABLE\nCLASS_LIST_LITERAL(cls_1, cls 3)\n1, 2\n3, 4\n",
         {{2, ROW_COUNT},
          {2, ROW_SIZE},
          {4, L"Mismatched classes found in imported table: cls, 3"}}},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        log->lines.clear();
        // A diagonal unlike the other cells lets the loop below notice a change to either default.
        auto t = square(0.5f);
        EXPECT_EQ(t.LoadTXT(write_File("bad.qsq", c.text), descriptors.get()), 10);
        EXPECT_EQ(log->lines, c.messages);
        for (int i = BG; i < END; ++i)
            for (int j = BG; j < END; ++j)
                EXPECT_EQ(t.get_Value(i, j), i == j ? 0.5 : 0.0);
        // Nothing became provided.
        t.set_unprovidedClassVALUE(3);
        // A provided row 1 would have been spared by the fill and would still show 0.5 here.
        EXPECT_EQ(t.get_Value(C1, C1), 3);
    }
    EXPECT_TRUE(tracker->calls.empty());
}

TEST_F(TableFilesTest, LinearFileChecks) {
    // Just the first data row counts for a linear table. If it is too short this is reported as a
    // wrong row count, not a wrong row size, and a complete second row does not make up for it.
    const BadFile cases[] = {
        {"no data row", "QLN_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n", {{2, ROW_COUNT}}},
        {"short first row", "QLN_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n1\n1, 2\n", {{2, ROW_COUNT}}},
        {"square signature", "QSQ_TABLE\nCLASS_LIST_NUMERIC(1)\n1\n", {{2, NO_SIGNATURE}}},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        log->lines.clear();
        qtr::CTable_Linear t(2, END, 0.5f, 0.0f, qtr::Mk_ValidatorDBL64());
        EXPECT_EQ(t.LoadTXT(write_File("bad.qln", c.text), descriptors.get()), 10);
        EXPECT_EQ(log->lines, c.messages);
        EXPECT_EQ(t.get_Value(C1), 0.5);
    }
    // Later rows are neither checked nor read.
    qtr::CTable_Linear t(2, END, 0.5f, 0.0f, qtr::Mk_ValidatorDBL64());
    log->lines.clear();
    EXPECT_EQ(t.LoadTXT(write_File("ok.qln", "QLN_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n0.1, 0.3\n"
                                             "x\n9, 9, 9\n"),
                        descriptors.get()),
              1);
    EXPECT_EQ(t.get_Value(C1), 0.1);
    EXPECT_EQ(t.get_Value(C3), 0.3);
    // Class 7 is not in the list, so it keeps its default.
    EXPECT_EQ(t.get_Value(C7), 0.5);
    EXPECT_TRUE(log->lines.empty());
}

struct Cell {
    int i, j;
    double value;
};

// Compares just the listed cells, so a case names those that tell its reading apart from a wrong
// one, including untouched cells that must still be 0.
void expect_Cells(const qtr::CTable_Square& t, const std::vector<Cell>& cells) {
    for (const Cell& cell : cells)
        EXPECT_EQ(t.get_Value(cell.i, cell.j), cell.value) << cell.i << "," << cell.j;
}

struct GrammarCase {
    const char* name;
    const char* body; // after the signature line
    std::vector<Cell> cells;
};

// The class list keyword may be in either letter case, unlike the signature, and data rows may
// stand before it. A numeric list ends at the first thing that is no integer: (3, 1.5, 7) gives 3
// and 1, so class 7 stays untouched, and (x3, 1) gives an empty list, which leaves the literal
// list to count.
TEST_F(TableFilesTest, ReaderGrammar) {
    // Values are separated by commas, not blanks, so "0.5 0.3" is the single value 0.5. A row
    // needs as many numbers as there are classes, and what follows them is ignored: " 3 ,4;5"
    // gives 3 and 4. Numbers may lack digits on one side of the point, and a bare exponent letter
    // is dropped, so 7e reads as 7.
    const GrammarCase cases[] = {
        {"numeric list in lower case",
         "class_list_numeric(3, 1)\n1, 2\n3, 4\n",
         {{C3, C3, 1}, {C3, C1, 2}, {C1, C3, 3}, {C1, C1, 4}}},
        {"numeric list without parentheses",
         "CLASS_LIST_NUMERIC 3, 1\n1, 2\n3, 4\n",
         {{C3, C1, 2}, {C1, C3, 3}}},
        {"fraction ends the numeric list",
         "CLASS_LIST_NUMERIC(3, 1.5, 7)\n1, 2\n3, 4\n",
         {{C3, C1, 2}, {C1, C3, 3}, {C7, C7, 0}}},
        {"literal after numeric is ignored",
         "CLASS_LIST_NUMERIC(3, 1)\nCLASS_LIST_LITERAL(cls_1, cls_3)\n1, 2\n3, 4\n",
         {{C3, C1, 2}, {C1, C3, 3}}},
        {"empty numeric list lets the literal count",
         "CLASS_LIST_NUMERIC(x3, 1)\nCLASS_LIST_LITERAL(cls_1, cls_3)\n1, 2\n3, 4\n",
         {{C1, C3, 2}, {C3, C1, 3}}},
        {"rows before the list",
         "1, 2\n# remark\n3, 4\nCLASS_LIST_NUMERIC(3, 1)\n",
         {{C3, C1, 2}, {C1, C3, 3}}},
        {"carriage-return line ends",
         "CLASS_LIST_NUMERIC(3, 1)\r\n1, 2\r\n\r\n3, 4\r\n",
         {{C3, C1, 2}, {C1, C3, 3}, {C1, C1, 4}}},
        {"blank is no separator", "CLASS_LIST_NUMERIC(3)\n0.5 0.3\n", {{C3, C3, 0.5}}},
        {"rest of the row ignored",
         "CLASS_LIST_NUMERIC(3, 1)\n1, 2, x\n 3 ,4;5\n",
         {{C3, C1, 2}, {C1, C3, 3}, {C1, C1, 4}}},
        {"number forms",
         "CLASS_LIST_NUMERIC(3, 1, 7)\n.5, 5., -1e-2\n+2E+1, 1e3, 7e\n0,0,0\n",
         {{C3, C3, 0.5}, {C3, C1, 5}, {C3, C7, -0.01}, {C1, C3, 20}, {C1, C1, 1000}, {C1, C7, 7}}},
        {"unmatched class skipped quietly",
         "CLASS_LIST_LITERAL(cls_1, gone, cls_7)\n1, 2, 3\n4, 5, 6\n7, 8, 9\n",
         {{C1, C1, 1}, {C1, C7, 3}, {C7, C1, 7}, {C7, C7, 9}, {C3, C3, 0}, {C3, C1, 0}}},
        {"parentheses dropped from names",
         "CLASS_LIST_LITERAL(cls_1, cls_(3))\n1, 2\n3, 4\n",
         {{C1, C1, 1}, {C3, C3, 4}, {C1, C3, 2}}},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.name);
        log->lines.clear();
        auto t = square();
        // A failed load would make the cell checks below fail as well, so it is reported once and
        // the next case still runs.
        if (auto const got = t.LoadTXT(write_File("g.qsq", std::string("QSQ_TABLE\n") + c.body),
                                       descriptors.get());
            got != 1) {
            ADD_FAILURE() << "the load gave " << got;
            continue;
        }
        expect_Cells(t, c.cells);
        // This includes the case with the class named gone: an accepted file skips an unmatched
        // class without a message, while a refused one may name it.
        EXPECT_TRUE(log->lines.empty());
    }
}

TEST_F(TableFilesTest, LiteralListMatchingNothingFallsBackToALaterNumericList) {
    // The last field tells whether the line announcing the change to the numeric list is expected.
    struct Case {
        const char* name;
        const char* body;
        int result;
        std::vector<Cell> cells;
        bool by_number;
    };
    // One matching name is enough to keep the literal list. With (cls_7, other) the first row and
    // column belong to class 7, which gets 1, while the numeric list (3, 1) is not used and those
    // classes keep 0. When no name matches, the first numeric list is the only substitute, so (7,
    // 1) applies and a later (3, 1) does not.
    const Case cases[] = {
        // The generator's templates: names of another landscape, values of this one.
        {"names of nothing, numbers of classes",
         "CLASS_LIST_LITERAL(class_3, class_1)\nCLASS_LIST_NUMERIC(3, 1)\n1, 2\n3, 4\n",
         1,
         {{C3, C3, 1}, {C3, C1, 2}, {C1, C3, 3}, {C1, C1, 4}},
         true},
        {"one name matches: the names count",
         "CLASS_LIST_LITERAL(cls_7, other)\nCLASS_LIST_NUMERIC(3, 1)\n1, 2\n3, 4\n",
         1,
         {{C7, C7, 1}, {C3, C3, 0}, {C1, C1, 0}},
         false},
        {"numbers of nothing either",
         "CLASS_LIST_LITERAL(class_3, class_1)\nCLASS_LIST_NUMERIC(50, 60)\n1, 2\n3, 4\n",
         10,
         {},
         false},
        {"only the first numeric list",
         "CLASS_LIST_LITERAL(a, b)\nCLASS_LIST_NUMERIC(7, 1)\nCLASS_LIST_NUMERIC(3, 1)\n"
         "1, 2\n3, 4\n",
         1,
         {{C7, C7, 1}, {C7, C1, 2}, {C1, C7, 3}, {C3, C3, 0}},
         true},
    };
    const std::wstring path = path_Of("f.qsq");
    // The line contains the full path. The cases share one file name, so it can be built once
    // before the loop.
    const LogLine fallback{4, L"No class name of the first class list in " + path +
                                  L" matches the landscape; its classes are matched by the "
                                  L"numeric class list instead."};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->lines.clear();
        auto t = square();
        ASSERT_EQ(
            t.LoadTXT(write_File("f.qsq", std::string("QSQ_TABLE\n") + c.body), descriptors.get()),
            c.result);
        expect_Cells(t, c.cells);
        // If the numbers match nothing either, the change of list is not announced and just the
        // refusal is logged.
        if (c.result == 10)
            EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, NO_MATCH}}));
        else if (c.by_number)
            EXPECT_EQ(log->lines, std::vector<LogLine>{fallback});
        else
            EXPECT_TRUE(log->lines.empty());
    }
    // Linear tables are read the same way.
    log->lines.clear();
    qtr::CTable_Linear l(2, END, 0.5f, 0.0f, qtr::Mk_ValidatorDBL64());
    ASSERT_EQ(l.LoadTXT(write_File("f.qln", "QLN_TABLE\nCLASS_LIST_LITERAL(class_1, class_3)\n"
                                            "CLASS_LIST_NUMERIC(1, 3)\n0.1, 0.3\n"),
                        descriptors.get()),
              1);
    EXPECT_EQ(l.get_Value(C1), 0.1);
    EXPECT_EQ(l.get_Value(C3), 0.3);
    // One line is expected here too; its text is not compared, as it would name the linear file.
    EXPECT_EQ(log->lines.size(), 1u);
}

TEST_F(TableFilesTest, RefusedValuesAreLoggedAndKept) {
    qtr::CTable_Square t(2, END, 0.0f, 1.0f, qtr::Mk_ValidatorDBL64_Similarity());
    const auto path = write_File("s.qsq", "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n"
                                          "1, 2\n0.25, -1\n");
    // The load succeeds although two of its four values are refused. The 2 for (1, 3) and the -1
    // for (3, 3) are outside 0 to 1, so those cells keep the off-diagonal default 0 and the
    // diagonal default 1.
    EXPECT_EQ(t.LoadTXT(path, descriptors.get()), 1);
    EXPECT_EQ(t.get_Value(C1, C1), 1);
    EXPECT_EQ(t.get_Value(C1, C3), 0);
    EXPECT_EQ(t.get_Value(C3, C1), 0.25);
    EXPECT_EQ(t.get_Value(C3, C3), 1);
    const LogLine refused{2, L"Wrong value entered. Similarity values can only be between 0 "
                             L"and 1."};
    EXPECT_EQ(log->lines, (std::vector<LogLine>{refused, refused}));
}

TEST_F(TableFilesTest, LoadsTellTheTrackerNothing) {
    auto t = square();
    ASSERT_EQ(t.LoadTXT(write_File("a.qsq", "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n1, 2\n3, 4\n"),
                        descriptors.get()),
              1);
    qtr::CTable_Linear l(2, END, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    ASSERT_EQ(l.LoadTXT(write_File("a.qln", "QLN_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n1, 2\n"),
                        descriptors.get()),
              1);
    // The loaded numbers differ from the zeros the tables start with, so set_Value would have
    // reported them had they been entered as edits.
    EXPECT_TRUE(tracker->calls.empty());
    // Edits after a load are reported again.
    t.set_Value(C1, C3, 9);
    l.set_Value(C1, 9);
    EXPECT_EQ(tracker->calls, (std::vector<bool>{true, true}));
}

TEST_F(TableFilesTest, OpenFailuresAndNonAsciiNames) {
    auto t = square();
    EXPECT_EQ(t.LoadTXT(path_Of("missing.qsq"), descriptors.get()), 10);
    const std::wstring noFolder = path_Of("no_such_folder/t.qsq");
    EXPECT_EQ(t.SaveTXT(noFolder, descriptors.get()), 10);
    qtr::CTable_Linear l(2, END, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    // The device opens but refuses the data, and the failure is logged with the same text as a
    // file that cannot be opened. Save messages carry the path, while the load message does not.
    EXPECT_EQ(l.SaveTXT(L"/dev/full", descriptors.get()), 10);
    EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, L"Cannot open table file"},
                                                {2, L"Cannot open file : " + noFolder},
                                                {2, L"Cannot open file : /dev/full"}}));

    log->lines.clear();
    t.set_Value(C7, C1, 0.75);
    // One accented letter and one character outside Latin-1, so a conversion of the path to a
    // single-byte Latin encoding would lose part of the name.
    const std::wstring path = path_Of("") + L"r\u00e9sistance_\u6797.qsq";
    ASSERT_EQ(t.SaveTXT(path, descriptors.get()), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / u8"r\u00e9sistance_\u6797.qsq"));
    auto back = square();
    ASSERT_EQ(back.LoadTXT(path, descriptors.get()), 1);
    EXPECT_EQ(back.get_Value(C7, C1), 0.75);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(TableFilesTest, NonAsciiClassNamesMatch) {
    // One rename serves both directions: saving takes the names from these descriptors and loading
    // compares the file's names with them.
    descriptors->by_id(1)->set_Name(L"for\u00eat");
    auto t = square();
    t.set_Value(C1, C1, 4);
    const auto path = path_Of("n.qsq");
    ASSERT_EQ(t.SaveTXT(path, descriptors.get()), 1);
    // The two bytes are the UTF-8 form of the accented letter. The hex escape ends before the t,
    // which is not a hex digit.
    EXPECT_NE(read_File(path).find("CLASS_LIST_LITERAL(for\xc3\xaat, cls_3"), std::string::npos);
    auto back = square();
    ASSERT_EQ(back.LoadTXT(path, descriptors.get()), 1);
    // The other three names match in either case, so the numeric list would not step in. If the
    // accented name failed to match, class 1 would be skipped without a message and this cell
    // would still be 0.
    EXPECT_EQ(back.get_Value(C1, C1), 4);
}

} // namespace
} // namespace qtr_test
