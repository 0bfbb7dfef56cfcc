/*
 * Supplies the fixed numbers by which settings are known, grouped by range: numeric parameters
 * from 30000, option switches from 50003 and string parameters from 60001. Option numbers are also
 * stored in model files, and the importer for version 4.01 compares against them, so renumbering
 * one changes the meaning of existing files. The numbers are compile-time constants, whereas the
 * version texts are objects defined in a source file.
 */
#pragma once

#include <string>

// Identifiers of the model's settings, its types and version texts.
namespace qtr {

// Kind of model; only the categorical one exists.
enum enumModelType : int {
    // New files record the kind as the text "categorical" in qtr_master, not as this number.
    MODEL_TYPE_CAT = 1,
};

// What a run analyses: the whole landscape or one of the sampling strategies.
enum enumAnalysisType : int {
    // No enumerator is 0, so a zero-initialised value names no analysis. The suffixes recur in the
    // settings below, as in KERNEL_SHAPE_RWOV and DO_RWOV_CELL_LEVEL_STATS.
    ANALYSIS_NSTD = 1, // whole landscape
    ANALYSIS_XMWA = 2, // moving window
    ANALYSIS_XUPT = 3, // user-provided tiles
    ANALYSIS_XUNI = 4, // uniform tiles
    ANALYSIS_PUPP = 5, // user-provided points
    ANALYSIS_RWOV = 6, // random points with overlap
    ANALYSIS_RNOV = 7, // random points without overlap
    ANALYSIS_UNIK = 8, // uniform points with kernels
    ANALYSIS_XMWK = 9, // kernel-weighted moving window
};

// Smallest cell size (metres) a landscape may have.
constexpr double MIN_CELL_SIZE = 0.001;

// These strings are constructed at program start, in no fixed order relative to statics of other
// source files, so no static initialiser elsewhere should read them. Init_Tables reads
// MODEL_VERSION_CURRENT when it runs.
extern const std::wstring MODEL_VERSION_4_01;
extern const std::wstring MODEL_VERSION_4_2;
extern const std::wstring MODEL_VERSION_CURRENT;

// Numeric parameters.
constexpr int clBGND_PART_EDGE_VAL = 30000;
// The numbering has gaps, such as 30001, 30002 and 30004, so code cannot walk the range and expect
// a setting at every number.
constexpr int pclSEARCH_RADIUS = 30003;
constexpr int pclEDGE_DEPTH_FIXED_VAL = 30005;
constexpr int clTHRESHOLD_DISTANCE = 30006;
constexpr int lMAX_CLASS_NUMBER = 30009;
constexpr int NEIGHBORHOOD_RULE = 30010;
constexpr int KERNEL_SHAPE = 30011;
constexpr int KERNEL_SQUARE_SIDE = 30012;
constexpr int KERNEL_CIRCLE_RADIUS = 30013;
constexpr int KERNEL_HEXAGON_RADIUS = 30014;
constexpr int ANALYSIS_TYPE = 30015;
constexpr int KERNEL_SHAPE_XMWA = 30016;
constexpr int KERNEL_SHAPE_RNOV = 30017;
constexpr int KERNEL_SHAPE_RWOV = 30018;
constexpr int TILE_SIZE_XUNI = 30019;
constexpr int BORDER_PERCENT_XUNI = 30020;
constexpr int KERNEL_SQUARE_SIDE_XMWA = 30021;
constexpr int KERNEL_CIRCLE_RADIUS_XMWA = 30022;
constexpr int KERNEL_HEXAGON_RADIUS_XMWA = 30023;
constexpr int KERNEL_SQUARE_SIDE_RNOV = 30024;
constexpr int KERNEL_CIRCLE_RADIUS_RNOV = 30025;
constexpr int KERNEL_HEXAGON_RADIUS_RNOV = 30026;
constexpr int KERNEL_SQUARE_SIDE_RWOV = 30027;
constexpr int KERNEL_CIRCLE_RADIUS_RWOV = 30028;
constexpr int KERNEL_HEXAGON_RADIUS_RWOV = 30029;
constexpr int SAMPLE_COUNT_RNOV = 30030;
constexpr int SAMPLE_COUNT_RWOV = 30031;
// The order changes here: the three groups above run square, circle, hexagon (30021, 30022,
// 30023), this one circle, hexagon, square. An id therefore cannot be computed from a group's
// first number.
constexpr int KERNEL_CIRCLE_RADIUS_PUPP = 30032;
constexpr int KERNEL_HEXAGON_RADIUS_PUPP = 30033;
constexpr int KERNEL_SQUARE_SIDE_PUPP = 30034;
constexpr int BORDER_PERCENT_PUPP = 30035;
constexpr int BORDER_PERCENT_XMWA = 30036;
constexpr int BORDER_PERCENT_RWOV = 30037;
constexpr int BORDER_PERCENT_RNOV = 30038;
constexpr int KERNEL_SHAPE_PUPP = 30039;
constexpr int UNIPOINTS_PERCENTAGE = 30040;
constexpr int UNIPOINTS_BANDWIDTH = 30041;
constexpr int UNIPOINTS_CELL_DISTANCE = 30042;
constexpr int XMWKW_BANDWIDTH = 30043;
constexpr int XMWKW_KERNEL_SHAPE = 30044;
constexpr int UNIPOINTS_KERNEL_FUNCTION = 30045;
constexpr int UNIPOINTS_INTENSITY_TYPE = 30046;
constexpr int UNIPOINTS_KERNEL_TYPE = 30047;

// Option switches.
constexpr int clBGND_NO_EDGE = 50003;
// 50003, 50004 and 50005 are separate switches, each with its own stored row; the table itself
// does not stop more than one from being on.
constexpr int clBGND_ALL_EDGE = 50004;
constexpr int clBGND_PART_EDGE = 50005;
constexpr int pclEDGE_DEPTH_FIXED_USE = 50009;
constexpr int DO_STD_CELL_LEVEL_STATS = 50010;
// The importer for version 4.01 still looks for 50011 to 50013, 50015 and 50016 in old files, so
// these constants must keep their values. For example, 50013 is turned into 50022.
constexpr int DO_STD_PATCH_LEVEL_STATS = 50011;
constexpr int DO_STD_CLASS_LEVEL_STATS = 50012;
constexpr int DO_STD_LANDS_LEVEL_STATS = 50013;
constexpr int DO_MWA_CELL_LEVEL_STATS = 50014;
constexpr int DO_MWA_CLASS_LEVEL_STATS = 50015;
constexpr int DO_MWA_LANDS_LEVEL_STATS = 50016;
constexpr int AUTO_SAVE_RESULTS = 50017;
constexpr int GENERATE_PATCH_ID_FILE = 50018;
constexpr int DO_NSTD_CELL_LEVEL_STATS = 50019;
constexpr int DO_NSTD_PATCH_LEVEL_STATS = 50020;
constexpr int DO_NSTD_CLASS_LEVEL_STATS = 50021;
constexpr int DO_NSTD_LANDS_LEVEL_STATS = 50022;
constexpr int DO_XUPT_CELL_LEVEL_STATS = 50023;
constexpr int DO_XUPT_PATCH_LEVEL_STATS = 50024;
constexpr int DO_XUPT_CLASS_LEVEL_STATS = 50025;
constexpr int DO_XUPT_LANDS_LEVEL_STATS = 50026;
constexpr int DO_XUNI_CELL_LEVEL_STATS = 50027;
constexpr int DO_XUNI_PATCH_LEVEL_STATS = 50028;
constexpr int DO_XUNI_CLASS_LEVEL_STATS = 50029;
constexpr int DO_XUNI_LANDS_LEVEL_STATS = 50030;
constexpr int DO_XMWA_CELL_LEVEL_STATS = 50031;
constexpr int DO_XMWA_CLASS_LEVEL_STATS = 50032;
// This number sits inside the XMWA run, so level offsets differ between analyses. Cell plus 2
// gives the class switch for XUNI (50027 to 50029), but for XMWA it gives 50033, which belongs to
// PUPP; the XMWA class switch is 50032.
constexpr int DO_PUPP_CELL_LEVEL_STATS = 50033;
constexpr int DO_XMWA_LANDS_LEVEL_STATS = 50034;
constexpr int DO_PUPP_PATCH_LEVEL_STATS = 50035;
constexpr int DO_PUPP_CLASS_LEVEL_STATS = 50036;
constexpr int DO_PUPP_LANDS_LEVEL_STATS = 50037;
constexpr int DO_RNOV_CELL_LEVEL_STATS = 50038;
constexpr int DO_RNOV_PATCH_LEVEL_STATS = 50039;
constexpr int DO_RNOV_CLASS_LEVEL_STATS = 50040;
constexpr int DO_RNOV_LANDS_LEVEL_STATS = 50041;
constexpr int DO_RWOV_CELL_LEVEL_STATS = 50042;
constexpr int DO_RWOV_PATCH_LEVEL_STATS = 50043;
constexpr int DO_RWOV_CLASS_LEVEL_STATS = 50044;
constexpr int DO_RWOV_LANDS_LEVEL_STATS = 50045;
constexpr int PUPP_USE_GRID = 50046;
constexpr int UNAVAILABLE_LEVEL_STATS = 50047;
constexpr int xUSE_SOURCE_PROBABILITY_TABLE = 50048;
constexpr int xUSE_SOURCE_PROBABILITY_GRID = 50049;
constexpr int xUSE_SOURCE_PROBABILITY_NONE = 50050;
constexpr int xUSE_RESISTANCE_TABLE = 50051;
constexpr int xUSE_RESISTANCE_GRID = 50052;
// UNIK and XMWK have a cell switch only, so a loop over the levels finds no patch, class or
// landscape id for them.
constexpr int DO_UNIK_CELL_LEVEL_STATS = 50053;
constexpr int DO_XMWK_CELL_LEVEL_STATS = 50054;

// String parameters.
constexpr int pclTABLE_PATH_EDGE_DEPTH = 60001;
// In qtr_table_strings the value column defaults to empty text, while the numeric and option
// tables have no default and need a value on insert.
constexpr int pclTABLE_PATH_EDGE_CONTRAST = 60002;
constexpr int pclTABLE_PATH_SIMILARITY = 60003;
constexpr int pclTABLE_PATH_RESISTANCE = 60004;
constexpr int pclTABLE_PATH_CLASS_DESCRIPTORS = 60005;
constexpr int OUTPUT_FOLDER_PATH = 60006;
constexpr int PUPP_GRID_INFO = 60007;
constexpr int PUPP_TABLE_PATH = 60008;
constexpr int XUPT_GRID_INFO = 60009;
constexpr int XCELL_CONNECTEDNESS_PROBABILITY_TABLE = 60010;
constexpr int XCELL_CONNECTEDNESS_PROBABILITY_GRID = 60011;
constexpr int XCELL_CONNECTEDNESS_RESISTANCE_TABLE = 60012;
constexpr int XCELL_CONNECTEDNESS_RESISTANCE_GRID = 60013;

} // namespace qtr
