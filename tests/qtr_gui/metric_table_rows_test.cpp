// The parameter rows of the metric pages: their sentences, the editors' first texts and
// what an entry stores and announces.

#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "qtr_gui/panels/parameter_rows.h"
#include "support/counting_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Outcome = qtr::enumValueEditOutcome;

// An owner that records what it is told.
struct Owner : qtr::IUpdateableWND {
    // Every announcement in these tests must arrive with a null sender. Codes are kept in call
    // order, so a test can compare the whole history and notice a repeated or surplus
    // announcement.
    void Data_Show(qtr::IUpdateableWND* owner, int code) override {
        EXPECT_EQ(nullptr, owner);
        codes.push_back(code);
    }
    void Data_Save() override {}
    void SetModel(std::shared_ptr<qtr::IModel_CAT>) override {}
    std::vector<int> codes;
};

class ParameterRows : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so neither model values nor recorded codes pass
    // from one test to the next. The tracker is built after the model and therefore records
    // nothing of the model's own construction.
    std::shared_ptr<qtr::IModel_CAT> model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    qtr_test::ScopedTracker tracked;
    Owner owner;
};

TEST_F(ParameterRows, RealValueSentencesAndPresets) {
    struct Case {
        double value;
        char const* radius;
        char const* threshold;
        char const* preset;
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    // Two decimals are shown, so 12.3456 becomes 12.35. A negative value reads as unknown and
    // leaves the editor empty, while 0 is a real value and is shown as 0.00. NaN also gives an
    // empty editor.
    const Case cases[] = {
        {-1, "Search radius is unknown.", "Threshold distance is unknown.", ""},
        {0, "Search radius is 0.00.", "Threshold distance is 0.00.", "0.00"},
        {30, "Search radius is 30.00.", "Threshold distance is 30.00.", "30.00"},
        {12.3456, "Search radius is 12.35.", "Threshold distance is 12.35.", "12.35"},
        {nan, nullptr, nullptr, ""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.preset, qtr::CRealValueRow::preset(c.value)) << c.value;
        // A null sentence marks a case that checks the editor text alone; the NaN case never
        // reaches the model.
        if (!c.radius)
            continue;
        model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, c.value);
        model->set_DoubleProperty(qtr::clTHRESHOLD_DISTANCE, c.value);
        EXPECT_EQ(c.radius, qtr::kSearchRadiusRow.sentence(*model));
        EXPECT_EQ(c.threshold, qtr::kThresholdRow.sentence(*model));
    }
}

TEST_F(ParameterRows, ABadEntryStoresNothingAndSendsNothing) {
    for (auto const* row : {&qtr::kSearchRadiusRow, &qtr::kThresholdRow}) {
        // A known 30 is stored first, so that a rejected entry can be seen to leave it alone.
        model->set_DoubleProperty(row->parameter, 30);
        // Storing the 30 may itself reach the tracker; clearing here leaves just the calls made by
        // the entries below.
        tracked.tracker->calls.clear();
        // Rejected are an empty text, a decimal comma, a number beyond the range of a double
        // (about 1.8e308), a number with text after it and a lone blank. The whole text has to be
        // a number: 12abc is not read as 12.
        for (char const* entry : {"", "2,5", "1e400", "12abc", " "}) {
            EXPECT_EQ(Outcome::BAD_ENTRY, row->apply(*model, &owner, 30, entry)) << entry;
            // The second argument, 5, differs from the expected 30, so a getter that merely handed
            // it back would fail the check.
            EXPECT_EQ(30, model->get_DoubleProperty(row->parameter, 5)) << entry;
        }
        EXPECT_TRUE(owner.codes.empty());
        EXPECT_TRUE(tracked.tracker->calls.empty());
    }
    EXPECT_EQ("Wrong entry for Search radius: please try again",
              std::string(qtr::kSearchRadiusRow.error));
    EXPECT_EQ("Wrong entry for Threshold distance: please try again",
              std::string(qtr::kThresholdRow.error));
}

TEST_F(ParameterRows, AnEntryIsStoredOnlyWhenItDiffersAndThenAnnounced) {
    struct Case {
        qtr::CRealValueRow const* row;
        int code;
    };
    for (auto const& c : {Case{&qtr::kSearchRadiusRow, qtr::UPDATE_SEARCH_RADIUS},
                          Case{&qtr::kThresholdRow, qtr::UPDATE_THRESHOLD_DISTANCE}}) {
        // Both rows share the fixture's owner, so the codes of the first must go before the second
        // is compared.
        owner.codes.clear();
        // 25.004 and 25 look alike with two decimals, yet the entry 25 counts as a change: the
        // numbers are compared, not their shown texts.
        model->set_DoubleProperty(c.row->parameter, 25.004);
        EXPECT_EQ(Outcome::STORED, c.row->apply(*model, &owner, 25.004, "25"));
        EXPECT_EQ(25, model->get_DoubleProperty(c.row->parameter, 5));
        EXPECT_EQ(std::vector<int>{c.code}, owner.codes);

        tracked.tracker->calls.clear();
        // The reverse case: 25.00 is a different text from 25 but the same number, so nothing is
        // stored, the code list keeps its single element and the tracker stays silent.
        EXPECT_EQ(Outcome::UNCHANGED, c.row->apply(*model, &owner, 25, "25.00"));
        EXPECT_EQ(std::vector<int>{c.code}, owner.codes);
        EXPECT_TRUE(tracked.tracker->calls.empty());

        // Stored as entered; a negative value then counts as unknown.
        EXPECT_EQ(Outcome::STORED, c.row->apply(*model, nullptr, 25, "-5"));
        EXPECT_EQ(-5, model->get_DoubleProperty(c.row->parameter, 5));
        EXPECT_EQ(c.row->unknown, c.row->sentence(*model));
        // The entry -5 was applied with a null owner: it is stored all the same, just not
        // announced, so the list still holds the one code from the first entry.
        EXPECT_EQ(std::vector<int>{c.code}, owner.codes);
    }
}

