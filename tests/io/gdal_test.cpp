/*
 * Puts small rasters on disk through GDAL and follows them through the drivers that read and write
 * such files. A refresh fills a description from the file, the description drives the load, and
 * the loaded layer can be saved in another format. A load checks the description against the file,
 * so some tests alter a refreshed description to provoke a refusal. In these small grids no-data
 * cells load as minus the background, -999 by default. A save takes its georeferencing from the
 * file named as the layer's origin, which therefore has to exist.
 */
#include "io_test_support.h"
#include "support/run_program.h"

#include "core/services/checkpoint_history.h"
#include "core/services/message_format.h"
#include "core/services/parallel.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_gdal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>

using namespace qtr_io_test;
using qtr_io::MetresNotice;
using qtr_io::set_MetresNotice;
namespace fs = std::filesystem;

namespace {

constexpr int INT_MIN32 = std::numeric_limits<int>::min();
constexpr int INT_MAX32 = std::numeric_limits<int>::max();

// A description of the file as a layer dialog makes it: chosen, then refreshed.
std::shared_ptr<qtr::ILayer_INFO<int>> refreshed(std::wstring const& type,
                                                 std::wstring const& name) {
    auto drv = driver(type);
    auto info = drv->Mk_LayerInfoINT32();
    // Both names are set before the refresh: the first is the file it opens, the second the source
    // that a later save copies the georeferencing from.
    info->set_NameEXTERNAL(name.c_str());
    info->set_FileORG(name.c_str());
    drv->Refresh_LayerINFO(info);
    return info;
}

// Row-major values from 0 to 10, for instance (1 * 7 + 2 * 3) % 11 = 2 at row 1, column 2.
// Neighbours differ, so a load that shifts rows or columns shows up.
std::vector<double> ramp(int rows, int cols) {
    std::vector<double> v;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            v.push_back((r * 7 + c * 3) % 11);
    return v;
}

// Expects rows * cols values in row order and cuts off fractions, so it suits whole numbers such
// as those of ramp.
Grid as_grid(std::vector<double> const& v, int rows, int cols) {
    Grid g(static_cast<std::size_t>(rows), std::vector<int>(static_cast<std::size_t>(cols)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g[r][c] = static_cast<int>(v[static_cast<std::size_t>(r * cols + c)]);
    return g;
}

using Lines = std::vector<std::pair<int, std::wstring>>;

// Turns the log into plain pairs of level and text, so one comparison covers order, levels and the
// absence of further messages.
Lines lines_of(RecordingLog const& log) {
    Lines out;
    for (auto const& l : log.lines)
        out.emplace_back(l.level, l.text);
    return out;
}

RasterSpec with_nodata(GDALDataType type, double nodata) {
    RasterSpec spec;
    spec.type = type;
    spec.has_nodata = true;
    spec.nodata = nodata;
    return spec;
}

// The newest check point alone, as text such as [310] with a line end.
std::string last_mark() {
    return kvx::get_CPH()->get_HistoryA(1);
}

} // namespace

TEST(GdalDriver, RefreshTakesSizeCellSizeExtentAndNoDataFromTheFile) {
    TempDir dir;
    ScopedLog log;
    RasterSpec spec;
    spec.has_nodata = true;
    spec.nodata = -9999;
    auto name = dir.file(L"land.tif");
    write_raster("GTiff", name, spec, {1, 2, 3, 4, 5, 6});
    auto info = refreshed(L"IDF_GeoTIFF", name);
    EXPECT_EQ(info->get_RowCount(), 2);
    EXPECT_EQ(info->get_ColCount(), 3);
    EXPECT_EQ(info->get_BandCount(), 1);
    EXPECT_EQ(info->get_Band(), 1);
    EXPECT_DOUBLE_EQ(info->get_CellSize(), 30.0);
    // The stored extent: gt0 and gt3 as they stand, the far corner a whole grid beyond.
    EXPECT_DOUBLE_EQ(info->get_XLL(), 1000.0);
    EXPECT_DOUBLE_EQ(info->get_YLL(), 5000.0);
    // The far corner is counted from the stored origin: 1000 + 3 * 30 = 1090 for the columns and
    // 5000 + 2 * 30 = 5060 for the rows.
    EXPECT_DOUBLE_EQ(info->get_XUR(), 1090.0);
    EXPECT_DOUBLE_EQ(info->get_YUR(), 5060.0);
    EXPECT_EQ(info->get_NoDataValue(), -9999);
    EXPECT_STREQ(info->get_FileEXT(), L".tif");
    EXPECT_TRUE(log.log->lines.empty());
}

// Only the magnitudes of width and height are compared, with a small tolerance: 1000 against
// 1000.5 or 999.5 passes, 1000 against 1001 does not. The limit therefore lies somewhere between
// 0.05 and 0.1 percent.
TEST(GdalDriver, RefusesNonSquareCellsAndKeepsTheOldDescription) {
    struct Case {
        double width, height;
        bool square;
        // Cases that leave these out describe grids without rotation.
        double row_rotation = 0.0, col_rotation = 0.0;
    };
    const Case cases[] = {
        {1000, -1000, true},
        {1000, -1001, false},
        {1000, -1000.5, true},
        {1000, 999.5, true},
        // A rotated grid whose geotransform has a pixel width of 0.
        {0.0, 0.0, false, 30.0, -30.0},
    };
    TempDir dir;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.height);
        ScopedLog log;
        RasterSpec spec;
        spec.geotransform[1] = c.width;
        spec.geotransform[5] = c.height;
        spec.geotransform[2] = c.row_rotation;
        spec.geotransform[4] = c.col_rotation;
        auto name = dir.file(L"cells.tif");
        write_raster("GTiff", name, spec, {1, 2, 3, 4, 5, 6});
        auto drv = driver(L"IDF_GeoTIFF");
        auto info = drv->Mk_LayerInfoINT32();
        info->set_NameEXTERNAL(name.c_str());
        // Values the file does not hold: after a refusal they must still be here, after success
        // they must be gone.
        info->set_RowCount(9);
        info->set_ColCount(8);
        info->set_CellSize(7.0);
        info->set_XLL(1.0);
        drv->Refresh_LayerINFO(info);
        // The extension comes from the driver, so it is set even when the file is refused.
        EXPECT_STREQ(info->get_FileEXT(), L".tif");
        const std::wstring message = L"Quiltra cannot process landscapes with non-square cells.";
        if (c.square) {
            EXPECT_FALSE(log.log->has(2, message));
            EXPECT_EQ(info->get_RowCount(), 2);
            // The width is taken as the cell size, not a mean with the height: 1000 for the case
            // of 1000 by 1000.5.
            EXPECT_DOUBLE_EQ(info->get_CellSize(), c.width);
        } else {
            EXPECT_TRUE(log.log->has(2, message));
            EXPECT_EQ(info->get_RowCount(), 9);
            EXPECT_EQ(info->get_ColCount(), 8);
            EXPECT_DOUBLE_EQ(info->get_CellSize(), 7.0);
            EXPECT_DOUBLE_EQ(info->get_XLL(), 1.0);
        }
    }
}

