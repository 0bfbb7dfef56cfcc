/*
 * Holds the fixed tables of the analysis-parameters page and the functions that move state between
 * that page and the model. For a refresh, show_page reads the model and turns what it finds into
 * an ordered list of control states, using the tables for ids, names and sentences. For a click,
 * the store, select and apply functions write into the model, and some read the value back so the
 * caller can see what was kept. The tables are indexed directly by the header's enumerators, so a
 * row's position is also its identity and part of its window id.
 */
#include "qtr_gui/panels/analysis_parameters_logic.h"

#include "core/model/model_cat.h"
#include "core/services/qtr_exception.h"
#include "qtr_gui/panels/choosers.h"

#include <wx/intl.h>

namespace qtr {
namespace params {

namespace {
// Shared as the tip of the six tile, window and point strategies; the first and last rows of
// STRATEGIES carry tips of their own.
char const* const SINGLE_ONLY =
    "This option works only with single landscapes (no batch processing).";
// Gives ids only to value rows whose label is a static text; rows whose sentence is a radio's
// caption use shape_id instead. VB_XUNI_MAX_BORDER is row 1, so its label gets 12340 + 1 = 12341.
// Because the id includes the row number, the radio rows leave gaps in this range.
constexpr int static_label(enumValueRow row) {
    return ID_FIRST_VALUE_LABEL + static_cast<int>(row);
}
} // namespace

// Rows must stay in enumStrategy order, since STRATEGIES[st] is read by enumerator and window_id
// and partner_id add the same number. ST_XMWA is 3, so its radio is 12103 and its hidden partner
// 12123.
std::array<SStrategy, STRATEGY_COUNT> const STRATEGIES = {{
    {"No sampling", "ID_RAD_SAMPLING_NONE", "Input is analyzed as one landscape", ANALYSIS_NSTD,
     "ID_RAD_SAMPLING_NONE_OFF"},
    {"User provided tiles", "ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES", SINGLE_ONLY,
     ANALYSIS_XUPT, "ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES_OFF"},
    {"Uniform tiles", "ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM", SINGLE_ONLY, ANALYSIS_XUNI,
     "ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM_OFF"},
    {"Moving window", "ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW", SINGLE_ONLY, ANALYSIS_XMWA,
     "ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW_OFF"},
    {"User provided points", "ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS", SINGLE_ONLY,
     ANALYSIS_PUPP, "ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS_OFF"},
    {"Random points without overlap", "ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP",
     SINGLE_ONLY, ANALYSIS_RNOV, "ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP_OFF"},
    {"Random points with overlap", "ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP",
     SINGLE_ONLY, ANALYSIS_RWOV, "ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP_OFF"},
    {"Cell metrics", "ID_CHK_CELL_METRICS_UNIFORM_POINTS",
     "Selecting this option will de-select all choices in the patch parameters.", ANALYSIS_UNIK,
     "ID_CHK_CELL_METRICS_UNIFORM_POINTS_OFF"},
}};

// Builds the four level rows of one strategy. G is pasted into the option constant and the window
// name, so XUNI yields DO_XUNI_CELL_LEVEL_STATS and "ID_CHK_CELL_METRICS_XUNI", while g is the
// enumerator the rows are grouped by. The final true marks the cell row as hidden. The last row
// has no trailing comma, which the place of use must supply.
#define QTR_LEVELS(G, g)                                                                           \
    {DO_##G##_CELL_LEVEL_STATS, "ID_CHK_CELL_METRICS_" #G, "Cell metrics", g, true},               \
        {DO_##G##_PATCH_LEVEL_STATS, "ID_CHK_PATCH_METRICS_" #G, "Patch metrics", g, false},       \
        {DO_##G##_CLASS_LEVEL_STATS, "ID_CHEK_CLASS_METRICS_" #G, "Class metrics", g, false}, {    \
        DO_##G##_LANDS_LEVEL_STATS, "ID_CHK_LANDSCAPE_METRICS_" #G, "Landscape metrics", g, false  \
    }

// The 27 rows are five strategies' worth of four (NSTD, XUPT, XUNI, PUPP, RNOV and RWOV make six,
// giving 24), plus the patch ID file and two XMWA rows. ST_XMWA is written out because it has only
// class and landscape levels, and ST_UNIK has no row. Moving a row changes its option_id and the
// position its state must have in store_options.
std::array<SOption, OPTION_COUNT> const OPTIONS = {{
    QTR_LEVELS(NSTD, ST_NSTD),
    {GENERATE_PATCH_ID_FILE, "ID_CHK_GENERATE_PATCH_ID_FILE", "Generate patch ID file", ST_NSTD,
     false},
    QTR_LEVELS(XUPT, ST_XUPT),
    QTR_LEVELS(XUNI, ST_XUNI),
    {DO_XMWA_CLASS_LEVEL_STATS, "ID_CHEK_CLASS_METRICS_XMWA", "Class metrics", ST_XMWA, false},
    {DO_XMWA_LANDS_LEVEL_STATS, "ID_CHK_LANDSCAPE_METRICS_XMWA", "Landscape metrics", ST_XMWA,
     false},
    QTR_LEVELS(PUPP, ST_PUPP),
    QTR_LEVELS(RNOV, ST_RNOV),
    QTR_LEVELS(RWOV, ST_RWOV),
}};
#undef QTR_LEVELS

namespace {
// Title and error text are shared by the five border rows, so a change here reaches all of them.
char const* const BORDER_TITLE = "Changing acceptable background percent";
char const* const BORDER_ERROR = "Wrong entry for border percentage: please try again";
char const* const ROUND_TITLE = "Changing circle radius";
char const* const ROUND_ERROR = "Wrong entry for circle radius: please try again";
// The format must take exactly one floating-point argument, because both sentence functions pass
// one double. A radius of 30 reads "Round with a radius of 30.00 meters."
char const* const ROUND_SENTENCE = "Round with a radius of %.2f meters.";
char const* const ROUND_PLACEHOLDER = "Round with a radius of ? m.";
char const* const SQUARE_TITLE = "Changing square side size";
char const* const SQUARE_ERROR = "Wrong entry for square side size: please try again";
char const* const SQUARE_SENTENCE = "Square with a side length of %.2f meters.";
char const* const SQUARE_PLACEHOLDER = "Square with a side length of ? m.";
char const* const HEXAGON_TITLE = "Changing hexagon radius";
char const* const HEXAGON_ERROR = "Wrong entry for hexagon radius: please try again";
char const* const HEXAGON_SENTENCE = "Hexagon with a radius of %.2f meters.";
char const* const HEXAGON_PLACEHOLDER = "Hexagon with  a radius of ? m.";
// The doubled percent sign prints as one after formatting, so 25 gives "Accept tiles with a
// maximum 25.00% of border / nodata."
char const* const TILES_BORDER = "Accept tiles with a maximum %.2f%% of border / nodata.";
// Has a single percent sign because this text does not go through wxString::Format here; passing
// it there would make the sign start a conversion.
char const* const TILES_BORDER_PLACEHOLDER = "Accept tiles with a maximum ?% of border / nodata.";
char const* const WINDOWS_BORDER = "Accept windows with a maximum %.2f%% of border / nodata.";
char const* const WINDOWS_BORDER_PLACEHOLDER =
    "Accept windows with a maximum ?% of border / nodata.";
char const* const SAMPLES_TITLE = "Changing sample count";
char const* const SAMPLES_ERROR = "Wrong entry for sample count: please try again";
// The count is handled as a double like every other row's value, and %.0f hides the fraction: 250
// gives "Generate 250 samples."
char const* const SAMPLES_SENTENCE = "Generate %.0f samples.";
char const* const SAMPLES_PLACEHOLDER = "Generate ? samples";
} // namespace

// Fills the sentence and edited fields with one text, for rows that read the same after a refresh
// and after an edit.
#define QTR_SAME(s) s, s
// Row order must follow enumValueRow. The label id is either static_label of the row itself or the
// shape_id of the radio whose caption carries the sentence, and in the second case the label name
// must equal that radio's name in SHAPE_ROWS. Only the last row has differing sentences: a
// distance of 12.5 shows as 12.5 after a refresh and as 12.50 after an edit.
std::array<SValueRow, VALUE_ROW_COUNT> const VALUE_ROWS = {{
    {"ID_BTN_XUNI_SIDE_LENGTH", TILE_SIZE_XUNI, "Changing tile side length",
     "ID_LBL_XUNI_SIDE_LENGTH", static_label(VB_XUNI_SIDE_LENGTH), "Use a side length of ? meters.",
     QTR_SAME("Use a side length of %.2f meters."), "Wrong entry for tile side: please try again"},
    {"ID_BTN_XUNI_MAX_BORDER", BORDER_PERCENT_XUNI, BORDER_TITLE, "ID_LBL_XUNI_MAX_BORDER",
     static_label(VB_XUNI_MAX_BORDER), TILES_BORDER_PLACEHOLDER, QTR_SAME(TILES_BORDER),
     BORDER_ERROR},
    {"ID_BTN_KS_ROUND_XMWA", KERNEL_CIRCLE_RADIUS_XMWA, ROUND_TITLE, "ID_RAD_KS_ROUND_XMWA",
     shape_id(SR_XMWA_ROUND), ROUND_PLACEHOLDER, QTR_SAME(ROUND_SENTENCE), ROUND_ERROR},
    {"ID_BTN_KS_SQUARE_XMWA", KERNEL_SQUARE_SIDE_XMWA, SQUARE_TITLE, "ID_RAD_KS_SQUARE_XMWA",
     shape_id(SR_XMWA_SQUARE), SQUARE_PLACEHOLDER, QTR_SAME(SQUARE_SENTENCE), SQUARE_ERROR},
    {"ID_BTN_HEXAGON_RADIUS_CHANGE", KERNEL_HEXAGON_RADIUS_XMWA, HEXAGON_TITLE,
     "ID_RAD_KS_HEXAGON_XMWA", shape_id(SR_XMWA_HEXAGON), HEXAGON_PLACEHOLDER,
     QTR_SAME(HEXAGON_SENTENCE), HEXAGON_ERROR},
    {"ID_BTN_XMWA_MAX_BORDER", BORDER_PERCENT_XMWA, BORDER_TITLE, "ID_LBL_XMWA_MAX_BORDER",
     static_label(VB_XMWA_MAX_BORDER), WINDOWS_BORDER_PLACEHOLDER, QTR_SAME(WINDOWS_BORDER),
     BORDER_ERROR},
    {"ID_BTN_KS_ROUND_PUPP", KERNEL_CIRCLE_RADIUS_PUPP, ROUND_TITLE, "ID_RAD_KS_ROUND_PUPP",
     shape_id(SR_PUPP_ROUND), ROUND_PLACEHOLDER, QTR_SAME(ROUND_SENTENCE), ROUND_ERROR},
    {"ID_BTN_KS_SQUARE_PUPP", KERNEL_SQUARE_SIDE_PUPP, SQUARE_TITLE, "ID_RAD_KS_SQUARE_PUPP",
     shape_id(SR_PUPP_SQUARE), SQUARE_PLACEHOLDER, QTR_SAME(SQUARE_SENTENCE), SQUARE_ERROR},
    {"ID_BTN_HEXAGON_RADIUS_CHANGE_PUPP", KERNEL_HEXAGON_RADIUS_PUPP, HEXAGON_TITLE,
     "ID_RAD_KS_HEXAGON_PUPP", shape_id(SR_PUPP_HEXAGON), HEXAGON_PLACEHOLDER,
     QTR_SAME(HEXAGON_SENTENCE), HEXAGON_ERROR},
    {"ID_BTN_MAX_BORDER_PUPP", BORDER_PERCENT_PUPP, BORDER_TITLE, "ID_LBL_MAX_BORDER_PUPP",
     static_label(VB_PUPP_MAX_BORDER), TILES_BORDER_PLACEHOLDER, QTR_SAME(TILES_BORDER),
     BORDER_ERROR},
    {"ID_BTN_KS_ROUND_RNOV", KERNEL_CIRCLE_RADIUS_RNOV, ROUND_TITLE, "ID_RAD_KS_ROUND_RNOV",
     shape_id(SR_RNOV_ROUND), ROUND_PLACEHOLDER, QTR_SAME(ROUND_SENTENCE), ROUND_ERROR},
    {"ID_BTN_KS_SQUARE_RNOV", KERNEL_SQUARE_SIDE_RNOV, SQUARE_TITLE, "ID_RAD_KS_SQUARE_RNOV",
     shape_id(SR_RNOV_SQUARE), SQUARE_PLACEHOLDER, QTR_SAME(SQUARE_SENTENCE), SQUARE_ERROR},
    {"ID_BTN_SAMPLE_COUNT_RNOV", SAMPLE_COUNT_RNOV, SAMPLES_TITLE, "ID_LBL_SAMPLE_COUNT_RNOV",
     static_label(VB_RNOV_SAMPLE_COUNT), SAMPLES_PLACEHOLDER, QTR_SAME(SAMPLES_SENTENCE),
     SAMPLES_ERROR},
    {"ID_BTN_RNOV_MAX_BORDER", BORDER_PERCENT_RNOV, BORDER_TITLE, "ID_LBL_RNOV_MAX_BORDER",
     static_label(VB_RNOV_MAX_BORDER), WINDOWS_BORDER_PLACEHOLDER, QTR_SAME(WINDOWS_BORDER),
     BORDER_ERROR},
    {"ID_BTN_KS_ROUND_RWOV", KERNEL_CIRCLE_RADIUS_RWOV, ROUND_TITLE, "ID_RAD_KS_ROUND_RWOV",
     shape_id(SR_RWOV_ROUND), ROUND_PLACEHOLDER, QTR_SAME(ROUND_SENTENCE), ROUND_ERROR},
    {"ID_BTN_KS_SQUARE_RWOV", KERNEL_SQUARE_SIDE_RWOV, SQUARE_TITLE, "ID_RAD_KS_SQUARE_RWOV",
     shape_id(SR_RWOV_SQUARE), SQUARE_PLACEHOLDER, QTR_SAME(SQUARE_SENTENCE), SQUARE_ERROR},
    {"ID_BTN_SAMPLE_COUNT_RWOV", SAMPLE_COUNT_RWOV, SAMPLES_TITLE, "ID_LBL_SAMPLE_COUNT_RWOV",
     static_label(VB_RWOV_SAMPLE_COUNT), SAMPLES_PLACEHOLDER, QTR_SAME(SAMPLES_SENTENCE),
     SAMPLES_ERROR},
    {"ID_BTN_RWOV_MAX_BORDER", BORDER_PERCENT_RWOV, BORDER_TITLE, "ID_LBL_RWOV_MAX_BORDER",
     static_label(VB_RWOV_MAX_BORDER), WINDOWS_BORDER_PLACEHOLDER, QTR_SAME(WINDOWS_BORDER),
     BORDER_ERROR},
    {"ID_BTN_UNIFORM_SAMPLE_BANDWIDTH", UNIPOINTS_BANDWIDTH, "Changing bandwidth",
     "wxID_UNIFORM_POINTS_BANDWIDTH", static_label(VB_UNIK_BANDWIDTH),
     "Use a kernel radius of ? meters", QTR_SAME("Use a kernel radius of %.2f meters."),
     "Wrong entry for bandwidth: please try again"},
    {"ID_BTN_UNIFORM_SAMPLING_INTENSITY_PERCENT", UNIPOINTS_PERCENTAGE,
     "Changing percentage of landscape", "ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT",
     shape_id(SR_INTENSITY_PERCENT), "Sample ?% of landscape.",
     QTR_SAME("Sample %.2f%% of landscape."), "Wrong entry for percentage: please try again"},
    {"ID_BTN_UNIFORM_SAMPLING_INTENSITY_COUNT", UNIPOINTS_CELL_DISTANCE,
     "Changing sampling distance", "ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT",
     shape_id(SR_INTENSITY_COUNT), "Sample cells every ? meters.",
     "Sample cells every %.1f meters.", "Sample cells every %.2f meters.",
     "Wrong entry for distance: please try again"},
}};
#undef QTR_SAME

// Follows enumShapeRow, since shape_id and the lookups use the enumerator as index. For kernel
// shapes the stored value is 0 for square, 1 for round and 2 for hexagon, so it does not match the
// row order. Rows with the same parameter form one group and must name the same hidden partner.
std::array<SShapeRow, SHAPE_ROW_COUNT> const SHAPE_ROWS = {{
    {"ID_RAD_KS_ROUND_XMWA", KERNEL_SHAPE_XMWA, 1, ID_RAD_SHAPE_NONE_XMWA},
    {"ID_RAD_KS_SQUARE_XMWA", KERNEL_SHAPE_XMWA, 0, ID_RAD_SHAPE_NONE_XMWA},
    {"ID_RAD_KS_HEXAGON_XMWA", KERNEL_SHAPE_XMWA, 2, ID_RAD_SHAPE_NONE_XMWA},
    {"ID_RAD_KS_ROUND_PUPP", KERNEL_SHAPE_PUPP, 1, ID_RAD_SHAPE_NONE_PUPP},
    {"ID_RAD_KS_SQUARE_PUPP", KERNEL_SHAPE_PUPP, 0, ID_RAD_SHAPE_NONE_PUPP},
    {"ID_RAD_KS_HEXAGON_PUPP", KERNEL_SHAPE_PUPP, 2, ID_RAD_SHAPE_NONE_PUPP},
    {"ID_RAD_KS_ROUND_RNOV", KERNEL_SHAPE_RNOV, 1, ID_RAD_SHAPE_NONE_RNOV},
    {"ID_RAD_KS_SQUARE_RNOV", KERNEL_SHAPE_RNOV, 0, ID_RAD_SHAPE_NONE_RNOV},
    {"ID_RAD_KS_ROUND_RWOV", KERNEL_SHAPE_RWOV, 1, ID_RAD_SHAPE_NONE_RWOV},
    {"ID_RAD_KS_SQUARE_RWOV", KERNEL_SHAPE_RWOV, 0, ID_RAD_SHAPE_NONE_RWOV},
    {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT", UNIPOINTS_INTENSITY_TYPE, 1,
     ID_RAD_INTENSITY_NONE},
    {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT", UNIPOINTS_INTENSITY_TYPE, 2, ID_RAD_INTENSITY_NONE},
}};

// The refresh uses only round, square and shape_none from these rows. The hidden radio's id is
// taken from SHAPE_ROWS there, so shape_none_id has to agree with the partner_id of both shape
// rows.
std::array<SRandomGroup, 2> const RANDOM_GROUPS = {{
    {ST_RNOV, SR_RNOV_ROUND, SR_RNOV_SQUARE, VB_RNOV_CIRCLE_RADIUS, VB_RNOV_SQUARE_SIDE,
     VB_RNOV_SAMPLE_COUNT, VB_RNOV_MAX_BORDER, ID_RAD_SHAPE_NONE_RNOV, "ID_RAD_KS_NONE_RNOV"},
    {ST_RWOV, SR_RWOV_ROUND, SR_RWOV_SQUARE, VB_RWOV_CIRCLE_RADIUS, VB_RWOV_SQUARE_SIDE,
     VB_RWOV_SAMPLE_COUNT, VB_RWOV_MAX_BORDER, ID_RAD_SHAPE_NONE_RWOV, "ID_RAD_KS_NONE_RWOV"},
}};

// The position of an item is the number kept in the model, so reordering the texts would change
// the meaning of stored values.
std::array<char const*, 3> const KERNEL_FUNCTIONS = {{"Gaussian", "Linear", "Exponential"}};
std::array<char const*, 2> const KERNEL_TYPES = {{"Standard", "Resistant"}};

// Translation comes first and formatting second, so a translated sentence must keep the same
// conversion and any doubled percent sign. The row is used as an index without a check and must be
// below VALUE_ROW_COUNT.
wxString refreshed_sentence(enumValueRow row, double value) {
    return wxString::Format(wxGetTranslation(VALUE_ROWS[row].sentence), value);
}

// Differs from refreshed_sentence only in the field it reads, which matters for
// VB_UNIK_CELL_DISTANCE alone.
wxString edited_sentence(enumValueRow row, double value) {
    return wxString::Format(wxGetTranslation(VALUE_ROWS[row].edited), value);
}

namespace {

// Builds the refresh, one control after another.
class CShowList {
public:
    // Keeps a reference to the model, which must therefore outlive this object.
    explicit CShowList(IModel_CAT& model) : m(model) {}

    // The option is read from the model at the moment of the call, so the entry is a snapshot and
    // does not follow later changes.
    void check(int id, wxString const& name, int option) {
        SShow s(id, name, enumShowKind::CHECK);
        s.on = m.get_OptionStatus(option, 0);
        list.push_back(s);
    }
    // A radio group: the first radio whose flag is on, else the group's hidden radio.
    void radios(std::vector<std::pair<int, wxString>> const& group, std::vector<bool> const& on,
                int none_id, wxString const& none_name) {
        // Every flag that is on adds an entry, in group order, so two flags that are on give two
        // RADIO_ON entries. The hidden radio is added only if none was on; without it, a group
        // with nothing chosen would leave no entry in the list. The flags must be at least as many
        // as the radios.
        bool any = false;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (on[i]) {
                list.emplace_back(group[i].first, group[i].second, enumShowKind::RADIO_ON);
                any = true;
            }
        if (!any)
            list.emplace_back(none_id, none_name, enumShowKind::RADIO_ON);
    }
    // Handles groups whose two rows share one parameter; the parameter and the hidden radio's id
    // are both read from row a. Any stored value that matches neither row selects the hidden
    // radio. For the PUPP pair, 1 is round and 0 is square, so a stored 2 ends at
    // ID_RAD_SHAPE_NONE_PUPP.
    void shape(enumShapeRow a, enumShapeRow b, wxString const& none_name) {
        int const v = m.get_IntegerProperty(SHAPE_ROWS[a].parameter, 0);
        radios({{shape_id(a), SHAPE_ROWS[a].radio}, {shape_id(b), SHAPE_ROWS[b].radio}},
               {v == SHAPE_ROWS[a].value, v == SHAPE_ROWS[b].value}, SHAPE_ROWS[a].partner_id,
               none_name);
    }
    void label(int id, wxString const& name, wxString const& text) {
        SShow s(id, name, enumShowKind::LABEL);
        s.text = text;
        list.push_back(s);
    }
    // The label id may belong to a radio, in which case the LABEL entry sets that radio's caption
    // and says nothing about whether it is on.
    void sentence(enumValueRow row) {
        label(VALUE_ROWS[row].label_id, VALUE_ROWS[row].label,
              refreshed_sentence(row, m.get_DoubleProperty(VALUE_ROWS[row].parameter, 0)));
    }
    void choice(int id, wxString const& name, int item) {
        SShow s(id, name, enumShowKind::CHOICE);
        s.choice = item;
        list.push_back(s);
    }
    // A read-only field in one of its forms.
    void field(int id, wxString const& name, wxString const& shown, wxString const& whole) {
        SShow s(id, name, enumShowKind::FIELD);
        s.text = shown;
        s.tip = whole;
        list.push_back(s);
    }
    // Each strategy is a group of one radio plus its partner, so one of the two is switched on at
    // every refresh. With all eight strategies shown and one matching type, that makes one real
    // radio and seven partners. The option scan then adds the boxes of this group, hidden ones
    // included; for ST_UNIK it finds none.
    void strategy(enumStrategy st, enumAnalysisType type) {
        SStrategy const& row = STRATEGIES[st];
        radios({{window_id(st), row.name}}, {type == row.type}, partner_id(st), row.partner);
        for (std::size_t i = 0; i < OPTION_COUNT; ++i)
            if (OPTIONS[i].group == st)
                check(option_id(i), OPTIONS[i].name, OPTIONS[i].option);
    }

    IModel_CAT& m;
    // Read and extended directly by show_page, which adds the path entry itself and returns the
    // finished list.
    std::vector<SShow> list;
};

} // namespace

// Uses only getters on the model, so a refresh does not store anything.
std::vector<SShow> show_page(IModel_CAT& model) {
    CShowList show(model);
    // A stored rule other than 4 or 8 turns both flags off, which selects ID_RAD_RULE_NONE.
    int const rule = model.get_IntegerProperty(NEIGHBORHOOD_RULE, 0);
    show.radios(
        {{ID_RAD_4_CELL_RULE, "ID_RAD_4_CELL_RULE"}, {ID_RAD_8_CELL_RULE, "ID_RAD_8_CELL_RULE"}},
        {rule == 4, rule == 8}, ID_RAD_RULE_NONE, "ID_RAD_RULE_NONE");
    show.check(ID_CHK_SAVE_AUTOMATIC, "ID_CHK_SAVE_AUTOMATIC", AUTO_SAVE_RESULTS);
    {
        SShow s(ID_FILEPICKERCTRL, "ID_FILEPICKERCTRL", enumShowKind::PATH);
        s.text = model.get_StringProperty(OUTPUT_FOLDER_PATH, 0);
        show.list.push_back(s);
    }

    // The strategies with their level boxes and the fields of their groups.
    enumAnalysisType const type = model.get_AnalysisType();
    show.strategy(ST_NSTD, type);
    // ST_XUNI is written before ST_XUPT although the enum has them the other way round. This
    // affects only the order of the entries, because each call finds its rows by enumerator.
    show.strategy(ST_XUNI, type);
    show.strategy(ST_XUPT, type);
    std::wstring const tiles = model.get_StringProperty(XUPT_GRID_INFO, 0);
    // The visible text is a shortened form, and the complete stored string goes into the tip.
    show.field(ID_LBL_XUPT_GRID_PATH, "ID_LBL_XUPT_GRID_PATH", batch_line_head(tiles), tiles);
    show.strategy(ST_XMWA, type);
    show.strategy(ST_PUPP, type);
    // The two flags are opposites, so one visible radio is always on and the hidden one is not
    // selected by a refresh.
    bool const use_grid = model.get_OptionStatus(PUPP_USE_GRID, 0);
    show.radios({{ID_RAD_USE_GRID_PUPP, "ID_RAD_USE_GRID_PUPP"},
                 {ID_RAD_USE_POINTS_TABLE_PUPP, "ID_RAD_USE_POINTS_TABLE_PUPP"}},
                {use_grid, !use_grid}, ID_RAD_PUPP_SOURCE_NONE, "ID_RAD_PUPP_SOURCE_NONE");
    std::wstring const points_grid = model.get_StringProperty(PUPP_GRID_INFO, 0);
    show.field(ID_LBL_PUPP_GRID_PATH, "ID_LBL_PUPP_GRID_PATH", batch_line_head(points_grid),
               points_grid);
    std::wstring const points_table = model.get_StringProperty(PUPP_TABLE_PATH, 0);
    show.field(ID_LBL_PUPP_TABLE_PATH, "ID_LBL_PUPP_TABLE_PATH", path_tail(points_table),
               points_table);
    show.strategy(ST_RNOV, type);
    show.strategy(ST_RWOV, type);

    // The shapes. A stored 2 switches the hidden moving-window hexagon on; the points'
    // hexagon is left as it is.
    {
        // Written out because shape() compares two rows only, and this group has a third that must
        // be recognised.
        int const v = model.get_IntegerProperty(KERNEL_SHAPE_XMWA, 0);
        show.radios({{shape_id(SR_XMWA_ROUND), SHAPE_ROWS[SR_XMWA_ROUND].radio},
                     {shape_id(SR_XMWA_SQUARE), SHAPE_ROWS[SR_XMWA_SQUARE].radio},
                     {shape_id(SR_XMWA_HEXAGON), SHAPE_ROWS[SR_XMWA_HEXAGON].radio}},
                    {v == 1, v == 0, v == 2}, ID_RAD_SHAPE_NONE_XMWA, "ID_RAD_KS_NONE_XMWA");
    }
    show.shape(SR_PUPP_ROUND, SR_PUPP_SQUARE, "ID_RAD_KS_NONE_PUPP");
    for (SRandomGroup const& g : RANDOM_GROUPS)
        show.shape(g.round, g.square, g.shape_none);

    // The sentences of every value label but those of the cell-based box.
    for (std::size_t r = 0; r < VB_UNIK_BANDWIDTH; ++r)
        show.sentence(static_cast<enumValueRow>(r));

    // The cell-based box.
    show.strategy(ST_UNIK, model.get_AnalysisType());
    // Values outside the list fall back to item 0: a stored 2 selects "Exponential", while 7 or -1
    // selects "Gaussian".
    int const function = model.get_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 0);
    show.choice(ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE, "ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE",
                function == 1 || function == 2 ? function : 0);
    // Any stored value but 0 counts as item 1, "Resistant", which matches how store_kernel_type
    // writes it.
    show.choice(ID_DROP_UNIFORM_POINTS_KERNEL_TYPE, "ID_DROP_UNIFORM_POINTS_KERNEL_TYPE",
                model.get_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 0) == 0 ? 0 : 1);
    // Both start as false because the getter reports through its second argument; if it leaves
    // that untouched, the option reads as off.
    bool table = false, grid = false;
    model.GetOptionStatus(xUSE_RESISTANCE_TABLE, table);
    model.GetOptionStatus(xUSE_RESISTANCE_GRID, grid);
    show.radios({{ID_RAD_RESISTANCE_TABLE, "ID_RAD_RESISTANCE_TABLE"},
                 {ID_RAD_RESISTANCE_GRID, "ID_RAD_RESISTANCE_GRID"}},
                {table, grid}, ID_RAD_RESISTANCE_NONE, "ID_RAD_RESISTANCE_NONE");
    // These three rows are 18 to 20, where the loop above stops. The last two write the captions
    // of the intensity radios, ids 12410 and 12411.
    show.sentence(VB_UNIK_BANDWIDTH);
    show.sentence(VB_UNIK_PERCENTAGE);
    show.sentence(VB_UNIK_CELL_DISTANCE);
    // Percent is stored as 1 and count as 2, so unlike the kernel shapes a stored 0 matches
    // neither and selects the hidden radio.
    show.shape(SR_INTENSITY_PERCENT, SR_INTENSITY_COUNT, "ID_RAD_INTENSITY_NONE");
    std::wstring const resistance_grid =
        model.get_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_GRID, 0);
    show.field(ID_EDT_RESISTANCE_GRID, "ID_EDT_RESISTANCE_GRID", batch_line_head(resistance_grid),
               resistance_grid);
    std::wstring const resistance_table =
        model.get_StringProperty(XCELL_CONNECTEDNESS_RESISTANCE_TABLE, 0);
    // The path is shown in full here, so text and tip are the same.
    show.field(ID_EDT_RESISTANCE_TABLE, "ID_EDT_RESISTANCE_TABLE", resistance_table,
               resistance_table);
    return show.list;
}

// Writes one of the two values that show_page recognises; there is no way to store "no rule" from
// here.
void store_neighbour_rule(IModel_CAT& model, bool four_on) {
    model.set_IntegerProperty(NEIGHBORHOOD_RULE, four_on ? 4 : 8);
}

// states[i] must belong to OPTIONS[i]: states[4], for example, is the patch ID file box with id
// 12204. All 27 options are overwritten, hidden ones too, so the caller has to fill in every
// element with the box's real state.
void store_options(IModel_CAT& model, std::array<bool, OPTION_COUNT> const& states) {
    for (std::size_t i = 0; i < OPTION_COUNT; ++i)
        model.set_OptionStatus(OPTIONS[i].option, states[i]);
}

// The cell-based strategy has no row in OPTIONS, so store_options never sets its level option. It
// is switched on here together with the type.
void select_strategy(IModel_CAT& model, enumStrategy strategy) {
    model.set_AnalysisType(STRATEGIES[strategy].type);
    if (strategy == ST_UNIK)
        model.set_OptionStatus(DO_UNIK_CELL_LEVEL_STATS, true);
}

// False means the model holds some other value after the write, so the radio should not be shown
// as on.
bool apply_radio_value(IModel_CAT& model, int parameter, int value) {
    model.set_IntegerProperty(parameter, value);
    return model.get_IntegerProperty(parameter, 0) == value;
}

// SR_XMWA_HEXAGON, for example, stores 2 under KERNEL_SHAPE_XMWA and succeeds if 2 is read back.
bool apply_shape_row(IModel_CAT& model, enumShapeRow row) {
    return apply_radio_value(model, SHAPE_ROWS[row].parameter, SHAPE_ROWS[row].value);
}

// The answer is the model's state and may differ from the argument, so the caller should set its
// radios from the result.
bool select_point_source(IModel_CAT& model, bool grid) {
    model.set_OptionStatus(PUPP_USE_GRID, grid);
    return model.get_OptionStatus(PUPP_USE_GRID, 0);
}

// Compares with the translated items, so the text must come from the same language that is active
// now. The index of the match is stored, "Linear" as 1, and the model is unchanged when no item
// matches and the exception is thrown.
void store_kernel_function(IModel_CAT& model, wxString const& text) {
    for (std::size_t i = 0; i < KERNEL_FUNCTIONS.size(); ++i)
        if (text == wxGetTranslation(KERNEL_FUNCTIONS[i])) {
            model.set_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, static_cast<int>(i));
            return;
        }
    throw qtr_exception(L"Unexpected error: ", L"bad function selection");
}

// Does not throw: any text other than the translated "Standard", an empty one included, is stored
// as 1.
void store_kernel_type(IModel_CAT& model, wxString const& text) {
    model.set_IntegerProperty(UNIPOINTS_KERNEL_TYPE,
                              text == wxGetTranslation(KERNEL_TYPES[0]) ? 0 : 1);
}

// The two options are written independently, and nothing here makes them exclude each other. Both
// off is a valid state, which the refresh shows through ID_RAD_RESISTANCE_NONE.
void store_resistance(IModel_CAT& model, bool table_on, bool grid_on) {
    model.SetOptionStatus(xUSE_RESISTANCE_TABLE, table_on);
    model.SetOptionStatus(xUSE_RESISTANCE_GRID, grid_on);
}

} // namespace params
} // namespace qtr
