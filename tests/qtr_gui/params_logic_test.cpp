// The analysis-parameters page's model logic without a window, against a new model: what
// its tables address, what a refresh shows and what its clicks store.

#include "qtr_gui/panels/analysis_parameters_logic.h"
#include "qtr_gui/panels/value_edit.h"

#include "core/model/model_cat.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/services/qtr_exception.h"
#include "support/counting_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

using namespace qtr;
using namespace qtr::params;

// Each call makes a separate model. Tests that ask for two change one and use the other as the
// untouched reference.
std::shared_ptr<IModel_CAT> new_model() {
    return Mk_ModelCAT(MODEL_TYPE_CAT);
}

// The names of the radios a refresh switches on, in its order.
std::vector<wxString> radios_on(std::vector<SShow> const& shown) {
    // The order of the refresh is kept because it matters: when two radios of one group are
    // switched on, the later one wins.
    std::vector<wxString> names;
    for (SShow const& s : shown)
        if (s.kind == enumShowKind::RADIO_ON)
            names.push_back(s.name);
    return names;
}

bool is_on(std::vector<SShow> const& shown, wxString const& name) {
    auto const names = radios_on(shown);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What a refresh writes into a control other than switching it on.
SShow const& entry(std::vector<SShow> const& shown, wxString const& name) {
    // One control can have two records in a refresh, one that switches it on and one that sets its
    // text, as ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT does when the intensity type is 2. Skipping
    // RADIO_ON makes sure the caller gets the record with the content. The result refers into the
    // given vector, which must outlive it.
    auto it = std::find_if(shown.begin(), shown.end(), [&](SShow const& s) {
        return s.name == name && s.kind != enumShowKind::RADIO_ON;
    });
    // Throwing ends the test with the missing name in its report; there is no record that could be
    // returned instead.
    if (it == shown.end())
        throw std::runtime_error("not shown: " + name.ToStdString());
    return *it;
}

TEST(ParamsLogic, EveryIdentifierIsRegisteredAsTheKindThePageUses) {
    auto model = new_model();
    auto scenario = model->get_ActiveScenario();
    // Begin and end come from separate get_IDS calls, so both calls must refer to the same
    // container for the range to be valid.
    std::set<int> const numerics(scenario->Numerics()->get_IDS().begin(),
                                 scenario->Numerics()->get_IDS().end());
    std::set<int> const options(scenario->Options()->get_IDS().begin(),
                                scenario->Options()->get_IDS().end());
    std::set<int> const strings(scenario->Strings()->get_IDS().begin(),
                                scenario->Strings()->get_IDS().end());

    // These four are used by the page outside its tables; the parameters of the value and shape
    // rows are added from the tables themselves, so a new row is checked without a change here.
    std::vector<int> numeric_ids = {NEIGHBORHOOD_RULE, ANALYSIS_TYPE, UNIPOINTS_KERNEL_FUNCTION,
                                    UNIPOINTS_KERNEL_TYPE};
    for (SValueRow const& r : VALUE_ROWS)
        numeric_ids.push_back(r.parameter);
    for (SShapeRow const& r : SHAPE_ROWS)
        numeric_ids.push_back(r.parameter);
    // Exactly five fixed options must stand here, ahead of those from OPTIONS: the check for
    // duplicates further down skips them with begin() + 5. Adding one to this list means raising
    // that offset as well.
    std::vector<int> option_ids = {AUTO_SAVE_RESULTS, PUPP_USE_GRID, xUSE_RESISTANCE_TABLE,
                                   xUSE_RESISTANCE_GRID, DO_UNIK_CELL_LEVEL_STATS};
    for (SOption const& o : OPTIONS)
        option_ids.push_back(o.option);
    std::vector<int> const string_ids = {OUTPUT_FOLDER_PATH,
                                         XUPT_GRID_INFO,
                                         PUPP_GRID_INFO,
                                         PUPP_TABLE_PATH,
                                         XCELL_CONNECTEDNESS_RESISTANCE_TABLE,
                                         XCELL_CONNECTEDNESS_RESISTANCE_GRID};
    for (int id : numeric_ids)
        EXPECT_EQ(1u, numerics.count(id)) << id;
    for (int id : option_ids)
        EXPECT_EQ(1u, options.count(id)) << id;
    for (int id : string_ids)
        EXPECT_EQ(1u, strings.count(id)) << id;

    // No option box twice, and every strategy's type its own.
    std::set<int> const distinct(option_ids.begin() + 5, option_ids.end());
    // A set drops duplicates, so an option listed twice in the table would make the size fall
    // short of OPTION_COUNT.
    EXPECT_EQ(OPTION_COUNT, distinct.size());
    std::set<int> types;
    for (SStrategy const& s : STRATEGIES)
        types.insert(s.type);
    // The types must differ because a refresh finds the strategy by its type; two rows with the
    // same type would both be switched on.
    EXPECT_EQ(STRATEGY_COUNT, types.size());
}

TEST(ParamsLogic, ARefreshSwitchesOnExactlyTheStrategyOfTheType) {
    // For a type that no strategy carries, the expected value is false in every row, so all the
    // partners must be on and none of the strategies.
    for (int type = 0; type <= 10; ++type) {
        // A new model for each type keeps the result independent of the types tried before.
        auto model = new_model();
        model->set_AnalysisType(static_cast<enumAnalysisType>(type));
        auto const shown = show_page(*model);
        for (std::size_t s = 0; s < STRATEGY_COUNT; ++s) {
            bool const expected = STRATEGIES[s].type == type;
            EXPECT_EQ(expected, is_on(shown, STRATEGIES[s].name)) << type << " " << s;
            // Off is the hidden partner on, never a visible radio switched off.
            EXPECT_EQ(!expected, is_on(shown, STRATEGIES[s].partner)) << type << " " << s;
        }
    }
}

// Each case changes a new model, refreshes once and then looks up radios by name. A stored value
// without a visible radio must switch on the group's hidden one, since otherwise the previous
// choice would remain on screen. Neighbour rule 6, for example, is neither 4 nor 8 and gives
// ID_RAD_RULE_NONE.
TEST(ParamsLogic, GroupsThatShowNoneOnSwitchTheirHiddenRadioOn) {
    struct Case {
        char const* name;
        std::function<void(IModel_CAT&)> set;
        // The lists name just the radios that matter to a case; a radio in neither list is not
        // checked.
        std::vector<wxString> on, off;
    } const cases[] = {
        {"new model",
         [](IModel_CAT&) {},
         {"ID_RAD_8_CELL_RULE", "ID_RAD_KS_SQUARE_XMWA", "ID_RAD_KS_SQUARE_PUPP",
          "ID_RAD_KS_SQUARE_RNOV", "ID_RAD_KS_SQUARE_RWOV", "ID_RAD_USE_POINTS_TABLE_PUPP",
          "ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT", "ID_RAD_RESISTANCE_NONE"},
         {"ID_RAD_4_CELL_RULE", "ID_RAD_RULE_NONE", "ID_RAD_KS_ROUND_RNOV",
          "ID_RAD_RESISTANCE_TABLE", "ID_RAD_RESISTANCE_GRID"}},
        {"rule 6",
         [](IModel_CAT& m) { m.set_IntegerProperty(NEIGHBORHOOD_RULE, 6); },
         {"ID_RAD_RULE_NONE"},
         {"ID_RAD_4_CELL_RULE", "ID_RAD_8_CELL_RULE"}},
        {"rule 4",
         [](IModel_CAT& m) { m.set_IntegerProperty(NEIGHBORHOOD_RULE, 4); },
         {"ID_RAD_4_CELL_RULE"},
         {"ID_RAD_8_CELL_RULE", "ID_RAD_RULE_NONE"}},
        {"shape 2",
         [](IModel_CAT& m) {
             // The same number has different meanings: 2 is the hexagon for the window strategy,
             // but the other three groups fall back to their hidden radio. That includes PUPP,
             // although it has a hexagon radio of its own.
             for (int p :
                  {KERNEL_SHAPE_XMWA, KERNEL_SHAPE_PUPP, KERNEL_SHAPE_RNOV, KERNEL_SHAPE_RWOV})
                 m.set_IntegerProperty(p, 2);
         },
         {"ID_RAD_KS_HEXAGON_XMWA", "ID_RAD_KS_NONE_PUPP", "ID_RAD_KS_NONE_RNOV",
          "ID_RAD_KS_NONE_RWOV"},
         {"ID_RAD_KS_ROUND_XMWA", "ID_RAD_KS_SQUARE_XMWA", "ID_RAD_KS_NONE_XMWA",
          "ID_RAD_KS_ROUND_PUPP", "ID_RAD_KS_SQUARE_PUPP", "ID_RAD_KS_HEXAGON_PUPP",
          "ID_RAD_KS_ROUND_RNOV", "ID_RAD_KS_SQUARE_RNOV", "ID_RAD_KS_ROUND_RWOV",
          "ID_RAD_KS_SQUARE_RWOV"}},
        {"shape 5 of the window",
         [](IModel_CAT& m) { m.set_IntegerProperty(KERNEL_SHAPE_XMWA, 5); },
         {"ID_RAD_KS_NONE_XMWA"},
         {"ID_RAD_KS_HEXAGON_XMWA", "ID_RAD_KS_SQUARE_XMWA"}},
        {"round points",
         [](IModel_CAT& m) {
             // Shape 1 goes to RWOV alone, and RNOV must stay square. This would catch the two
             // random-points groups reading each other's parameter.
             m.set_IntegerProperty(KERNEL_SHAPE_RWOV, 1);
             m.set_OptionStatus(PUPP_USE_GRID, true);
         },
         {"ID_RAD_KS_ROUND_RWOV", "ID_RAD_KS_SQUARE_RNOV", "ID_RAD_USE_GRID_PUPP"},
         {"ID_RAD_KS_SQUARE_RWOV", "ID_RAD_USE_POINTS_TABLE_PUPP", "ID_RAD_PUPP_SOURCE_NONE"}},
        {"intensity 0",
         [](IModel_CAT& m) { m.set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 0); },
         {"ID_RAD_INTENSITY_NONE"},
         {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT", "ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT"}},
        {"intensity 2",
         [](IModel_CAT& m) { m.set_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 2); },
         {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT"},
         {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT", "ID_RAD_INTENSITY_NONE"}},
        {"resistance grid",
         [](IModel_CAT& m) { m.set_OptionStatus(xUSE_RESISTANCE_GRID, true); },
         {"ID_RAD_RESISTANCE_GRID"},
         {"ID_RAD_RESISTANCE_TABLE", "ID_RAD_RESISTANCE_NONE"}},
    };
    for (Case const& c : cases) {
        auto model = new_model();
        c.set(*model);
        auto const shown = show_page(*model);
        for (wxString const& name : c.on)
            EXPECT_TRUE(is_on(shown, name)) << c.name << ": " << name;
        for (wxString const& name : c.off)
            EXPECT_FALSE(is_on(shown, name)) << c.name << ": " << name;
    }

    // Both resistance options on: the grid is switched on last and so wins.
    auto model = new_model();
    model->set_OptionStatus(xUSE_RESISTANCE_TABLE, true);
    model->set_OptionStatus(xUSE_RESISTANCE_GRID, true);
    auto const names = radios_on(show_page(*model));
    auto const table = std::find(names.begin(), names.end(), "ID_RAD_RESISTANCE_TABLE");
    auto const grid = std::find(names.begin(), names.end(), "ID_RAD_RESISTANCE_GRID");
    // Both must be found before their order is compared. If the grid were absent, its iterator
    // would be the end, which still lies after the table, and the comparison would pass for the
    // wrong reason.
    ASSERT_NE(names.end(), table);
    ASSERT_NE(names.end(), grid);
    EXPECT_LT(table, grid);
}

TEST(ParamsLogic, ARefreshWritesTheSentencesFieldsAndChoicesOfTheModel) {
    auto model = new_model();
    // Taken before any change, so that it shows the default values; the second refresh further
    // down shows the edited ones.
    auto const fresh = show_page(*model);
    // A new model in both random-points groups.
    for (SRandomGroup const& g : RANDOM_GROUPS) {
        // The members of a random group are indexes into VALUE_ROWS, so both groups are checked by
        // one loop while each label comes from its own row.
        EXPECT_EQ("Round with a radius of 100.00 meters.",
                  entry(fresh, VALUE_ROWS[g.circle].label).text);
        EXPECT_EQ("Square with a side length of 100.00 meters.",
                  entry(fresh, VALUE_ROWS[g.side].label).text);
        EXPECT_EQ("Generate 100 samples.", entry(fresh, VALUE_ROWS[g.samples].label).text);
        EXPECT_EQ("Accept windows with a maximum 0.00% of border / nodata.",
                  entry(fresh, VALUE_ROWS[g.border].label).text);
    }

    // Unlike the rows of the metric pages, this sentence has no wording for unknown: -1 is printed
    // as the length -1.00.
    model->set_DoubleProperty(TILE_SIZE_XUNI, -1);
    model->set_DoubleProperty(UNIPOINTS_CELL_DISTANCE, 30);
    model->set_DoubleProperty(KERNEL_HEXAGON_RADIUS_PUPP, 7.5);
    // The file name contains a comma on purpose. The field shows the text up to the first comma,
    // /maps/a, while the tip keeps the whole stored line.
    model->set_StringProperty(XUPT_GRID_INFO, L"/maps/a,b.tif, 30.0000, 0, x, x, 1, x, GTiff");
    model->set_StringProperty(PUPP_TABLE_PATH, L"/tables/points.qpt");
    model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, L"/tables/r.qsq");
    model->set_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, L"/maps/r.tif");
    model->set_StringProperty(OUTPUT_FOLDER_PATH, L"/out/base");
    // Neither number is one that a choice on the page stores: the functions are 0 to 2 and the
    // types 0 and 1. They test what the drop-downs show for an unknown value.
    model->set_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 5);
    model->set_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 3);
    auto const shown = show_page(*model);
    EXPECT_EQ("Use a side length of -1.00 meters.", entry(shown, "ID_LBL_XUNI_SIDE_LENGTH").text);
    // A refresh writes this distance with one decimal, 30.0, whereas the sentence after an edit
    // uses two, as in 30.50 in the edit test. Both forms are fixed by tests, so they cannot simply
    // be merged into one.
    EXPECT_EQ("Sample cells every 30.0 meters.",
              entry(shown, "ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT").text);
    EXPECT_EQ("Hexagon with a radius of 7.50 meters.", entry(shown, "ID_RAD_KS_HEXAGON_PUPP").text);

    // The fields shorten their content differently: a grid line to its first field, the points
    // table to its file name, and the resistance paths not at all. The tip holds the full stored
    // text each time, and a string never set leaves both empty.
    struct Field {
        char const* name;
        wxString text, tip;
    } const fields[] = {
        {"ID_LBL_XUPT_GRID_PATH", "/maps/a", "/maps/a,b.tif, 30.0000, 0, x, x, 1, x, GTiff"},
        {"ID_LBL_PUPP_GRID_PATH", "", ""},
        {"ID_LBL_PUPP_TABLE_PATH", "points.qpt", "/tables/points.qpt"},
        {"ID_EDT_RESISTANCE_TABLE", "/tables/r.qsq", "/tables/r.qsq"},
        {"ID_EDT_RESISTANCE_GRID", "/maps/r.tif", "/maps/r.tif"},
    };
    for (Field const& f : fields) {
        EXPECT_EQ(f.text, entry(shown, f.name).text) << f.name;
        EXPECT_EQ(f.tip, entry(shown, f.name).tip) << f.name;
    }
    EXPECT_EQ("/out/base", entry(shown, "ID_FILEPICKERCTRL").text);
    // Unknown values fall back differently: function 5 selects entry 0, but type 3 selects entry
    // 1.
    EXPECT_EQ(0, entry(shown, "ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE").choice);
    EXPECT_EQ(1, entry(shown, "ID_DROP_UNIFORM_POINTS_KERNEL_TYPE").choice);
    // Showing writes nothing back.
    EXPECT_EQ(5, model->get_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 0));
    EXPECT_EQ(3, model->get_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 0));
}

