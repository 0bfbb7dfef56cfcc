/*
 * Turns batch lines into layer descriptions, loads the grids they describe through the session's
 * disk services, and writes descriptions back to text and layers back to disk. The driver registry
 * joins the two halves: it gives a line its meaning and finds the driver for a load or save. Some
 * tests walk the whole registry, so they take in whatever drivers are registered. A scoped log has
 * to exist before the call whose messages are counted; level 2 carries failures and level 3
 * notices.
 */
#include "io_test_support.h"

#include "core/model/batch_entry.h"
#include "core/session/batch_liner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <limits>
#include <set>
#include <sys/resource.h>

using namespace qtr_io_test;
namespace fs = std::filesystem;

namespace {

// Gives null for a line with an unknown type or an invalid field, so callers test the result
// before they use it.
std::shared_ptr<qtr::ILayer_INFO<int>> import_line(std::wstring const& line) {
    qtr::CBatchEntry entry(line.c_str(), false);
    return qtr_io::import_Entry(*registry(), entry);
}

std::wstring shared_data(std::wstring const& name) {
    return qtr::from_utf8(QTR_SHARED_DATA_DIR) + L"/" + name;
}

bool have_shared_data(std::wstring const& name) {
    return fs::exists(qtr::to_path(shared_data(name)));
}

} // namespace

// Fields given as x are filled from the file: 3 rows, 4 columns, cell size 25 and no-data -9999.
// On export the same fields turn into x again instead of the numbers found.
TEST(BatchLines, AGeoTiffLineLoadsWithTheFilesOwnValuesAndWritesBackTheSameLine) {
    TempDir dir;
    ScopedSession s;
    RasterSpec spec;
    spec.rows = 3;
    spec.cols = 4;
    spec.geotransform[1] = 25.0;
    spec.geotransform[5] = -25.0;
    spec.has_nodata = true;
    spec.nodata = -9999;
    auto name = dir.file(L"land.tif");
    write_raster("GTiff", name, spec, {1, 1, 2, -9999, 3, 3, 3, 2, 1, 5, 5, 5});
    const std::wstring line = name + L", x, 999, x, x, 1, x, IDF_GeoTIFF";

    auto info = import_line(line);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get_RowCount(), 3);
    EXPECT_EQ(info->get_ColCount(), 4);
    EXPECT_DOUBLE_EQ(info->get_CellSize(), 25.0);
    EXPECT_EQ(info->get_NoDataValue(), -9999);
    EXPECT_EQ(info->get_BackgroundValue(), 999);
    EXPECT_STREQ(info->get_FileORG(), name.c_str());
    EXPECT_TRUE(info->get_AllowClassZero());

    auto layer = s.session->IO_Services()->Load_LayerINT32(info);
    ASSERT_TRUE(layer);
    // Classes come in the order they are first met, without no-data: 3 + 2 + 3 + 3 = 11 of the 12
    // cells. The one cell of -9999 is the twelfth, counted as background below.
    EXPECT_EQ(census_classes(*layer),
              (std::vector<std::pair<int, int>>{{1, 3}, {2, 2}, {3, 3}, {5, 3}}));
    EXPECT_EQ((*layer->get_Census())[2].cells_out, 1);

    EXPECT_EQ(qtr_io::export_Entry(*registry(), *info), line);
}

TEST(BatchLines, ANoDataGivenAsXNeverTurnsClassZeroIntoNoData) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"zeros.tif");
    // The file declares no no-data value. Its three zeros must stay a class, so the description
    // falls back to 9999, which none of the cells holds.
    write_raster("GTiff", name, RasterSpec{}, {0, 0, 1, 1, 0, 2});
    auto info = import_line(name + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get_NoDataValue(), 9999);
    auto layer = s.session->IO_Services()->Load_LayerINT32(info);
    ASSERT_TRUE(layer);
    EXPECT_EQ(census_classes(*layer), (std::vector<std::pair<int, int>>{{0, 3}, {1, 2}, {2, 1}}));
}

