/*
 * Works out which settings the selected metrics depend on and words a complaint for each setting
 * that cannot serve. get_Needs derives the needs from the tasks, the metric switches and the
 * analysis type. unmet_Needs walks that list and passes each need to its check, while
 * bad_SamplingSettings ignores the selection and goes by the analysis type alone. The checks
 * append to a vector handed in by reference, so the lines keep the order of the checks and an
 * empty vector means no complaint. Nothing is kept between calls, so a changed setting shows at
 * the next call.
 */
#include "core/model/model_needs.h"

#include "core/metrics/metrics.h"
#include "core/model/batch_entry.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/model/numerics.h"
#include "core/model/scenario.h"
#include "core/model/tasks.h"
#include "core/services/message_format.h"
#include "core/services/wide_narrow.h"

#include <filesystem>
#include <system_error>

namespace qtr {

namespace {

bool selected(IModel_CAT& model, int id) {
    return model.get_MetricStatus(id, 0);
}

// Both ends are tested, so the result rests on how the ids are numbered: an id inserted between
// first and last joins the range. A first above last gives false.
bool any_selected(IModel_CAT& model, int first, int last) {
    for (int id = first; id <= last; ++id)
        if (selected(model, id))
            return true;
    return false;
}

// Proximity and similarity of every level, their statistics included: phase I measures
// them whatever the level switches say, and reads the search radius for it.
bool prox_or_sim(IModel_CAT& model) {
    // Each row is a first and a last id, both included. A new statistic counts only if it is
    // numbered inside its row; otherwise selecting it alone would not raise the search radius
    // need.
    const int ranges[][2] = {{pPROX, pPROX_LPS}, {cPROX_MN, cPROX_CV}, {lPROX_MN, lPROX_CV},
                             {pSIMI, pSIMI_LPS}, {cSIMI_MN, cSIMI_CV}, {lSIMI_MN, lSIMI_CV}};
    for (const auto& r : ranges)
        if (any_selected(model, r[0], r[1]))
            return true;
    return false;
}

// The kernel metrics run only in the two kernel analyses, on their cell level.
bool kernel_runs(IModel_CAT& model, const CTasks& tasks) {
    // get_Needs combines this with the kernel switches, so a kernel metric left selected under
    // another analysis type, or with the cell level off, raises no need.
    const int type = model.get_AnalysisType();
    return (type == ANALYSIS_UNIK || type == ANALYSIS_XMWK) && tasks.m_Cell;
}

// Meant for ids of numeric parameters, which the messages quote by the name the numerics hold. The
// model must have an active scenario, since the pointers are followed without a test.
std::wstring name_of(IModel_CAT& model, int numeric_id) {
    return model.get_ActiveScenario()->Numerics()->get_NameOf(numeric_id);
}

// The overload with an error code answers false where the other would throw, so a missing path, a
// directory and a path that cannot be queried all count as naming no file.
bool names_File(const std::wstring& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(to_path(path), ec);
}

// A table the selection needs: its path must be given and name a file.
void need_Table(IModel_CAT& model, int path_id, const wchar_t* path_name, const wchar_t* need,
                std::vector<std::wstring>& lines) {
    // Adds at most one line. The empty path is tested first, so that a setting never made is told
    // apart from a path that leads nowhere. The table itself is not opened here.
    const std::wstring path = model.get_StringProperty(path_id, 0);
    if (path.empty())
        lines.push_back(
            format_Message(L"%s: set %s.", std::wstring(need), std::wstring(path_name)));
    else if (!names_File(path))
        lines.push_back(format_Message(L"%s: %s names no file: %s", std::wstring(need),
                                       std::wstring(path_name), path));
}

// A grid the kernels read, given as one batch-file line.
void need_GridLine(IModel_CAT& model, int line_id, const wchar_t* line_name,
                   const wchar_t* switched_on, std::vector<std::wstring>& lines) {
    // Adds at most one line: an empty value asks for the setting, and a value that the batch entry
    // does not accept as valid is quoted back in the message.
    const std::wstring line = model.get_StringProperty(line_id, 0);
    if (line.empty())
        lines.push_back(format_Message(L"%s is on: set %s to the grid's batch-file line.",
                                       std::wstring(switched_on), std::wstring(line_name)));
    else if (!CBatchEntry(line.c_str(), false).m_Valid)
        lines.push_back(
            format_Message(L"%s is not a batch-file line: %s", std::wstring(line_name), line));
}

// The fixed depth switch decides which source is examined, the same choice CTables::EdgeDepth
// makes. With the switch on, a wrong table path goes unmentioned because the depth will not come
// from that path.
void unmet_EdgeDepth(IModel_CAT& model, std::vector<std::wstring>& lines) {
    if (model.get_OptionStatus(pclEDGE_DEPTH_FIXED_USE, 0)) {
        // Written as a negated comparison so that NaN is reported too, since every ordered
        // comparison with NaN is false. A depth of 0 passes and -1 is reported. The other range
        // checks here have the same form for the same reason.
        if (!(model.get_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 0) >= 0.0))
            lines.push_back(L"Core-area metrics need an edge depth: pclEDGE_DEPTH_FIXED_USE is on, "
                            L"so set pclEDGE_DEPTH_FIXED_VAL (metres, 0 or more).");
        return;
    }
    const std::wstring path = model.get_StringProperty(pclTABLE_PATH_EDGE_DEPTH, 0);
    if (path.empty())
        lines.push_back(L"Core-area metrics need an edge depth: switch pclEDGE_DEPTH_FIXED_USE on "
                        L"and set pclEDGE_DEPTH_FIXED_VAL, or set pclTABLE_PATH_EDGE_DEPTH to an "
                        L"edge depth table.");
    else if (!names_File(path))
        lines.push_back(L"Core-area metrics need an edge depth table: pclTABLE_PATH_EDGE_DEPTH "
                        L"names no file: " +
                        path);
}

// Bandwidth, kernel function and resistance are judged independently, so this one need can add up
// to three lines.
void unmet_Kernel(IModel_CAT& model, std::vector<std::wstring>& lines) {
    // Zero is refused here, unlike for the edge depth or the search radius, where 0 is a valid
    // setting.
    if (!(model.get_DoubleProperty(UNIPOINTS_BANDWIDTH, 0) > 0.0))
        lines.push_back(L"Kernel metrics need a kernel bandwidth: set UNIPOINTS_BANDWIDTH "
                        L"(metres, more than 0).");
    const int function = model.get_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 0);
    if (function < 0 || function > 2)
        lines.push_back(format_Message(L"The kernel function UNIPOINTS_KERNEL_FUNCTION must be 0 "
                                       L"(Gaussian), 1 (linear) or 2 (exponential); it is %d.",
                                       function));
    // A standard kernel steps at resistance 1 and reads no resistance at all.
    const int kind = model.get_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 0);
    // Any value other than 0 goes on to the resistance check. The kernel function has been judged
    // before this return, because it matters to a standard kernel as well.
    if (kind == 0)
        return;
    // The table is asked before the grid. With both switches on only the table path is checked,
    // and a faulty grid line draws no message.
    if (model.get_OptionStatus(xUSE_RESISTANCE_TABLE, 0))
        need_Table(model, XCELL_CONNECTEDNESS_RESISTANCE_TABLE,
                   L"XCELL_CONNECTEDNESS_RESISTANCE_TABLE",
                   L"The resistance table is on (xUSE_RESISTANCE_TABLE)", lines);
    else if (model.get_OptionStatus(xUSE_RESISTANCE_GRID, 0))
        need_GridLine(model, XCELL_CONNECTEDNESS_RESISTANCE_GRID,
                      L"XCELL_CONNECTEDNESS_RESISTANCE_GRID", L"xUSE_RESISTANCE_GRID", lines);
    else
        lines.push_back(format_Message(
            L"A resistant kernel (UNIPOINTS_KERNEL_TYPE %d) needs a resistance source: switch "
            L"xUSE_RESISTANCE_TABLE on and set XCELL_CONNECTEDNESS_RESISTANCE_TABLE, or switch "
            L"xUSE_RESISTANCE_GRID on and set XCELL_CONNECTEDNESS_RESISTANCE_GRID.",
            kind));
}

