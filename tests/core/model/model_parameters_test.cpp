/*
 * Checks the numeric, option and string parameters of a model against hand-written tables, then
 * tests how reads, writes, limits and change notices behave at the edges. The tables drive the
 * test of a new model; the later tests pick single ids and values. The same parameters are reached
 * in two ways: through the model, whose Get and Set calls answer with status codes, and through
 * the containers of its active scenario, several of whose calls throw instead. In these tests 1
 * means done and 10 an unknown id.
 */
#include "core/model/model_cat.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "support/installed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// ROW fills the fields by position, so their order must match the braces of the macro. Swapping
// two fields of one type, such as lower and upper, would still compile and give each the other's
// number.
struct NumericRow {
    int constant;
    int id;
    const wchar_t* name;
    // The default need not lie between the limits: lMAX_CLASS_NUMBER starts at -1 with limits 1 to
    // 1000.
    double value, lower, upper;
};

// Every numeric parameter with its default and limits, identifier written out so that a
// wrong constant shows.
#define ROW(c, id, v, lo, hi)                                                                      \
    { qtr::c, id, L"" #c, v, lo, hi }
// Rows must stay in ascending id order, because the ids collected from them are compared with
// get_IDS() as a sequence. The numbers skipped here, such as 30001 and 30004, are the ones the
// unknown-id test expects to be refused.
const NumericRow kNumerics[] = {
    ROW(clBGND_PART_EDGE_VAL, 30000, 0, 0, 100),
    ROW(pclSEARCH_RADIUS, 30003, -1, 30, 3000),
    ROW(pclEDGE_DEPTH_FIXED_VAL, 30005, -1, 30, 1000),
    ROW(clTHRESHOLD_DISTANCE, 30006, -1, 30, 1000),
    ROW(lMAX_CLASS_NUMBER, 30009, -1, 1, 1000),
    ROW(NEIGHBORHOOD_RULE, 30010, 8, 4, 8),
    ROW(KERNEL_SHAPE, 30011, 0, 0, 2),
    ROW(KERNEL_SQUARE_SIDE, 30012, 100, 1, 1000),
    ROW(KERNEL_CIRCLE_RADIUS, 30013, 100, 1, 1000),
    ROW(KERNEL_HEXAGON_RADIUS, 30014, 100, 1, 1000),
    ROW(ANALYSIS_TYPE, 30015, 1, 1, 10),
    ROW(KERNEL_SHAPE_XMWA, 30016, 0, 0, 2),
    ROW(KERNEL_SHAPE_RNOV, 30017, 0, 0, 2),
    ROW(KERNEL_SHAPE_RWOV, 30018, 0, 0, 2),
    ROW(TILE_SIZE_XUNI, 30019, 100, 1, 1000),
    ROW(BORDER_PERCENT_XUNI, 30020, 0, 0, 99),
    ROW(KERNEL_SQUARE_SIDE_XMWA, 30021, 100, 1, 1000),
    ROW(KERNEL_CIRCLE_RADIUS_XMWA, 30022, 100, 1, 1000),
    ROW(KERNEL_HEXAGON_RADIUS_XMWA, 30023, 100, 1, 1000),
    ROW(KERNEL_SQUARE_SIDE_RNOV, 30024, 100, 1, 1000),
    ROW(KERNEL_CIRCLE_RADIUS_RNOV, 30025, 100, 1, 1000),
    ROW(KERNEL_HEXAGON_RADIUS_RNOV, 30026, 100, 1, 1000),
    ROW(KERNEL_SQUARE_SIDE_RWOV, 30027, 100, 1, 1000),
    ROW(KERNEL_CIRCLE_RADIUS_RWOV, 30028, 100, 1, 1000),
    ROW(KERNEL_HEXAGON_RADIUS_RWOV, 30029, 100, 1, 1000),
    ROW(SAMPLE_COUNT_RNOV, 30030, 100, 0, 0),
    ROW(SAMPLE_COUNT_RWOV, 30031, 100, 0, 0),
    ROW(KERNEL_CIRCLE_RADIUS_PUPP, 30032, 100, 1, 1000),
    ROW(KERNEL_HEXAGON_RADIUS_PUPP, 30033, 100, 1, 1000),
    ROW(KERNEL_SQUARE_SIDE_PUPP, 30034, 100, 1, 1000),
    ROW(BORDER_PERCENT_PUPP, 30035, 0, 0, 99),
    ROW(BORDER_PERCENT_XMWA, 30036, 0, 0, 99),
    ROW(BORDER_PERCENT_RWOV, 30037, 0, 0, 99),
    ROW(BORDER_PERCENT_RNOV, 30038, 0, 0, 99),
    ROW(KERNEL_SHAPE_PUPP, 30039, 0, 0, 2),
    ROW(UNIPOINTS_PERCENTAGE, 30040, 0, 0, 100),
    ROW(UNIPOINTS_BANDWIDTH, 30041, 0, 0, 1000),
    ROW(UNIPOINTS_CELL_DISTANCE, 30042, 0, 0, 0),
    ROW(XMWKW_BANDWIDTH, 30043, 0, 0, 0),
    ROW(XMWKW_KERNEL_SHAPE, 30044, 100, 0, 0),
    ROW(UNIPOINTS_KERNEL_FUNCTION, 30045, 0, 0, 0),
    ROW(UNIPOINTS_INTENSITY_TYPE, 30046, 1, 0, 100),
    ROW(UNIPOINTS_KERNEL_TYPE, 30047, 0, 0, 0),
};
#undef ROW

// Serves options and strings alike. It has no default field because the test expects one start
// value for a whole table: false for options, empty text for strings.
struct NamedRow {
    int constant;
    int id;
    const wchar_t* name;
};

// Stringizing gives a narrow literal, and the empty wide literal beside it makes the joined text
// wide, so the name can be compared with what get_NameOf returns.
#define ROW(c, id)                                                                                 \
    { qtr::c, id, L"" #c }
// Sorted by id and not by group, which is why DO_PUPP_CELL_LEVEL_STATS (50033) stands between two
// XMWA rows. Moving it to its group would break the comparison with get_IDS().
const NamedRow kOptions[] = {
    ROW(clBGND_NO_EDGE, 50003),
    ROW(clBGND_ALL_EDGE, 50004),
    ROW(clBGND_PART_EDGE, 50005),
    ROW(pclEDGE_DEPTH_FIXED_USE, 50009),
    ROW(DO_STD_CELL_LEVEL_STATS, 50010),
    ROW(DO_STD_PATCH_LEVEL_STATS, 50011),
    ROW(DO_STD_CLASS_LEVEL_STATS, 50012),
    ROW(DO_STD_LANDS_LEVEL_STATS, 50013),
    ROW(DO_MWA_CELL_LEVEL_STATS, 50014),
    ROW(DO_MWA_CLASS_LEVEL_STATS, 50015),
    ROW(DO_MWA_LANDS_LEVEL_STATS, 50016),
    ROW(AUTO_SAVE_RESULTS, 50017),
    ROW(GENERATE_PATCH_ID_FILE, 50018),
    ROW(DO_NSTD_CELL_LEVEL_STATS, 50019),
    ROW(DO_NSTD_PATCH_LEVEL_STATS, 50020),
    ROW(DO_NSTD_CLASS_LEVEL_STATS, 50021),
    ROW(DO_NSTD_LANDS_LEVEL_STATS, 50022),
    ROW(DO_XUPT_CELL_LEVEL_STATS, 50023),
    ROW(DO_XUPT_PATCH_LEVEL_STATS, 50024),
    ROW(DO_XUPT_CLASS_LEVEL_STATS, 50025),
    ROW(DO_XUPT_LANDS_LEVEL_STATS, 50026),
    ROW(DO_XUNI_CELL_LEVEL_STATS, 50027),
    ROW(DO_XUNI_PATCH_LEVEL_STATS, 50028),
    ROW(DO_XUNI_CLASS_LEVEL_STATS, 50029),
    ROW(DO_XUNI_LANDS_LEVEL_STATS, 50030),
    ROW(DO_XMWA_CELL_LEVEL_STATS, 50031),
    ROW(DO_XMWA_CLASS_LEVEL_STATS, 50032),
    ROW(DO_PUPP_CELL_LEVEL_STATS, 50033),
    ROW(DO_XMWA_LANDS_LEVEL_STATS, 50034),
    ROW(DO_PUPP_PATCH_LEVEL_STATS, 50035),
    ROW(DO_PUPP_CLASS_LEVEL_STATS, 50036),
    ROW(DO_PUPP_LANDS_LEVEL_STATS, 50037),
    ROW(DO_RNOV_CELL_LEVEL_STATS, 50038),
    ROW(DO_RNOV_PATCH_LEVEL_STATS, 50039),
    ROW(DO_RNOV_CLASS_LEVEL_STATS, 50040),
    ROW(DO_RNOV_LANDS_LEVEL_STATS, 50041),
    ROW(DO_RWOV_CELL_LEVEL_STATS, 50042),
    ROW(DO_RWOV_PATCH_LEVEL_STATS, 50043),
    ROW(DO_RWOV_CLASS_LEVEL_STATS, 50044),
    ROW(DO_RWOV_LANDS_LEVEL_STATS, 50045),
    ROW(PUPP_USE_GRID, 50046),
    ROW(UNAVAILABLE_LEVEL_STATS, 50047),
    ROW(xUSE_SOURCE_PROBABILITY_TABLE, 50048),
    ROW(xUSE_SOURCE_PROBABILITY_GRID, 50049),
    ROW(xUSE_SOURCE_PROBABILITY_NONE, 50050),
    ROW(xUSE_RESISTANCE_TABLE, 50051),
    ROW(xUSE_RESISTANCE_GRID, 50052),
    ROW(DO_UNIK_CELL_LEVEL_STATS, 50053),
    ROW(DO_XMWK_CELL_LEVEL_STATS, 50054),
};

// These ids start at 60001, so index 0 belongs to no string, unlike the numeric table, where 30000
// is a real parameter.
const NamedRow kStrings[] = {
    ROW(pclTABLE_PATH_EDGE_DEPTH, 60001),
    ROW(pclTABLE_PATH_EDGE_CONTRAST, 60002),
    ROW(pclTABLE_PATH_SIMILARITY, 60003),
    ROW(pclTABLE_PATH_RESISTANCE, 60004),
    ROW(pclTABLE_PATH_CLASS_DESCRIPTORS, 60005),
    ROW(OUTPUT_FOLDER_PATH, 60006),
    ROW(PUPP_GRID_INFO, 60007),
    ROW(PUPP_TABLE_PATH, 60008),
    ROW(XUPT_GRID_INFO, 60009),
    ROW(XCELL_CONNECTEDNESS_PROBABILITY_TABLE, 60010),
    ROW(XCELL_CONNECTEDNESS_PROBABILITY_GRID, 60011),
    ROW(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, 60012),
    ROW(XCELL_CONNECTEDNESS_RESISTANCE_GRID, 60013),
};
#undef ROW

// Cuts each wide character down to one char, which keeps the text right for ASCII only. The
// parameter names are plain identifiers, so they survive; the result is used for trace messages.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Runs f and returns the message of the runtime_error it throws. The text for the quiet case
// matches none of the expected messages, so a call that fails to throw shows up as a plain
// mismatch. An exception of another type passes through to the test framework.
template <class F> std::string thrown_runtime_error(F f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Catches a thrown string pointer, which a handler for std::exception would miss. get_NameOf
// reports an id far out of range in this way.
template <class F> std::string thrown_text(F f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "(nothing thrown)";
}

} // namespace

// Reads each value through the model and each name through the scenario's containers, so both must
// agree with the one table row.
TEST(Parameters, NewModelHoldsEveryDefault) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto scenario = model->get_ActiveScenario();
    auto numerics = scenario->Numerics();
    auto options = scenario->Options();
    auto strings = scenario->Strings();

    std::vector<int> ids;
    for (const auto& r : kNumerics) {
        SCOPED_TRACE(narrow(r.name));
        EXPECT_EQ(r.constant, r.id);
        // The start value -12345 is no default or limit in the table, so a call that answers 1
        // without writing its output fails the comparisons below.
        double v = -12345, lo = -12345, hi = -12345;
        EXPECT_EQ(model->GetDoubleProperty(r.id, v), 1);
        EXPECT_EQ(v, r.value);
        EXPECT_EQ(model->GetLimitsOfDoubleProperty(r.id, lo, hi), 1);
        EXPECT_EQ(lo, r.lower);
        EXPECT_EQ(hi, r.upper);
        EXPECT_EQ(numerics->get_NameOf(r.id), r.name);
        // get_NameOf takes an index as well as an id: 30003 and 3 both name pclSEARCH_RADIUS.
        EXPECT_EQ(numerics->get_NameOf(r.id - 30000), r.name);
        ids.push_back(r.id);
    }
    // Compares length and order too, so a parameter that get_IDS() reports but the table lacks
    // fails here even though the loop passed.
    EXPECT_EQ(numerics->get_IDS(), ids);

    ids.clear();
    for (const auto& r : kOptions) {
        SCOPED_TRACE(narrow(r.name));
        EXPECT_EQ(r.constant, r.id);
        // Starts as the opposite of the expected default, so an output left unwritten is noticed.
        bool on = true;
        EXPECT_EQ(model->GetOptionStatus(r.id, on), 1);
        EXPECT_FALSE(on);
        EXPECT_EQ(options->get_NameOf(r.id), r.name);
        // The offset is 50000 for options, so 50017 and 17 both name AUTO_SAVE_RESULTS.
        EXPECT_EQ(options->get_NameOf(r.id - 50000), r.name);
        ids.push_back(r.id);
    }
    EXPECT_EQ(options->get_IDS(), ids);

    ids.clear();
    for (const auto& r : kStrings) {
        SCOPED_TRACE(narrow(r.name));
        EXPECT_EQ(r.constant, r.id);
        std::wstring text = L"not empty";
        EXPECT_EQ(model->GetStringProperty(r.id, text), 1);
        EXPECT_EQ(text, L"");
        EXPECT_EQ(strings->get_NameOf(r.id), r.name);
        // The first index tried here is 1, from 60001 - 60000.
        EXPECT_EQ(strings->get_NameOf(r.id - 60000), r.name);
        ids.push_back(r.id);
    }
    EXPECT_EQ(strings->get_IDS(), ids);
}

TEST(Parameters, UnknownIdentifiersAnswerTenAndLeaveOutputsAlone) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto scenario = model->get_ActiveScenario();
    // Covers the number below the first id, the gaps inside the range and 30048, one past the
    // last. The 0 shows that the value calls take no index, although get_NameOf accepts 0 as the
    // first parameter.
    for (int id : {29999, 30001, 30002, 30004, 30007, 30008, 30048, 0, -1}) {
        SCOPED_TRACE(id);
        double v = 42;
        int i = 42;
        EXPECT_EQ(model->GetDoubleProperty(id, v), 10);
        EXPECT_EQ(model->GetIntegerProperty(id, i), 10);
        EXPECT_EQ(v, 42);
        EXPECT_EQ(i, 42);
        EXPECT_EQ(model->SetDoubleProperty(id, 1.0), 10);
        // This getter returns the value itself and has no status code, so an unknown id shows only
        // as 0.0, which a stored zero would also give.
        EXPECT_EQ(model->get_DoubleProperty(id, 0), 0.0);
    }
    for (int id : {49999, 50000, 50001, 50002, 50006, 50007, 50008, 50055}) {
        SCOPED_TRACE(id);
        // Options start out false, so true is the value that reveals a getter writing a default
        // for an unknown id.
        bool on = true;
        EXPECT_EQ(model->GetOptionStatus(id, on), 10);
        EXPECT_TRUE(on);
        EXPECT_EQ(model->SetOptionStatus(id, true), 10);
    }
    for (int id : {59999, 60000, 60014}) {
        SCOPED_TRACE(id);
        std::wstring text = L"kept";
        EXPECT_EQ(model->GetStringProperty(id, text), 10);
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(model->SetStringProperty(id, L"x"), 10);
    }

    // An unused number inside or next to the id range gets the placeholder name instead of an
    // exception. For strings this includes index 0.
    EXPECT_EQ(scenario->Numerics()->get_NameOf(30048), L"BAD_ID_VALUE");
    EXPECT_EQ(scenario->Numerics()->get_NameOf(30001), L"BAD_ID_VALUE");
    EXPECT_EQ(scenario->Options()->get_NameOf(50006), L"BAD_ID_VALUE");
    EXPECT_EQ(scenario->Options()->get_NameOf(50055), L"BAD_ID_VALUE");
    EXPECT_EQ(scenario->Strings()->get_NameOf(60000), L"BAD_ID_VALUE");
    EXPECT_EQ(scenario->Strings()->get_NameOf(0), L"BAD_ID_VALUE");
    EXPECT_EQ(scenario->Strings()->get_NameOf(60014), L"BAD_ID_VALUE");
    // Numbers far from the range, and negative ones, throw instead of giving the placeholder name.
    EXPECT_EQ(thrown_text([&] { scenario->Numerics()->get_NameOf(20000); }), "Bad id or index");
    EXPECT_EQ(thrown_text([&] { scenario->Numerics()->get_NameOf(40000); }), "Bad id or index");
    EXPECT_EQ(thrown_text([&] { scenario->Options()->get_NameOf(40000); }), "Bad id or index");
    EXPECT_EQ(thrown_text([&] { scenario->Strings()->get_NameOf(-1); }), "Bad id or index");

    // The containers' value calls throw with the id in the message, where the model's calls
    // answered 10 for the same ids.
    EXPECT_EQ(thrown_runtime_error([&] { scenario->Numerics()->set_ValueINT32(30001, 1); }),
              "Bad numeric property id: 30001");
    EXPECT_EQ(thrown_runtime_error([&] { scenario->Numerics()->get_ValueDBL64(30048); }),
              "Bad numeric property id: 30048");
    EXPECT_EQ(thrown_runtime_error([&] { scenario->Options()->set_Status(50007, true); }),
              "Bad option id: 50007");
    EXPECT_EQ(thrown_runtime_error([&] { scenario->Strings()->get_String(60014); }),
              "Bad string id: 60014");
}