// Nothing creates /data/a.asc here: these types take their numbers from the line alone. After the
// path come cell size, background, rows, columns, band, no-data and type; band and no-data may be
// left out and then become 1 and 9999.
TEST(BatchLines, NumbersOfBuiltInGridsComeFromTheLine) {
    struct Case {
        const wchar_t* fields;
        int nodata;
        int band;
    };
    const Case cases[] = {
        // The background is stored as its magnitude, the no-data value with its sign.
        {L", 30, -999, 2, 3, 1, -5, IDF_ASCII", -5, 1},
        {L", 30, 999, 2, 3, 2, x, IDF_ASCII", 9999, 2},
        {L", 30, 999, 2, 3, 1, IDF_ASCII", 9999, 1},
        {L", 30, 999, 2, 3, IDF_ASCII", 9999, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fields);
        auto info = import_line(std::wstring(L"/data/a.asc") + c.fields);
        EXPECT_TRUE(info);
        // The loop goes on instead of asserting, so one failed case does not hide the results of
        // the others.
        if (!info)
            continue;
        EXPECT_DOUBLE_EQ(info->get_CellSize(), 30.0);
        EXPECT_EQ(info->get_RowCount(), 2);
        EXPECT_EQ(info->get_ColCount(), 3);
        EXPECT_EQ(info->get_BackgroundValue(), 999);
        EXPECT_EQ(info->get_Band(), c.band);
        EXPECT_EQ(info->get_NoDataValue(), c.nodata);
        EXPECT_STREQ(info->get_DriverID(), L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2");
    }
    auto info = import_line(L"/data/a.asc, 30, 999, 400, 600, 1, 9999, IDF_ASCII");
    EXPECT_EQ(qtr_io::export_Entry(*registry(), *info),
              L"/data/a.asc, 30.0000, 999, 400, 600, 1, 9999, IDF_ASCII");
}

// A default no-data value can swallow a real class, so the log names the value once. It is 127 for
// 8-bit cells, the top of their signed range, and 9999 for the other built-in types.
TEST(BatchLines, ALineWithoutNoDataSaysWhichValueTheGridTakes) {
    struct Case {
        const wchar_t* fields;
        const wchar_t* told; // the log line's end, empty for none
    };
    const Case cases[] = {
        {L", 30, 99, 2, 3, IDF_8BIT",
         L" gives no no-data value: the grid takes 127, the default of IDF_8BIT grids, and its "
         L"cells of 127 and -127 are no-data."},
        {L", 30, 99, 2, 3, 1, IDF_8BIT",
         L" gives no no-data value: the grid takes 127, the default of IDF_8BIT grids, and its "
         L"cells of 127 and -127 are no-data."},
        {L", 30, 99, 2, 3, 1, x, IDF_8BIT",
         L" gives no no-data value: the grid takes 127, the default of IDF_8BIT grids, and its "
         L"cells of 127 and -127 are no-data."},
        {L", 30, 999, 2, 3, IDF_16BIT",
         L" gives no no-data value: the grid takes 9999, the default of IDF_16BIT grids, and "
         L"its cells of 9999 and -9999 are no-data."},
        {L", 30, 999, 2, 3, IDF_32BIT",
         L" gives no no-data value: the grid takes 9999, the default of IDF_32BIT grids, and "
         L"its cells of 9999 and -9999 are no-data."},
        {L", 30, 999, 2, 3, IDF_ASCII",
         L" gives no no-data value: the grid takes 9999, the default of IDF_ASCII grids, and "
         L"its cells of 9999 and -9999 are no-data."},
        {L", 30, 99, 2, 3, 1, 127, IDF_8BIT", L""},
        {L", 30, 99, 2, 3, 1, -1, IDF_8BIT", L""},
        // The GDAL types read the no-data value from the file.
        {L", x, 999, x, x, 1, x, IDF_GeoTIFF", L""},
    };
    TempDir dir;
    auto name = dir.file(L"grid.raw");
    // Six cells at the widest type's four bytes make 24 bytes, so one file suits each raw type
    // listed. The grid is only described here, not loaded.
    std::ofstream(qtr::to_path(name), std::ios::binary) << std::string(24, '\1');
    for (auto const& c : cases) {
        SCOPED_TRACE(qtr::to_utf8(c.fields));
        ScopedLog log;
        auto info = import_line(name + c.fields);
        ASSERT_TRUE(info);
        if (*c.told == 0) {
            EXPECT_EQ(log.log->count(3), 0u);
            continue;
        }
        EXPECT_EQ(log.log->lines.size(), 1u);
        EXPECT_TRUE(log.log->has(3, L"The batch line of " + name + c.told));
    }
}

// A byte of 0xff is read as the signed value -1. No-data -1 takes only those two cells, no-data 1
// takes the cells of 1 and -1 alike, and the default 127 takes the single cell of 127. The cells
// taken load as minus the background, here -99.
TEST(BatchLines, ARawGridKeepsTheClassOfANegativeNoDataValue) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"grid.raw");
    // 1, -1, 2 / 1, 127, -1 as 8-bit cells.
    std::ofstream(qtr::to_path(name), std::ios::binary)
        << std::string("\x01\xff\x02\x01\x7f\xff", 6);
    struct Case {
        const wchar_t* fields;
        Grid values;
    };
    const Case cases[] = {
        {L", 30, 99, 2, 3, 1, -1, IDF_8BIT", {{1, -99, 2}, {1, 127, -99}}},
        {L", 30, 99, 2, 3, 1, 1, IDF_8BIT", {{-99, -99, 2}, {-99, 127, -99}}},
        {L", 30, 99, 2, 3, IDF_8BIT", {{1, -1, 2}, {1, -99, -1}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(qtr::to_utf8(c.fields));
        auto info = import_line(name + c.fields);
        ASSERT_TRUE(info);
        auto layer = s.session->IO_Services()->Load_LayerINT32(info);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer_values(*layer), c.values);
    }
}

