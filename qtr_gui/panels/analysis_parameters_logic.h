#pragma once

// The analysis-parameters page as data, and what its clicks store and its refresh reads,
// callable without a window. The page applies these to its controls.

#include "core/model/model_ids.h"

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace qtr {

class IModel_CAT;

namespace params {

// Window ids of the page's controls, each its own within the page. The ids of one kind
// run in the order of their tables below, so that one range binds them.
enum : int {
    ID_SCROLLEDWINDOW = 12000,
    ID_RAD_4_CELL_RULE,
    ID_RAD_8_CELL_RULE,
    ID_RAD_RULE_NONE, // hidden
    ID_CHK_SAVE_AUTOMATIC,
    ID_FILEPICKERCTRL,
    ID_LBL_XUPT_GRID_PATH,
    ID_BTN_CHANGE_GRID_XUPT,
    ID_LBL_XUNI_OUTPUT_TILE_NAME,
    ID_TXT_XUNI_OUTPUT_TILE_NAME,
    ID_LBL_PUPP_GRID_PATH,
    ID_BTN_CHANGE_GRID_PUPP,
    ID_LBL_PUPP_TABLE_PATH,
    ID_BTN_CHANGE_TABLE_PUPP,
    ID_RAD_USE_GRID_PUPP,
    ID_RAD_USE_POINTS_TABLE_PUPP,
    ID_RAD_PUPP_SOURCE_NONE, // hidden
    ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE,
    ID_DROP_UNIFORM_POINTS_KERNEL_TYPE,
    ID_RAD_RESISTANCE_TABLE,
    ID_EDT_RESISTANCE_TABLE,
    ID_BTN_RESISTANCE_TABLE,
    ID_RAD_RESISTANCE_GRID,
    ID_EDT_RESISTANCE_GRID,
    ID_BTN_RESISTANCE_GRID,
    ID_RAD_RESISTANCE_NONE, // hidden
    // One hidden radio closing each shape and intensity group.
    ID_RAD_SHAPE_NONE_XMWA,
    ID_RAD_SHAPE_NONE_PUPP,
    ID_RAD_SHAPE_NONE_RNOV,
    ID_RAD_SHAPE_NONE_RWOV,
    ID_RAD_INTENSITY_NONE,
    ID_FIRST_STRATEGY = 12100,     // + strategy
    ID_FIRST_STRATEGY_OFF = 12120, // + strategy: the hidden partner
    ID_FIRST_OPTION = 12200,       // + option row
    ID_FIRST_VALUE_BUTTON = 12300, // + value row
    ID_FIRST_VALUE_LABEL = 12340,  // + value row, for the rows whose label is a static text
    ID_FIRST_SHAPE_RADIO = 12400,  // + shape row
};

// The eight strategies, in the order of the form.
enum enumStrategy : std::size_t {
    ST_NSTD,
    ST_XUPT,
    ST_XUNI,
    ST_XMWA,
    ST_PUPP,
    ST_RNOV,
    ST_RWOV,
    ST_UNIK,
    STRATEGY_COUNT
};

struct SStrategy {
    char const* label;
    char const* name;
    char const* tip;
    enumAnalysisType type;
    char const* partner; // the hidden radio that stands for "off"
};
extern std::array<SStrategy, STRATEGY_COUNT> const STRATEGIES;

// The level check boxes and "Generate patch ID file", in the order a click stores them.
struct SOption {
    int option;
    char const* name;
    char const* label;
    enumStrategy group;
    bool hidden;
};
constexpr std::size_t OPTION_COUNT = 27;
extern std::array<SOption, OPTION_COUNT> const OPTIONS;

// The value buttons, in the order of the form.
enum enumValueRow : std::size_t {
    VB_XUNI_SIDE_LENGTH,
    VB_XUNI_MAX_BORDER,
    VB_XMWA_CIRCLE_RADIUS,
    VB_XMWA_SQUARE_SIDE,
    VB_XMWA_HEXAGON_RADIUS,
    VB_XMWA_MAX_BORDER,
    VB_PUPP_CIRCLE_RADIUS,
    VB_PUPP_SQUARE_SIDE,
    VB_PUPP_HEXAGON_RADIUS,
    VB_PUPP_MAX_BORDER,
    VB_RNOV_CIRCLE_RADIUS,
    VB_RNOV_SQUARE_SIDE,
    VB_RNOV_SAMPLE_COUNT,
    VB_RNOV_MAX_BORDER,
    VB_RWOV_CIRCLE_RADIUS,
    VB_RWOV_SQUARE_SIDE,
    VB_RWOV_SAMPLE_COUNT,
    VB_RWOV_MAX_BORDER,
    VB_UNIK_BANDWIDTH,
    VB_UNIK_PERCENTAGE,
    VB_UNIK_CELL_DISTANCE,
    VALUE_ROW_COUNT
};

struct SValueRow {
    char const* button;
    int parameter;
    char const* title;
    char const* label;       // window name of the value label
    int label_id;            // its window id
    char const* placeholder; // the label's text until the first refresh
    char const* sentence;    // written by the refresh
    char const* edited;      // written after an edit
    char const* error;
};
extern std::array<SValueRow, VALUE_ROW_COUNT> const VALUE_ROWS;

// The radios of the shape-radio rule.
enum enumShapeRow : std::size_t {
    SR_XMWA_ROUND,
    SR_XMWA_SQUARE,
    SR_XMWA_HEXAGON,
    SR_PUPP_ROUND,
    SR_PUPP_SQUARE,
    SR_PUPP_HEXAGON,
    SR_RNOV_ROUND,
    SR_RNOV_SQUARE,
    SR_RWOV_ROUND,
    SR_RWOV_SQUARE,
    SR_INTENSITY_PERCENT,
    SR_INTENSITY_COUNT,
    SHAPE_ROW_COUNT
};

struct SShapeRow {
    char const* radio;
    int parameter;
    int value;
    int partner_id; // the group's hidden radio
};
extern std::array<SShapeRow, SHAPE_ROW_COUNT> const SHAPE_ROWS;

// What differs between the two random-points groups.
struct SRandomGroup {
    enumStrategy strategy;
    enumShapeRow round, square;
    enumValueRow circle, side, samples, border;
    int shape_none_id;
    char const* shape_none;
};
extern std::array<SRandomGroup, 2> const RANDOM_GROUPS;

constexpr int window_id(enumStrategy s) {
    return ID_FIRST_STRATEGY + static_cast<int>(s);
}
constexpr int partner_id(enumStrategy s) {
    return ID_FIRST_STRATEGY_OFF + static_cast<int>(s);
}
constexpr int option_id(std::size_t row) {
    return ID_FIRST_OPTION + static_cast<int>(row);
}
constexpr int button_id(enumValueRow r) {
    return ID_FIRST_VALUE_BUTTON + static_cast<int>(r);
}
constexpr int shape_id(enumShapeRow r) {
    return ID_FIRST_SHAPE_RADIO + static_cast<int>(r);
}

// The kernel choices' items, in their order.
extern std::array<char const*, 3> const KERNEL_FUNCTIONS;
extern std::array<char const*, 2> const KERNEL_TYPES;

// One control as a refresh leaves it. Radios are only ever switched on: a radio whose
// group is to show none on is represented by its group's hidden radio.
enum class enumShowKind { CHECK, RADIO_ON, LABEL, FIELD, CHOICE, PATH };
struct SShow {
    SShow(int id_, wxString name_, enumShowKind kind_)
        : id(id_), name(std::move(name_)), kind(kind_) {}
    int id;
    wxString name;
    enumShowKind kind;
    bool on = false; // CHECK
    wxString text;   // LABEL, FIELD, PATH
    wxString tip;    // FIELD
    int choice = 0;  // CHOICE
};

// Everything a refresh writes, in the order it writes it.
std::vector<SShow> show_page(IModel_CAT& model);

// The sentences of a value row.
wxString refreshed_sentence(enumValueRow row, double value);
wxString edited_sentence(enumValueRow row, double value);

// What a click stores.
void store_neighbour_rule(IModel_CAT& model, bool four_on);
// Every option from its box's state, in table order.
void store_options(IModel_CAT& model, std::array<bool, OPTION_COUNT> const& states);
void select_strategy(IModel_CAT& model, enumStrategy strategy);
// The shape-radio rule: stores the value, reads it back and answers whether the radio is
// to be on.
bool apply_radio_value(IModel_CAT& model, int parameter, int value);
bool apply_shape_row(IModel_CAT& model, enumShapeRow row);
// Stores the point source and answers the source read back (true: grid).
bool select_point_source(IModel_CAT& model, bool grid);
// Throws for a text that is none of the kernel functions.
void store_kernel_function(IModel_CAT& model, wxString const& text);
void store_kernel_type(IModel_CAT& model, wxString const& text);
void store_resistance(IModel_CAT& model, bool table_on, bool grid_on);

} // namespace params
} // namespace qtr