TEST(ParamsLogic, ARefreshLoadsEveryLevelBoxHiddenOnesIncluded) {
    auto model = new_model();
    // Every third box is on, so a table shifted by one place or a box that ignores its option is
    // noticed.
    for (std::size_t i = 0; i < OPTION_COUNT; ++i)
        model->set_OptionStatus(OPTIONS[i].option, i % 3 == 0);
    auto const shown = show_page(*model);
    for (std::size_t i = 0; i < OPTION_COUNT; ++i) {
        // A box without a record makes entry throw, so hidden boxes cannot be left out of the
        // refresh unnoticed.
        SShow const& s = entry(shown, OPTIONS[i].name);
        EXPECT_EQ(enumShowKind::CHECK, s.kind);
        // The id in the record must equal the one option_id computes from the index, which ties
        // the box to its place in OPTIONS.
        EXPECT_EQ(option_id(i), s.id);
        EXPECT_EQ(i % 3 == 0, s.on) << OPTIONS[i].name;
    }
}

// Entries are stored as typed and not limited to a sensible range: a side length of -5 and a
// border share of 150 percent both go through. Rounding affects only the sentence, so 12.7 samples
// are stored as 12.7 and announced as 13.
TEST(ParamsLogic, ValueEditsStoreTheEntryAndWriteTheEditSentence) {
    struct Case {
        enumValueRow row;
        int parameter;
        wxString text;
        double stored;
        wxString label;
    } const cases[] = {
        {VB_XUNI_SIDE_LENGTH, TILE_SIZE_XUNI, "-5", -5, "Use a side length of -5.00 meters."},
        {VB_RNOV_SAMPLE_COUNT, SAMPLE_COUNT_RNOV, "12.7", 12.7, "Generate 13 samples."},
        {VB_UNIK_CELL_DISTANCE, UNIPOINTS_CELL_DISTANCE, "30.5", 30.5,
         "Sample cells every 30.50 meters."},
        {VB_RNOV_MAX_BORDER, BORDER_PERCENT_RNOV, "150", 150,
         "Accept windows with a maximum 150.00% of border / nodata."},
        {VB_UNIK_PERCENTAGE, UNIPOINTS_PERCENTAGE, "2.5e1", 25, "Sample 25.00% of landscape."},
        {VB_RWOV_MAX_BORDER, BORDER_PERCENT_RWOV, "3", 3,
         "Accept windows with a maximum 3.00% of border / nodata."},
    };
    for (Case const& c : cases) {
        auto model = new_model();
        // This model is never edited; it supplies the values that the other parameters must still
        // have afterwards.
        auto const other = new_model();
        wxString label;
        SValueEdit edit;
        edit.parameter = VALUE_ROWS[c.row].parameter;
        // Each group edits its own border share.
        EXPECT_EQ(c.parameter, edit.parameter) << c.text;
        // The callback receives the stored number and builds the label from it. If it were not
        // called, the label would stay empty and fail the comparison below. It captures by
        // reference, which is fine as the edit ends with this pass of the loop.
        edit.on_stored = [&](double v) { label = edited_sentence(c.row, v); };
        // The current value is read from the model because the outcome depends on it: an entry
        // equal to it would not count as STORED.
        double const before = model->get_DoubleProperty(edit.parameter, 0);
        EXPECT_EQ(enumValueEditOutcome::STORED, value_edit_apply(*model, edit, before, c.text));
        EXPECT_DOUBLE_EQ(c.stored, model->get_DoubleProperty(edit.parameter, 0)) << c.text;
        EXPECT_EQ(c.label, label) << c.text;
        // Nothing but the row's own parameter moved.
        for (SValueRow const& r : VALUE_ROWS)
            if (r.parameter != edit.parameter) {
                // Rows that share the edited parameter are skipped by the condition, as their
                // value has rightly changed with it.
                EXPECT_DOUBLE_EQ(other->get_DoubleProperty(r.parameter, 0),
                                 model->get_DoubleProperty(r.parameter, 0))
                    << c.text << " " << r.button;
            }
    }
}