TEST(BatchLines, UnknownOrInvalidLinesGiveNoDescription) {
    // Three refusals: the type name must match in letter case, the background must be a number
    // rather than x, and IDF_GDAL is not a registered type.
    for (std::wstring line :
         {L"/data/a.asc, 30, 999, 10, 10, idf_ascii", L"/data/a.asc, 30, x, 10, 10, IDF_ASCII",
          L"/data/a.asc, 30, 999, 10, 10, IDF_GDAL"})
        EXPECT_FALSE(import_line(line)) << qtr::to_utf8(line);
}

TEST(BatchLines, ExportOfAnUnregisteredDriverIsEmptyAndACommaIsReported) {
    ScopedLog log;
    auto info = driver(L"IDF_32BIT")->Mk_LayerInfoINT32();
    // A comma separates the fields of a line, so this name would be split on reading. Export still
    // writes the line but reports the name at level 2.
    info->set_NameEXTERNAL(L"/data/a,b.raw");
    info->set_CellSize(10);
    info->set_RowCount(1);
    info->set_ColCount(2);
    EXPECT_EQ(qtr_io::export_Entry(*registry(), *info),
              L"/data/a,b.raw, 10.0000, 999, 1, 2, 1, 9999, IDF_32BIT");
    EXPECT_TRUE(log.log->mentions(2, L"/data/a,b.raw"));

    info->set_DriverID(L"bb7019cb-319d-41ef-89e7-9c9a0c0f37a2");
    EXPECT_EQ(qtr_io::export_Entry(*registry(), *info), L"");
}

TEST(BatchLines, TheSwissMapLoadsWithItsClasses) {
    ScopedSession s;
    ScopedLog log;
    if (!have_shared_data(L"swiss_landcover_100m.tif"))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    auto name = shared_data(L"swiss_landcover_100m.tif");
    auto info = import_line(name + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get_RowCount(), 151);
    EXPECT_EQ(info->get_ColCount(), 210);
    EXPECT_DOUBLE_EQ(info->get_CellSize(), 100.0);
    EXPECT_EQ(info->get_NoDataValue(), -9999);
    auto layer = s.session->IO_Services()->Load_LayerINT32(info);
    ASSERT_TRUE(layer);
    auto classes = census_classes(*layer);
    // The sum starts with the background cells, which census_classes leaves out, and adds each
    // class. It must reach 151 * 210 = 31710, so no cell is lost or counted twice.
    long long cells = (*layer->get_Census())[2].cells_out;
    for (auto const& [value, count] : classes) {
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 26);
        cells += count;
    }
    EXPECT_EQ(cells, 151LL * 210);
    EXPECT_EQ(log.log->count(2), 0u);
}