// A file without a coordinate system is taken to be in metres, with a notice when it is described.
// One in degrees or feet is described in silence and refused on loading. The band's own unit, even
// ft, changes nothing.
TEST(GdalDriver, TheCoordinateSystemDecidesWhetherCellsAreMetres) {
    struct Case {
        const char* crs;
        const char* band_unit;
        bool notice;         // "metres assumed" when described
        const wchar_t* unit; // the unit a refused load names, or null when it loads
    };
    const Case cases[] = {
        {"EPSG:32632", "m", false, nullptr},
        // The band's unit is that of its values, not of its cells.
        {"EPSG:32632", "class", false, nullptr},
        {"EPSG:2056", "", false, nullptr},
        {"", "", true, nullptr},
        {"", "ft", true, nullptr},
        {"EPSG:4326", "m", false, L"degree"},
        {"EPSG:2227", "", false, L"US survey foot"},
    };
    TempDir dir;
    ScopedSession s;
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.crs) + " / " + c.band_unit);
        ScopedLog log;
        RasterSpec spec;
        spec.unit = c.band_unit;
        spec.projection_epsg = c.crs;
        auto name = dir.file(L"units.tif");
        write_raster("GTiff", name, spec, {1, 2, 3, 4, 5, 6});
        auto info = refreshed(L"IDF_GeoTIFF", name);
        EXPECT_EQ(info->get_RowCount(), 2);
        EXPECT_DOUBLE_EQ(info->get_CellSize(), 30.0);
        if (c.notice)
            EXPECT_EQ(lines_of(*log.log), (Lines{{3, L"Units not specified, meters assumed."}}));
        else
            EXPECT_TRUE(log.log->lines.empty());

        // The notice belongs to the description. With the log emptied, the load is shown to add
        // nothing of its own, or only the refusal.
        log.log->lines.clear();
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        if (!c.unit) {
            EXPECT_TRUE(layer);
            EXPECT_TRUE(log.log->lines.empty());
            continue;
        }
        EXPECT_FALSE(layer);
        EXPECT_EQ(lines_of(*log.log),
                  (Lines{{2, L"The cells of " + name + L" are measured in " + c.unit +
                                 L", not in metres: reproject the grid to a coordinate system "
                                 L"in metres (for example with gdalwarp -t_srs) and run the "
                                 L"analysis again."}}));
    }
}