TEST(ParamsLogic, AClickOnAnyLevelBoxWritesAllTwentySevenOptions) {
    auto model = new_model();
    std::array<bool, OPTION_COUNT> states{};
    // The odd boxes are on: of 27 that is 13, which equals OPTION_COUNT / 2 in whole-number
    // division. The tracker count at the end rests on this pattern and on the boxes being off in a
    // new model.
    for (std::size_t i = 0; i < OPTION_COUNT; ++i)
        states[i] = i % 2 == 1;
    // Created only now, so that just the calls made by store_options are counted.
    qtr_test::ScopedTracker scoped;
    store_options(*model, states);
    for (std::size_t i = 0; i < OPTION_COUNT; ++i)
        EXPECT_EQ(states[i], model->get_OptionStatus(OPTIONS[i].option, 0)) << OPTIONS[i].name;
    // Only the states that changed tell the tracker.
    EXPECT_EQ(OPTION_COUNT / 2, scoped.tracker->calls.size());
}

TEST(ParamsLogic, StrategiesStoreTheirTypeAndCellMetricsItsLevelOption) {
    auto model = new_model();
    // Choosing this strategy does two things: it stores the type and switches on the option for
    // cell-level statistics.
    select_strategy(*model, ST_UNIK);
    EXPECT_EQ(ANALYSIS_UNIK, model->get_AnalysisType());
    EXPECT_TRUE(model->get_OptionStatus(DO_UNIK_CELL_LEVEL_STATS, 0));
    select_strategy(*model, ST_XMWA);
    EXPECT_EQ(ANALYSIS_XMWA, model->get_AnalysisType());
    // Moving on to another strategy must not take the option back; only the type changes.
    EXPECT_TRUE(model->get_OptionStatus(DO_UNIK_CELL_LEVEL_STATS, 0));
    select_strategy(*model, ST_RNOV);
    EXPECT_EQ(ANALYSIS_RNOV, model->get_AnalysisType());
    select_strategy(*model, ST_RWOV);
    EXPECT_EQ(ANALYSIS_RWOV, model->get_AnalysisType());
}

