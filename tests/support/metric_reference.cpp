// Writes the metric and parameter reference (Markdown) from the metric catalogue, the
// model's own checks of what each metric needs, and the defaults of a new model.
//
//   metric_reference OUTPUT_FILE      writes the reference
//   metric_reference --check FILE     exit 0 when FILE holds exactly what would be written
//
// Meanings, units and notes are kept here, one row per measure; everything else is read
// from the code, so the reference cannot fall behind the catalogue.

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/model/model_needs.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace qtr;

namespace {

// Drops all messages. reference() installs it while it builds models and runs their checks, so
// messages logged on the way do not reach the log that was in place.
class QuietLog : public ILog {
public:
    void Add(enumSeverityLevel, std::wstring const&) override {}
    void Add(enumSeverityLevel, TextList const&) override {}
    void Add(enumSeverityLevel, TextList::const_iterator, TextList::const_iterator) override {}
};

// One row of hand-written text for the reference. The note must be "" and not null when there is
// none, because reference() reads its first character to decide whether to list it. It carries no
// final full stop, as one is added on output.
struct Measure {
    const char* meaning;
    const char* unit;
    const char* note; // where the definition differs from the one users may know, or ""
};

// Keyed by caption without statistic suffix.
const std::map<std::string, Measure>& measures() {
    // Built on the first call and shared by later ones. The keys must match the catalogue's
    // captions exactly, apart from a statistic suffix: a caption that finds no row is written with
    // "?" as its meaning and unit.
    static const std::map<std::string, Measure> m = {
        {"LID", {"landscape (grid) the row belongs to", "name", ""}},
        {"PID", {"patch identifier", "number", ""}},
        {"TYPE",
         {"class of the row, by its name", "name",
          "classes without a descriptor table are named `cls_` and the class value"}},
        {"AREA", {"patch area", "ha", ""}},
        {"PERIM", {"patch perimeter", "m", ""}},
        {"GYRATE",
         {"radius of gyration", "m",
          "the mean distance of the patch's cell centres from the interpolated median "
          "centre of its rows and columns, not from its centroid; a single cell gives "
          "half a cell"}},
        {"PARA",
         {"perimeter-area ratio", "m/ha",
          "perimeter in metres per hectare of area, not metres per square metre"}},
        {"SHAPE", {"shape index", "none", ""}},
        {"FRAC", {"fractal dimension index", "none", ""}},
        {"CIRCLE", {"related circumscribing circle", "none", ""}},
        {"CONTIG", {"contiguity index", "none", ""}},
        {"CORE", {"core area", "ha", ""}},
        {"NCORE", {"number of core areas", "count", ""}},
        {"CAI", {"core area index", "%", ""}},
        {"PROX", {"proximity index", "none", ""}},
        {"SIMI", {"similarity index", "none", ""}},
        {"ENN", {"Euclidean nearest-neighbour distance", "m", ""}},
        {"ECON", {"edge contrast index", "%", ""}},
        {"CA", {"class area", "ha", ""}},
        {"PLAND", {"percentage of landscape", "%", ""}},
        {"NP", {"number of patches", "count", ""}},
        {"PD", {"patch density", "per 100 ha", ""}},
        {"LPI", {"largest patch index", "%", ""}},
        {"TE", {"total edge", "m", ""}},
        {"ED", {"edge density", "m/ha", ""}},
        {"LSI", {"landscape shape index", "none", ""}},
        {"NLSI", {"normalised landscape shape index", "none", ""}},
        {"PAFRAC", {"perimeter-area fractal dimension", "none", ""}},
        {"TCA", {"total core area", "ha", ""}},
        {"CPLAND", {"core area as a percentage of the landscape", "%", ""}},
        {"NDCA", {"number of disjunct core areas", "count", ""}},
        {"DCAD", {"disjunct core area density", "per 100 ha", ""}},
        {"DCORE", {"disjunct core area", "ha", ""}},
        {"CWED", {"contrast-weighted edge density", "m/ha", ""}},
        {"TECI", {"total edge contrast index", "%", ""}},
        {"CLUMPY", {"clumpiness index", "none", ""}},
        {"PLADJ", {"proportion of like adjacencies", "%", ""}},
        {"IJI", {"interspersion and juxtaposition index", "%", ""}},
        {"CONNECT", {"connectance index", "%", ""}},
        {"COHESION", {"patch cohesion index", "0 to 100", ""}},
        {"DIVISION", {"landscape division index", "proportion", ""}},
        {"MESH", {"effective mesh size", "ha", ""}},
        {"SPLIT", {"splitting index", "none", ""}},
        {"AI", {"aggregation index", "%", ""}},
        {"TA", {"total area", "ha", ""}},
        {"CONTAG", {"contagion index", "%", ""}},
        {"CONNECTEDNESS", {"connectedness", "none", "no selection page offers it"}},
        {"PR", {"patch richness", "count", ""}},
        {"PRD", {"patch richness density", "per 100 ha", ""}},
        {"RPR", {"relative patch richness", "%", ""}},
        {"SHDI", {"Shannon's diversity index", "none", ""}},
        {"SIDI", {"Simpson's diversity index", "none", ""}},
        {"MSIDI", {"modified Simpson's diversity index", "none", ""}},
        {"SHEI", {"Shannon's evenness index", "none", ""}},
        {"SIEI", {"Simpson's evenness index", "none", ""}},
        {"MSIEI", {"modified Simpson's evenness index", "none", ""}},
        {"TRAVERSABILITY", {"traversability index", "none", ""}},
        {"CONDUCTANCE", {"conductance index", "none", ""}},
        {"KSIMI", {"kernel similarity index", "none", ""}},
        {"KDIVI", {"kernel diversity index", "none", ""}},
        {"KEDI", {"kernel edge density index", "none", ""}},
        {"KCWEDI", {"kernel contrast-weighted edge density index", "none", ""}},
    };
    return m;
}

// A statistic that can follow a measure's caption. A unit here replaces the measure's own: with
// _CV an area is given in %, while with _MN it stays in ha.
struct Suffix {
    const char* text;
    const char* meaning;
    const char* unit; // null: the measure's own unit
};
// The order is that of the suffix table in the reference. It does not affect matching, because the
// leading underscore keeps one suffix from being the end of another: "_CSD" ends in "CSD", not in
// "_SD".
const Suffix SUFFIXES[] = {
    {"_MN", "mean", nullptr},
    {"_AM", "area-weighted mean", nullptr},
    {"_MD", "median", nullptr},
    {"_RA", "range", nullptr},
    {"_SD", "standard deviation", nullptr},
    {"_CV", "coefficient of variation", "%"},
    {"_CSD", "deviation from the class mean", "standard deviations"},
    {"_CPS", "percentile among the patches of the class", "%"},
    {"_LSD", "deviation from the landscape mean", "standard deviations"},
    {"_LPS", "percentile among the patches of the landscape", "%"},
};

const char* level_name(enumMetricLevel level) {
    switch (level) {
    case ML_CELL:
        return "cell";
    case ML_PATCH:
        return "patch";
    case ML_CLASS:
        return "class";
    case ML_LANDSCAPE:
        return "landscape";
    }
    return "?";
}

std::string narrow(const std::wstring& w) {
    return to_utf8(w);
}

// The tables and parameters the model's checks ask for when only this metric is selected,
// in the analysis that computes it: a whole-landscape one, or uniform kernel points for the
// cell level.
std::string needs_of(int id, enumMetricLevel level) {
    // A new model for each call keeps the answer free of what an earlier metric switched on.
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    // The cell level has an analysis and a switch of its own. The other three levels share one
    // analysis, with all three level switches on whichever of them the metric belongs to.
    if (level == ML_CELL) {
        model->set_AnalysisType(ANALYSIS_UNIK);
        model->set_OptionStatus(DO_UNIK_CELL_LEVEL_STATS, true);
    } else {
        model->set_AnalysisType(ANALYSIS_NSTD);
        for (int on :
             {DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS})
            model->set_OptionStatus(on, true);
    }
    auto metrics = model->get_ActiveScenario()->Metrics();
    // All metrics are cleared first, this one included, and then it alone is set. With others left
    // on, their tables could be listed as needs of this one.
    for (int other : metrics->get_IDS())
        metrics->SetStatus(other, false);
    metrics->SetStatus(id, true);
    std::string out;
    // The separator goes before each title but the first, so needs A and B give "A, B". A metric
    // with no needs gives "-", which keeps its table cell filled.
    for (enumModelNeed need : get_Needs(*model))
        out += (out.empty() ? "" : ", ") + std::string(need_Title(need));
    return out.empty() ? "-" : out;
}

// Splits a caption into its measure and statistic suffix.
std::pair<std::string, const Suffix*> split_caption(const std::string& caption) {
    // A suffix counts only when something is left in front of it and that rest is a known measure.
    // "AREA_MN" has 7 characters, its last 3 match "_MN" and "AREA" is in measures(), so the
    // result is AREA with the mean. Otherwise the caption comes back whole with a null suffix. The
    // pointer returned refers to the static table, so it stays valid.
    for (const Suffix& s : SUFFIXES) {
        const std::string tail = s.text;
        if (caption.size() > tail.size() &&
            caption.compare(caption.size() - tail.size(), tail.size(), tail) == 0) {
            const std::string base = caption.substr(0, caption.size() - tail.size());
            if (measures().count(base))
                return {base, &s};
        }
    }
    return {caption, nullptr};
}

std::string number_text(double v) {
    char buf[64];
    // %g gives up to six significant digits without trailing zeros, so 100.0 is written as 100 and
    // 0.5 stays 0.5. From a million up it changes to exponent form, 1e+06.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The identifier belongs to the numeric, option or string set depending on which of the three
// tables below holds the row. Nothing in the row itself says so, so a row put in the wrong table
// would be looked up in the wrong set.
struct Parameter {
    int id;
    const char* meaning;
    const char* unit;
};
// The numeric parameters and switches a whole-landscape model uses.
const Parameter NUMERICS[] = {
    {NEIGHBORHOOD_RULE, "neighbour rule of patches: 4 or 8", "cells"},
    {pclSEARCH_RADIUS, "search radius of proximity and similarity", "m"},
    {pclEDGE_DEPTH_FIXED_VAL, "edge depth used for every class pair when fixed depth is on", "m"},
    {clTHRESHOLD_DISTANCE, "threshold distance of the connectance index", "m"},
    {lMAX_CLASS_NUMBER, "maximum number of classes, for relative patch richness", "count"},
    {clBGND_PART_EDGE_VAL,
     "how much of an edge with background or the landscape boundary counts as edge, and the "
     "contrast such an edge has",
     "%"},
};
// Units are empty in this table and the next, as their tables in the reference have no unit
// column.
const Parameter OPTIONS[] = {
    {DO_NSTD_PATCH_LEVEL_STATS, "patch-level results are computed and written", ""},
    {DO_NSTD_CLASS_LEVEL_STATS, "class-level results are computed and written", ""},
    {DO_NSTD_LANDS_LEVEL_STATS, "landscape-level results are computed and written", ""},
    {pclEDGE_DEPTH_FIXED_USE, "one fixed edge depth instead of the edge depth table", ""},
};
// No default is read for these: the text written above their table states that they are empty in a
// new model.
const Parameter STRINGS[] = {
    {pclTABLE_PATH_CLASS_DESCRIPTORS, "class-descriptor table (\".qcd\")", ""},
    {pclTABLE_PATH_EDGE_DEPTH, "edge depth table (\".qsq\")", ""},
    {pclTABLE_PATH_EDGE_CONTRAST, "edge contrast table (\".qsq\")", ""},
    {pclTABLE_PATH_SIMILARITY, "similarity table (\".qsq\")", ""},
    {OUTPUT_FOLDER_PATH, "base name of the result files (`-o` replaces it)", ""},
};

// Tells write_AnalysisTypes which of the scenario's sets holds the identifier and how to show its
// default.
enum Kind { NUMERIC, SWITCH, TEXT };
// Unlike Parameter, a row names its kind, because one analysis type can mix numbers, switches and
// texts in a single table. An empty unit is written as "-", so it must not be null.
struct TypeParameter {
    Kind kind;
    int id;
    const char* meaning;
    const char* unit;
    const char* required; // when the run reads it, or "-" for never required
};
// The type number heads the section in the reference and is the value ANALYSIS_TYPE takes to
// choose this analysis. The rows are written in the order they have here.
struct AnalysisTypeParameters {
    int type;
    const char* name;
    std::vector<TypeParameter> parameters;
};

// The kernel settings of both kernel analyses; uniform points also space their focal cells.
std::vector<TypeParameter> kernel_parameters(int cell_switch, bool spaced) {
    // These rows are common to both kernel analyses. The last field records in words which rows
    // depend on each other, such as the table and grid switches that kernel type 1 chooses
    // between; nothing here checks it.
    std::vector<TypeParameter> list = {
        {NUMERIC, UNIPOINTS_BANDWIDTH, "kernel bandwidth: the budget of the spread", "m", "yes"},
        {NUMERIC, UNIPOINTS_KERNEL_FUNCTION, "kernel function: 0 Gaussian, 1 linear, 2 exponential",
         "code", "yes"},
        {NUMERIC, UNIPOINTS_KERNEL_TYPE,
         "kernel type: 0 standard (every step costs 1), 1 resistant (costs from a resistance "
         "table or grid)",
         "code", "yes"},
        {SWITCH, xUSE_RESISTANCE_TABLE, "resistances from a resistance table", "",
         "kernel type 1: one of the two"},
        {SWITCH, xUSE_RESISTANCE_GRID, "resistances from a resistance grid", "",
         "kernel type 1: one of the two"},
        {TEXT, XCELL_CONNECTEDNESS_RESISTANCE_TABLE,
         "resistance table (a square class table, \".qsq\": the row of the class left, the column "
         "of the class entered)",
         "", "resistance table switch"},
        {TEXT, XCELL_CONNECTEDNESS_RESISTANCE_GRID, "resistance grid, as a batch-file line", "",
         "resistance grid switch"},
        {SWITCH, xUSE_SOURCE_PROBABILITY_TABLE, "source probabilities from a table", "",
         "conductance: one of the three"},
        {SWITCH, xUSE_SOURCE_PROBABILITY_GRID, "source probabilities from a grid", "",
         "conductance: one of the three"},
        {SWITCH, xUSE_SOURCE_PROBABILITY_NONE, "every landscape cell is a source of 1", "",
         "conductance: one of the three"},
        {TEXT, XCELL_CONNECTEDNESS_PROBABILITY_TABLE,
         "source-probability table (a linear class table, \".qln\")", "",
         "probability table switch"},
        {TEXT, XCELL_CONNECTEDNESS_PROBABILITY_GRID,
         "source-probability grid, as a batch-file line", "", "probability grid switch"},
    };
    // Index 3 puts the spacing rows after bandwidth, function and type and before the resistance
    // switches. It counts the rows above, so adding or removing one among the first three means
    // changing it too.
    if (spaced)
        list.insert(list.begin() + 3,
                    {
                        {NUMERIC, UNIPOINTS_INTENSITY_TYPE,
                         "how focal cells are spaced when conductance is selected: 1 by a "
                         "percentage of the landscape, 2 by a distance",
                         "code", "conductance"},
                        {NUMERIC, UNIPOINTS_PERCENTAGE,
                         "share of the landscape's cells taken as focal cells", "%",
                         "conductance, intensity 1"},
                        {NUMERIC, UNIPOINTS_CELL_DISTANCE, "distance between focal cells", "m",
                         "conductance, intensity 2"},
                    });
    // Appended after the optional insert, so the output switch ends the table for both analyses.
    // It is the one row whose identifier the caller supplies.
    list.push_back({SWITCH, cell_switch, "cell-level rasters are written", "", "yes"});
    return list;
}

// A window's shape, side, radius and border share: the rows of one sampling type.
std::vector<TypeParameter> window_parameters(int shape, int side, int radius, int border) {
    // The shape value decides which size row applies: side for 0, radius for 1. random_parameters
    // counts on this order of four rows, with the border share last.
    return {
        {NUMERIC, shape, "window shape: 0 square, 1 circle (2, hexagon, is refused)", "code",
         "yes"},
        {NUMERIC, side, "side of a square window", "m", "shape 0"},
        {NUMERIC, radius, "radius of a circular window", "m", "shape 1"},
        {NUMERIC, border, "largest share of background and no-data cells a window may hold", "%",
         "yes"},
    };
}

// The patch, class and landscape switches of a sampling type.
std::vector<TypeParameter> level_switches(int patch, int cls, int land) {
    // The wording is shared while the identifiers differ per sampling type. The moving window does
    // not use this, as it has two switches and writes rasters.
    return {
        {SWITCH, patch, "patch-level results are written", "", "one of the three"},
        {SWITCH, cls, "class-level results are written", "", "one of the three"},
        {SWITCH, land, "landscape-level results are written", "", "one of the three"},
    };
}

// Rows keep the order of the parts, and an empty part adds nothing. The rows are copied, since an
// initializer list gives read-only access to its elements.
std::vector<TypeParameter> joined(std::initializer_list<std::vector<TypeParameter>> parts) {
    std::vector<TypeParameter> all;
    for (auto const& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// All parameters are plain ints, so the compiler does not notice two identifiers passed in the
// wrong order. Here the count stands between radius and border, unlike in window_parameters, which
// has no count.
std::vector<TypeParameter> random_parameters(int shape, int side, int radius, int count, int border,
                                             int patch, int cls, int land) {
    std::vector<TypeParameter> window = window_parameters(shape, side, radius, border);
    // The window rows are shape, side, radius and border, so index 3 puts the count between radius
    // and border. With the three level switches the table has 8 rows.
    window.insert(window.begin() + 3,
                  {NUMERIC, count, "number of windows to draw (whole part)", "count", "yes"});
    return joined({window, level_switches(patch, cls, land)});
}

// What each analysis type reads besides the whole-landscape parameters.
const std::vector<AnalysisTypeParameters>& analysis_types() {
    // Built once, on the first call. The list order is the order of the sections in the reference.
    // In every entry the output switches come last: for uniform tiles the rows are tile size and
    // border share, then the patch, class and landscape switches.
    static const std::vector<AnalysisTypeParameters> types = {
        {ANALYSIS_XMWA, "moving window",
         joined({window_parameters(KERNEL_SHAPE_XMWA, KERNEL_SQUARE_SIDE_XMWA,
                                   KERNEL_CIRCLE_RADIUS_XMWA, BORDER_PERCENT_XMWA),
                 {
                     {SWITCH, DO_XMWA_CLASS_LEVEL_STATS, "class-level rasters are written", "",
                      "one of the two"},
                     {SWITCH, DO_XMWA_LANDS_LEVEL_STATS, "landscape-level rasters are written", "",
                      "one of the two"},
                 }})},
        {ANALYSIS_XUPT, "user tiles",
         joined({{{TEXT, XUPT_GRID_INFO,
                   "the tile grid, as a batch-file line: each cell holds the number of its tile",
                   "", "yes"}},
                 level_switches(DO_XUPT_PATCH_LEVEL_STATS, DO_XUPT_CLASS_LEVEL_STATS,
                                DO_XUPT_LANDS_LEVEL_STATS)})},
        {ANALYSIS_XUNI, "uniform tiles",
         joined({{
                     {NUMERIC, TILE_SIZE_XUNI, "side of a square tile", "m", "yes"},
                     {NUMERIC, BORDER_PERCENT_XUNI,
                      "largest share of background and no-data cells a tile may hold", "%", "yes"},
                 },
                 level_switches(DO_XUNI_PATCH_LEVEL_STATS, DO_XUNI_CLASS_LEVEL_STATS,
                                DO_XUNI_LANDS_LEVEL_STATS)})},
        {ANALYSIS_PUPP, "user points",
         joined({window_parameters(KERNEL_SHAPE_PUPP, KERNEL_SQUARE_SIDE_PUPP,
                                   KERNEL_CIRCLE_RADIUS_PUPP, BORDER_PERCENT_PUPP),
                 {
                     {SWITCH, PUPP_USE_GRID, "the points come from a point grid, not a point table",
                      "", "-"},
                     {TEXT, PUPP_TABLE_PATH, "the point table (`QPT_TABLE`, `[id:row:col]` lines)",
                      "", "switch off"},
                     {TEXT, PUPP_GRID_INFO,
                      "the point grid, as a batch-file line: each cell above 0 is a point, its "
                      "value the id",
                      "", "switch on"},
                 },
                 level_switches(DO_PUPP_PATCH_LEVEL_STATS, DO_PUPP_CLASS_LEVEL_STATS,
                                DO_PUPP_LANDS_LEVEL_STATS)})},
        {ANALYSIS_RWOV, "random points with overlap",
         random_parameters(KERNEL_SHAPE_RWOV, KERNEL_SQUARE_SIDE_RWOV, KERNEL_CIRCLE_RADIUS_RWOV,
                           SAMPLE_COUNT_RWOV, BORDER_PERCENT_RWOV, DO_RWOV_PATCH_LEVEL_STATS,
                           DO_RWOV_CLASS_LEVEL_STATS, DO_RWOV_LANDS_LEVEL_STATS)},
        {ANALYSIS_RNOV, "random points without overlap",
         random_parameters(KERNEL_SHAPE_RNOV, KERNEL_SQUARE_SIDE_RNOV, KERNEL_CIRCLE_RADIUS_RNOV,
                           SAMPLE_COUNT_RNOV, BORDER_PERCENT_RNOV, DO_RNOV_PATCH_LEVEL_STATS,
                           DO_RNOV_CLASS_LEVEL_STATS, DO_RNOV_LANDS_LEVEL_STATS)},
        {ANALYSIS_UNIK, "uniform kernel points", kernel_parameters(DO_UNIK_CELL_LEVEL_STATS, true)},
        {ANALYSIS_XMWK, "kernel moving window", kernel_parameters(DO_XMWK_CELL_LEVEL_STATS, false)},
    };
    return types;
}

// Expects a model whose settings are unchanged, since what it reads is written as the defaults.
// reference() passes the one it used for the whole-landscape tables.
void write_AnalysisTypes(std::ostream& out, IModel_CAT& model) {
    auto scenario = model.get_ActiveScenario();
    out << "\n## Parameters of each analysis type\n\n"
        << "The analysis type is the numeric parameter `"
        << narrow(scenario->Numerics()->get_NameOf(ANALYSIS_TYPE)) << "` (default "
        << number_text(scenario->Numerics()->get_ValueDBL64(ANALYSIS_TYPE))
        << ", the whole landscape; `make_model --numeric ANALYSIS_TYPE=N`). Every type also "
           "reads the whole-landscape parameters above. Sizes in metres become cells by "
           "truncation: half a square's side, or a circle's radius, over the cell size. "
           "\"Required\" says when a run reads the parameter. The kernel analyses (types 8 "
           "and 9) are defined in [kernels.md](kernels.md).\n";
    for (const AnalysisTypeParameters& t : analysis_types()) {
        out << "\n### " << t.type << ": " << t.name << "\n\n"
            << "| name | kind | meaning | unit | default | required |\n"
            << "| --- | --- | --- | --- | --- | --- |\n";
        for (const TypeParameter& p : t.parameters) {
            std::string name, kind, value;
            // Each kind has its own set to resolve the name and its own way to show the default:
            // number_text for numbers, 1 or 0 for switches. For a text the word "empty" is written
            // without asking the model.
            switch (p.kind) {
            case NUMERIC:
                name = narrow(scenario->Numerics()->get_NameOf(p.id));
                kind = "numeric";
                value = number_text(scenario->Numerics()->get_ValueDBL64(p.id));
                break;
            case SWITCH:
                name = narrow(scenario->Options()->get_NameOf(p.id));
                kind = "switch";
                value = model.get_OptionStatus(p.id, 0) ? "1" : "0";
                break;
            case TEXT:
                name = narrow(scenario->Strings()->get_NameOf(p.id));
                kind = "text";
                value = "empty";
                break;
            }
            out << "| `" << name << "` | " << kind << " | " << p.meaning << " | "
                << (*p.unit ? p.unit : "-") << " | " << value << " | " << p.required << " |\n";
        }
    }
}

// Builds the whole text in memory, so main can either compare it with a file or write it. Metric
// rows come from the catalogue, while parameter names and defaults come from one new model.
std::string reference() {
    // The log that was in place is kept and put back at the end. The quiet one must be set before
    // needs_of builds its first model.
    auto previous = set_Log(std::make_shared<QuietLog>());
    std::ostringstream out;
    out << "# Metric and parameter reference\n\n"
        << "Written by `build/tests/support/metric_reference docs/metrics.md` from the metric "
           "catalogue and the model's checks; the tests fail when it is out of date. Do not "
           "edit it by hand.\n\n";

    out << "## Metrics\n\n"
        << "Names begin with the level: `x` cell, `p` patch, `c` class, `l` landscape; the "
           "caption is the name without it and is the column header in the result files. "
           "\"Needs\" is what the model check asks for when the metric is selected.\n\n"
        << "Statistic suffixes of class and landscape metrics, and companion suffixes of "
           "patch metrics:\n\n"
        << "| suffix | meaning | unit |\n| --- | --- | --- |\n";
    for (const Suffix& s : SUFFIXES)
        out << "| `" << s.text << "` | " << s.meaning << " | "
            << (s.unit ? s.unit : "that of the measure") << " |\n";

    CMetrics catalogue;
    // Identifier and record; the record knows only its slot.
    std::map<int, std::vector<std::pair<int, std::shared_ptr<IParameter_Metric>>>> by_level;
    // Identifiers without a record are skipped, so they are missing from the totals as well as
    // from the tables. Within a level the metrics keep the order of get_IDS.
    for (int id : catalogue.get_IDS())
        if (auto m = catalogue.get_ByIDX(id))
            by_level[m->get_Level()].emplace_back(id, m);
    std::size_t total = 0;
    for (const auto& level : by_level)
        total += level.second.size();
    out << "\nThe catalogue holds " << total << " metrics.\n";

    // Keyed by measure, so a measure that appears with several suffixes or at several levels has
    // its note listed once. The map also sorts the notes by name.
    std::map<std::string, std::string> notes;
    // The order is fixed here rather than taken from the map, whose keys sort by enum value. A
    // level without metrics still gets its heading, with a count of 0, because the lookup creates
    // an empty list.
    for (int level : {ML_PATCH, ML_CLASS, ML_LANDSCAPE, ML_CELL}) {
        const auto& list = by_level[level];
        out << "\n### " << level_name(static_cast<enumMetricLevel>(level)) << " level ("
            << list.size() << ")\n\n"
            << "| name | caption | measure | unit | needs |\n| --- | --- | --- | --- | --- |\n";
        for (const auto& [id, m] : list) {
            const std::string caption = narrow(m->get_Caption());
            const auto [base, suffix] = split_caption(caption);
            const auto it = measures().find(base);
            // A missing measure shows as "?" instead of stopping the program, so a new catalogue
            // entry gets a row even before measures() describes it.
            std::string meaning = it == measures().end() ? "?" : it->second.meaning;
            std::string unit = it == measures().end() ? "?" : it->second.unit;
            // The statistic is added to the meaning, and its unit wins when it has one. AREA_CV
            // would read "patch area, coefficient of variation" in %, and AREA_MN "patch area,
            // mean" in ha.
            if (suffix) {
                meaning += ", " + std::string(suffix->meaning);
                if (suffix->unit)
                    unit = suffix->unit;
            }
            if (it != measures().end() && *it->second.note)
                notes[base] = it->second.note;
            out << "| `" << narrow(m->get_Name()) << "` | " << caption << " | " << meaning << " | "
                << unit << " | " << needs_of(id, m->get_Level()) << " |\n";
        }
    }
    out << "\n### Notes\n\n";
    for (const auto& [base, note] : notes)
        out << "- " << base << ": " << note << ".\n";

    // Nothing below changes this model, so the values read from it are a new model's defaults.
    // Changing a setting on it would change the reference.
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    auto scenario = model->get_ActiveScenario();
    out << "\n## Parameters of a whole-landscape model\n\n"
        << "Numeric parameters (`make_model --numeric NAME=VALUE`); -1 means not set:\n\n"
        << "| name | meaning | unit | default |\n| --- | --- | --- | --- |\n";
    for (const Parameter& p : NUMERICS)
        out << "| `" << narrow(scenario->Numerics()->get_NameOf(p.id)) << "` | " << p.meaning
            << " | " << p.unit << " | " << number_text(scenario->Numerics()->get_ValueDBL64(p.id))
            << " |\n";
    out << "\nSwitches (`make_model --option NAME=0|1`):\n\n"
        << "| name | meaning | default |\n| --- | --- | --- |\n";
    for (const Parameter& p : OPTIONS)
        out << "| `" << narrow(scenario->Options()->get_NameOf(p.id)) << "` | " << p.meaning
            << " | " << (model->get_OptionStatus(p.id, 0) ? 1 : 0) << " |\n";
    out << "\nTexts (`make_model --string NAME=TEXT`); all are empty in a new model:\n\n"
        << "| name | meaning |\n| --- | --- |\n";
    for (const Parameter& p : STRINGS)
        out << "| `" << narrow(scenario->Strings()->get_NameOf(p.id)) << "` | " << p.meaning
            << " |\n";
    // Comes after the tables above because its introduction refers back to the whole-landscape
    // parameters.
    write_AnalysisTypes(out, *model);
    set_Log(previous);
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    const std::string text = reference();
    if (argc == 3 && std::string(argv[1]) == "--check") {
        // Binary mode for both reading and writing stops line-end translation, so the comparison
        // is byte for byte and the file receives exactly the bytes of the text.
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream held;
        held << in.rdbuf();
        // A file that could not be opened leaves the stream failed, so it is reported the same way
        // as an outdated one, with exit code 1.
        if (in && held.str() == text)
            return 0;
        std::cerr << argv[2] << " is not current: run metric_reference " << argv[2] << "\n";
        return 1;
    }
    // Exit code 2 is kept for a wrong command line, while 1 means an outdated file or a failed
    // write.
    if (argc != 2) {
        std::cerr << "usage: metric_reference OUTPUT_FILE | --check FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    // Closed before the test because buffered text may reach the file only now, and a full disk
    // might not show up earlier. The one test also covers a failed open, which leaves the stream
    // failed through the write.
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