TEST(GdalDriver, MetresNoticeEachTimeOnceOrNever) {
    TempDir dir;
    RasterSpec spec;
    spec.projection_epsg = "";
    auto name = dir.file(L"plain.tif");
    write_raster("GTiff", name, spec, {1, 2, 3, 4, 5, 6});
    struct Case {
        MetresNotice mode;
        std::size_t notices; // after three descriptions
    };
    for (auto const& c : {Case{MetresNotice::each_grid, 3}, Case{MetresNotice::once, 1},
                          Case{MetresNotice::silent, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ScopedLog log;
        // The mode is global and lasts beyond the call. Setting it to once starts afresh, so the
        // first of the three descriptions gives the notice although the case before gave it
        // already.
        set_MetresNotice(c.mode);
        for (int i = 0; i < 3; ++i)
            refreshed(L"IDF_GeoTIFF", name);
        EXPECT_EQ(log.log->count(3), c.notices);
    }
    // Other tests expect a notice for each grid, so the mode has to go back whatever order they
    // run in.
    set_MetresNotice(MetresNotice::each_grid);
}

TEST(GdalDriver, ClassValuesAboveTheInt32RangeAreRefusedUnlessNoData) {
    TempDir dir;
    ScopedSession s;
    // With three columns, index 1 is row 0, column 1 and index 4 is row 1, column 1. The refusals
    // count from 0, unlike the message for an unreadable row, which counts from 1.
    const std::vector<double> cells = {1, 3000000000.0, 2, 5, 3000000001.0, 1};
    struct Case {
        GDALDataType type;
        bool nodata;
        const wchar_t* refusal;
    };
    const Case cases[] = {
        {GDT_UInt32, false,
         L"Value 3000000000 at row 0, column 1 is above 2147483647 and cannot "
         L"be a class."},
        // Only the no-data value itself may lie above the range.
        {GDT_UInt32, true,
         L"Value 3000000001 at row 1, column 1 is above 2147483647 and cannot "
         L"be a class."},
        {GDT_Float64, false,
         L"Value 3000000000 at row 0, column 1 is above 2147483647 and cannot "
         L"be a class."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.refusal);
        ScopedLog log;
        RasterSpec spec;
        spec.type = c.type;
        spec.has_nodata = c.nodata;
        // Set in each case, but it counts only when has_nodata is true. Then the cell of
        // 3000000000 is no-data and the next large value, 3000000001, is the one refused.
        spec.nodata = 3000000000.0;
        auto name = dir.file(L"wide.tif");
        write_raster("GTiff", name, spec, cells);
        auto info = refreshed(L"IDF_GeoTIFF", name);
        EXPECT_FALSE(driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session));
        EXPECT_EQ(lines_of(*log.log), (Lines{{2, c.refusal}}));
    }
    ScopedLog log;
    RasterSpec spec;
    spec.type = GDT_UInt32;
    spec.has_nodata = true;
    // The largest value of a UInt32 cell. As a no-data value it is held at 2147483647, so the
    // class 2147483646 right below must survive as itself.
    spec.nodata = 4294967295.0;
    auto name = dir.file(L"nodata_high.tif");
    write_raster("GTiff", name, spec, {1, 2147483646.0, 2, 4294967295.0, 7, 1});
    auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(refreshed(L"IDF_GeoTIFF", name), s.session);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer_values(*layer), (Grid{{1, 2147483646, 2}, {-999, 7, 1}}));
    EXPECT_TRUE(log.log->lines.empty());
}

// Halves round away from zero: 2.5 becomes 3 and -1.5 becomes -2. In the first case 1.6, 2.5 and
// 0.4 make the count of 3. No-data cells are left out of the count, even -9999.2, which rounds to
// the no-data value -9999.
TEST(GdalDriver, FractionalCellsAreRoundedAndCountedInOneWarning) {
    TempDir dir;
    ScopedSession s;
    struct Case {
        GDALDataType type;
        std::vector<double> cells;
        Grid classes;
        int fractional;
    };
    const Case cases[] = {
        {GDT_Float32, {1.6, 2, 2.5, -9999, 0.4, 7}, {{2, 2, 3}, {-999, 0, 7}}, 3},
        {GDT_Float64, {1, 2, 3, -9999, 5, 6}, {{1, 2, 3}, {-999, 5, 6}}, 0},
        {GDT_Float64, {-1.5, 2, 3, -9999.2, 5, 6}, {{-2, 2, 3}, {-999, 5, 6}}, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fractional);
        ScopedLog log;
        RasterSpec const spec = with_nodata(c.type, -9999);
        auto name = dir.file(L"float.tif");
        write_raster("GTiff", name, spec, c.cells);
        auto info = refreshed(L"IDF_GeoTIFF", name);
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer_values(*layer), c.classes);
        if (c.fractional == 0) {
            EXPECT_TRUE(log.log->lines.empty());
            continue;
        }
        EXPECT_EQ(lines_of(*log.log),
                  (Lines{{3, std::to_wstring(c.fractional) + L" cells of " + name +
                                 L" hold values that are not whole numbers; each was rounded "
                                 L"to the nearest class."}}));
    }
}

TEST(GdalDriver, GridWithoutGeoreferencingAsksForTheCellSize) {
    TempDir dir;
    RasterSpec spec;
    spec.has_geotransform = false;
    spec.projection_epsg = "";
    auto name = dir.file(L"bare.tif");
    write_raster("GTiff", name, spec, {1, 2, 3, 4, 5, 6});
    // A cell size of -1 stands for none given, and the refresh then asks for one. A size of 25 is
    // kept and no complaint follows. In neither case is the field overwritten.
    for (double cell : {-1.0, 25.0}) {
        SCOPED_TRACE(cell);
        ScopedLog log;
        auto drv = driver(L"IDF_GeoTIFF");
        auto info = drv->Mk_LayerInfoINT32();
        info->set_NameEXTERNAL(name.c_str());
        info->set_CellSize(cell);
        drv->Refresh_LayerINFO(info);
        EXPECT_DOUBLE_EQ(info->get_CellSize(), cell);
        EXPECT_EQ(log.log->has(2, L"File " + name +
                                      L" holds no georeferencing, so its cell size is "
                                      L"unknown: give the cell size in metres in the "
                                      L"batch line."),
                  cell < 0);
    }
}