TEST(ParamsLogic, ShapeAndIntensityRadiosStoreTheirValueInTheirParameterOnly) {
    for (std::size_t r = 0; r < SHAPE_ROW_COUNT; ++r) {
        auto model = new_model();
        auto const fresh = new_model();
        // Start from a value no radio stands for, so that every click changes it.
        model->set_IntegerProperty(SHAPE_ROWS[r].parameter, 7);
        // The result is true because the value changed, from 7 to that of the radio.
        EXPECT_TRUE(apply_shape_row(*model, static_cast<enumShapeRow>(r))) << SHAPE_ROWS[r].radio;
        EXPECT_EQ(SHAPE_ROWS[r].value, model->get_IntegerProperty(SHAPE_ROWS[r].parameter, 0));
        // Several radios write the same parameter, so those rows are passed over; all the other
        // shape parameters must still match the untouched model.
        for (SShapeRow const& other : SHAPE_ROWS)
            if (other.parameter != SHAPE_ROWS[r].parameter) {
                EXPECT_EQ(fresh->get_IntegerProperty(other.parameter, 0),
                          model->get_IntegerProperty(other.parameter, 0))
                    << SHAPE_ROWS[r].radio << " " << other.radio;
            }
        // A shape or intensity radio does not select the strategy it belongs to.
        EXPECT_EQ(fresh->get_AnalysisType(), model->get_AnalysisType());
    }
}

