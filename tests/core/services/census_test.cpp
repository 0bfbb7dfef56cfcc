/*
 * Checks the census that codes an integer layer's cell values as small signed indices. Entries 0
 * to 2 are set up by the constructor, and classes follow from index 3 as register_cell meets them.
 * The sign of an index carries the sign of the value: positive cells count as inside, negative
 * ones as outside, both on one entry. Most tests build a census with class limit 0, feed it a few
 * values and read the entries, totals and lookups back.
 */
#include "core/services/census.h"
#include "core/services/qtr_exception.h"
#include "support/recording_log.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using qtr::CCensus;
using qtr_test::ScopedLog;

// Index 0 doubles as the "not found" answer of class_index, so the lookup of 5 gives 0 and class 0
// is not contained, although entry 0 has class value 0. Lookups ignore the sign: -9999 finds entry
// 1. idx_bgn(false) starts at the background entry, idx_bgn(true) one earlier at the no-data
// entry.
TEST(Census, StartsWithTheReservedNoDataAndBackgroundEntries) {
    CCensus c(0, 9999, 999);
    EXPECT_EQ(c.idx_end(), 3);
    EXPECT_EQ(c.idx_bgn(false), 2);
    EXPECT_EQ(c.idx_bgn(true), 1);
    EXPECT_EQ(c.class_index(-9999), 1);
    EXPECT_EQ(c.class_index(999), 2);
    EXPECT_EQ(c.class_index(5), 0);
    EXPECT_FALSE(c.contains_class(0));
    EXPECT_TRUE(c.contains_class(-999));
    EXPECT_EQ(c.class_count(), 0u);
    EXPECT_EQ(c.cell_count(), 0u);
    EXPECT_EQ(c[0].class_value, 0);
    EXPECT_EQ(c[1].class_value, 9999);
    EXPECT_EQ(c[2].class_value, 999);
}

TEST(Census, NoDataEqualToBackgroundUpToSignIsADataError) {
    // The message prints the shared magnitude. For INT_MIN that is 2147483648, one more than an
    // int holds, so it has to be formed in a wider type.
    const struct {
        int no_data, background;
        const wchar_t* logged;
    } cases[] = {
        {-999, 999,
         L"Background value and NO_DATA cannot share the same value (+/-999). Please "
         L"fix the input dataset and re-run the analysis"},
        {999, 999,
         L"Background value and NO_DATA cannot share the same value (+/-999). Please "
         L"fix the input dataset and re-run the analysis"},
        {INT_MIN, INT_MIN,
         L"Background value and NO_DATA cannot share the same value "
         L"(+/-2147483648). Please fix the input dataset and re-run the "
         L"analysis"},
    };
    for (auto const& c : cases) {
        ScopedLog scoped;
        try {
            CCensus census(0, c.no_data, c.background);
            ADD_FAILURE() << "no error for " << c.no_data << ", " << c.background;
        } catch (qtr_exception const& e) {
            EXPECT_EQ(e.message, L"Data error encountered: NO_DATA equals +/-BACKGROUND, see log "
                                 L"for more details");
        }
        EXPECT_EQ(scoped.log->lines.size(), 1u);
        // EXPECT_EQ does not stop the test, so this guard keeps lines[0] from being read when
        // nothing was logged.
        if (scoped.log->lines.size() != 1u)
            continue;
        EXPECT_EQ(scoped.log->lines[0].level, 2);
        EXPECT_EQ(scoped.log->lines[0].text, c.logged);
    }
}

TEST(Census, MostNegativeNoDataHasAMagnitudeOfItsOwn) {
    // |INT_MIN| wraps to INT_MIN in 32 bits; it must match no other value.
    const int backgrounds[] = {INT_MAX, -INT_MAX, 0, 999};
    for (int bg : backgrounds) {
        CCensus c(0, INT_MIN, bg);
        EXPECT_EQ(c.idx_end(), 3);
        EXPECT_EQ(c[1].class_value, INT_MIN);
        // A negative no-data value leaves its magnitude to the classes.
        EXPECT_EQ(c.class_index(INT_MIN), 0);
        EXPECT_EQ(c.class_index(bg), 2);
        // -INT_MAX has the magnitude INT_MAX. With a background of either sign of INT_MAX it lands
        // on entry 2 and gives -2; with 0 or 999 it opens class entry 3 and gives -3.
        EXPECT_EQ(c.register_cell(-INT_MAX, false), bg == INT_MAX || bg == -INT_MAX ? -2 : -3);
    }
    CCensus c(0, 9999, 999);
    // INT_MIN and INT_MAX must open two entries, 3 and 4. If the wrapped magnitude of INT_MIN were
    // mixed up with another value, reverting -3 or -4 would return the wrong number.
    EXPECT_EQ(c.register_cell(INT_MIN, false), -3);
    EXPECT_EQ(c.register_cell(INT_MAX, false), 4);
    EXPECT_EQ(c.revert_cell(-3), INT_MIN);
    EXPECT_EQ(c.revert_cell(4), INT_MAX);
    EXPECT_EQ(c.revert_cell(-4), -INT_MAX);
}