// The declared value must turn into the same integer as the cells that hold it, or those cells
// would load as a class. Fractions are rounded, values beyond 32 bits are held at the nearer end,
// and NaN becomes the smallest int.
TEST(GdalDriver, NoDataBecomesTheIntegerGdalGivesItsCells) {
    struct Case {
        GDALDataType type;
        double nodata;
        int expected;
    };
    const Case cases[] = {
        {GDT_Float32, 255.7, 256},
        {GDT_Float32, -3.9, -4},
        {GDT_Float32, 3.4e38, INT_MAX32},
        {GDT_Float32, -3.4e38, INT_MIN32},
        {GDT_Float32, std::nan(""), INT_MIN32},
        {GDT_Float64, 3.0e9, INT_MAX32},
        {GDT_Int32, -9999, -9999},
    };
    TempDir dir;
    ScopedSession s;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.nodata);
        ScopedLog log;
        RasterSpec const spec = with_nodata(c.type, c.nodata);
        auto name = dir.file(L"nodata.tif");
        // The no-data value starts both rows and a plain 0 stands beside it in the second, so a
        // load that mixed up 0 and no-data would show.
        write_raster("GTiff", name, spec, {c.nodata, 1, 2, c.nodata, 0, 2});
        auto info = refreshed(L"IDF_GeoTIFF", name);
        EXPECT_EQ(info->get_NoDataValue(), c.expected);
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        EXPECT_TRUE(layer);
        // The remaining cases still run after a failure; an assertion would end the test here.
        if (!layer)
            continue;
        // Every no-data cell is recognised: both read as background outside the landscape.
        EXPECT_EQ(layer_values(*layer), (Grid{{-999, 1, 2}, {-999, 0, 2}}));
        EXPECT_EQ(census_classes(*layer),
                  (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {0, 1}}));
        EXPECT_EQ((*layer->get_Census())[2].cells_out, 2);
    }
}

// A negative no-data value takes just the cells equal to it: with -19, the cells of 19 stay a
// class of two. A positive one such as 1 takes 1 and -1, four of the six cells here, and leaves
// the classes 2 and 3.
TEST(GdalDriver, ANegativeNoDataValueTakesOnlyItsOwnCells) {
    struct Case {
        char const* name;
        RasterSpec spec;
        std::vector<double> cells;
        Grid values;
        // Pairs of value and cell count in the order the values first appear; no-data is not among
        // them.
        std::vector<std::pair<int, int>> classes;
    };
    RasterSpec signed_bytes = with_nodata(GDT_Byte, -1);
    // A GDT_Byte cell holds either -1 or 255 for the same bits, and this flag decides which, so
    // no-data -1 needs it set.
    signed_bytes.signed_bytes = true;
    std::vector<double> const cells = {1, -1, 2, 1, 3, -1};
    const Case cases[] = {
        {"Int32, no-data -1",
         with_nodata(GDT_Int32, -1),
         cells,
         {{1, -999, 2}, {1, 3, -999}},
         {{1, 2}, {2, 1}, {3, 1}}},
        {"Float32, no-data -1",
         with_nodata(GDT_Float32, -1),
         cells,
         {{1, -999, 2}, {1, 3, -999}},
         {{1, 2}, {2, 1}, {3, 1}}},
        {"signed bytes, no-data -1",
         signed_bytes,
         cells,
         {{1, -999, 2}, {1, 3, -999}},
         {{1, 2}, {2, 1}, {3, 1}}},
        {"Int32, no-data -19",
         with_nodata(GDT_Int32, -19),
         {19, -19, 2, 19, 3, 4},
         {{19, -999, 2}, {19, 3, 4}},
         {{19, 2}, {2, 1}, {3, 1}, {4, 1}}},
        // Positive no-data values take the cells of both signs, as they always did.
        {"Int32, no-data 1",
         with_nodata(GDT_Int32, 1),
         cells,
         {{-999, -999, 2}, {-999, 3, -999}},
         {{2, 1}, {3, 1}}},
        {"Int32, no-data 0",
         with_nodata(GDT_Int32, 0),
         {0, 1, 0, 2, 0, 1},
         {{-999, 1, -999}, {2, -999, 1}},
         {{1, 2}, {2, 1}}},
    };
    TempDir dir;
    ScopedSession s;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLog log;
        auto name = dir.file(L"sign.tif");
        write_raster("GTiff", name, c.spec, c.cells);
        auto info = refreshed(L"IDF_GeoTIFF", name);
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer_values(*layer), c.values);
        EXPECT_EQ(census_classes(*layer), c.classes);
        EXPECT_TRUE(log.log->lines.empty());
    }
}

