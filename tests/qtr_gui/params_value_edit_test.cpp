// The value-edit routine without a window: what it offers, what it parses and what a
// confirmed entry stores, against a new model and a counting tracker.

#include "qtr_gui/panels/value_edit.h"

#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "support/counting_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using qtr::enumNegativePreset;
using qtr::enumValueEditOutcome;

// The sign is judged on the stored value before rounding: -0.001 gives an empty text, not a zero
// with a sign. Zero is not negative and is offered as 0.00. Not-a-number is left empty like a
// negative.
TEST(ValueEdit, PresetFormatsTwoDecimalsAndLeavesNegativesEmptyWhenAsked) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double stored;
        enumNegativePreset negative;
        wxString preset;
    } const cases[] = {
        {12.3456, enumNegativePreset::FORMATTED, "12.35"},
        {100, enumNegativePreset::FORMATTED, "100.00"},
        {-1, enumNegativePreset::FORMATTED, "-1.00"},
        {12345678.126, enumNegativePreset::FORMATTED, "12345678.13"},
        {-1, enumNegativePreset::EMPTY, ""},
        {-0.001, enumNegativePreset::EMPTY, ""},
        {nan, enumNegativePreset::EMPTY, ""},
        {0, enumNegativePreset::EMPTY, "0.00"},
        {2.5, enumNegativePreset::EMPTY, "2.50"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.preset, qtr::value_edit_preset(c.stored, c.negative))
            << c.stored << " " << static_cast<int>(c.negative);
}

// The number must use up the whole text. Entries such as 1-2, 1.5. and 12.5e-3x begin with a valid
// number and are still refused, as is a comma used as the decimal sign.
TEST(ValueEdit, ParsesTheWholeTextWithADecimalPoint) {
    struct Case {
        wxString text;
        bool ok;
        double value;
    } const cases[] = {
        {"1.5", true, 1.5},     {"-5", true, -5}, {"1e2", true, 100}, {".5", true, 0.5},
        {"1,5", false, 0},      {"", false, 0},   {"1-2", false, 0},  {"1.5.", false, 0},
        {"12.5e-3x", false, 0}, {"-", false, 0},  {"e", false, 0},
    };
    for (Case const& c : cases) {
        // Starts from a value that no case expects, so a parser that reports success without
        // writing its result is caught.
        double value = -99;
        EXPECT_EQ(c.ok, qtr::value_edit_parse(c.text, value)) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(c.value, value) << c.text;
        }
    }
}

// Entry and stored value are compared as numbers, so 150.00 over 150 is no change. Not-a-number
// equals nothing, so any parsed entry over it is stored.
TEST(ValueEdit, ConfirmedEntryStoresOnlyAParsedChange) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double stored;
        wxString text;
        enumValueEditOutcome outcome;
        double after; // NaN: still not a number
    } const cases[] = {
        {150, "150", enumValueEditOutcome::UNCHANGED, 150},
        {150, "150.00", enumValueEditOutcome::UNCHANGED, 150},
        {150, "-5", enumValueEditOutcome::STORED, -5},
        {150, "12.7", enumValueEditOutcome::STORED, 12.7},
        {150, "1,5", enumValueEditOutcome::BAD_ENTRY, 150},
        {150, "", enumValueEditOutcome::BAD_ENTRY, 150},
        {150, "1-2", enumValueEditOutcome::BAD_ENTRY, 150},
        {nan, "3", enumValueEditOutcome::STORED, 3},
        {nan, "", enumValueEditOutcome::BAD_ENTRY, nan},
    };
    for (Case const& c : cases) {
        // Each case gets its own model and tracker, so the counts below start at zero.
        auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        model->set_DoubleProperty(qtr::TILE_SIZE_XUNI, c.stored);
        // The tracker comes after the starting value has been set; otherwise that call would be
        // counted too.
        qtr_test::ScopedTracker scoped;
        std::vector<double> read_back;
        qtr::SValueEdit edit;
        edit.parameter = qtr::TILE_SIZE_XUNI;
        edit.on_stored = [&](double v) { read_back.push_back(v); };

        EXPECT_EQ(c.outcome, qtr::value_edit_apply(*model, edit, c.stored, c.text)) << c.text;
        double const now = model->get_DoubleProperty(qtr::TILE_SIZE_XUNI, 0);
        // Not-a-number never compares equal, even to itself, so it needs its own check.
        if (std::isnan(c.after))
            EXPECT_TRUE(std::isnan(now)) << c.text;
        else
            EXPECT_DOUBLE_EQ(c.after, now) << c.text;
        bool const stored = c.outcome == enumValueEditOutcome::STORED;
        // One stored entry makes exactly one tracker call and one report; an unchanged or bad
        // entry makes none.
        EXPECT_EQ(stored ? 1u : 0u, scoped.tracker->calls.size()) << c.text;
        // This check is fatal because the first element is read below.
        ASSERT_EQ(stored ? 1u : 0u, read_back.size()) << c.text;
        if (stored) {
            EXPECT_DOUBLE_EQ(c.after, read_back[0]) << c.text;
        }
    }
}

} // namespace