// A numeric parameter is stored as a double, and the int overload of GetValue converts it on
// reading. C++ leaves the conversion of NaN or an out-of-range double to int undefined, so these
// inputs need defined answers.
TEST(Parameters, IntegerViewTruncatesAndSaturates) {
    struct Case {
        double stored;
        int read;
    };
    // Fractions are cut toward zero, so -2.7 reads as -2 and not -3. The value 3.0e9 is above
    // 2147483647 and reads as the largest int, and infinities end at the same bounds. NaN reads as
    // 0.
    const Case cases[] = {
        {2.7, 2},
        {-2.7, -2},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {3.0e9, std::numeric_limits<int>::max()},
        {-3.0e9, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min()},
        {std::nan(""), 0},
    };
    auto numerics = qtr::Mk_Numerics();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A failed store would leave the previous case's value in place and make the read below
        // misleading, so the case ends here. Storing 2.7 must succeed although the lower limit is
        // 30.
        if (auto const got = numerics->SetValue(qtr::pclSEARCH_RADIUS, c.stored); got != 1) {
            ADD_FAILURE() << "storing the radius gave " << got;
            continue;
        }
        int v = 99;
        EXPECT_EQ(numerics->GetValue(qtr::pclSEARCH_RADIUS, v), 1);
        EXPECT_EQ(v, c.read);
    }
}