// NaN is no-data with or without a declared value, and it stays out of the fractional count: of
// NaN, 1.4, 2.5, NaN, 3 and 4, the warning counts two.
TEST(GdalDriver, NanCellsAreNoDataAndNeverRounded) {
    double const nan = std::nan("");
    struct Case {
        char const* name;
        RasterSpec spec;
        std::vector<double> cells;
        Grid values;
        int no_data; // cells counted with the background, outside
        int fractional;
    };
    RasterSpec float32;
    float32.type = GDT_Float32;
    RasterSpec float64;
    float64.type = GDT_Float64;
    const Case cases[] = {
        {"Float32 without a no-data value",
         float32,
         {nan, 1, 2, nan, 3, 4},
         {{-999, 1, 2}, {-999, 3, 4}},
         2,
         0},
        {"Float64 without a no-data value",
         float64,
         {nan, 1, 2, nan, 3, 4},
         {{-999, 1, 2}, {-999, 3, 4}},
         2,
         0},
        {"beside a declared no-data value",
         with_nodata(GDT_Float32, -9999),
         {nan, -9999, 2, nan, 3, 4},
         {{-999, -999, 2}, {-999, 3, 4}},
         3,
         0},
        {"among fractional cells",
         float32,
         {nan, 1.4, 2.5, nan, 3, 4},
         {{-999, 1, 3}, {-999, 3, 4}},
         2,
         2},
    };
    TempDir dir;
    ScopedSession s;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLog log;
        auto name = dir.file(L"nan.tif");
        write_raster("GTiff", name, c.spec, c.cells);
        auto info = refreshed(L"IDF_GeoTIFF", name);
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer_values(*layer), c.values);
        // No pseudo-class: the NaN cells are counted with the background, outside.
        for (auto const& [value, count] : census_classes(*layer))
            EXPECT_NE(value, INT_MIN32) << count;
        // Two NaN cells, and in the third case the one cell of -9999 with them, which makes 3.
        EXPECT_EQ((*layer->get_Census())[2].cells_out, c.no_data);
        if (c.fractional == 0) {
            EXPECT_TRUE(log.log->lines.empty());
            continue;
        }
        EXPECT_EQ(lines_of(*log.log),
                  (Lines{{3, std::to_wstring(c.fractional) + L" cells of " + name +
                                 L" hold values that are not whole numbers; each was rounded "
                                 L"to the nearest class."}}));
    }
}

// Both files hold the same bytes, 255 first and 254 last. Read as signed they are -1 and -2, and
// the sign must be kept both in the cells and in the comparison with no-data.
TEST(GdalDriver, SignedByteBandsReadBytesAsSigned) {
    TempDir dir;
    ScopedSession s;
    for (bool signed_bytes : {true, false}) {
        SCOPED_TRACE(signed_bytes);
        RasterSpec spec;
        spec.type = GDT_Byte;
        spec.signed_bytes = signed_bytes;
        auto name = dir.file(L"bytes.tif");
        if (signed_bytes)
            write_raster("GTiff", name, spec, {-1, 5, 6, 7, 8, -2});
        else
            write_raster("GTiff", name, spec, {255, 5, 6, 7, 8, 254});
        auto info = refreshed(L"IDF_GeoTIFF", name);
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        EXPECT_TRUE(layer);
        if (!layer)
            continue;
        if (signed_bytes)
            EXPECT_EQ(layer_values(*layer), (Grid{{-1, 5, 6}, {7, 8, -2}}));
        else
            EXPECT_EQ(layer_values(*layer), (Grid{{255, 5, 6}, {7, 8, 254}}));

        // The load goes by the no-data value in the description, so changing it there is enough
        // and no refresh is needed.
        info->set_NoDataValue(signed_bytes ? -1 : 255);
        layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        EXPECT_TRUE(layer);
        if (!layer)
            continue;
        EXPECT_EQ(layer_values(*layer)[0][0], -999);
    }
}

TEST(GdalDriver, LoadRefusesDescriptionsThatDoNotFitTheFile) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"small.tif");
    write_raster("GTiff", name, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto drv = driver(L"IDF_GeoTIFF");
    {
        ScopedLog log;
        auto info = refreshed(L"IDF_GeoTIFF", name);
        // The file has 2 rows. Reading by the description would run past them, so the load
        // compares sizes first.
        info->set_RowCount(5);
        EXPECT_FALSE(drv->Dataset_Load(info, s.session));
        EXPECT_TRUE(log.log->has(2, L"Size mismatch, the description gives 5 rows and 3 "
                                    L"columns, the file holds 2 rows and 3 columns: " +
                                        name));
    }
    {
        ScopedLog log;
        auto info = refreshed(L"IDF_GeoTIFF", name);
        // Bands count from 1 and the file has one, so 2 is the first that fails.
        info->set_Band(2);
        EXPECT_FALSE(drv->Dataset_Load(info, s.session));
        EXPECT_EQ(lines_of(*log.log),
                  (Lines{{2, L"Band 2 does not exist in file " + name + L", which has 1 band."}}));
    }
    {
        ScopedLog log;
        auto info = refreshed(L"IDF_GeoTIFF", name);
        info->set_NoDataValue(999);
        // The background is kept as its magnitude, so -999 becomes 999 and meets the no-data
        // value.
        info->set_BackgroundValue(-999);
        EXPECT_FALSE(drv->Dataset_Load(info, s.session));
        // The clash is the whole reason; it is no lack of memory.
        ASSERT_EQ(log.log->lines.size(), 1u);
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for the prefix.
        EXPECT_EQ(log.log->lines[0].text.rfind(L"Background value and NO_DATA cannot share", 0),
                  0u);
    }
    {
        ScopedLog log;
        // Not refreshed, so the load itself has to find out that the file is missing.
        auto info = drv->Mk_LayerInfoINT32();
        info->set_NameEXTERNAL(L"/no/such/land.tif");
        EXPECT_FALSE(drv->Dataset_Load(info, s.session));
        ASSERT_EQ(log.log->lines.size(), 1u);
        EXPECT_TRUE(log.log->has(2, L"File does not exist: /no/such/land.tif"));
    }
}

TEST(GdalDriver, AFailedRowReadFailsTheLoad) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"damaged.tif");
    RasterSpec spec;
    spec.rows = 200;
    spec.cols = 50;
    write_raster("GTiff", name, spec, ramp(200, 50));
    // Described while the file is whole: the description must be right, so that the load gets as
    // far as the rows and fails there.
    auto info = refreshed(L"IDF_GeoTIFF", name);
    // Cut away the cells of the last rows.
    fs::resize_file(qtr::to_path(name), fs::file_size(qtr::to_path(name)) * 6 / 10);
    ScopedLog log;
    EXPECT_FALSE(driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session));
    EXPECT_TRUE(log.log->mentions(2, L"Cannot read row "));
}