TEST(BatchLines, TheNewYorkMapInDegreesIsDescribedButNotLoaded) {
    ScopedSession s;
    ScopedLog log;
    if (!have_shared_data(L"newyork_landcover_geo.tif"))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    auto name = shared_data(L"newyork_landcover_geo.tif");
    auto info = import_line(name + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_TRUE(info);
    // Its float no-data value is below the 32-bit range.
    EXPECT_EQ(info->get_NoDataValue(), std::numeric_limits<int>::min());
    EXPECT_TRUE(log.log->lines.empty());
    // Areas in square degrees would be nonsense: the grid is refused, naming the unit.
    EXPECT_FALSE(s.session->IO_Services()->Load_LayerINT32(info));
    ASSERT_EQ(log.log->count(2), 1u);
    EXPECT_TRUE(log.log->has(
        2, L"The cells of " + name +
               L" are measured in degree, not in metres: reproject the grid to a coordinate "
               L"system in metres (for example with gdalwarp -t_srs) and run the analysis "
               L"again."));
}

namespace {

// Writes the 2 x 3 grid {{1, 2, 2}, {3, 0, 1}} in the driver's format.
std::wstring write_fixture(std::wstring const& type, TempDir const& dir) {
    const std::vector<int> cells = {1, 2, 2, 3, 0, 1};
    auto drv = driver(type);
    auto name = dir.file(L"grid" + drv->FileExt());
    std::ofstream out(qtr::to_path(name), std::ios::binary);
    // Types that GDAL writes, with GDAL's short name for each. A type missing here is written as
    // raw cells below, unless it is ASCII.
    const std::map<std::wstring, std::string> gdal = {
        {L"IDF_GeoTIFF", "GTiff"},     {L"IDF_BT", "BT"},
        {L"IDF_EHDR", "EHdr"},         {L"IDF_EIMG", "HFA"},
        {L"IDF_PCRaster", "PCRaster"}, {L"IDF_SagaGIS", "SAGA"}};
    if (type == L"IDF_ASCII") {
        out << "1 2 2\n3 0 1\n";
    } else if (gdal.count(type)) {
        // GDAL creates the file itself, so the stream lets go of it first; a late flush must not
        // touch what GDAL wrote.
        out.close();
        write_raster(gdal.at(type), name, RasterSpec{}, {1, 2, 2, 3, 0, 1});
    } else {
        const int width = type == L"IDF_8BIT" ? 1 : type == L"IDF_16BIT" ? 2 : 4;
        // Each value goes out low byte first, padded with zeros: 3 becomes 03 at one byte and 03
        // 00 at two. This holds only for values that fit the low byte, as the upper bytes are not
        // computed.
        for (int v : cells)
            for (int k = 0; k < width; ++k)
                out.put(static_cast<char>(k == 0 ? v : 0));
    }
    // The stream's destructor flushes the cells when the function ends, before the caller reads
    // the file.
    return name;
}

} // namespace

TEST(DiskServices, EveryDriverLoadsAndSavesAGridThroughTheRegistry) {
    const Grid grid = {{1, 2, 2}, {3, 0, 1}};
    ScopedSession s;
    auto services = s.session->IO_Services();
    // Walks the registry rather than a list of names, so a newly registered driver is tested too;
    // write_fixture must then be able to make its format.
    for (std::uint64_t i = 0; i < registry()->Drv_Count(); ++i) {
        auto drv = registry()->Drv_Get(static_cast<std::int32_t>(i));
        SCOPED_TRACE(drv->FileType());
        TempDir dir;
        ScopedLog log;
        auto name = write_fixture(drv->FileType(), dir);
        // Types that read the size from the file get x in those fields. The others get the numbers
        // of the 2 x 3 grid, with background 99 and no-data 127, both small enough for an 8-bit
        // cell.
        auto line = drv->Auto_RowCount() ? name + L", x, 999, x, x, 1, x, " + drv->FileType()
                                         : name + L", 30, 99, 2, 3, 1, 127, " + drv->FileType();
        auto info = import_line(line);
        EXPECT_TRUE(info);
        if (!info)
            continue;
        auto layer = services->Load_LayerINT32(info);
        EXPECT_TRUE(layer);
        if (!layer)
            continue;
        EXPECT_EQ(layer_values(*layer), grid);
        EXPECT_EQ(census_classes(*layer),
                  (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 1}, {0, 1}}));

        auto copy = dir.file(L"copy" + drv->FileExt());
        if (auto const got = services->Save_LayerINT32(layer, copy); got != 1) {
            ADD_FAILURE() << "the save gave " << got;
            continue;
        }
        EXPECT_EQ(log.log->count(2), 0u);
        // The name is the start of the line, so cutting off its length leaves the fields: the copy
        // is read with the same settings as the original.
        auto copy_info = import_line(copy + line.substr(name.size()));
        auto back = services->Load_LayerINT32(copy_info);
        EXPECT_TRUE(back);
        if (!back)
            continue;
        EXPECT_EQ(layer_values(*back), grid);
    }
}

