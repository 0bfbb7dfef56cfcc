/*
 * Drives the class descriptor table through generated defaults, text loads, edits and saves, on
 * landscapes small enough that the expected indices can be worked out by hand. A landscape layer
 * comes first, because the table is constructed from that layer's census and info; descriptors are
 * then looked up by index or by class value. Loads are judged by their status (1 for done, 10 for
 * not done), by the descriptors afterwards and, in most tests, by the exact log lines. Further
 * tests carry background flags into a class distribution and check that a saved file reads back
 * with the same content.
 */
#include "core/tables/table_class_descriptors.h"

#include "core/services/class_distro.h"
#include "core/tables/table_factory.h"

#include "table_test_support.h"

namespace qtr_test {
namespace {

// Column line of the files written here and the first line that SaveTXT writes. HeaderRules shows
// that letter case and blanks around the names do not matter, while a missing, renamed or moved
// column is refused.
const std::string HEADER = "ID, Name, Enabled, IsBackground\n";

// Tests start from generated descriptors: name cls_ plus the class value, enabled, and background
// set just for 999. A refused row or file is recognised by these defaults still being there.
class ClassDescriptorsTest : public TablesTest {
protected:
    // Background 999 at index 2, class 3 at index 3, class 1 at index 4, class 7 at index 5.
    std::shared_ptr<qtr::CTable_ClassDescriptors> make_Table(std::vector<int> values = {3, 1, 7},
                                                             int background = 999) {
        layer = make_Landscape(values, background);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed build is
        // recorded with the non-fatal form.
        EXPECT_TRUE(layer);
        return std::make_shared<qtr::CTable_ClassDescriptors>(layer->get_Census(),
                                                              layer->get_LayerINFO().get());
    }
    // Layer of the latest make_Table call, kept so that a test can ask for its census again, as
    // the distribution test does.
    std::shared_ptr<qtr::ILayer_INT32> layer;
};

// Expected state of one descriptor, in the order of the file columns, so that a case reads like
// the row it belongs to.
struct Descr {
    int id;
    std::wstring name;
    bool enabled;
    bool background;
};

void expect_Descriptor(qtr::IClassDescriptor& d, const Descr& e) {
    EXPECT_EQ(d.get_ID(), e.id);
    EXPECT_EQ(std::wstring(d.get_Name()), e.name);
    EXPECT_EQ(d.is_Enabled(), e.enabled);
    EXPECT_EQ(d.is_Background(), e.background);
}

TEST_F(ClassDescriptorsTest, GeneratedDescriptors) {
    // The sign of the background value must not matter: -999 also gives class value 999 and the
    // name cls_999.
    for (int background : {999, -999}) {
        SCOPED_TRACE(background);
        auto t = make_Table({3, 1}, background);
        // The background takes index 2, then 3 and 1 follow in the order given at 3 and 4, so the
        // end is 5. Indices 0 and 1 lie before the range and give an empty result.
        EXPECT_EQ(t->idx_bgn(), 2);
        EXPECT_EQ(t->idx_end(), 5);
        EXPECT_FALSE(t->by_idx(0));
        EXPECT_FALSE(t->by_idx(1));
        expect_Descriptor(*t->by_idx(2), {999, L"cls_999", true, true});
        EXPECT_TRUE(t->by_idx(2)->is_BackgroundSTD());
        expect_Descriptor(*t->by_idx(3), {3, L"cls_3", true, false});
        expect_Descriptor(*t->by_idx(4), {1, L"cls_1", true, false});
        EXPECT_FALSE(t->by_idx(4)->is_BackgroundSTD());

        // A negative index or class value leads to the same descriptor as its positive form, so -3
        // finds index 3 and class value -1 finds class 1. An unknown class value gives an empty
        // result, not an error.
        EXPECT_EQ(t->by_idx(-3), t->by_idx(3));
        EXPECT_EQ((*t)[-4], t->by_idx(4));
        EXPECT_EQ(t->by_id(-1), t->by_idx(4));
        EXPECT_FALSE(t->by_id(12));

        std::vector<int> ids;
        for (const auto& d : t->get_SortedDescriptors())
            ids.push_back(d->get_ID());
        // Ascending by class value; index order would be 999, 3, 1.
        EXPECT_EQ(ids, (std::vector<int>{1, 3, 999}));
        // The background is enabled too but is left out of this count, so 2 stands for classes 3
        // and 1. The next check shows that background classes are listed by index (2), not by
        // class value (999).
        EXPECT_EQ(t->get_EnabledClassCount(), 2);
        EXPECT_EQ(t->get_BackgroundClasses(), std::vector<int>{2});
        EXPECT_EQ(t->LoadDB(), 10);
        EXPECT_EQ(t->SaveDB(), 10);
        EXPECT_EQ(std::wstring(t->GetLastPath()), L"");
    }
}

// A refused row leaves class 7 as cls_7, true, false, so this shows both whether the row was
// applied and how it was read.
struct RowCase {
    const char* row;
    Descr seven;            // class 7 afterwards
    const wchar_t* message; // severity-4 message, or null
};

// The class value must fill its whole field as an int, with an optional sign: +7 and -7 reach
// class 7, while 7.0, "7 x" and 99999999999 are refused.
TEST_F(ClassDescriptorsTest, DataRows) {
    // A run of commas is one separator, so "7,,Forest,false,true" still finds Forest, but a blank
    // between commas is a field and gives an empty name. Fields count from the left: in "7,
    // Forest, north, false, true" the flags are north and false, and the last word is not used.
    // The letters f and t are enough for a flag; other words leave Enabled true (yes, north) and
    // IsBackground false (1).
    const RowCase cases[] = {
        {"7, Forest, yes, 1", {7, L"Forest", true, false}, nullptr},
        {"7,,Forest,false,true", {7, L"Forest", false, true}, nullptr},
        {"7, , false, false", {7, L"", false, false}, nullptr},
        {"7, Forest, north, false, true", {7, L"Forest", true, false}, nullptr},
        {"  +7 , Forest , TRUE , Fx  ", {7, L"Forest", true, false}, nullptr},
        {"-7, Forest, f, t", {7, L"Forest", false, true}, nullptr},
        {"7.0, Forest, true, false",
         {7, L"cls_7", true, false},
         L"Unexpected error while processing row: 7.0, Forest, true, false."},
        {"7 x, Forest, true, false",
         {7, L"cls_7", true, false},
         L"Unexpected error while processing row: 7 x, Forest, true, false."},
        {"99999999999, Forest, true, false",
         {7, L"cls_7", true, false},
         L"Unexpected error while processing row: 99999999999, Forest, true, false."},
        {"12, Water, true, false",
         {7, L"cls_7", true, false},
         L"Class 12 [Water] not present in the current landscape. Ignored."},
        // Rows too short to hold the four fields are reported, never read.
        {"7", {7, L"cls_7", true, false}, L"Unexpected error while processing row: 7."},
        {"7, Forest",
         {7, L"cls_7", true, false},
         L"Unexpected error while processing row: 7, Forest."},
        {"7, Forest,, true",
         {7, L"cls_7", true, false},
         L"Unexpected error while processing row: 7, Forest,, true."},
        {",,,", {7, L"cls_7", true, false}, L"Unexpected error while processing row: ,,,."},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.row);
        log->lines.clear();
        auto t = make_Table();
        // A later row must still apply after a failed one.
        const auto path =
            write_File("d.qcd", HEADER + c.row + "\n  \n# remark\n3, Meadow, true, false\n");
        // A refused row does not fail the load. It costs one log line, while the blank line and
        // the remark cost none.
        EXPECT_EQ(t->LoadTXT(path), 1);
        expect_Descriptor(*t->by_id(7), c.seven);
        expect_Descriptor(*t->by_id(3), {3, L"Meadow", true, false});
        if (c.message)
            EXPECT_EQ(log->lines, (std::vector<LogLine>{{4, c.message}}));
        else
            EXPECT_TRUE(log->lines.empty());
        EXPECT_EQ(std::wstring(t->GetLastPath()), path);
    }
}

// The second row for 7 is dropped whole, neither its name nor its flags are merged in, and the
// load still gives 1.
TEST_F(ClassDescriptorsTest, RepeatedClassKeepsFirstRow) {
    auto t = make_Table();
    const auto path = write_File("d.qcd", HEADER + "7, Forest, true, false\n"
                                                   "7, Meadow, false, true\n"
                                                   "-1, One, true, false\n"
                                                   "1, Two, true, false\n");
    EXPECT_EQ(t->LoadTXT(path), 1);
    expect_Descriptor(*t->by_id(7), {7, L"Forest", true, false});
    // -1 and 1 are different values in the file, so both rows apply in turn.
    expect_Descriptor(*t->by_id(1), {1, L"Two", true, false});
    EXPECT_EQ(log->lines,
              (std::vector<LogLine>{
                  {4, L"Class 7 [Meadow] already used once in the class descriptors file."}}));
}

// A refused header ends the load before a row is applied: status 10, generated names kept and one
// severity-2 line.
TEST_F(ClassDescriptorsTest, HeaderRules) {
    const struct {
        const char* text;
        int status;
    } cases[] = {
        {"id,name,enabled,isbackground\n7, Forest, true, false\n", 1},
        {"\n# remark\n  ID , Name,Enabled ,IsBackground  \n7, Forest, true, false\n", 1},
        {"QCD_TABLE\nID, Name, Enabled, IsBackground\n7, Forest, true, false\n", 1},
        {"QCD_TABLE\r\nID, Name, Enabled, IsBackground\r\n7, Forest, true, false\r\n", 1},
        {"# remark\n\nQCD_TABLE and more\n# remark\nID, Name, Enabled, IsBackground\n"
         "7, Forest, true, false\n",
         1},
        {"ID, Name, Enabled\n7, Forest, true, false\n", 10},
        {"ID, Name, Enabled, Background\n7, Forest, true, false\n", 10},
        {"Name, ID, Enabled, IsBackground\n7, Forest, true, false\n", 10},
        // The signature line is passed over only once, and only as the first line.
        {"QCD_TABLE\nQCD_TABLE\nID, Name, Enabled, IsBackground\n7, Forest, true, false\n", 10},
        {"ID, Name, Enabled, IsBackground\nQCD_TABLE\n7, Forest, true, false\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        auto t = make_Table();
        // A marker, so that the checks below can tell a path replaced by a successful load from
        // one left alone by a refused header.
        t->SetLastPath(L"before");
        EXPECT_EQ(t->LoadTXT(write_File("h.qcd", c.text)), c.status);
        // The log is not compared for accepted cases; in the last one QCD_TABLE follows the header
        // and so is a row with a single field.
        if (c.status == 1) {
            EXPECT_EQ(std::wstring(t->by_id(7)->get_Name()), L"Forest");
            EXPECT_NE(std::wstring(t->GetLastPath()), L"before");
        } else {
            EXPECT_EQ(std::wstring(t->by_id(7)->get_Name()), L"cls_7");
            EXPECT_EQ(std::wstring(t->GetLastPath()), L"before");
            EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, L"Invalid class descriptors header"}}));
        }
    }
}

