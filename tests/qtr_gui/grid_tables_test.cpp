// The result grid tables over hand-filled result sets.

#include "gui_test_support.h"

#include "qtr_gui/panels/result_grid_tables.h"

#include "core/engine/result_store.h"
#include "core/metrics/metrics.h"

#include <functional>
#include <memory>

namespace {

using qtr::IResultsetSTD;

// Metric identifiers used as the third key of a value. The first two keys are the class and the
// patch: a patch of -1 marks a value of the whole class, and -1 for both marks one of the
// landscape.
constexpr int P_LID = 10001, P_PID = 10002, P_TYPE = 10003, P_AREA = 10004;
constexpr int C_LID = 10099, C_TYPE = 10100, L_LID = 10233;

std::shared_ptr<IResultsetSTD> make_set(std::function<void(IResultsetSTD&)> const& fill) {
    // Static, so the catalogue is built on the first call and kept until the program ends. The
    // column labels checked below depend on it having been built.
    static auto const catalogue = qtr::Mk_Metrics(); // fills the names of the labels
    (void)catalogue;
    auto set = qtr::Mk_ResultsetSTD(1, L"grid");
    fill(*set);
    return set;
}

// Expected sizes are rows then columns, for the patch, class and landscape tables in turn. The
// landscape table has one row even for an empty set, so only its columns vary.
struct ShapeCase {
    char const* name;
    std::function<void(IResultsetSTD&)> fill;
    int patch_rows, patch_cols, class_rows, class_cols, land_rows, land_cols;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShapeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(ShapeCase const& c, std::ostream* os) {
    *os << c.name;
}

class GridTableShape : public ::testing::TestWithParam<ShapeCase> {};

// All three tables read the same set, so each case also shows that a value counts only in the
// table its keys belong to.
TEST_P(GridTableShape, RowsAndColumnsComeFromTheKeysOfTheSet) {
    auto const& c = GetParam();
    auto const set = make_set(c.fill);
    qtr::wxGTable_ResultsetPATCH patch(set);
    qtr::wxGTable_ResultsetCLASS cls(set);
    qtr::wxGTable_ResultsetLANDS land(set);
    EXPECT_EQ(c.patch_rows, patch.GetNumberRows());
    EXPECT_EQ(c.patch_cols, patch.GetNumberCols());
    EXPECT_EQ(c.class_rows, cls.GetNumberRows());
    EXPECT_EQ(c.class_cols, cls.GetNumberCols());
    EXPECT_EQ(c.land_rows, land.GetNumberRows());
    EXPECT_EQ(c.land_cols, land.GetNumberCols());
}

INSTANTIATE_TEST_SUITE_P(Sets, GridTableShape,
                         ::testing::Values(ShapeCase{"empty", [](IResultsetSTD&) {}, 0, 0, 0, 0, 1,
                                                     0},
                                           ShapeCase{"class_and_landscape_only",
                                                     [](IResultsetSTD& s) {
                                                         // Two metrics under class 2 make one class row with
                                                         // two columns, and the single landscape value makes
                                                         // one column there. No patch key is set, so the
                                                         // patch table stays empty.
                                                         s.add_res_str(2, -1, C_LID, L"grid");
                                                         s.add_res_dbl(2, -1, 10101, 1.5);
                                                         s.add_res_str(-1, -1, L_LID, L"grid");
                                                     },
                                                     0, 0, 1, 2, 1, 1},
                                           ShapeCase{"class_keys_of_zero_or_less_are_no_rows",
                                                     [](IResultsetSTD& s) {
                                                         // Classes 0 and -3 give no row in either table, even
                                                         // with valid patch keys. Only patch (4, 7) and class
                                                         // 4 are left, one row and one column each.
                                                         s.add_res_int(0, 1, P_PID, 1);
                                                         s.add_res_int(-3, 2, P_PID, 2);
                                                         s.add_res_int(0, -1, C_TYPE, 0);
                                                         s.add_res_int(4, 7, P_PID, 7);
                                                         s.add_res_int(4, -1, C_TYPE, 4);
                                                     },
                                                     1, 1, 1, 1, 1, 0},
                                           ShapeCase{"first_class_without_class_values",
                                                     [](IResultsetSTD& s) {
                                                         // Class 1 is known only through its patch but still
                                                         // gets a class row, so there are two. It comes first
                                                         // and holds no class value, which leaves the table
                                                         // without columns although class 2 has one.
                                                         s.add_res_int(1, 1, P_PID, 1);
                                                         s.add_res_int(2, -1, C_TYPE, 2);
                                                     },
                                                     1, 1, 2, 0, 1, 0}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(GridTables, PatchRowsRunByClassThenPatchAndTheFirstRowFixesTheColumns) {
    auto const set = make_set([](IResultsetSTD& s) {
        // The values go in out of order on purpose: the table must sort its rows by class and
        // patch and its columns by identifier. The first row, (3, 4), holds 10002, 10003 and
        // 10004, which makes three columns.
        s.add_res_int(5, 2, P_PID, 2);
        s.add_res_dbl(5, 2, P_AREA, 0.25);
        s.add_res_int(3, 9, P_PID, 9);
        s.add_res_int(3, 4, P_PID, 4);
        s.add_res_dbl(3, 4, P_AREA, 1.0);
        s.add_res_str(3, 4, P_TYPE, L"forest");
        // A class value, with patch -1, must not add a patch row.
        s.add_res_int(3, -1, C_TYPE, 3);
        s.add_res_dbl(5, 2, 10009, 7.0); // held by a later row only
    });
    qtr::wxGTable_ResultsetPATCH table(set);
    ASSERT_EQ(3, table.GetNumberRows());
    ASSERT_EQ(3, table.GetNumberCols());
    EXPECT_EQ("PID", table.GetColLabelValue(0));
    EXPECT_EQ("TYPE", table.GetColLabelValue(1));
    EXPECT_EQ("AREA", table.GetColLabelValue(2));
    // Rows (3,4), (3,9), (5,2); labels count from 1 whatever the keys.
    EXPECT_EQ(wxString::Format("%12d", 4), table.GetValue(0, 0));
    EXPECT_EQ(wxString::Format("%12d", 9), table.GetValue(1, 0));
    EXPECT_EQ(wxString::Format("%12d", 2), table.GetValue(2, 0));
    EXPECT_EQ("forest", table.GetValue(0, 1));
    // Row 1 is patch (3, 9), which holds only its PID. A column fixed by the first row shows R_ERR
    // in rows that lack the value.
    EXPECT_EQ("R_ERR", table.GetValue(1, 1));
    EXPECT_EQ("R_ERR", table.GetValue(1, 2));
    // Numbers are padded on the left to 12 characters, and reals get four decimals: 0.25 is shown
    // as 0.2500 after six spaces.
    EXPECT_EQ(wxString::Format("%12.4f", 0.25), table.GetValue(2, 2));
    EXPECT_EQ("1", table.GetRowLabelValue(0));
    EXPECT_EQ("3", table.GetRowLabelValue(2));
}

TEST(GridTables, LabelsNameTheMetricOrSayTheIdentifierIsUnknown) {
    auto const set = make_set([](IResultsetSTD& s) {
        s.add_res_str(-1, -1, L_LID, L"grid");
        // No metric has this identifier. The value still gets its column, and only the label tells
        // that the name could not be found.
        s.add_res_int(-1, -1, 99999, 1);
        s.add_res_str(1, 1, P_LID, L"grid");
    });
    qtr::wxGTable_ResultsetLANDS land(set);
    ASSERT_EQ(2, land.GetNumberCols());
    EXPECT_EQ("LID", land.GetColLabelValue(0));
    EXPECT_EQ("BAD_ID_VALUE", land.GetColLabelValue(1));
    EXPECT_EQ("grid", land.GetValue(0, 0));
    // Patch identifier 10001 and landscape identifier 10233 are different metrics that share the
    // label LID.
    EXPECT_EQ("LID", qtr::wxGTable_ResultsetPATCH(set).GetColLabelValue(0));
}

TEST(GridTables, CellsAreTextOnlyAndTypingIsDropped) {
    auto const set = make_set([](IResultsetSTD& s) { s.add_res_dbl(-1, -1, 10234, 2.5); });
    qtr::wxGTable_ResultsetLANDS table(set);
    // Taken before the writes below, so the last check can show that none of them changed the
    // cell.
    wxString const shown = table.GetValue(0, 0);
    // The typed getters do not convert the cell: it holds 2.5, yet they give the fixed answers -1,
    // -1.0, false and null.
    EXPECT_EQ(-1, table.GetValueAsLong(0, 0));
    EXPECT_EQ(-1.0, table.GetValueAsDouble(0, 0));
    EXPECT_FALSE(table.GetValueAsBool(0, 0));
    EXPECT_EQ(nullptr, table.GetValueAsCustom(0, 0, "string"));
    // The type name is matched by case, so String is refused while string is accepted.
    for (char const* type : {"long", "double", "bool", "String", "choice"})
        EXPECT_FALSE(table.CanGetValueAs(0, 0, type)) << type;
    EXPECT_TRUE(table.CanGetValueAs(0, 0, "string"));
    EXPECT_FALSE(table.CanSetValueAs(0, 0, "string"));
    EXPECT_EQ("string", table.GetTypeName(0, 0));
    EXPECT_FALSE(table.IsEmptyCell(0, 0));
    table.SetValue(0, 0, "typed");
    table.SetValueAsDouble(0, 0, 9.0);
    table.SetValueAsLong(0, 0, 9);
    EXPECT_EQ(shown, table.GetValue(0, 0));
}

TEST(GridTables, ATableOutlivesTheDropOfItsSetFromTheStore) {
    auto store = qtr::Mk_ResultStore();
    // The set is handed over as a temporary, so the test itself keeps no pointer that could hold
    // it alive.
    store->append(make_set([](IResultsetSTD& s) { s.add_res_int(2, -1, C_TYPE, 2); }));
    auto table = std::make_unique<qtr::wxGTable_ResultsetCLASS>(store->get_ResultSet(0));
    // Once the store is empty, the table's own share of the set is what keeps the value readable.
    // A table that merely pointed into the store would be left with a dangling pointer.
    store->drop_all();
    ASSERT_EQ(0, store->idx_end());
    EXPECT_EQ(wxString::Format("%12d", 2), table->GetValue(0, 0));
}

} // namespace
