/*
 * Exercises the square and linear value stores in memory: their defaults, single edits, the bulk
 * fill and the change statistics. An edit passes a validator, which may refuse it with a log line,
 * and an accepted edit reaches the tracker if it really changes the value. Negative indices stand
 * for their positive forms, and cells below the begin index read -1. The square store also
 * remembers which rows were provided by edits, and the bulk fill depends on that.
 */
#include "core/tables/table_linear.h"
#include "core/tables/table_square.h"
#include "core/tables/validators.h"

#include "table_test_support.h"

#include <cmath>
#include <limits>

namespace qtr_test {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const std::wstring SIMILARITY_ERROR =
    L"Wrong value entered. Similarity values can only be between 0 and 1.";

class SquareStoreTest : public TablesTest {};

// Both ends of 0 to 1 are allowed and NaN is refused. The unrestricted validator takes NaN as well
// and has a null error text, as it has nothing to refuse.
TEST_F(SquareStoreTest, SimilarityCheck) {
    auto v = qtr::Mk_ValidatorDBL64_Similarity();
    const struct {
        double x;
        bool ok;
    } cases[] = {{0, true},     {0.5, true},        {1, true},
                 {-0.1, false}, {1.0000001, false}, {NaN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(v->chk_Value(c.x), c.ok) << c.x;
    EXPECT_EQ(std::wstring(v->get_Error()), SIMILARITY_ERROR);

    auto all = qtr::Mk_ValidatorDBL64();
    EXPECT_TRUE(all->chk_Value(NaN));
    EXPECT_EQ(all->get_Error(), nullptr);
}

TEST_F(SquareStoreTest, DefaultsOverTheRange) {
    qtr::CTable_Square t(2, 5, 0.0f, 1.0f, qtr::Mk_ValidatorDBL64());
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // One index below 2 is enough for -1, so (1, 4) reads -1, while (3, 3) has the
            // diagonal default 1 and (3, 4) the default 0.
            const double expected = std::min(i, j) < 2 ? -1 : (i == j ? 1 : 0);
            EXPECT_EQ(t.get_Value(i, j), expected) << i << "," << j;
        }
    EXPECT_EQ(t.idx_bgn(), 2);
    EXPECT_EQ(t.idx_end(), 5);
    EXPECT_EQ(t.LoadDB(), 10);
    EXPECT_EQ(t.SaveDB(), 10);
    EXPECT_EQ(t.get_Value(3, 3), 1);
}

TEST_F(SquareStoreTest, NegativeIndicesAddressTheSameCell) {
    qtr::CTable_Square t(2, 5, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    EXPECT_TRUE(t.set_Value(-3, 4, 7.5));
    EXPECT_EQ(t.get_Value(3, 4), 7.5);
    EXPECT_EQ(t.get_Value(-3, -4), 7.5);
    // Only row -3 was provided, so row 3 is filled like any other.
    t.set_unprovidedClassVALUE(9);
    EXPECT_EQ(t.get_Value(3, 4), 9);
}

TEST_F(SquareStoreTest, TrackerHearsOnlyRealChanges) {
    qtr::CTable_Square t(2, 5, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    EXPECT_TRUE(t.set_Value(3, 4, 0.0)); // equal value: no call at all
    EXPECT_TRUE(tracker->calls.empty());
    EXPECT_TRUE(t.set_Value(3, 4, 2.0));
    EXPECT_TRUE(t.set_Value(3, 4, 2.0));
    EXPECT_TRUE(t.set_Value(3, 4, NaN));
    // Two calls for four edits: 0 to 2 and 2 to NaN are changes, while writing 0 over 0 and 2 over
    // 2 are not. Those still return true.
    EXPECT_EQ(tracker->calls, (std::vector<bool>{true, true}));
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(SquareStoreTest, RefusedValueChangesNothing) {
    qtr::CTable_Square t(2, 4, 0.0f, 1.0f, qtr::Mk_ValidatorDBL64_Similarity());
    EXPECT_FALSE(t.set_Value(3, 2, 1.5));
    EXPECT_EQ(t.get_Value(3, 2), 0);
    EXPECT_TRUE(tracker->calls.empty());
    EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, SIMILARITY_ERROR}}));
    // Row 3 did not become provided.
    t.set_unprovidedClassVALUE(0.25);
    // Had row 3 become provided, the fill would have spared this cell and left the diagonal
    // default 1.
    EXPECT_EQ(t.get_Value(3, 3), 0.25);
}

TEST_F(SquareStoreTest, UnprovidedValueSparesOnlyProvidedPairs) {
    qtr::CTable_Square t(2, 5, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    // With no row provided the fill covers the whole range, the diagonal included, but does not
    // touch cells below the begin index.
    t.set_unprovidedClassVALUE(4);
    for (int i = 2; i < 5; ++i)
        for (int j = 2; j < 5; ++j)
            EXPECT_EQ(t.get_Value(i, j), 4);
    EXPECT_EQ(t.get_Value(0, 3), -1);

    qtr::CTable_Square u(2, 5, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    // An edit makes just its row index provided, and the fill spares a cell when both its indices
    // are provided. Here that is row 3 alone, so (3, 3) keeps 0, while (3, 4), the cell just set,
    // is overwritten with 8.
    u.set_Value(3, 4, 1);
    u.set_unprovidedClassVALUE(8);
    for (int i = 2; i < 5; ++i)
        for (int j = 2; j < 5; ++j)
            EXPECT_EQ(u.get_Value(i, j), (i == 3 && j == 3) ? 0 : 8) << i << "," << j;
    EXPECT_TRUE(tracker->calls.size() == 1); // the fill itself is silent
}

TEST_F(SquareStoreTest, ChangeStatistics) {
    // Odd starting values show that both results are written even when the function returns false.
    double percent = -5, count = -5;
    qtr::CTable_Square same(2, 5, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    EXPECT_FALSE(same.get_ChangeSTATS(percent, count, true));
    EXPECT_EQ(percent, 0);
    // The count is the number of cells in the range, 3 by 3, not the number of changed ones.
    EXPECT_EQ(count, 9);

    qtr::CTable_Square sim(2, 6, 0.0f, 1.0f, qtr::Mk_ValidatorDBL64());
    EXPECT_FALSE(sim.get_ChangeSTATS(percent, count, true));
    // Without the diagonal apart, the diagonal counts against the off-diagonal default.
    EXPECT_TRUE(sim.get_ChangeSTATS(percent, count, false));
    // The four diagonal cells hold 1 against a default of 0, so 4 of 16 cells count as changed,
    // which is 25 percent.
    EXPECT_DOUBLE_EQ(percent, 100.0 / 4);
    EXPECT_EQ(count, 16);

    sim.set_Value(2, 3, NaN);
    EXPECT_TRUE(sim.get_ChangeSTATS(percent, count, true));
    // Just the NaN cell differs now, 1 of 16, or 6.25 percent.
    EXPECT_DOUBLE_EQ(percent, 100.0 / 16);

    // An empty range must give 0 percent of 0 cells rather than the result of a division by zero.
    qtr::CTable_Square empty(0, 0, 0.0f, 0.0f, qtr::Mk_ValidatorDBL64());
    EXPECT_FALSE(empty.get_ChangeSTATS(percent, count, true));
    EXPECT_EQ(percent, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(SquareStoreTest, LinearStoreDefaults) {
    // Index 2 starts at 0 instead of the default 0.5 when it lies in the range. A begin past the
    // end leaves -1 throughout, and the 9 passed as fourth argument appears in no cell.
    const struct {
        int bgn, end;
        std::vector<double> values;
    } cases[] = {
        {2, 5, {-1, -1, 0, 0.5, 0.5}},
        {0, 4, {0.5, 0.5, 0, 0.5}},
        {4, 3, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        qtr::CTable_Linear t(c.bgn, c.end, 0.5f, 9.0f, qtr::Mk_ValidatorDBL64());
        for (int i = 0; i < c.end; ++i)
            EXPECT_EQ(t.get_Value(i), c.values[i]) << c.bgn << ".." << c.end << " at " << i;
    }
}

TEST_F(SquareStoreTest, LinearStoreValues) {
    qtr::CTable_Linear t(2, 5, 0.5f, 0.0f, qtr::Mk_ValidatorDBL64_Similarity());
    EXPECT_TRUE(t.set_Value(-3, 0.25));
    EXPECT_EQ(t.get_Value(3), 0.25);
    EXPECT_TRUE(t.set_Value(3, 0.25));
    EXPECT_FALSE(t.set_Value(4, 2));
    EXPECT_EQ(t.get_Value(4), 0.5);
    // One call, for the first 0.25; the repeat changes nothing and the 2 is refused.
    EXPECT_EQ(tracker->calls, (std::vector<bool>{true}));
    EXPECT_EQ(log->lines, (std::vector<LogLine>{{2, SIMILARITY_ERROR}}));

    // The linear store computes no statistics: it returns false and leaves both variables as the
    // caller set them.
    double percent = 7, count = 8;
    EXPECT_FALSE(t.get_ChangeSTATS(percent, count, true));
    EXPECT_EQ(percent, 7);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(t.LoadDB(), 10);
    EXPECT_EQ(t.SaveDB(), 10);
}

} // namespace
} // namespace qtr_test