TEST(Census, RegistersValuesInOrderOfFirstAppearance) {
    CCensus c(0, 9999, 999);
    std::vector<int> got;
    // 5 opens entry 3 and 7 opens entry 4. -5 finds the magnitude 5 and returns -3, and the last 5
    // returns 3, which leaves entry 3 with two cells inside and one outside.
    for (int v : {5, 7, -5, 5})
        got.push_back(c.register_cell(v, false));
    EXPECT_EQ(got, (std::vector<int>{3, 4, -3, 3}));
    EXPECT_EQ(c[3].cells_in, 2);
    EXPECT_EQ(c[3].cells_out, 1);
    // The subscript takes a signed cell index and drops its sign, so -3 reads entry 3.
    EXPECT_EQ(c[-3].idx, 3);
    EXPECT_EQ(c.class_count(), 2u);
    EXPECT_EQ(c.cell_count(), 4u);
    EXPECT_EQ(c.revert_cell(-3), -5);
    EXPECT_EQ(c.revert_cell(4), 7);
    // The map is keyed by magnitude and also holds the background and no-data values with their
    // fixed indices 2 and 1.
    EXPECT_EQ(c.class_map(), (CCensus::ClassMap{{5, 3}, {7, 4}, {999, 2}, {9999, 1}}));
}

TEST(Census, ANegativeNoDataValueLeavesItsMagnitudeToTheClasses) {
    CCensus c(0, -1, 999);
    EXPECT_EQ(c.idx_end(), 3);
    // Entry 1 stores the magnitude 1 for no-data -1, yet the lookup of 1 finds nothing. The
    // entry's class_value alone therefore does not tell whether that magnitude is taken.
    EXPECT_EQ(c[1].class_value, 1);
    EXPECT_EQ(c.class_index(1), 0);
    EXPECT_FALSE(c.contains_class(1));
    // The cells of +1 (the layer turns those of -1 into background first) are class 1.
    std::vector<int> got;
    for (int v : {1, 2, 1, -2})
        got.push_back(c.register_cell(v, false));
    EXPECT_EQ(got, (std::vector<int>{3, 4, 3, -4}));
    EXPECT_EQ(c[3].class_value, 1);
    EXPECT_EQ(c[3].cells_in, 2);
    EXPECT_EQ(c.class_count(), 2u);
    EXPECT_EQ(c.class_index(1), 3);
    EXPECT_EQ(c.revert_cell(3), 1);
    // Magnitude 1 maps to class entry 3 and no key leads to entry 1, unlike the map for a positive
    // no-data value.
    EXPECT_EQ(c.class_map(), (CCensus::ClassMap{{1, 3}, {2, 4}, {999, 2}}));
    // Entries 1 and 3 both have class value 1 here, so a clone has to preserve which of them the
    // lookup uses.
    EXPECT_EQ(c.clone()->class_index(1), 3);
    // A positive no-data value keeps its magnitude, as the cells of both signs are no-data.
    CCensus p(0, 1, 999);
    EXPECT_EQ(p.class_index(1), 1);
    EXPECT_EQ(p.class_index(-1), 1);
}

