/*
 * Checks how a GeoTIFF band becomes 32-bit cells and then a count per value. Most cases write a
 * small raster from a table entry, load it with load_TIFF and look at the cells' census and the
 * band details recorded in DatasetINFO. Others expect a refusal with an exception, or an empty
 * list when the file cannot be opened at all. The conversion of no-data values to 32 bits is also
 * tested by itself, since the census of out-of-range cells depends on it.
 */
#include "qtr_tables/census.h"
#include "tiff_fixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using namespace qtr_tables_test;

namespace {

// Also the value recorded for a no-data value that does not fit into 32 signed bits.
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();

// One raster with what loading it should record and count.
struct LoadCase {
    const char* name;
    TiffSpec spec;
    // The GDAL number of the band's type, such as 1 for Byte and 5 for Int32; a signed byte band
    // is still 1.
    int data_type;
    bool nodata_defined;
    // Compared only when nodata_defined is true; the -9999 in the other cases is not checked.
    std::int32_t nodata_value;
    TCensus census;
};

// Found by GoogleTest when it prints a parameter, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadTiff : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTiff, RecordsBandAndCountsEveryCell) {
    const LoadCase& c = GetParam();
    TempDir dir(std::string("load_") + c.name);
    DatasetINFO info;
    info.file_name = (dir.path() / "in.tif").string();
    write_tiff(info.file_name, c.spec);

    const std::vector<std::int32_t> cells = load_TIFF(info);

    // No-data cells are kept in the list, so its size is always rows times columns.
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(c.spec.rows * c.spec.cols));
    EXPECT_EQ(info.data_type, c.data_type);
    EXPECT_EQ(info.nodata_defined != 0, c.nodata_defined);
    if (c.nodata_defined) {
        EXPECT_EQ(info.nodata_value, c.nodata_value);
    }
    EXPECT_EQ(analyze_TIFF(cells), c.census);
}

