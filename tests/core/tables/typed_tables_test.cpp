/*
 * Drives the table factory and its tables through defaults, text files, failed loads and refused
 * values. The fixture builds a landscape, then a factory over it, then the descriptors that text
 * loads and saves take as an argument. Cells are addressed by census index while files list
 * classes by value or name, so the expected numbers rest on that mapping. Return codes are
 * compared as plain numbers: 1 goes with success, 0 with a refused value and 10 with a load or
 * save that did not take place.
 */
#include "core/tables/table_factory.h"

#include "table_test_support.h"

#include <functional>
#include <stdexcept>

namespace qtr_test {
namespace {

// Landscape classes 3, 1 and 7 at census indices 3, 4 and 5; background 999 at index 2.
enum { BG = 2, C3 = 3, C1 = 4, C7 = 5, END = 6 };

// Rows and columns follow the class list, so (C1, C3) reads 0.2 and (C3, C1) reads 0.3. The
// landscape meets class 3 before class 1, so a loader that placed values by position instead of by
// class would swap the two.
const std::string TWO_CLASS_FILE = "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 3)\n0.1, 0.2\n0.3, 0.4\n";

class TypedTablesTest : public TablesTest {
protected:
    void SetUp() override {
        TablesTest::SetUp();
        layer = make_Landscape({3, 1, 7});
        ASSERT_TRUE(layer);
        // With true as the last argument an empty path gives a table of defaults; with false it
        // gives null for the square kinds and the source probability, as FactoryWithoutDefaults
        // checks.
        factory = qtr::Mk_Table_Factory(layer, L"", true);
        descriptors = factory->get_TableClassDescriptors(L"");
    }
    std::shared_ptr<qtr::ILayer_INT32> layer;
    std::shared_ptr<qtr::ITable_Factory> factory;
    std::shared_ptr<qtr::ITable_ClassDescriptors> descriptors;
};

using MakeTable = std::function<std::shared_ptr<qtr::ITable_SquareQTR>(qtr::ITable_Factory&,
                                                                       const std::wstring&)>;
// The diagonal is the default expected where both indices are equal; off the diagonal the default
// is 0 for each kind.
struct Kind {
    const char* name;
    MakeTable make;
    double diagonal;
};

const Kind KINDS[] = {
    {"contrast",
     [](qtr::ITable_Factory& f, const std::wstring& p) { return f.get_TableEdgeContrast(p); }, 0},
    {"variable depth",
     [](qtr::ITable_Factory& f, const std::wstring& p) { return f.get_TableEdgeDepth(p, false); },
     0},
    {"resistance",
     [](qtr::ITable_Factory& f, const std::wstring& p) { return f.get_TableResistance(p); }, 0},
    {"similarity",
     [](qtr::ITable_Factory& f, const std::wstring& p) { return f.get_TableSimilarity(p); }, 1},
};

TEST_F(TypedTablesTest, SquareKindsDefaultsAndLastPath) {
    const auto good = write_File("good.qsq", TWO_CLASS_FILE);
    for (const Kind& k : KINDS) {
        SCOPED_TRACE(k.name);
        auto t = k.make(*factory, L"");
        EXPECT_TRUE(t);
        // Moves on instead of ending the test, so one missing table does not hide the results of
        // the other kinds.
        if (!t)
            continue;
        EXPECT_EQ(t->idx_bgn(), 2);
        EXPECT_EQ(t->idx_end(), END);
        for (int i = BG; i < END; ++i)
            for (int j = BG; j < END; ++j)
                EXPECT_EQ(t->GetValue(i, j), i == j ? k.diagonal : 0);
        EXPECT_EQ(t->LoadDB(), 10);
        EXPECT_EQ(t->SaveDB(), 10);

        // Follows the last path step by step: a failed first load leaves it empty, a good load
        // sets it, and neither a save to another file nor a later failed load moves it.
        EXPECT_EQ(t->LoadTXT(path_Of("missing.qsq"), descriptors.get()), 10);
        EXPECT_EQ(t->GetLastPath(), L"");
        EXPECT_EQ(t->LoadTXT(good, descriptors.get()), 1);
        EXPECT_EQ(t->GetLastPath(), good);
        EXPECT_EQ(t->GetValue(C3, C1), 0.3);
        EXPECT_EQ(t->SaveTXT(path_Of("saved.qsq"), descriptors.get()), 1);
        EXPECT_EQ(t->GetLastPath(), good);
        EXPECT_EQ(t->LoadTXT(path_Of("missing.qsq"), descriptors.get()), 10);
        EXPECT_EQ(t->GetLastPath(), good);
    }
}

TEST_F(TypedTablesTest, SimilarityRefusesValuesOutsideZeroToOne) {
    auto t = factory->get_TableSimilarity(L"");
    EXPECT_EQ(t->SetValue(C1, C3, 1.5), 0);
    EXPECT_EQ(t->GetValue(C1, C3), 0);
    EXPECT_EQ(t->SetValue(C1, C3, 0.5), 1);
    // The sign of the index is ignored: -4 reads the 0.5 stored at (4, 3).
    EXPECT_EQ(t->GetValue(-C1, C3), 0.5);
    EXPECT_EQ(log->lines,
              (std::vector<LogLine>{
                  {2, L"Wrong value entered. Similarity values can only be between 0 and 1."}}));
}

TEST_F(TypedTablesTest, SourceProbabilityIgnoresTheSecondIndex) {
    auto t = factory->get_TableSourceProbability(L"");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->SetValue(C7, 123, 0.75), 1);
    EXPECT_EQ(t->GetValue(C7, 0), 0.75);
    EXPECT_EQ(t->GetValue(C7, -9), 0.75);
    EXPECT_EQ(t->GetValue(C1, C1), 0);
    // Distinct starting values show that a query returning false leaves both outputs untouched
    // here.
    double percent = 3, count = 4;
    EXPECT_FALSE(t->get_ChangeSTATS(percent, count, true));
    EXPECT_EQ(percent, 3);
    EXPECT_EQ(count, 4);