TEST(Parameters, LimitsAreReportedNotEnforced) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    struct Case {
        int id;
        double value;
        bool valid;
    };
    // NaN compares false with every number, so it lies within no limits.
    const Case cases[] = {
        {qtr::NEIGHBORHOOD_RULE, 6, true}, // inclusive limits 4..8; 6 is not refused here
        {qtr::NEIGHBORHOOD_RULE, 3, false},
        {qtr::pclSEARCH_RADIUS, -1, false}, // its own default lies outside
        {qtr::pclSEARCH_RADIUS, 30, true},
        {qtr::SAMPLE_COUNT_RNOV, 100, false}, // upper limit 0
        {qtr::clBGND_PART_EDGE_VAL, std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts as the wrong answer, so the call has to write the flag to pass.
        bool valid = !c.valid;
        EXPECT_EQ(model->ValidateDoubleProperty(c.id, c.value, valid), 1);
        EXPECT_EQ(valid, c.valid);
    }
    int lo = -1, hi = -1;
    EXPECT_EQ(model->GetLimitsOfIntegerProperty(qtr::clBGND_PART_EDGE_VAL, lo, hi), 1);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(model->GetLimitsOfIntegerProperty(30001, lo, hi), 10);

    // Out of range and stored unchanged.
    EXPECT_EQ(model->SetIntegerProperty(qtr::NEIGHBORHOOD_RULE, 6), 1);
    EXPECT_EQ(model->get_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 0), 6);
    // The upper limit is 100, yet 250.5 must come back whole, fraction included.
    EXPECT_EQ(model->SetDoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 250.5), 1);
    EXPECT_EQ(model->get_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 0), 250.5);
}