// In signed_byte the stored 200 is read as 200 - 256 = -56. In uint32_large_nodata the no-data
// value 4294967295 does not fit, so it is recorded as I32_MIN and its two cells are counted there,
// while I32_MAX still fits and keeps its own count.
const LoadCase LOAD_CASES[] = {
    {"byte_nodata_counted",
     {2, 3, GDT_Byte, {1, 1, 255, 2, 255, 1}, 255.0, {}},
     1,
     true,
     255,
     {{1, 3}, {2, 1}, {255, 2}}},
    {"signed_byte",
     {1, 3, GDT_Byte, {200, 1, 127}, {}, {"PIXELTYPE=SIGNEDBYTE"}},
     1,
     false,
     -9999,
     {{-56, 1}, {1, 1}, {127, 1}}},
    {"int16_negative_first",
     {2, 2, GDT_Int16, {4, -1, 4, -300}, {}, {}},
     3,
     false,
     -9999,
     {{-300, 1}, {-1, 1}, {4, 2}}},
    {"nodata_truncated_up", {1, 2, GDT_Int16, {3, 4}, 3.7, {}}, 3, true, 3, {{3, 1}, {4, 1}}},
    {"nodata_truncated_down", {1, 2, GDT_Int16, {-3, 4}, -3.7, {}}, 3, true, -3, {{-3, 1}, {4, 1}}},
    {"one_value",
     {3, 4, GDT_UInt16, std::vector<double>(12, 65535), {}, {}},
     2,
     false,
     -9999,
     {{65535, 12}}},
    {"int32_extremes",
     {1, 3, GDT_Int32, {double(I32_MIN), 0, double(I32_MAX)}, {}, {}},
     5,
     false,
     -9999,
     {{I32_MIN, 1}, {0, 1}, {I32_MAX, 1}}},
    {"int32_float_nodata",
     {1, 2, GDT_Int32, {1, 2}, -3.4e38, {}},
     5,
     true,
     I32_MIN,
     {{1, 1}, {2, 1}}},
    // UInt32 values are read unsigned; cells of an out-of-range no-data value go under the
    // recorded no-data value.
    {"uint32_large_nodata",
     {2, 2, GDT_UInt32, {4294967295.0, 0, double(I32_MAX), 4294967295.0}, 4294967295.0, {}},
     4,
     true,
     I32_MIN,
     {{I32_MIN, 2}, {0, 1}, {I32_MAX, 1}}},
    {"uint32_small_nodata", {1, 3, GDT_UInt32, {7, 7, 8}, 7.0, {}}, 4, true, 7, {{7, 2}, {8, 1}}},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Bands, LoadTiff, ::testing::ValuesIn(LOAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    TiffSpec spec;
    // Only a part of the message is compared; for a cell out of range that is the offending value.
    std::string message_part;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedTiff : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTiff, ThrowsWithLandscapeExitCode) {
    const RefusedCase& c = GetParam();
    TempDir dir(std::string("refused_") + c.name);
    DatasetINFO info;
    info.file_name = (dir.path() / "in.tif").string();
    write_tiff(info.file_name, c.spec);
    try {
        load_TIFF(info);
        FAIL() << "no exception";
    } catch (const tbl_exception& e) {
        EXPECT_NE(e.message().find(c.message_part), std::string::npos) << e.message();
        EXPECT_EQ(e.exit_code(), TBL_EXIT_LANDSCAPE_REFUSED);
    }
}

// Float bands are refused for their type, even with whole numbers in them. The value 2147483648 is
// I32_MAX + 1, the first that no longer fits.
const RefusedCase REFUSED_CASES[] = {
    {"float32", {1, 2, GDT_Float32, {1, 2}, {}, {}}, "Unsupported data type"},
    {"float64", {1, 2, GDT_Float64, {1, 2}, {}, {}}, "Unsupported data type"},
    {"uint32_above_range", {1, 3, GDT_UInt32, {1, 2147483648.0, 2}, {}, {}}, "2147483648"},
    // Only the band's own no-data value may lie outside the range.
    {"uint32_above_range_not_nodata",
     {1, 2, GDT_UInt32, {4294967295.0, 1}, 4294967294.0, {}},
     "4294967295"},
    // 65536 x 32768 cells, one more than a landscape may hold; sparse, so the file is small.
    {"too_many_cells",
     {32768, 65536, GDT_Byte, {}, {}, {"TILED=YES", "SPARSE_OK=TRUE"}},
     "more than 2147483647 cells"},
};

INSTANTIATE_TEST_SUITE_P(Bands, RefusedTiff, ::testing::ValuesIn(REFUSED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTiff, TruncatedFileNamesTheFailedRow) {
    TempDir dir("truncated");
    DatasetINFO info;
    info.file_name = (dir.path() / "half.tif").string();
    write_tiff(info.file_name, {64, 64, GDT_UInt16, std::vector<double>(64 * 64, 3), {}, {}});
    // The cells alone take 64 x 64 x 2 = 8192 bytes, so half the file cannot hold them all. The
    // failure is expected while reading rows and not on opening; which row it names is left open.
    std::filesystem::resize_file(info.file_name, std::filesystem::file_size(info.file_name) / 2);
    try {
        load_TIFF(info);
        FAIL() << "no exception";
    } catch (const tbl_exception& e) {
        EXPECT_NE(e.message().find("Cannot read row "), std::string::npos) << e.message();
        EXPECT_EQ(e.exit_code(), TBL_EXIT_LANDSCAPE_REFUSED);
    }
}

// Unlike a refused raster, a file that cannot be opened raises no exception: the caller sees an
// empty list and type 0, and the reason goes to standard output.
TEST(LoadTiff, OpenFailureLeavesEmptyListAndUnknownType) {
    TempDir dir("not_a_tiff");
    DatasetINFO info;
    info.file_name = (dir.path() / "plain.txt").string();
    std::ofstream(info.file_name) << "not a landscape\n";
    testing::internal::CaptureStdout();
    const std::vector<std::int32_t> cells = load_TIFF(info);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(info.data_type, 0);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // GDAL's own wording after it is left open.
    EXPECT_EQ(out.rfind("Cannot open file: " + info.file_name + ". Error: ", 0), 0u) << out;
    // The next line of the run must not be glued to GDAL's reason.
    EXPECT_EQ(out.back(), '\n') << out;
    // Together with the check above, this means that the message is exactly one line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// The fraction is cut off towards zero before the range counts: 2147483647.9 still gives I32_MAX,
// but 2147483648.0 gives the I32_MIN mark. -2147483648.9 reaches I32_MIN by plain truncation, so
// the result alone does not tell a real minimum from the mark.
TEST(RecordNoData, TruncatesInRangeAndMarksTheRest) {
    struct {
        double in;
        std::int32_t out;
    } const cases[] = {
        {0.0, 0},
        {3.7, 3},
        {-3.7, -3},
        {2147483647.9, I32_MAX},
        {-2147483648.9, I32_MIN},
        {2147483648.0, I32_MIN},
        {4294967295.0, I32_MIN},
        {-2147483649.0, I32_MIN},
        {-3.4e38, I32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), I32_MIN},
        {std::numeric_limits<double>::infinity(), I32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record_NoData(c.in), c.out) << c.in;
}

} // namespace