TEST(Census, NoDataCellsByTheSignOfTheNoDataValue) {
    // A negative no-data value matches itself alone; zero or a positive one matches both signs. So
    // 19 under -19 is a class cell, while -9999 under 9999 is no-data.
    const struct {
        int value, no_data;
        bool is_no_data;
    } cases[] = {
        {1, -1, false},
        {-1, -1, true},
        {1, 1, true},
        {-1, 1, true},
        {0, 0, true},
        {19, -19, false},
        {-19, -19, true},
        {9999, 9999, true},
        {-9999, 9999, true},
        {9999, -9999, false},
        {INT_MIN, INT_MIN, true},
        {INT_MAX, INT_MIN, false},
        {-INT_MAX, INT_MAX, true},
        {2, 1, false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(qtr::is_NoDataCell(c.value, c.no_data), c.is_no_data)
            << c.value << " under " << c.no_data;
}

// A cell of value 0 gets a class entry of its own at index 3 and does not fall on the reserved
// entry 0. An int has no negative zero, so such a cell cannot be marked outside by its sign.
TEST(Census, ClassZeroIsAnOrdinaryClass) {
    CCensus c(0, 9999, 999);
    EXPECT_EQ(c.register_cell(0, false), 3);
    EXPECT_TRUE(c.contains_class(0));
    EXPECT_EQ(c.revert_cell(3), 0);
}

// class_count rises to 1 with a single outside cell: an entry counts as present whether its cells
// lie inside or outside.
TEST(Census, NegativeBackgroundCountsTheBackgroundEntryOutside) {
    CCensus c(0, 9999, 999);
    EXPECT_EQ(c.register_cell(-999, false), -2);
    EXPECT_EQ(c[2].cells_out, 1);
    EXPECT_EQ(c.class_count(), 1u);
}

// With the raw flag the argument is already an index and is not looked up as a value. After 5, 7
// and 8 took entries 3, 4 and 5, raw -4 counts one outside cell for class 7 and adds no entry.
// class_count looks at entries with cells, so it falls to 0 on reset while idx_end stays 6.
TEST(Census, ResetKeepsEntriesAndRawRegistrationOnlyCounts) {
    CCensus c(0, 9999, 999);
    for (int v : {5, 7, 8})
        c.register_cell(v, false);
    c.reset_counts();
    EXPECT_EQ(c.idx_end(), 6);
    EXPECT_EQ(c.class_count(), 0u);
    EXPECT_EQ(c.cell_count(), 0u);
    EXPECT_EQ(c.register_cell(-4, true), -4);
    EXPECT_EQ(c[4].cells_out, 1);
    EXPECT_EQ(c[4].class_value, 7);
    EXPECT_EQ(c.idx_end(), 6);
    EXPECT_EQ(c.class_count(), 1u);
}

TEST(Census, RawZeroIsLoggedAndCounted) {
    ScopedLog scoped;
    CCensus c(0, 9999, 999);
    // Index 0 stands for no class, so a raw 0 is reported, but it is still counted on entry 0 and
    // returned.
    EXPECT_EQ(c.register_cell(0, true), 0);
    ASSERT_EQ(scoped.log->lines.size(), 1u);
    EXPECT_EQ(scoped.log->lines[0].level, 2);
    EXPECT_EQ(scoped.log->lines[0].text, L"Erroneous cell value: 0 [idx: 0, a: 1]");
    EXPECT_EQ(c[0].cells_in, 1);
}

TEST(Census, ClassLimitThrowsAfterCounting) {
    CCensus c(2, 9999, 999);
    c.register_cell(5, false);
    c.register_cell(7, false);
    try {
        // The third class exceeds the limit of 2. Its entry 5 is added and its cell counted before
        // the throw, so a caller that catches the error finds the census already changed.
        c.register_cell(8, false);
        FAIL() << "no error past the limit";
    } catch (too_many_classes_in_layer const& e) {
        EXPECT_EQ(e.message, L"Too many classes in layer: 3");
    }
    EXPECT_EQ(c[5].class_value, 8);
    EXPECT_EQ(c[5].cells_in, 1);
}

// Class 5 has three cells, all outside, and class 7 has one inside, so the largest size is 1 and
// not 3.
TEST(Census, LargestClassSizeIgnoresOutsideCells) {
    CCensus c(0, 9999, 999);
    for (int v : {-5, -5, -5, 7})
        c.register_cell(v, false);
    EXPECT_EQ(c.get_LargestClassSize(), 1);
}

TEST(Census, CloneIsIndependent) {
    std::shared_ptr<qtr::ICensus> copy;
    {
        CCensus c(0, 9999, 999);
        c.register_cell(5, false);
        // The copy is taken between the registrations of 5 and 6 and outlives the original. It
        // must not see the later cells, so it still ends at 4 and gives index 4 to its own first
        // 6.
        copy = c.clone();
        c.register_cell(6, false);
        c.register_cell(5, false);
    }
    EXPECT_EQ(copy->idx_end(), 4);
    EXPECT_EQ((*copy)[3].cells_in, 1);
    EXPECT_EQ(copy->register_cell(6, false), 4);
    EXPECT_EQ(copy->class_count(), 2u);
}

} // namespace