// A setter must report a change only when the new value differs from the stored one. The calls
// list is cleared between the groups, so each group counts its own notices.
TEST(Parameters, TrackerHearsOnlyRealChanges) {
    qtr_test::Installed env;
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto& calls = env.tracker->calls;

    // Going from -1 to 0 is a change and gives one notice; the second 0 equals the stored value
    // and gives none.
    model->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 0); // default -1
    model->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 0);
    EXPECT_EQ(calls, std::vector<bool>({true}));

    calls.clear();
    model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, std::nan(""));
    model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, std::nan(""));
    EXPECT_EQ(calls, std::vector<bool>({true, true})) << "NaN never equals what is stored";

    calls.clear();
    model->set_OptionStatus(qtr::AUTO_SAVE_RESULTS, true);
    model->set_OptionStatus(qtr::AUTO_SAVE_RESULTS, true);
    // This option is already false, so setting it to false adds no notice.
    model->set_OptionStatus(qtr::GENERATE_PATCH_ID_FILE, false);
    EXPECT_EQ(calls, std::vector<bool>({true}));

    calls.clear();
    model->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"/tmp/out");
    model->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"/tmp/out");
    // The comparison is case-sensitive: /tmp/OUT differs from /tmp/out and counts as the second
    // change.
    model->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"/tmp/OUT");
    EXPECT_EQ(calls, std::vector<bool>({true, true}));
}