    // The class is matched by name: without a descriptor file, class 7 goes by the generated name
    // cls_7.
    const auto path = write_File("p.qln", "QLN_TABLE\nCLASS_LIST_LITERAL(cls_7)\n0.125\n");
    EXPECT_EQ(t->LoadTXT(path, descriptors.get()), 1);
    EXPECT_EQ(t->GetLastPath(), path);
    EXPECT_EQ(t->GetValue(C7, C7), 0.125);
    EXPECT_EQ(t->LoadDB(), 10);
}

TEST_F(TypedTablesTest, FixedEdgeDepth) {
    auto t = factory->get_TableEdgeDepth(L"", true);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->IsFixed());
    EXPECT_FALSE(factory->get_TableEdgeDepth(L"", false)->IsFixed());
    EXPECT_EQ(t->GetValue(C3, C1), 0);
    // One value serves whatever indices are given: 30 set at (5, 7), where 7 is past the last
    // census index, is read back at (2, 3) and at (-1, 1000).
    EXPECT_EQ(t->SetValue(5, 7, 30), 1);
    EXPECT_EQ(t->GetValue(2, 3), 30);
    EXPECT_EQ(t->GetValue(-1, 1000), 30);
    double percent = 0, count = 0;
    EXPECT_TRUE(t->get_ChangeSTATS(percent, count, false));
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(count, 1);
    t->SetValue(0, 0, 0);
    // Unlike the source probability table, this one writes its outputs even when it returns false:
    // percent drops from 100 to 0.
    EXPECT_FALSE(t->get_ChangeSTATS(percent, count, true));
    EXPECT_EQ(percent, 0);
    EXPECT_EQ(count, 1);