// A file without a single usable line counts as a successful load and still sets the last path,
// unlike a file whose first usable line is a wrong header.
TEST_F(ClassDescriptorsTest, FileWithoutHeaderChangesNothing) {
    auto t = make_Table();
    const auto path = write_File("c.qcd", "# only remarks\n\n   \n");
    EXPECT_EQ(t->LoadTXT(path), 1);
    EXPECT_EQ(std::wstring(t->GetLastPath()), path);
    EXPECT_EQ(std::wstring(t->by_id(7)->get_Name()), L"cls_7");
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ClassDescriptorsTest, BackgroundFlagsReachTheDistribution) {
    auto t = make_Table({3, 3, 1, 7});
    // The first row takes the background flag from 999 and the second gives it to class 1, so the
    // background list moves from index 2 to index 4.
    EXPECT_EQ(t->LoadTXT(write_File("b.qcd", HEADER + "999, Border, true, false\n"
                                                      "1, Sand, true, true\n")),
              1);
    EXPECT_EQ(t->get_BackgroundClasses(), std::vector<int>{4});
    EXPECT_EQ(t->get_EnabledClassCount(), 3); // 999, 3 and 7
    // This stays true after the file cleared the flag: it tells which class the landscape has as
    // background, not what is_Background now says.
    EXPECT_TRUE(t->by_idx(2)->is_BackgroundSTD());

    auto distro = qtr::Mk_ClassDISTRO(layer->get_Census(), t);
    // Four classes counting the background (999, 3, 1, 7), three without class 1. The cells
    // outside the background are the two of class 3 and the one of class 7; 999 adds none.
    EXPECT_EQ(distro->get_ClassCountBG_YES(), 4);
    EXPECT_EQ(distro->get_ClassCountBG_NOT(), 3);
    EXPECT_EQ(distro->get_CellCountBG_NOT(), 3);
    EXPECT_FALSE(distro->is_Background(2));
    EXPECT_TRUE(distro->is_Background(-4));
}