TEST(ParamsLogic, KernelChoicesPointSourceAndResistance) {
    auto model = new_model();
    struct Function {
        wxString text;
        // Gaussian comes last because its number is 0: it has to replace the 2 left by
        // Exponential, so a call that stored nothing would be caught.
        int stored;
    } const functions[] = {{"Linear", 1}, {"Exponential", 2}, {"Gaussian", 0}};
    for (Function const& f : functions) {
        store_kernel_function(*model, f.text);
        EXPECT_EQ(f.stored, model->get_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 0)) << f.text;
    }
    // The exception is caught by hand because its message is checked too, which EXPECT_THROW alone
    // cannot do. ADD_FAILURE covers the case where the unknown name is accepted.
    try {
        store_kernel_function(*model, "Cubic");
        ADD_FAILURE() << "no exception";
    } catch (qtr_exception const& e) {
        EXPECT_EQ(L"Unexpected error: bad function selection", e.message);
    }
    store_kernel_type(*model, "Resistant");
    EXPECT_EQ(1, model->get_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 0));
    store_kernel_type(*model, "Standard");
    EXPECT_EQ(0, model->get_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 0));

    model->set_StringProperty(PUPP_GRID_INFO, L"g.tif, x");
    model->set_StringProperty(PUPP_TABLE_PATH, L"/t/p.qpt");
    // The result follows the flag in both calls, true for the grid and false for the table.
    // Switching leaves both stored sources in place, so going back does not mean choosing the file
    // again.
    EXPECT_TRUE(select_point_source(*model, true));
    EXPECT_FALSE(select_point_source(*model, false));
    EXPECT_EQ(L"g.tif, x", model->get_StringProperty(PUPP_GRID_INFO, 0));
    EXPECT_EQ(L"/t/p.qpt", model->get_StringProperty(PUPP_TABLE_PATH, 0));

    store_resistance(*model, true, false);
    EXPECT_TRUE(model->get_OptionStatus(xUSE_RESISTANCE_TABLE, 0));
    EXPECT_FALSE(model->get_OptionStatus(xUSE_RESISTANCE_GRID, 0));
    // Each call writes both options. If the table were left on here, both would be on; in the
    // opposite direction a grid left on would win at the next refresh and hide the choice of the
    // table.
    store_resistance(*model, false, true);
    EXPECT_FALSE(model->get_OptionStatus(xUSE_RESISTANCE_TABLE, 0));
    EXPECT_TRUE(model->get_OptionStatus(xUSE_RESISTANCE_GRID, 0));
}

TEST(ParamsLogic, TheNeighbourRuleFollowsTheFourCellRadio) {
    auto model = new_model();
    store_neighbour_rule(*model, true);
    EXPECT_EQ(4, model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0));
    // Anything but the four-cell radio stores 8, so the 4 from the call before is overwritten and
    // no third rule can result.
    store_neighbour_rule(*model, false);
    EXPECT_EQ(8, model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0));
}

} // namespace