    EXPECT_EQ(t->LoadTXT(write_File("d.qsq", TWO_CLASS_FILE), descriptors.get()), 10);
    EXPECT_EQ(t->SaveTXT(path_Of("d_out.qsq"), descriptors.get()), 10);
    EXPECT_FALSE(std::filesystem::exists(dir / "d_out.qsq"));
    EXPECT_EQ(t->GetLastPath(), L"");
    // A refused load must not take values either; the file would have put 0.4 here.
    EXPECT_EQ(t->GetValue(C3, C3), 0);
    EXPECT_EQ(t->LoadDB(), 10);
    EXPECT_EQ(t->SaveDB(), 10);
    EXPECT_TRUE(tracker->calls.empty());
}

TEST_F(TypedTablesTest, ResistanceFillsPairsOfClassesTheFileLeavesOut) {
    // The file names classes 1 and 3 and one class the landscape lacks; 7 and the
    // background are left out.
    const auto path = write_File("r.qsq", "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 3, 42)\n"
                                          "1, 2, 9\n3, 4, 9\n9, 9, 9\n");
    // Class 42 has no census index, so its row and column of 9s must be dropped without a log line
    // and without shifting the values of classes 1 and 3.
    auto t = factory->get_TableResistance(path);
    ASSERT_TRUE(t);
    EXPECT_TRUE(log->lines.empty());
    // Reaches the pairs with at least one class the file left out: of the 4 by 4 cells, the 4
    // built from classes 1 and 3 keep their values and the other 12 become 50.
    t->set_unprovidedClassVALUE(50);
    for (int i = BG; i < END; ++i)
        for (int j = BG; j < END; ++j) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            const bool named = (i == C1 || i == C3) && (j == C1 || j == C3);
            if (!named) {
                EXPECT_EQ(t->GetValue(i, j), 50);
            }
        }
    EXPECT_EQ(t->GetValue(C1, C1), 1);
    EXPECT_EQ(t->GetValue(C1, C3), 2);
    EXPECT_EQ(t->GetValue(C3, C1), 3);
    EXPECT_EQ(t->GetValue(C3, C3), 4);
    EXPECT_TRUE(tracker->calls.empty());
}

TEST_F(TypedTablesTest, ResistanceFileNamingEveryClassLeavesNothingUnprovided) {
    auto t = factory->get_TableResistance(L"");
    // The save writes out the background too, so after the reload no pair counts as unprovided and
    // the zeros must survive the 50.
    ASSERT_EQ(t->SaveTXT(path_Of("all.qsq"), descriptors.get()), 1);
    auto back = factory->get_TableResistance(path_Of("all.qsq"));
    ASSERT_TRUE(back);
    back->set_unprovidedClassVALUE(50);
    for (int i = BG; i < END; ++i)
        for (int j = BG; j < END; ++j)
            EXPECT_EQ(back->GetValue(i, j), 0);
}

TEST_F(TypedTablesTest, FactoryWithoutDefaults) {
    auto f = qtr::Mk_Table_Factory(layer, L"", false);
    EXPECT_TRUE(f->get_TableClassDescriptors(L""));
    // The same descriptor object comes back whatever path is passed, whereas tables are made anew
    // for each request.
    EXPECT_EQ(f->get_TableClassDescriptors(L"ignored"), f->get_TableClassDescriptors(L""));
    auto fixed = f->get_TableEdgeDepth(path_Of("missing.qsq"), true);
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->IsFixed());
    EXPECT_TRUE(log->lines.empty()); // the path is not even opened

    const auto bad = write_File("bad.qsq", "nonsense\n");
    for (const Kind& k : KINDS) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(k.make(*f, L""));
        EXPECT_FALSE(k.make(*f, path_Of("missing.qsq")));
        EXPECT_FALSE(k.make(*f, bad));
        auto loaded = k.make(*f, write_File("good.qsq", TWO_CLASS_FILE));
        EXPECT_TRUE(loaded);
        if (!loaded)
            continue;
        EXPECT_EQ(loaded->GetValue(C1, C3), 0.2);
        EXPECT_EQ(loaded->GetLastPath(), path_Of("good.qsq"));
    }
    EXPECT_FALSE(f->get_TableSourceProbability(L""));
    EXPECT_TRUE(f->get_TableSourceProbability(
        write_File("p.qln", "QLN_TABLE\nCLASS_LIST_NUMERIC(7)\n0.5\n")));
}