// The order is the one the kernel engine asks in: table, grid, none.
void unmet_SourceProbability(IModel_CAT& model, std::vector<std::wstring>& lines) {
    // The switch for no source probability is looked at last, so it does not excuse a faulty
    // table: with it and the table switch both on, the table path must still name a file.
    if (model.get_OptionStatus(xUSE_SOURCE_PROBABILITY_TABLE, 0))
        need_Table(model, XCELL_CONNECTEDNESS_PROBABILITY_TABLE,
                   L"XCELL_CONNECTEDNESS_PROBABILITY_TABLE",
                   L"The source probability table is on (xUSE_SOURCE_PROBABILITY_TABLE)", lines);
    else if (model.get_OptionStatus(xUSE_SOURCE_PROBABILITY_GRID, 0))
        need_GridLine(model, XCELL_CONNECTEDNESS_PROBABILITY_GRID,
                      L"XCELL_CONNECTEDNESS_PROBABILITY_GRID", L"xUSE_SOURCE_PROBABILITY_GRID",
                      lines);
    else if (!model.get_OptionStatus(xUSE_SOURCE_PROBABILITY_NONE, 0))
        lines.push_back(
            L"Conductance needs a source probability: switch "
            L"xUSE_SOURCE_PROBABILITY_NONE on (probability 1 everywhere), or "
            L"xUSE_SOURCE_PROBABILITY_TABLE with XCELL_CONNECTEDNESS_PROBABILITY_TABLE, "
            L"or xUSE_SOURCE_PROBABILITY_GRID with "
            L"XCELL_CONNECTEDNESS_PROBABILITY_GRID.");
}