// NaN is unequal to every number, itself included. A test for change written as a difference above
// zero would be false here and leave the NaN in place for good; the row must treat 40 as new.
TEST_F(ParameterRows, AStoredNaNCountsAsDifferent) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, nan);
    EXPECT_EQ(Outcome::STORED, qtr::kSearchRadiusRow.apply(*model, &owner, nan, "40"));
    EXPECT_EQ(40, model->get_DoubleProperty(qtr::pclSEARCH_RADIUS, 5));
}

TEST_F(ParameterRows, EdgeShareSentences) {
    struct Case {
        int share;
        char const* sentence;
    };
    // Only exactly 0 and exactly 100 have sentences of their own. Any other share is printed as it
    // stands, without clamping, so -5 and 150 appear as percentages too.
    const Case cases[] = {
        {0, "Do not count any background / boundary interface as edge."},
        {100, "Count all background / boundary interface as edge."},
        {35, "Count only 35% background / boundary interface as edge."},
        {-5, "Count only -5% background / boundary interface as edge."},
        {150, "Count only 150% background / boundary interface as edge."},
    };
    for (auto const& c : cases) {
        model->set_IntegerProperty(qtr::clBGND_PART_EDGE_VAL, c.share);
        EXPECT_EQ(c.sentence, qtr::CEdgeShareRow::sentence(*model)) << c.share;
    }
}

TEST_F(ParameterRows, TheEdgeShareIsStoredAndAnnouncedOnEveryConfirmation) {
    qtr::CEdgeShareRow::apply(*model, &owner, 35);
    EXPECT_EQ(35, model->get_IntegerProperty(qtr::clBGND_PART_EDGE_VAL, 5));
    EXPECT_EQ(std::vector<bool>{true}, tracked.tracker->calls);
    // Confirming the same 35 again announces a second time but adds no tracker call, because the
    // stored value did not change. The two lists below differ in length for that reason.
    qtr::CEdgeShareRow::apply(*model, &owner, 35);
    EXPECT_EQ((std::vector<int>{qtr::UPDATE_BGND_PART_EDGE, qtr::UPDATE_BGND_PART_EDGE}),
              owner.codes);
    EXPECT_EQ(std::vector<bool>{true}, tracked.tracker->calls);
    qtr::CEdgeShareRow::apply(*model, nullptr, 100);
    EXPECT_EQ(100, model->get_IntegerProperty(qtr::clBGND_PART_EDGE_VAL, 5));
    // With a null owner the 100 is stored and no third code appears.
    EXPECT_EQ(2u, owner.codes.size());
}

TEST_F(ParameterRows, MaximumNumberOfClasses) {
    struct Case {
        int value;
        char const* sentence;
        char const* preset;
    };
    // Here too -1 stands for unknown and gives an empty editor, while 0 is an ordinary maximum.
    const Case cases[] = {
        {-1, "The maximum number of classes is unknown.", ""},
        {0, "The maximum number of classes is 0.", "0"},
        {12, "The maximum number of classes is 12.", "12"},
    };
    for (auto const& c : cases) {
        model->set_IntegerProperty(qtr::lMAX_CLASS_NUMBER, c.value);
        EXPECT_EQ(c.sentence, qtr::CMaxClassRow::sentence(*model));
        EXPECT_EQ(c.preset, qtr::CMaxClassRow::preset(c.value));
    }
}

TEST_F(ParameterRows, TheMaximumIsStoredOnlyWhenItFitsAndDiffersAndRefreshesThePageAlone) {
    int refreshes = 0;
    // This row takes a callback in place of an owner, so the count of its runs is all there is to
    // observe of an announcement.
    auto refresh = [&] { ++refreshes; };
    model->set_IntegerProperty(qtr::lMAX_CLASS_NUMBER, -1);
    tracked.tracker->calls.clear();
    // The maximum must be a plain whole number that fits an int. 5000000000 exceeds 2147483647,
    // the trailing blank in "12 " is not forgiven, and 1e3 is refused although it equals 1000.
    for (char const* entry : {"2.5", "5000000000", "", "12 ", "1e3"}) {
        EXPECT_EQ(Outcome::BAD_ENTRY, qtr::CMaxClassRow::apply(*model, refresh, -1, entry))
            << entry;
    }
    EXPECT_EQ(-1, model->get_IntegerProperty(qtr::lMAX_CLASS_NUMBER, 5));
    EXPECT_TRUE(tracked.tracker->calls.empty());
    EXPECT_EQ(0, refreshes);

    EXPECT_EQ(Outcome::STORED, qtr::CMaxClassRow::apply(*model, refresh, -1, "12"));
    EXPECT_EQ(12, model->get_IntegerProperty(qtr::lMAX_CLASS_NUMBER, 5));
    EXPECT_EQ(1, refreshes);
    // The value passed as current is now 12, equal to the entry, so neither a store nor a second
    // refresh may follow.
    EXPECT_EQ(Outcome::UNCHANGED, qtr::CMaxClassRow::apply(*model, refresh, 12, "12"));
    EXPECT_EQ(1, refreshes);
    EXPECT_EQ("Wrong entry for Maximum number of classes: please try again",
              std::string(qtr::CMaxClassRow::error));
}

} // namespace