TEST_F(TypedTablesTest, FactoryHandsOutNewTables) {
    auto a = factory->get_TableSimilarity(L"");
    auto b = factory->get_TableSimilarity(L"");
    a->SetValue(C1, C3, 0.5);
    EXPECT_EQ(b->GetValue(C1, C3), 0);
}

// Lets the first message matching `failing` throw, as a failing read would.
class CThrowingLog : public RecordingLog {
public:
    explicit CThrowingLog(std::wstring failing) : m_failing(std::move(failing)) {}
    using RecordingLog::Add;
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        if (text == m_failing && !m_thrown) {
            // Set before the throw, so a repeat of the same message is recorded normally; the
            // message that throws is itself not recorded.
            m_thrown = true;
            throw std::runtime_error("log failure");
        }
        RecordingLog::Add(level, text);
    }

private:
    std::wstring m_failing;
    bool m_thrown = false;
};

TEST_F(TypedTablesTest, FactorySurvivesAThrowingDescriptorLoad) {
    auto throwing = std::make_shared<CThrowingLog>(L"Cannot open class descriptor file");
    // Has to be in place before the factory is made, so that whichever step loads the descriptors
    // meets the throwing log.
    qtr::set_Log(throwing);
    auto f = qtr::Mk_Table_Factory(layer, path_Of("missing.qcd"), false);
    ASSERT_TRUE(f->get_TableClassDescriptors(L""));
    // The sole line left is the fallback message, which shows that the exception was caught and
    // generated names took over.
    EXPECT_EQ(throwing->lines,
              (std::vector<LogLine>{{4, L"Importing class descriptor table failed, using "
                                        L"internaly generated class names."}}));
}

TEST_F(TypedTablesTest, GeneratorTemplatesLoad) {
    // What the table generator writes for classes 1, 2 and 255.
    const auto qcd = write_File("tbl_descriptors.qcd", "QCD_TABLE\n"
                                                       "ID, Name, Enabled, IsBackground\n"
                                                       "1, class_1, true, false\n"
                                                       "2, class_2, true, false\n"
                                                       "255, class_255, true, false\n");
    const auto qsq = write_File("tbl_edgedepth.qsq", "QSQ_TABLE\n"
                                                     "CLASS_LIST_LITERAL(class_1, class_2, "
                                                     "class_255)\n"
                                                     "CLASS_LIST_NUMERIC(1, 2, 255)\n"
                                                     "0, 0, 0\n0, 0, 0\n0, 0, 0\n");
    // The second 1 adds no census index: classes 1, 2 and 255 sit at 3, 4 and 5, and the
    // background at 2. Cell (3, 3) below is therefore class 1, whose 0 from the file replaces the
    // similarity default of 1.
    auto l = make_Landscape({1, 2, 255, 1});
    auto f = qtr::Mk_Table_Factory(l, qcd, false);
    auto d = f->get_TableClassDescriptors(L"");
    EXPECT_EQ(std::wstring(d->by_id(255)->get_Name()), L"class_255");
    EXPECT_EQ(std::wstring(d->by_id(999)->get_Name()), L"cls_999");
    EXPECT_EQ(std::wstring(d->GetLastPath()), qcd);

    auto depth = f->get_TableEdgeDepth(qsq, false);
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->GetLastPath(), qsq);
    auto similarity = f->get_TableSimilarity(qsq);
    ASSERT_TRUE(similarity);
    EXPECT_EQ(similarity->GetValue(3, 3), 0);
    EXPECT_EQ(similarity->GetValue(2, 2), 1); // background not in the file
    EXPECT_TRUE(log->lines.empty());
}

} // namespace
} // namespace qtr_test