// Intensity type 1 spaces the focal cells by the percentage, any other by the distance;
// the other parameter is never read.
void unmet_FocalSpacing(IModel_CAT& model, std::vector<std::wstring>& lines) {
    // At most one line comes out, for the parameter that the intensity type selects. With type 1,
    // a percentage of 25 and a distance of 0, nothing is reported.
    const int intensity = model.get_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 0);
    if (intensity == 1) {
        const double p = model.get_DoubleProperty(UNIPOINTS_PERCENTAGE, 0);
        // The upper bound is included and the lower one is not: 100 passes, while 0 and 100.5 are
        // reported.
        if (!(p > 0.0 && p <= 100.0))
            lines.push_back(
                format_Message(L"Conductance on uniform points needs a sampling percentage: set "
                               L"UNIPOINTS_PERCENTAGE (more than 0, at most 100); it is %g.",
                               p));
        return;
    }
    // Only a distance above 0 is required here; the cell size named in the message is not
    // compared.
    if (!(model.get_DoubleProperty(UNIPOINTS_CELL_DISTANCE, 0) > 0.0))
        lines.push_back(format_Message(
            L"Conductance on uniform points spaced by distance (UNIPOINTS_INTENSITY_TYPE %d) needs "
            L"a focal-cell distance: set UNIPOINTS_CELL_DISTANCE (metres, at least one cell size).",
            intensity));
}

// The window of a sampling type: its shape and the size each drawable shape reads.
struct SWindow {
    // These are parameter ids, not values; check_Window looks the values up in the model. Callers
    // fill the struct by position, so swapping the two size fields would check the wrong size
    // without any compile error.
    int shape_id;
    int square_id;
    int circle_id;
};

void check_Window(IModel_CAT& model, const SWindow& window, std::vector<std::wstring>& lines) {
    // Shape 0 reads the square's side and shape 1 the circle's radius. Only the size in use is
    // checked: shape 1 with a radius of 500 and a side of 0 gives no line.
    const int shape = model.get_IntegerProperty(window.shape_id, 0);
    // Other shapes are the engine's to refuse, with a message of their own.
    if (shape != 0 && shape != 1)
        return;
    const int id = shape == 0 ? window.square_id : window.circle_id;
    const double size = model.get_DoubleProperty(id, 0);
    // The engines read sizes as whole metres.
    if (!(size >= 1.0))
        lines.push_back(format_Message(L"The window size %s must be at least 1 m; it is %g.",
                                       name_of(model, id), size));
}

void check_Border(IModel_CAT& model, int id, std::vector<std::wstring>& lines) {
    const double border = model.get_DoubleProperty(id, 0);
    // Both limits are allowed, so 0 and 100 pass, while -1 and 100.5 are reported.
    if (!(border >= 0.0 && border <= 100.0))
        lines.push_back(format_Message(L"The border percentage %s must lie between 0 and 100; it "
                                       L"is %g.",
                                       name_of(model, id), border));
}