TEST_F(ClassDescriptorsTest, SaveAndLoadBack) {
    auto t = make_Table();
    // Rows are saved by ascending class value, though the table holds them by index as 999, 3, 1,
    // 7.
    ASSERT_EQ(t->SaveTXT(path_Of("fresh.qcd")), 1);
    EXPECT_EQ(read_File(path_Of("fresh.qcd")), HEADER + "1, cls_1, true, false\n"
                                                        "3, cls_3, true, false\n"
                                                        "7, cls_7, true, false\n"
                                                        "999, cls_999, true, true\n");

    t->by_id(1)->set_Name(L"Prairie_\u00e9t\u00e9");
    t->by_id(1)->set_Enabled(false);
    t->by_id(3)->set_Background(true);
    t->by_id(999)->set_Background(false);
    const auto path = path_Of("edited.qcd");
    ASSERT_EQ(t->SaveTXT(path), 1);
    EXPECT_EQ(std::wstring(t->GetLastPath()), L""); // saving does not set it

    // The second table starts from generated defaults, so the edits can reach it just through the
    // file.
    auto back = make_Table();
    ASSERT_EQ(back->LoadTXT(path), 1);
    for (int id : {1, 3, 7, 999}) {
        SCOPED_TRACE(id);
        auto a = t->by_id(id);
        expect_Descriptor(*back->by_id(id),
                          {id, a->get_Name(), a->is_Enabled(), a->is_Background()});
    }
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ClassDescriptorsTest, FilesThatCannotBeOpened) {
    auto t = make_Table();
    EXPECT_EQ(t->LoadTXT(path_Of("missing.qcd")), 10);
    EXPECT_EQ(t->SaveTXT(path_Of("no_such_folder/d.qcd")), 10);
    // This device opens for writing but fails when data is written, so the status must also cover
    // the writing; the message is the same as for a failed open.
    EXPECT_EQ(t->SaveTXT(L"/dev/full"), 10);
    EXPECT_EQ(log->lines, std::vector<LogLine>(3, {2, L"Cannot open class descriptor file"}));
}

TEST_F(ClassDescriptorsTest, NonAsciiPath) {
    auto t = make_Table();
    const std::wstring path = path_Of("") + L"cat\u00e9gories_\u6797.qcd";
    ASSERT_EQ(t->SaveTXT(path), 1);
    // Asks for the name on disk; a save and a load that garbled the name in the same way would
    // otherwise pass.
    EXPECT_TRUE(std::filesystem::exists(dir / u8"cat\u00e9gories_\u6797.qcd"));
    EXPECT_EQ(make_Table()->LoadTXT(path), 1);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ClassDescriptorsTest, DescriptionNamesTheDescriptorFile) {
    const auto path = write_File("own.qcd", HEADER + "7, Forest, true, false\n");
    // The third argument puts a descriptor file into the landscape description. The table's
    // constructor then loads it by itself, so Forest and the last path are there without a LoadTXT
    // call.
    auto l = make_Landscape({3, 7}, 999, path);
    qtr::CTable_ClassDescriptors t(l->get_Census(), l->get_LayerINFO().get());
    EXPECT_EQ(std::wstring(t.by_id(7)->get_Name()), L"Forest");
    EXPECT_EQ(std::wstring(t.GetLastPath()), path);
}

} // namespace
} // namespace qtr_test