TEST(DiskServices, SavesIntoAMissingFolderFailEverywhere) {
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    write_raster("GTiff", source, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    auto services = s.session->IO_Services();
    const std::wstring missing = dir.file(L"no_such_folder/out");
    for (std::uint64_t i = 0; i < registry()->Drv_Count(); ++i) {
        auto drv = registry()->Drv_Get(static_cast<std::int32_t>(i));
        SCOPED_TRACE(drv->FileType());
        ScopedLog log;
        auto layer = make_layer(*drv, {{1, 2, 3}, {4, 5, 6}});
        // Drivers that copy georeferencing need this source during a save. It exists, so the
        // failure comes from the missing folder instead.
        layer->get_LayerINFO()->set_FileORG(source.c_str());
        EXPECT_FALSE(drv->Dataset_SaveAs(layer, missing, qtr_io::IIODrv::DATASET_INT32));
        // The services report a failed save as 10 and a good one as 1, while the driver itself
        // answers with false or true.
        EXPECT_EQ(services->Save_LayerINT32(layer, missing), 10);

        auto flt = services->Mk_LayerFLT32(layer->get_LayerINFO());
        flt->get_LayerINFO()->set_FileORG(source.c_str());
        EXPECT_FALSE(drv->Dataset_SaveAs(flt, missing, qtr_io::IIODrv::DATASET_FLT32));
        EXPECT_EQ(services->Save_LayerFLT32(flt, missing), 10);
        EXPECT_GE(log.log->count(2), 4u);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "no_such_folder"));
}

TEST(DiskServices, UnknownDriversLoadAndSaveNothing) {
    ScopedSession s;
    ScopedLog log;
    auto services = s.session->IO_Services();
    auto info = driver(L"IDF_ASCII")->Mk_LayerInfoINT32();
    // The ASCII driver's identifier in lower case: the registry compares letter case, so it finds
    // nothing.
    info->set_DriverID(L"460a5c48-ce0b-4ead-b3b9-ba4ffd118ac2");
    EXPECT_FALSE(services->Load_LayerINT32(info));
    info->set_RowCount(1);
    info->set_ColCount(1);
    EXPECT_EQ(services->Save_LayerINT32(qtr::Mk_LayerINT32(info), L"/tmp/x.asc"), 10);
    info->set_DriverID(L"");
    EXPECT_FALSE(services->Load_LayerINT32(info));
    EXPECT_EQ(log.log->count(2), 3u);
    for (auto const& l : log.log->lines)
        EXPECT_EQ(l.text, L"IO driver failure (not found).");
}

TEST(DiskServices, SaveWithoutNameWritesTheDescribedFile) {
    TempDir dir;
    ScopedSession s;
    auto name = dir.file(L"described.raw");
    auto layer = make_layer(*driver(L"IDF_16BIT"), {{1, 2}}, name);
    // Without a name the save goes to the file in the description: two cells of 16 bits make 4
    // bytes.
    EXPECT_EQ(s.session->IO_Services()->Save_LayerINT32(layer, L""), 1);
    EXPECT_EQ(fs::file_size(qtr::to_path(name)), 4u);
    auto other = dir.file(L"other.raw");
    EXPECT_EQ(s.session->IO_Services()->Save_LayerINT32(layer, other), 1);
    EXPECT_STREQ(layer->get_LayerINFO()->get_NameEXTERNAL(), name.c_str());
}

// The services are made without a session and the description names no registered driver. A float
// layer still comes back with the same row count, and its FileORG is the input's name.
TEST(DiskServices, FloatLayersWithoutAKnownDriverStillCloneTheDescription) {
    auto services = qtr::Mk_IOServicesDISK();
    qtr::CLayer_INFO<int> info(L"unknown", L"none");
    info.set_NameEXTERNAL(L"/data/in.grid");
    info.set_RowCount(2);
    info.set_ColCount(2);
    auto flt = services->Mk_LayerFLT32(&info);
    ASSERT_TRUE(flt);
    EXPECT_STREQ(flt->get_LayerINFO()->get_FileORG(), L"/data/in.grid");
    EXPECT_EQ(flt->usr_row_end() - flt->usr_row_bgn(), 2);
}