void check_Count(IModel_CAT& model, int id, std::vector<std::wstring>& lines) {
    const double count = model.get_DoubleProperty(id, 0);
    // The count is held as a floating-point number, so fractions can occur: 0.5 is reported and 1
    // passes.
    if (!(count >= 1.0))
        lines.push_back(format_Message(L"The sample count %s must be at least 1; it is %g.",
                                       name_of(model, id), count));
}

} // namespace

// Each need has a single test, and the tests stand in the order of the enumeration. That is what
// keeps the result ordered and free of duplicates, so a new need belongs at its own place in the
// sequence.
std::vector<enumModelNeed> get_Needs(IModel_CAT& model) {
    const CTasks tasks(&model);
    const bool kernels = kernel_runs(model, tasks);
    // Already includes the kernel condition, so the tests of conductance further down need not
    // repeat it.
    const bool conductance = kernels && selected(model, xCONDUCTANCE);
    std::vector<enumModelNeed> out;
    if (tasks.m_Core)
        out.push_back(NEED_EDGE_DEPTH);
    // The edge metrics and the kernel metric share one table. Joining both causes in one condition
    // keeps the need from being listed twice.
    if (tasks.m_Edge || (kernels && selected(model, xKCWEDI)))
        out.push_back(NEED_CONTRAST_TABLE);
    if (tasks.m_Sim || (kernels && selected(model, xKSIMI)))
        out.push_back(NEED_SIMILARITY_TABLE);
    if (prox_or_sim(model))
        out.push_back(NEED_SEARCH_RADIUS);
    // Goes by the metric switches alone, without asking the tasks whether the class or landscape
    // level is on. The maximum class number below is handled the same way.
    if (selected(model, cCONNECT) || selected(model, lCONNECT))
        out.push_back(NEED_THRESHOLD_DISTANCE);
    if (selected(model, lRPR))
        out.push_back(NEED_MAX_CLASS_NUMBER);
    // Conductance is named separately, so the test does not depend on its id lying between the
    // other two.
    if (kernels && (conductance || any_selected(model, xKSIMI, xKCWEDI)))
        out.push_back(NEED_KERNEL);
    // Selecting conductance in a running ANALYSIS_UNIK thus adds three needs: the kernel, the
    // source probability and the focal spacing. In ANALYSIS_XMWK it adds only the first two.
    if (conductance)
        out.push_back(NEED_SOURCE_PROBABILITY);
    // The kernel-weighted moving window takes every cell and reads no spacing.
    if (conductance && model.get_AnalysisType() == ANALYSIS_UNIK)
        out.push_back(NEED_FOCAL_SPACING);
    return out;
}

const char* need_Title(enumModelNeed need) {
    // Without a default branch, compilers that check switches over enumerations can point out a
    // need that has no title yet.
    switch (need) {
    case NEED_EDGE_DEPTH:
        return "edge depth table or fixed depth";
    case NEED_CONTRAST_TABLE:
        return "contrast table";
    case NEED_SIMILARITY_TABLE:
        return "similarity table";
    case NEED_SEARCH_RADIUS:
        return "search radius";
    case NEED_THRESHOLD_DISTANCE:
        return "threshold distance";
    case NEED_MAX_CLASS_NUMBER:
        return "maximum class number";
    case NEED_KERNEL:
        return "kernel bandwidth and resistance";
    case NEED_SOURCE_PROBABILITY:
        return "source probability";
    case NEED_FOCAL_SPACING:
        return "focal-cell spacing (uniform points)";
    }
    // Reached only by a value outside the enumeration, so the caller gets a printable text and not
    // a null pointer.
    return "?";
}