// Reading many rows at once must not blur the message: it names the very row at which a reader
// taking one row at a time would fail.
TEST(GdalDriver, AFailedReadInALaterBandNamesTheRowARowByRowReadFailsAt) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"long.tif");
    RasterSpec spec;
    // Int32 rows of 4,000 bytes: the rows do not fit one band of reads.
    spec.rows = 4600;
    spec.cols = 1000;
    const std::vector<double> cells = ramp(spec.rows, spec.cols);
    write_raster("GTiff", name, spec, cells);
    auto info = refreshed(L"IDF_GeoTIFF", name);
    {
        // The whole file is loaded first: rows of later bands must land at their own place.
        auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer_values(*layer), as_grid(cells, spec.rows, spec.cols));
    }
    // The cells make up nearly all of the file, 4600 rows of 4,000 bytes or 18,400,000 bytes, so
    // cutting 3 percent removes the bytes of some 138 rows.
    fs::resize_file(qtr::to_path(name), fs::file_size(qtr::to_path(name)) * 97 / 100);
    // The first row that GDAL cannot read on its own.
    int failing = -1;
    {
        GDALDatasetH ds = GDALOpen(qtr::to_utf8(name).c_str(), GA_ReadOnly);
        ASSERT_TRUE(ds);
        std::vector<std::int32_t> row(static_cast<std::size_t>(spec.cols));
        // Stops at the first row that fails. GDAL is asked directly here, without the driver, to
        // get an independent answer; the dataset is closed before the driver opens the file.
        for (int r = 0; r < spec.rows && failing < 0; ++r)
            if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, r, spec.cols, 1, row.data(),
                             spec.cols, 1, GDT_Int32, 0, 0) != CE_None)
                failing = r;
        GDALClose(ds);
    }
    // The damage has to lie in the second half, or the load could fail before it reaches a later
    // band.
    ASSERT_GT(failing, spec.rows / 2);
    ScopedLog log;
    EXPECT_FALSE(driver(L"IDF_GeoTIFF")->Dataset_Load(info, s.session));
    ASSERT_FALSE(log.log->lines.empty());
    EXPECT_EQ(log.log->lines[0].level, 2);
    // GDAL counts rows from 0 and the message from 1.
    EXPECT_EQ(log.log->lines[0].text,
              qtr::format_Message(L"Cannot read row %d of file: %ls", failing + 1, name.c_str()));
}

// One layer goes out in six formats. gdalinfo, a separate program, reads each result, so an error
// shared by a driver's writing and reading cannot hide.
TEST(GdalDrivers, SaveWithTheSourceGeoreferencingInTheirOwnFormat) {
    struct Case {
        const wchar_t* type;
        const char* gdal_name;
        const wchar_t* ext;
    };
    const Case cases[] = {
        {L"IDF_GeoTIFF", "GTiff", L".tif"},     {L"IDF_BT", "BT", L".bt"},
        {L"IDF_EHDR", "EHdr", L".bil"},         {L"IDF_EIMG", "HFA", L".img"},
        {L"IDF_PCRaster", "PCRaster", L".map"}, {L"IDF_SagaGIS", "SAGA", L".sdat"},
    };
    const int rows = 70, cols = 90;
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    RasterSpec spec;
    spec.rows = rows;
    spec.cols = cols;
    write_raster("GTiff", source, spec, ramp(rows, cols));
    auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(refreshed(L"IDF_GeoTIFF", source), s.session);
    ASSERT_TRUE(layer);
    const Grid expected = as_grid(ramp(rows, cols), rows, cols);
    ASSERT_EQ(layer_values(*layer), expected);

    for (auto const& c : cases) {
        SCOPED_TRACE(c.gdal_name);
        ScopedLog log;
        auto drv = driver(c.type);
        auto target = dir.file(std::wstring(L"out_") + c.type);
        // The name is given without an extension; each driver adds its own.
        if (!drv->Dataset_SaveAs(layer, target, qtr_io::IIODrv::DATASET_INT32)) {
            ADD_FAILURE() << "the driver refused the save";
            continue;
        }
        EXPECT_EQ(log.log->count(2), 0u);
        auto written = target + c.ext;
        if (!fs::exists(qtr::to_path(written))) {
            ADD_FAILURE() << "nothing written at " << qtr::to_utf8(written);
            continue;
        }

        std::string info = qtr_test::run_Program("gdalinfo", {qtr::to_utf8(written)}).out;
        // gdalinfo prints the short name, a slash and the long name. The slash in the search keeps
        // a longer name with the same start from matching.
        EXPECT_NE(info.find(std::string("Driver: ") + c.gdal_name + "/"), std::string::npos)
            << info;
        EXPECT_NE(info.find("Type=Int32"), std::string::npos) << info;
        // Origin and cell size are no part of the layer's cells: they reach the output from
        // source.tif, the file the layer was loaded from.
        EXPECT_NE(info.find("Origin = (1000.000000000000000,5000.000000000000000)"),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("Pixel Size = (30.000000000000000,-30.000000000000000)"),
                  std::string::npos)
            << info;
        if (std::string(c.gdal_name) == "GTiff") {
            EXPECT_NE(info.find("COMPRESSION=LZW"), std::string::npos) << info;
        }

        // Written back cell for cell: read through the same driver.
        auto back = drv->Dataset_Load(refreshed(c.type, written), s.session);
        EXPECT_TRUE(back);
        if (!back)
            continue;
        EXPECT_EQ(layer_values(*back), expected);
    }
}