// Wide names become UTF-8 bytes on disk: ä is c3 a4 and ü is c3 bc. The checks spell these bytes
// out, so they do not rest on the conversion being tested.
TEST(DiskServices, NonAsciiFileNamesReachTheDiskAsUtf8) {
    TempDir dir;
    ScopedSession s;
    ScopedLog log;
    auto services = s.session->IO_Services();
    auto tif = dir.file(L"l\u00e4nd \u00fc.tif");
    write_raster("GTiff", tif, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(fs::exists(dir.path() / fs::u8path("l\xc3\xa4nd \xc3\xbc.tif")));
    auto info = import_line(tif + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get_RowCount(), 2);
    auto layer = services->Load_LayerINT32(info);
    ASSERT_TRUE(layer);
    EXPECT_EQ(services->Save_LayerINT32(layer, dir.file(L"gr\u00fcn")), 1);
    EXPECT_TRUE(fs::exists(dir.path() / fs::u8path("gr\xc3\xbcn.tif")));

    auto asc = dir.file(L"gr\u00fcn.asc");
    auto ascii = make_layer(*driver(L"IDF_ASCII"), {{1, 2, 3}, {4, 5, 6}}, asc);
    EXPECT_EQ(services->Save_LayerINT32(ascii, L""), 1);
    EXPECT_TRUE(fs::exists(dir.path() / fs::u8path("gr\xc3\xbcn.asc")));
    auto back = services->Load_LayerINT32(import_line(asc + L", 30, 999, 2, 3, IDF_ASCII"));
    ASSERT_TRUE(back);
    EXPECT_EQ(layer_values(*back), (Grid{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(log.log->count(2), 0u);
}

namespace {

// Lets writes past `bytes` fail with an error instead of ending the process.
class FileSizeLimit {
public:
    // By default SIGXFSZ ends a process that writes past its limit. Once ignored, such a write
    // returns an error that the drivers can report. The signal has to be ignored before the limit
    // shrinks.
    explicit FileSizeLimit(rlim_t bytes) : m_Handler(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_Saved);
        rlimit small = m_Saved;
        // Only the soft limit goes down. The hard limit stays as it was, which lets the destructor
        // raise the soft one again without special rights.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undone in reverse order: the limit is lifted before the old handler returns, so no write in
    // between can end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_Handler);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

private:
    void (*m_Handler)(int);
    rlimit m_Saved{};
};

} // namespace

TEST(DiskServices, SavesCutShortFailEverywhere) {
    TempDir dir;
    ScopedSession s;
    auto source = dir.file(L"source.tif");
    write_raster("GTiff", source, RasterSpec{}, {1, 2, 3, 4, 5, 6});
    // Values that fit an 8-bit cell and do not compress to nothing.
    Grid grid(64, std::vector<int>(64));
    // Values run from 0 to 100: column 3 of row 0 holds 3 * 37 % 101 = 10. At one byte a cell the
    // grid needs 4096 bytes, far beyond the limit of 256.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            grid[r][c] = (r * 64 + c) * 37 % 101;
    auto services = s.session->IO_Services();
    for (std::uint64_t i = 0; i < registry()->Drv_Count(); ++i) {
        auto drv = registry()->Drv_Get(static_cast<std::int32_t>(i));
        SCOPED_TRACE(drv->FileType());
        auto layer = make_layer(*drv, grid);
        layer->get_LayerINFO()->set_FileORG(source.c_str());
        auto flt = services->Mk_LayerFLT32(layer->get_LayerINFO());
        flt->get_LayerINFO()->set_FileORG(source.c_str());
        for (std::size_t r = 0; r < grid.size(); ++r)
            for (std::size_t c = 0; c < grid[r].size(); ++c)
                flt->set_Cell(flt->usr_row_bgn() + int(r), flt->usr_col_bgn() + int(c),
                              float(grid[r][c]) + 0.25f);
        const std::wstring out = dir.file(L"out" + std::to_wstring(i));
        ScopedLog log;
        // Each result starts at a value the checks below reject, so a call that was skipped cannot
        // pass for a failed save.
        bool int_saved = true, flt_saved = true;
        int int_code = 0, flt_code = 0;
        {
            // The limit covers the whole process, test output included, so it is held just for the
            // four saves and the checks wait until the scope has closed.
            FileSizeLimit limit(256);
            int_saved = drv->Dataset_SaveAs(layer, out, qtr_io::IIODrv::DATASET_INT32);
            int_code = services->Save_LayerINT32(layer, out);
            flt_saved = drv->Dataset_SaveAs(flt, out, qtr_io::IIODrv::DATASET_FLT32);
            flt_code = services->Save_LayerFLT32(flt, out);
        }
        EXPECT_FALSE(int_saved);
        EXPECT_EQ(int_code, 10);
        EXPECT_FALSE(flt_saved);
        EXPECT_EQ(flt_code, 10);
        EXPECT_GE(log.log->count(2), 4u);
    }
}