// The lines follow the order of get_Needs. Settings that no selected metric needs are not
// examined, so a bad value there stays silent until a metric calls for it.
std::vector<std::wstring> unmet_Needs(IModel_CAT& model) {
    std::vector<std::wstring> lines;
    for (enumModelNeed need : get_Needs(model)) {
        switch (need) {
        case NEED_EDGE_DEPTH:
            unmet_EdgeDepth(model, lines);
            break;
        case NEED_CONTRAST_TABLE:
            need_Table(model, pclTABLE_PATH_EDGE_CONTRAST, L"pclTABLE_PATH_EDGE_CONTRAST",
                       L"Edge contrast metrics need an edge contrast table", lines);
            break;
        case NEED_SIMILARITY_TABLE:
            need_Table(model, pclTABLE_PATH_SIMILARITY, L"pclTABLE_PATH_SIMILARITY",
                       L"Similarity metrics need a similarity table", lines);
            break;
        case NEED_SEARCH_RADIUS:
            // A radius of 0 is accepted and a negative one is treated as not set, in line with the
            // test in CModel_CAT::Prepare.
            if (!(model.get_DoubleProperty(pclSEARCH_RADIUS, 0) >= 0.0))
                lines.push_back(L"Proximity and similarity metrics need a search radius: set "
                                L"pclSEARCH_RADIUS (metres, 0 or more).");
            break;
        case NEED_THRESHOLD_DISTANCE:
            if (!(model.get_DoubleProperty(clTHRESHOLD_DISTANCE, 0) >= 0.0))
                lines.push_back(L"Connectance metrics need a threshold distance: set "
                                L"clTHRESHOLD_DISTANCE (metres, 0 or more).");
            break;
        case NEED_MAX_CLASS_NUMBER:
            if (!(model.get_DoubleProperty(lMAX_CLASS_NUMBER, 0) >= 0.0))
                lines.push_back(L"Relative patch richness needs a maximum number of classes: set "
                                L"lMAX_CLASS_NUMBER.");
            break;
        case NEED_KERNEL:
            unmet_Kernel(model, lines);
            break;
        case NEED_SOURCE_PROBABILITY:
            unmet_SourceProbability(model, lines);
            break;
        case NEED_FOCAL_SPACING:
            unmet_FocalSpacing(model, lines);
            break;
        }
    }
    return lines;
}

// Only the parameters of the current analysis type are read, so a bad window size stored for
// another type does not matter. One call can return several lines, as the checks do not stop at
// the first problem.
std::vector<std::wstring> bad_SamplingSettings(IModel_CAT& model) {
    std::vector<std::wstring> lines;
    switch (model.get_AnalysisType()) {
    case ANALYSIS_XMWA:
        check_Window(model, {KERNEL_SHAPE_XMWA, KERNEL_SQUARE_SIDE_XMWA, KERNEL_CIRCLE_RADIUS_XMWA},
                     lines);
        check_Border(model, BORDER_PERCENT_XMWA, lines);
        break;
    case ANALYSIS_XUNI:
        if (!(model.get_DoubleProperty(TILE_SIZE_XUNI, 0) >= 1.0))
            lines.push_back(format_Message(L"The tile size TILE_SIZE_XUNI must be at least 1 m; it "
                                           L"is %g.",
                                           model.get_DoubleProperty(TILE_SIZE_XUNI, 0)));
        check_Border(model, BORDER_PERCENT_XUNI, lines);
        break;
    case ANALYSIS_PUPP:
        check_Window(model, {KERNEL_SHAPE_PUPP, KERNEL_SQUARE_SIDE_PUPP, KERNEL_CIRCLE_RADIUS_PUPP},
                     lines);
        check_Border(model, BORDER_PERCENT_PUPP, lines);
        break;
    case ANALYSIS_RWOV:
        // The two overlapping sampling types are the ones here that also check a sample count;
        // their window and border checks are like those of the other window types.
        check_Count(model, SAMPLE_COUNT_RWOV, lines);
        check_Window(model, {KERNEL_SHAPE_RWOV, KERNEL_SQUARE_SIDE_RWOV, KERNEL_CIRCLE_RADIUS_RWOV},
                     lines);
        check_Border(model, BORDER_PERCENT_RWOV, lines);
        break;
    case ANALYSIS_RNOV:
        check_Count(model, SAMPLE_COUNT_RNOV, lines);
        check_Window(model, {KERNEL_SHAPE_RNOV, KERNEL_SQUARE_SIDE_RNOV, KERNEL_CIRCLE_RADIUS_RNOV},
                     lines);
        check_Border(model, BORDER_PERCENT_RNOV, lines);
        break;
    // The remaining analysis types have no sampling settings to check here and return an empty
    // list.
    default:
        break;
    }
    return lines;
}

} // namespace qtr