// When the change notice throws, the new value must not remain. The calls returning a status turn
// the exception into a code, while set_ValueINT32 lets it through.
TEST(Parameters, ThrowingTrackerKeepsTheOldValue) {
    qtr_test::Installed env;
    env.tracker->fail = true;
    auto scenario = qtr::Mk_Scenario(L"default");

    // Numerics answer 5 for this failure, whereas options and strings below answer 4. The value
    // read next is the default 8, not the refused 4.
    EXPECT_EQ(scenario->Numerics()->SetValue(qtr::NEIGHBORHOOD_RULE, 4), 5);
    EXPECT_EQ(scenario->Numerics()->get_ValueINT32(qtr::NEIGHBORHOOD_RULE), 8);
    EXPECT_THROW(scenario->Numerics()->set_ValueINT32(qtr::NEIGHBORHOOD_RULE, 4),
                 std::runtime_error);

    EXPECT_EQ(scenario->Options()->SetStatus(qtr::AUTO_SAVE_RESULTS, true), 4);
    EXPECT_FALSE(scenario->Options()->get_Status(qtr::AUTO_SAVE_RESULTS));

    EXPECT_EQ(scenario->Strings()->SetString(qtr::OUTPUT_FOLDER_PATH, L"/x"), 4);
    EXPECT_EQ(scenario->Strings()->get_String(qtr::OUTPUT_FOLDER_PATH), L"");
}