TEST(GdalDrivers, SaveFloatLayersAsOneFloat32Band) {
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    write_raster("GTiff", source, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto info = refreshed(L"IDF_GeoTIFF", source);
    auto flt = s.session->IO_Services()->Mk_LayerFLT32(info);
    ASSERT_TRUE(flt);
    EXPECT_STREQ(flt->get_LayerINFO()->get_FileORG(), source.c_str());
    EXPECT_STREQ(flt->get_LayerINFO()->get_DriverID(), info->get_DriverID());
    flt->fill(1.0f);
    // Cells count from 1 in rows and columns, so (2, 3) is the last cell of the 2 x 3 grid. With 1
    // as the fill, the extremes that gdalinfo reports are -7.5 and 1; an integer band would lose
    // the fraction.
    flt->set_Cell(1, 1, 0.25f);
    flt->set_Cell(2, 3, -7.5f);
    for (std::wstring type :
         {L"IDF_GeoTIFF", L"IDF_BT", L"IDF_EHDR", L"IDF_EIMG", L"IDF_PCRaster", L"IDF_SagaGIS"}) {
        SCOPED_TRACE(type);
        auto drv = driver(type);
        // The name already ends with the driver's extension, so nothing is added and this is the
        // path to inspect.
        auto target = dir.file(L"surface") + drv->FileExt();
        if (!drv->Dataset_SaveAs(flt, target, qtr_io::IIODrv::DATASET_FLT32)) {
            ADD_FAILURE() << "the driver refused the save";
            continue;
        }
        std::string text = qtr_test::run_Program("gdalinfo", {"-stats", qtr::to_utf8(target)}).out;
        EXPECT_NE(text.find("Type=Float32"), std::string::npos) << text;
        EXPECT_NE(text.find("Minimum=-7.500, Maximum=1.000"), std::string::npos) << text;
        EXPECT_NE(text.find("Origin = (1000.000000000000000,5000.000000000000000)"),
                  std::string::npos)
            << text;
    }
}

// GeoTIFF strips compressed on several threads make the file one thread makes, byte for
// byte: the moving window's rasters are compared so.
TEST(GdalDrivers, AGeoTiffSavedOnSeveralThreadsIsTheFileOfOne) {
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    RasterSpec spec;
    spec.rows = 700;
    spec.cols = 900;
    write_raster("GTiff", source, spec, ramp(spec.rows, spec.cols));
    auto flt = s.session->IO_Services()->Mk_LayerFLT32(refreshed(L"IDF_GeoTIFF", source));
    ASSERT_TRUE(flt);
    // Sevenths rather than small whole numbers, so the strips do not shrink to almost nothing: 700
    // * 900 cells of 4 bytes are 2,520,000 bytes before compression.
    for (int r = 0; r < spec.rows; ++r)
        for (int c = 0; c < spec.cols; ++c)
            flt->set_Cell(r + 1, c + 1, static_cast<float>((r * 7 + c * 3) % 97) / 7.0f);
    // Resets the thread count however the test ends, also when an assertion returns early; the
    // setting is global and would reach later tests.
    struct Restore {
        ~Restore() { qtr::set_ThreadCount(0); }
    } const restore;
    std::vector<std::string> files;
    for (unsigned threads : {1u, 8u}) {
        qtr::set_ThreadCount(threads);
        auto const target = dir.file(L"out" + std::to_wstring(threads) + L".tif");
        ASSERT_TRUE(
            driver(L"IDF_GeoTIFF")->Dataset_SaveAs(flt, target, qtr_io::IIODrv::DATASET_FLT32));
        std::ifstream in(qtr::to_path(target), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Two empty files would be equal as well, so the size is checked first.
    EXPECT_GT(files[0].size(), 100000u);
    // Compared as a plain truth value: on a mismatch EXPECT_EQ would try to print both files, each
    // of more than 100,000 bytes.
    EXPECT_TRUE(files[0] == files[1]);
}

// The four outputs share one base name on purpose. The later formats must still be recognised as
// their own while grid.hdr lies beside them.
TEST(GdalDrivers, AHeaderOfTheSameNameDoesNotCaptureOtherFormats) {
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    write_raster("GTiff", source, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(refreshed(L"IDF_GeoTIFF", source), s.session);
    ASSERT_TRUE(layer);
    // "grid.hdr" of an ESRI grid lies beside every other output named "grid".
    ASSERT_TRUE(driver(L"IDF_EHDR")
                    ->Dataset_SaveAs(layer, dir.file(L"grid"), qtr_io::IIODrv::DATASET_INT32));
    for (std::wstring type : {L"IDF_EIMG", L"IDF_PCRaster", L"IDF_SagaGIS"}) {
        SCOPED_TRACE(type);
        auto drv = driver(type);
        if (!drv->Dataset_SaveAs(layer, dir.file(L"grid"), qtr_io::IIODrv::DATASET_INT32)) {
            ADD_FAILURE() << "the driver refused the save";
            continue;
        }
        auto written = dir.file(L"grid") + drv->FileExt();
        auto back = drv->Dataset_Load(refreshed(type, written), s.session);
        EXPECT_TRUE(back);
        if (!back)
            continue;
        EXPECT_EQ(layer_values(*back), (Grid{{1, 2, 3}, {4, 5, 6}}));
    }
}

TEST(GdalDrivers, SaveAppendsTheExtensionUnlessTheNameEndsWithIt) {
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    write_raster("GTiff", source, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto layer = driver(L"IDF_GeoTIFF")->Dataset_Load(refreshed(L"IDF_GeoTIFF", source), s.session);
    ASSERT_TRUE(layer);
    auto drv = driver(L"IDF_GeoTIFF");
    struct Case {
        const wchar_t* given;
        const wchar_t* written;
    };
    // The comparison minds letter case: C.TIF does not end with .tif, so it becomes C.TIF.tif,
    // while b.tif stays as it is.
    for (Case c : {Case{L"a", L"a.tif"}, Case{L"b.tif", L"b.tif"}, Case{L"C.TIF", L"C.TIF.tif"}}) {
        if (!drv->Dataset_SaveAs(layer, dir.file(c.given), qtr_io::IIODrv::DATASET_INT32)) {
            ADD_FAILURE() << "the driver refused the save";
            continue;
        }
        EXPECT_TRUE(fs::exists(dir.path() / c.written)) << qtr::to_utf8(c.written);
    }
    // Without a name the description's own file is written.
    layer->get_LayerINFO()->set_NameEXTERNAL(dir.file(L"own").c_str());
    // The same rule holds for the name in the description: own becomes own.tif.
    ASSERT_TRUE(drv->Dataset_Save(layer, qtr_io::IIODrv::DATASET_INT32));
    EXPECT_TRUE(fs::exists(dir.path() / L"own.tif"));
}

TEST(GdalDrivers, SaveFailsWithoutASourceOrAName) {
    TempDir dir;
    ScopedSession s;
    auto drv = driver(L"IDF_EHDR");
    auto layer = make_layer(*drv, {{1, 2}});
    {
        ScopedLog log;
        layer->get_LayerINFO()->set_FileORG(dir.file(L"missing.tif").c_str());
        EXPECT_FALSE(drv->Dataset_SaveAs(layer, dir.file(L"out"), qtr_io::IIODrv::DATASET_INT32));
        // The source is missing: one message for the one failure, and no half-made out.bil stays
        // behind.
        EXPECT_EQ(log.log->count(2), 1u);
        EXPECT_FALSE(fs::exists(dir.path() / L"out.bil"));
    }
    {
        ScopedLog log;
        // The layer was made without a file name, so there is nowhere to save.
        EXPECT_FALSE(drv->Dataset_Save(layer, qtr_io::IIODrv::DATASET_INT32));
        EXPECT_EQ(log.log->count(2), 1u);
    }
}

TEST(GdalDrivers, OnlyTheSharedOperationsRecordCheckPoints) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"marks.tif");
    write_raster("GTiff", name, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto geotiff = driver(L"IDF_GeoTIFF");
    auto ehdr = driver(L"IDF_EHDR");
    auto info = geotiff->Mk_LayerInfoINT32();
    info->set_NameEXTERNAL(name.c_str());
    // A number of the test's own serves as a marker: whatever is recorded after it comes from the
    // call in question.
    kvx::mark_PointCPH(424242);
    geotiff->Refresh_LayerINFO(info);
    // The marker is still the newest entry, so the GeoTIFF refresh recorded nothing.
    EXPECT_EQ(last_mark(), "[424242]\n");
    ASSERT_TRUE(geotiff->Dataset_Load(info, s.session));
    // The history runs from older to newer. 305 follows the marker directly, so it is the first
    // point the load recorded.
    EXPECT_NE(kvx::get_CPH()->get_HistoryA(3).find("[424242]\n[305]"), std::string::npos);
    // The same description refreshed by another driver does record a point, 310.
    ehdr->Refresh_LayerINFO(info);
    EXPECT_EQ(last_mark(), "[310]\n");
}

TEST(GdalDrivers, ChoosingAFileDescribesItOrShowsOneMessage) {
    TempDir dir;
    auto name = dir.file(L"chosen.tif");
    write_raster("GTiff", name, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto ui = std::make_shared<ScriptedUI>();
    auto drv = driver(L"IDF_PCRaster");
    ScopedLog log;
    // The scripted dialog answers with this name. A GeoTIFF chosen through the PCRaster driver is
    // still described from its content, while the extension .map comes from the driver.
    ui->answer = name;
    auto info = drv->Dataset_Select(ui, drv->Mk_LayerInfoINT32());
    EXPECT_EQ(ui->last_title, L"Pick a PCRaster file");
    EXPECT_STREQ(info->get_NameEXTERNAL(), name.c_str());
    EXPECT_STREQ(info->get_FileORG(), name.c_str());
    EXPECT_EQ(info->get_RowCount(), 2);
    EXPECT_STREQ(info->get_FileEXT(), L".map");
    EXPECT_TRUE(ui->messages.empty());

    // A missing file gives one short message on screen and the exact reason in the log.
    ui->answer = dir.file(L"none.tif");
    drv->Dataset_Select(ui, drv->Mk_LayerInfoINT32());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0], L"ERROR: Layer cannot be opened, see log window for more info. ");
    EXPECT_TRUE(log.log->has(2, L"File does not exist: " + ui->answer));
}
