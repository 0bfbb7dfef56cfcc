// End-to-end tests: the built qtr_cmd, model maker and table generator on copies of the
// real land-cover maps and on grids made from them.

#include "support/run_program.h"
#include "support/temp_dir.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

using qtr_test::ProgramRun;
using qtr_test::read_File;
using qtr_test::run_Program;
using qtr_test::RunOptions;
using qtr_test::write_File;
namespace fs = std::filesystem;

namespace {

// Nothing is asserted here: the exit code and the captured output go back to the caller, so the
// same helper serves runs that must succeed and runs that must be refused.
ProgramRun run_Cmd(std::vector<std::string> const& args) {
    return run_Program(QTR_CMD_EXE, args);
}

// Only joins the path. Whether the map is there is checked by the fixture or the test, which skips
// when it is absent.
fs::path shared_map(std::string const& name) {
    return fs::path(QTR_SHARED_DATA_DIR) / name;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count_Of(std::string const& text, std::string const& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The Swiss map's cells, row by row, with its georeferencing.
struct Map {
    // A map that could not be opened keeps these zeros and has no cells.
    int rows = 0, cols = 0;
    double gt[6] = {};
    std::string wkt;
    // Row-major: row r, column c is cells[r * cols + c]. A double holds Int32, UInt32 and Float32
    // values exactly, so one buffer type serves every raster type the tests write.
    std::vector<double> cells;
};

// Failure is reported through the data: a file that does not open gives a default Map, and a
// failed read empties the cells but keeps the dimensions. Callers therefore test `cells.empty()`,
// as SetUp does.
Map read_Map(fs::path const& p) {
    // GDAL needs its drivers registered before it opens or creates anything. write_Map does not
    // register them itself; it relies on SetUp having called this function first. Calling it again
    // does no harm.
    GDALAllRegister();
    Map m;
    GDALDatasetH ds = GDALOpen(p.c_str(), GA_ReadOnly);
    if (!ds)
        return m;
    m.rows = GDALGetRasterYSize(ds);
    m.cols = GDALGetRasterXSize(ds);
    GDALGetGeoTransform(ds, m.gt);
    // GDAL owns the returned text, so it has to be copied into the string before the dataset is
    // closed.
    m.wkt = GDALGetProjectionRef(ds);
    // The cast comes first so that the product is computed in size_t and not in int.
    m.cells.resize(static_cast<std::size_t>(m.rows) * m.cols);
    // The buffer has the same size as the window, so nothing is resampled; the zero spacings mean
    // tightly packed rows, and GDAL converts the band's type to double.
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, m.cols, m.rows, m.cells.data(),
                     m.cols, m.rows, GDT_Float64, 0, 0) != CE_None)
        m.cells.clear();
    GDALClose(ds);
    return m;
}

// The defaults describe an Int32 raster that is georeferenced and declares -9999. Each setter
// returns the object itself, so a test can chain its changes on a temporary inside the write_Map
// call.
struct WriteOptions {
    GDALDataType type = GDT_Int32;
    bool georeferenced = true;
    bool has_nodata = true;
    double nodata = -9999;
    std::string band_unit;

    WriteOptions& as(GDALDataType t) {
        type = t;
        return *this;
    }
    WriteOptions& bare() {
        georeferenced = false;
        return *this;
    }
    // With `has` false the value is ignored by write_Map and the file declares no no-data value at
    // all.
    WriteOptions& nodata_value(bool has, double v = 0) {
        has_nodata = has;
        nodata = v;
        return *this;
    }
    WriteOptions& unit(std::string u) {
        band_unit = std::move(u);
        return *this;
    }
};

// The fatal assertions need a function that returns void, and they leave only this function: the
// calling test carries on after a failure here. An existing file of the same name is replaced,
// which the paired runs on one grid name depend on.
void write_Map(fs::path const& p, Map const& m, WriteOptions const& o) {
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), p.c_str(), m.cols, m.rows, 1, o.type, nullptr);
    ASSERT_NE(ds, nullptr);
    if (o.georeferenced) {
        // GDAL's C interface takes a non-const pointer here and for the cells below, though
        // setting and writing only read from them.
        GDALSetGeoTransform(ds, const_cast<double*>(m.gt));
        GDALSetProjection(ds, m.wkt.c_str());
    }
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    // This is metadata only: the cells are written as they are, whether or not some of them hold
    // the declared value.
    if (o.has_nodata)
        GDALSetRasterNoDataValue(band, o.nodata);
    if (!o.band_unit.empty())
        GDALSetRasterUnitType(band, o.band_unit.c_str());
    // GDAL converts the doubles to the band's type on the way out.
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, m.cols, m.rows,
                           const_cast<double*>(m.cells.data()), m.cols, m.rows, GDT_Float64, 0, 0),
              CE_None);
    // Closing flushes the raster to disk, so it has to happen before a program is run on the file.
    GDALClose(ds);
}

// The map with every cell changed by `f`.
Map changed(Map m, std::function<double(double)> const& f) {
    // The map was taken by value, so the caller's copy stays as it was. `f` also sees the no-data
    // cells and must pass -9999 through itself where those have to survive.
    for (double& v : m.cells)
        v = f(v);
    return m;
}

// Every test gets its own folder with a copy of the Swiss map and that map decoded in memory. The
// usual path is write_Map for a variant grid, model() for a model file, run() for the analysis and
// result() to read what it wrote.
class CmdRealMaps : public ::testing::Test {
protected:
    // A skip or a fatal failure in here keeps the test body from running, so the tests can count
    // on a filled `dir` and a non-empty `swiss`.
    void SetUp() override {
        if (!fs::exists(shared_map("swiss_landcover_100m.tif")))
            GTEST_SKIP() << "the real land-cover maps are not beside the project";
        // Created only once the map is known to exist, which is why the folder is held by pointer.
        scratch = std::make_unique<qtr_test::TempDir>("cmd_maps");
        dir = scratch->path();
        // Tests work on the copy, so whatever is written beside the grid stays in the temporary
        // folder.
        fs::copy_file(shared_map("swiss_landcover_100m.tif"), dir / "swiss.tif");
        swiss = read_Map(dir / "swiss.tif");
        ASSERT_FALSE(swiss.cells.empty());
    }

    // A whole-landscape model with the maker's preset and the extra arguments.
    fs::path model(std::string const& name, std::vector<std::string> extra = {}) {
        // The maker takes the path of the model first and its options after it. The exit code is
        // checked with EXPECT because a fatal assertion cannot be used in a function that returns
        // a value; a failed maker is recorded and the path still returned.
        fs::path const p = dir / name;
        std::vector<std::string> args = {p.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ProgramRun const r = run_Program(QTR_MAKE_MODEL, args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return p;
    }
    // `rest` holds the six fields between path and type: cell size, background, rows, columns,
    // band and no-data value, with "x" for one that is not given. The default thus sets only
    // background 999 and band 1.
    static std::string tiff_Line(fs::path const& p,
                                 std::string const& rest = "x, 999, x, x, 1, x") {
        return p.string() + ", " + rest + ", IDF_GeoTIFF";
    }
    // Runs the model on one batch line and keeps the results under `base`.
    ProgramRun run(fs::path const& m, std::vector<std::string> const& lines,
                   std::string const& base = "out") {
        std::string grids;
        for (auto const& l : lines)
            grids += l + "\n";
        // The batch file is rewritten on each call, so runs within a test have to follow one
        // another. Their results stay apart only if each has its own `base`.
        write_File(dir / "grids.qbt", grids);
        return run_Cmd(
            {"-m", m.string(), "-b", (dir / "grids.qbt").string(), "-o", (dir / base).string()});
    }
    // Meant to follow a run() with the same `base`: the program writes one file per extension
    // beside that name.
    std::string result(std::string const& base, std::string const& ext) const {
        return read_File(dir / (base + "." + ext));
    }

    // Owns the folder that `dir` points to, so the files last as long as the fixture object.
    std::unique_ptr<qtr_test::TempDir> scratch;
    fs::path dir;
    // The unchanged map; tests copy it before altering cells.
    Map swiss;
};

// A grid in degrees has to stop the analysis with an explanation, since areas and distances
// computed from its cell size would not be in metres.
TEST_F(CmdRealMaps, TheNewYorkMapInDegreesIsRefused) {
    fs::path const ny = shared_map("newyork_landcover_geo.tif");
    if (!fs::exists(ny))
        GTEST_SKIP() << "the New York map is not beside the project";
    ProgramRun const r = run(model("m.qca"), {tiff_Line(ny)});
    EXPECT_EQ(r.exit_code, 9) << r.out;
    EXPECT_TRUE(r.has_line("The cells of " + ny.string() +
                           " are measured in degree, not in metres: reproject the grid to a "
                           "coordinate system in metres (for example with gdalwarp -t_srs) and "
                           "run the analysis again."))
        << r.out;
    EXPECT_TRUE(r.has_line("Analysis failed for file: " + ny.string())) << r.out;
    // Degrees are a known unit, so the fallback for a missing unit must not be announced.
    EXPECT_EQ(r.out.find("meters assumed"), std::string::npos) << r.out;
    // A refused grid leaves no land file behind.
    EXPECT_FALSE(fs::exists(dir / "out.land"));
}

// A band's unit describes the cell values, not the cell size. "class" there must neither trigger a
// remark on units nor disturb the metres of the coordinate system.
TEST_F(CmdRealMaps, ABandUnitOfClassesSaysNothingAboutTheCells) {
    write_Map(dir / "unit_class.tif", swiss, WriteOptions().unit("class"));
    fs::path const m = model("m.qca");
    ProgramRun const r = run(m, {tiff_Line(dir / "unit_class.tif")}, "unit");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The search is case-sensitive, hence both spellings of "units".
    for (char const* word : {"units", "Units", "meter", "metres"})
        EXPECT_EQ(r.out.find(word), std::string::npos) << word << "\n" << r.out;
    ProgramRun const plain = run(m, {tiff_Line(dir / "swiss.tif")}, "plain");
    EXPECT_EQ(plain.exit_code, 0) << plain.out;
    // 210 x 151 cells of 1 ha minus the no-data cells: hectares, not square degrees.
    EXPECT_NE(result("unit", "land").find("31710.0000"), std::string::npos);
}

TEST_F(CmdRealMaps, ClassValuesAboveTheInt32RangeAreRefusedUnlessTheyAreNoData) {
    // Fits in UInt32, whose largest value is 4294967295, but not in Int32, which ends at
    // 2147483647.
    double const big = 3000000000.0;
    // A column of no-data cells from row 3 down, first as a value no class may have.
    auto hole = [&](double hole_value) {
        // Works on a copy, so each call gives a fresh map. With 210 columns the first changed cell
        // is index 3 * 210 + 5 = 635, which the refusal must report as row 3, column 5, both
        // counted from zero.
        Map m = swiss;
        for (int r = 3; r < m.rows; ++r)
            m.cells[static_cast<std::size_t>(r) * m.cols + 5] = hole_value;
        return m;
    };
    // The first two files hold identical cells and differ only in whether the large value is
    // declared as no-data; that alone decides between refusal and success.
    write_Map(dir / "wide.tif", hole(big), WriteOptions().as(GDT_UInt32).nodata_value(false));
    write_Map(dir / "wide_nodata.tif", hole(big),
              WriteOptions().as(GDT_UInt32).nodata_value(true, big));
    write_Map(dir / "holes.tif", hole(-9999), WriteOptions());
    fs::path const m = model("m.qca");

    ProgramRun const refused = run(m, {tiff_Line(dir / "wide.tif")}, "wide");
    EXPECT_EQ(refused.exit_code, 9) << refused.out;
    EXPECT_TRUE(refused.has_line(
        "Value 3000000000 at row 3, column 5 is above 2147483647 and cannot be a class."))
        << refused.out;
    EXPECT_TRUE(refused.has_line("Analysis failed for file: " + (dir / "wide.tif").string()));

    ProgramRun const runs = run(m, {tiff_Line(dir / "wide_nodata.tif")}, "wide_nodata");
    EXPECT_EQ(runs.exit_code, 0) << runs.out;
    // Fatal, because the comparison below needs the files of this run.
    ASSERT_EQ(run(m, {tiff_Line(dir / "holes.tif")}, "holes").exit_code, 0);
    // The same classes as the Int32 map with the same holes: nothing merged, nothing lost.
    auto without_lid = [](std::string text, std::string const& lid) {
        // Result rows carry the grid's file name, which differs between the two runs, so it is
        // removed before comparing. Each pass shortens the text, so the search can start again
        // from the front.
        for (auto at = text.find(lid); at != std::string::npos; at = text.find(lid))
            text.erase(at, lid.size());
        return text;
    };
    for (char const* ext : {"patch", "class", "land"})
        EXPECT_EQ(without_lid(result("wide_nodata", ext), "wide_nodata.tif"),
                  without_lid(result("holes", ext), "holes.tif"))
            << ext;
}

// Both grids go through one batch, so a single warning in the output shows that it belongs to the
// shifted grid and that whole numbers stored as floats raise none.
TEST_F(CmdRealMaps, FractionalFloatCellsAreRoundedWithOneWarningPerGrid) {
    // Adding 0.3 keeps the nearest whole number: 19 becomes 19.3 and rounds back to 19. No-data
    // cells are left alone, since -9998.7 would no longer equal the declared value.
    Map const shifted = changed(swiss, [](double v) { return v == -9999 ? v : v + 0.3; });
    write_Map(dir / "shifted.tif", shifted, WriteOptions().as(GDT_Float32));
    // The cells are unchanged; only the raster type differs from the original map.
    Map const whole = changed(swiss, [](double v) { return v; });
    write_Map(dir / "whole.tif", whole, WriteOptions().as(GDT_Float32));
    fs::path const m = model("m.qca");
    ProgramRun const r = run(m, {tiff_Line(dir / "shifted.tif"), tiff_Line(dir / "whole.tif")});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    long long cells = 0;
    // Each comparison adds 0 or 1, giving the number of class cells the warning must state.
    for (double v : swiss.cells)
        cells += v != -9999;
    EXPECT_TRUE(r.has_line(std::to_string(cells) + " cells of " + (dir / "shifted.tif").string() +
                           " hold values that are not whole numbers; each was rounded to the "
                           "nearest class."))
        << r.out;
    EXPECT_EQ(count_Of(r.out, "not whole numbers"), 1) << r.out;
    // Rounded back to the classes of the map itself.
    std::string const land = result("out", "land");
    // The land file has one row per grid, so the same area and the number after it must appear
    // twice.
    EXPECT_EQ(count_Of(land, "31710.0000 ,    6601.0000"), 2) << land;
}

// The land file's TA (ha) of a run.
std::string land_TA(std::string const& land) {
    // Reads the first data row and returns the field after the file name. From "swiss.tif ,
    // 31710.0000 ,    6601.0000" it cuts after the first " , ", stops at the next " ," and drops
    // the padding, leaving "31710.0000". Without a data row the result is empty.
    std::istringstream in(land);
    std::string header, values;
    std::getline(in, header);
    std::getline(in, values);
    auto const at = values.find(" , ");
    if (at == std::string::npos)
        return "";
    std::string ta = values.substr(at + 3);
    ta = ta.substr(0, ta.find(" ,"));
    ta.erase(0, ta.find_first_not_of(' '));
    return ta;
}

// The swiss map's cells in column 5 from row 3 down, where the cases below put cells of
// their own.
bool in_Hole(Map const& m, std::size_t at) {
    // `at` is an index into the flat cell array: the remainder by the column count is the column,
    // the quotient the row. On 151 rows this selects 151 - 3 = 148 cells.
    return static_cast<int>(at) % m.cols == 5 && static_cast<int>(at) / m.cols >= 3;
}

// What a declared no-data value takes away, by its sign. Each map runs under one file name
// beside the map it must give the same results as, so that the result files are compared
// byte for byte, file names included.
struct NoDataCase {
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    char const* name;
    double nodata;  // declared on the map
    double hole;    // what the cells of the hole hold, 0 for the map's own classes
    int dropped;    // the class the reference map has as no-data, 0 for none
    bool declared;  // whether the reference map declares -9999 as its no-data value
    // Kept as text because it is compared with the land file's field as printed, four decimals
    // included.
    char const* ta; // hectares
};

// GoogleTest finds this overload by argument type and prints the case's name in place of the bytes
// of the struct.
void PrintTo(NoDataCase const& c, std::ostream* os) {
    *os << c.name;
}

class CmdNoData : public CmdRealMaps, public ::testing::WithParamInterface<NoDataCase> {};

// The grid under test relies on its declared no-data value, while the reference spells out the
// expected effect by holding -9999 in each cell that should be lost. Equal results mean the
// declaration removed exactly those cells.
TEST_P(CmdNoData, ANegativeNoDataValueDropsNoClass) {
    NoDataCase const& c = GetParam();
    Map const& map = swiss;
    Map test = map, reference = map;
    for (std::size_t at = 0; at < map.cells.size(); ++at) {
        // In the hole the two maps differ only in the value that marks no-data, for example -1
        // against -9999.
        if (c.hole != 0 && in_Hole(map, at)) {
            test.cells[at] = c.hole;
            reference.cells[at] = -9999;
        }
        // Only the reference is changed: the test map keeps the class, and its declared value has
        // to remove it. For class 1 that is 506 cells, so 31710 - 506 = 31204 ha remain.
        if (c.dropped != 0 && map.cells[at] == c.dropped)
            reference.cells[at] = -9999;
    }
    // Both maps are written to this one path, so the first run must be over before the second
    // write replaces the grid.
    fs::path const grid = dir / "grid.tif";
    fs::path const m = model("m.qca");
    write_Map(grid, test, WriteOptions().nodata_value(true, c.nodata));
    ProgramRun const got = run(m, {tiff_Line(grid)}, "got");
    // Where no cell was turned into -9999, the reference is the plain map with no declared value
    // at all.
    write_Map(grid, reference, c.declared ? WriteOptions() : WriteOptions().nodata_value(false));
    ProgramRun const want = run(m, {tiff_Line(grid)}, "want");
    EXPECT_EQ(got.exit_code, 0) << got.out;
    EXPECT_EQ(want.exit_code, 0) << want.out;
    // Nothing said of the cells: the two runs print the same lines but for their time and
    // the names of their results.
    auto said = [&](std::string const& out, std::string const& base) {
        // Lines with the run time are dropped, and the leading "<folder>/got." or "<folder>/want."
        // becomes "results.", since both would differ between runs that behave alike.
        std::istringstream in(out);
        std::string line, kept;
        std::string const results = (dir / base).string() + ".";
        while (std::getline(in, line)) {
            if (line.rfind("Run completed in", 0) == 0)
                continue;
            if (line.rfind(results, 0) == 0)
                line = "results." + line.substr(results.size());
            kept += line + "\n";
        }
        return kept;
    };
    EXPECT_EQ(said(got.out, "got"), said(want.out, "want"));
    for (char const* ext : {"patch", "class", "land", "adj"})
        EXPECT_EQ(result("got", ext), result("want", ext)) << ext;
    // A fixed number beside the comparison, so that two runs sharing the same mistake would still
    // be noticed.
    EXPECT_EQ(land_TA(result("got", "land")), c.ta);
    // Every class of the reference map is there: with a negative no-data value, every
    // class of the map.
    std::string const classes = result("got", "class");
    int listed_classes = 0;
    for (int k = 1; k <= 26; ++k) {
        bool const in_reference = std::find(reference.cells.begin(), reference.cells.end(),
                                            double(k)) != reference.cells.end();
        // The separators around the name keep cls_1 from being found inside cls_19.
        bool const listed = classes.find(" , cls_" + std::to_string(k) + " ,") != std::string::npos;
        EXPECT_EQ(listed, in_reference) << k;
        listed_classes += listed;
    }
    // 23 of the numbers from 1 to 26 occur in the map; dropping one class leaves 22.
    EXPECT_EQ(listed_classes, c.dropped == 0 ? 23 : 22);
}

// The negative values have positive counterparts among the classes, so a comparison that ignored
// the sign would show up as lost area: 506 ha for class 1 and 31710 - 27535 = 4175 ha for class
// 19.
NoDataCase const no_data_cases[] = {
    // gdal_translate -a_nodata -1 and -19: no cell holds them, every class stays.
    {"minus_1", -1, 0, 0, false, "31710.0000"},
    {"minus_19", -19, 0, 0, false, "31710.0000"},
    // Cells of -1 under no-data -1 stay outside as no-data; the cells of 1 keep class 1.
    {"minus_1_with_its_cells", -1, -1, 0, true, "31562.0000"},
    // Positive no-data values take their class as they always did.
    {"plus_1", 1, 0, 1, true, "31204.0000"},
    {"plus_19", 19, 0, 19, true, "27535.0000"},
};

INSTANTIATE_TEST_SUITE_P(Signs, CmdNoData, ::testing::ValuesIn(no_data_cases),
                         [](auto const& info) { return std::string(info.param.name); });

// The table generator reads the grid on its own, so the rule that a negative no-data value removes
// no class is checked for it separately.
TEST_F(CmdRealMaps, TheTableGeneratorCountsTheClassOfANegativeNoDataValue) {
    write_Map(dir / "minus_1.tif", swiss, WriteOptions().nodata_value(true, -1));
    ProgramRun const gen = run_Program(
        QTR_TABLES_EXE, {"--tiff", (dir / "minus_1.tif").string(), "--out", dir.string()});
    ASSERT_EQ(gen.exit_code, 0) << gen.out;
    std::string const census = read_File(dir / "tbl_census.txt");
    EXPECT_NE(census.find("No data value is: -1\n"), std::string::npos) << census;
    // The line breaks pin the whole row: class 1 with 506 cells, the number by which the area
    // shrinks when 1 itself is declared as no-data.
    EXPECT_NE(census.find("\n1, 506\n"), std::string::npos) << census;
    EXPECT_NE(read_File(dir / "tbl_descriptors.qcd").find("\n1, class_1, true, false\n"),
              std::string::npos);
}

// Float cells that are not a number hold no class.
struct NanCase {
    char const* name;
    bool declared; // the float map declares -9999 as its no-data value
    double shift;  // added to every class cell
    // Zero means that the warning must be absent altogether.
    int rounded;   // cells the rounding warning counts
};

void PrintTo(NanCase const& c, std::ostream* os) {
    *os << c.name;
}

class CmdNanCells : public CmdRealMaps, public ::testing::WithParamInterface<NanCase> {};

// NaN cells are compared with an Int32 map that has -9999 in the same places. Raster type,
// fractions and NaN must all leave no trace in the results.
TEST_P(CmdNanCells, AreNoDataAndNotRounded) {
    NanCase const& c = GetParam();
    // The shift is applied before the hole is cut, so the NaN cells simply overwrite shifted ones.
    Map nan = changed(swiss, [&](double v) { return v + c.shift; });
    Map reference = swiss;
    long long holes = 0;
    for (std::size_t at = 0; at < swiss.cells.size(); ++at) {
        if (!in_Hole(swiss, at))
            continue;
        nan.cells[at] = std::nan("");
        reference.cells[at] = -9999;
        ++holes;
    }
    fs::path const grid = dir / "grid.tif";
    fs::path const m = model("m.qca");
    // When -9999 is declared, the hole still holds NaN and not that value, so the NaN cells have
    // to be recognised on their own in both variants.
    write_Map(grid, nan,
              c.declared ? WriteOptions().as(GDT_Float32)
                         : WriteOptions().as(GDT_Float32).nodata_value(false));
    ProgramRun const got = run(m, {tiff_Line(grid)}, "got");
    write_Map(grid, reference, WriteOptions());
    ProgramRun const want = run(m, {tiff_Line(grid)}, "want");
    ASSERT_EQ(got.exit_code, 0) << got.out;
    ASSERT_EQ(want.exit_code, 0) << want.out;
    for (char const* ext : {"patch", "class", "land", "adj"}) {
        // The smallest Int32 is what converting NaN to an integer commonly yields; finding it
        // would mean that the hole had become a class.
        EXPECT_EQ(result("got", ext).find("-2147483648"), std::string::npos) << ext;
        EXPECT_EQ(result("got", ext), result("want", ext)) << ext;
    }
    EXPECT_EQ(land_TA(result("got", "land")), std::to_string(31710 - holes) + ".0000");
    // The warning counts rounded class cells only. In the fractional case that is 31710 - 148 =
    // 31562, so NaN cells must not be added to it.
    if (c.rounded == 0) {
        EXPECT_EQ(got.out.find("not whole numbers"), std::string::npos) << got.out;
    } else {
        EXPECT_TRUE(got.has_line(std::to_string(c.rounded) + " cells of " + grid.string() +
                                 " hold values that are not whole numbers; each was rounded "
                                 "to the nearest class."))
            << got.out;
        EXPECT_EQ(count_Of(got.out, "not whole numbers"), 1) << got.out;
    }
}

// 148 cells of the hole, NaN in the float map.
NanCase const nan_cases[] = {
    {"without_a_declared_no_data_value", false, 0, 0},
    {"beside_a_declared_no_data_value", true, 0, 0},
    {"among_fractional_cells", false, 0.3, 31710 - 148},
};

// The generator turns each case's name into the test suffix, so a failing case can be picked out
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Float, CmdNanCells, ::testing::ValuesIn(nan_cases),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(CmdRealMaps, ARawLineWithoutNoDataSaysWhichValueTheGridTakes) {
    // The map's classes, 1 to 26, as 8-bit cells.
    std::string bytes;
    // One byte per cell in row order and no header, which is why the batch line has to give the
    // rows and columns. Classes up to 26 fit easily in a signed byte.
    for (double v : swiss.cells)
        bytes += static_cast<char>(static_cast<signed char>(v));
    write_File(dir / "swiss.raw", bytes);
    std::string const raw = (dir / "swiss.raw").string();
    std::string const size = std::to_string(swiss.rows) + ", " + std::to_string(swiss.cols);
    // The full sentence, because it has to name both values treated as no-data, 127 and -127.
    std::string const told = "The batch line of " + raw +
                             " gives no no-data value: the grid takes 127, the default of "
                             "IDF_8BIT grids, and its cells of 127 and -127 are no-data.";
    struct Case {
        std::string line;
        int told;
    };
    // The notice is due when the field is left out or given as "x", and not when 127 is written
    // explicitly, although the grid uses the same value each time.
    Case const cases[] = {
        {raw + ", 100, 99, " + size + ", IDF_8BIT", 1},
        {raw + ", 100, 99, " + size + ", 1, x, IDF_8BIT", 1},
        {raw + ", 100, 99, " + size + ", 1, 127, IDF_8BIT", 0},
    };
    fs::path const m = model("m.qca");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramRun const r = run(m, {c.line});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(count_Of(r.out, told), c.told) << r.out;
        // No cell holds 127 or -127, so the area is the full map in all cases.
        EXPECT_EQ(land_TA(result("out", "land")), "31710.0000");
    }
    // Once for each grid.
    ProgramRun const two = run(m, {cases[0].line, cases[0].line});
    EXPECT_EQ(count_Of(two.out, told), 2) << two.out;
}

// A template's cells, replaced by numbers that differ from pair to pair, so that a class
// matched to the wrong row or column would change the results.
std::string filled_Square(std::string const& text, std::function<std::string(int, int)> const& v) {
    // `row` advances only on lines of numbers, so the pair given to `v` is the position in the
    // table, whatever headings or comments stand between.
    std::istringstream in(text);
    std::string line, out;
    int row = 0;
    while (std::getline(in, line)) {
        // Blank lines, comments, the table header and the class lists pass through untouched,
        // because matching classes from those lists is what the test is about.
        if (line.empty() || line[0] == '#' || line.rfind("QSQ_TABLE", 0) == 0 ||
            line.rfind("CLASS_LIST", 0) == 0) {
            out += line + "\n";
            continue;
        }
        // A row has one value more than it has commas: two commas mean three values.
        int const n = static_cast<int>(std::count(line.begin(), line.end(), ',')) + 1;
        for (int c = 0; c < n; ++c)
            out += (c ? ", " : "") + v(row, c);
        out += "\n";
        ++row;
    }
    return out;
}

// The same numbers as a table a user writes by hand: class values only.
std::string hand_Square(std::vector<int> const& classes,
                        std::function<std::string(int, int)> const& v) {
    // The order of `classes` fixes which class a row or column stands for. It must match the
    // template's order, or the same (r, c) would describe different class pairs in the two tables.
    std::string out = "QSQ_TABLE\nCLASS_LIST_NUMERIC(";
    for (std::size_t k = 0; k < classes.size(); ++k)
        out += (k ? ", " : "") + std::to_string(classes[k]);
    out += ")\n";
    for (std::size_t r = 0; r < classes.size(); ++r) {
        for (std::size_t c = 0; c < classes.size(); ++c)
            out += (c ? ", " : "") + v(static_cast<int>(r), static_cast<int>(c));
        out += "\n";
    }
    return out;
}

// Two models are run on the same map, one with the generator's templates and one with equivalent
// hand-written tables. Equal results show that the templates are read with each number at the
// right pair of classes.
TEST_F(CmdRealMaps, TheGeneratorsTemplatesLoadAsTheyAre) {
    // A folder of its own keeps the generated tables apart from the grids and hand-written files.
    fs::create_directories(dir / "tbl");
    ProgramRun const gen = run_Program(
        QTR_TABLES_EXE, {"--tiff", (dir / "swiss.tif").string(), "--out", (dir / "tbl").string()});
    ASSERT_EQ(gen.exit_code, 0) << gen.out;

    // Distinct class values in ascending order; they become the class list of the hand-written
    // tables.
    std::vector<int> classes;
    for (double v : swiss.cells)
        if (v != -9999 && std::find(classes.begin(), classes.end(), int(v)) == classes.end())
            classes.push_back(int(v));
    std::sort(classes.begin(), classes.end());

    struct Table {
        char const* option;
        char const* file;
        std::function<std::string(int, int)> value;
    };
    // Each formula depends on row and column and yields a small set of values: depths of 0 to 300,
    // contrasts of 0 to 1 and similarities of 0 to 0.8 off the diagonal.
    Table const tables[] = {
        {"pclTABLE_PATH_EDGE_DEPTH", "tbl_edgedepth.qsq",
         [](int r, int c) { return std::to_string(((r * 7 + c * 3) % 4) * 100); }},
        {"pclTABLE_PATH_EDGE_CONTRAST", "tbl_contrast.qsq",
         [](int r, int c) {
             // A class has no contrast with itself. Off the diagonal, swapping row and column can
             // change the value: (0, 1) gives 0.5 and (1, 0) gives 0.25, so a transposed table
             // would be noticed.
             return r == c ? std::string("0") : std::to_string((r + 2 * c) % 5 * 0.25);
         }},
        {"pclTABLE_PATH_SIMILARITY", "tbl_similarity.qsq",
         [](int r, int c) {
             // A class is fully similar to itself. Here (0, 1) gives 0.2 and (1, 0) gives 0.4.
             return r == c ? std::string("1") : std::to_string((2 * r + c) % 5 * 0.2);
         }},
    };
    for (auto const& t : tables) {
        // The template is filled in place, and its counterpart takes the name without "tbl_":
        // tbl_contrast.qsq is matched by hand_contrast.qsq.
        std::string const tmpl = read_File(dir / "tbl" / t.file);
        write_File(dir / "tbl" / t.file, filled_Square(tmpl, t.value));
        write_File(dir / ("hand_" + std::string(t.file).substr(4)), hand_Square(classes, t.value));
    }
    // The descriptor template differs from a hand-written table only by its first line.
    std::string const qcd = read_File(dir / "tbl" / "tbl_descriptors.qcd");
    ASSERT_EQ(qcd.rfind("QCD_TABLE\n", 0), 0u);
    // Ten characters are "QCD_TABLE" and its line break; the assertion above makes sure they are
    // there to cut.
    write_File(dir / "hand_descriptors.qcd", qcd.substr(10));

    // Both models of a pair get this same list, so they can differ only in the table paths
    // appended to it.
    std::vector<std::string> const metrics = {"--option",  "pclEDGE_DEPTH_FIXED_USE=0",
                                              "--numeric", "pclSEARCH_RADIUS=500",
                                              "--metric",  "pCORE",
                                              "--metric",  "pECON",
                                              "--metric",  "pSIMI",
                                              "--metric",  "cTECI",
                                              "--metric",  "cCWED",
                                              "--metric",  "lTECI",
                                              "--metric",  "cSIMI_MN",
                                              "--metric",  "lTCA"};
    // Copies the common arguments and adds one "--string option=path" pair for each table.
    auto with = [&](std::vector<std::pair<std::string, std::string>> const& given) {
        std::vector<std::string> args = metrics;
        for (auto const& [option, path] : given) {
            args.push_back("--string");
            args.push_back(option + "=" + path);
        }
        return args;
    };
    struct Run {
        std::string name;
        std::vector<int> tables; // into `tables`; 3 is the descriptor table
    };
    // Each table is tried alone first, so a failure points to its kind, and then all four
    // together.
    Run const runs[] = {{"edgedepth", {0}},
                        {"contrast", {1}},
                        {"similarity", {2}},
                        {"descriptors", {3}},
                        {"all", {0, 1, 2, 3}}};
    // Square tables not under test are given hand-written, so that every run computes every
    // metric.
    for (auto const& r : runs) {
        SCOPED_TRACE(r.name);
        // The two lists name the same options in the same order; their paths differ only for the
        // tables under test.
        std::vector<std::pair<std::string, std::string>> tmpl, hand;
        for (int k = 0; k < 4; ++k) {
            bool const is_template =
                std::find(r.tables.begin(), r.tables.end(), k) != r.tables.end();
            // `tables` has three entries, so index 3 must take the literal names and never reach
            // the array.
            std::string const option = k < 3 ? tables[k].option : "pclTABLE_PATH_CLASS_DESCRIPTORS";
            std::string const file = k < 3 ? tables[k].file : "tbl_descriptors.qcd";
            std::string const hand_file = (dir / ("hand_" + file.substr(4))).string();
            // Without a descriptor table the landscape names its classes "cls_N".
            if (k == 3 && !is_template)
                continue;
            tmpl.emplace_back(option, is_template ? (dir / "tbl" / file).string() : hand_file);
            hand.emplace_back(option, hand_file);
        }
        ProgramRun const a = run(model("t_" + r.name + ".qca", with(tmpl)),
                                 {tiff_Line(dir / "swiss.tif")}, "t_" + r.name);
        ProgramRun const b = run(model("h_" + r.name + ".qca", with(hand)),
                                 {tiff_Line(dir / "swiss.tif")}, "h_" + r.name);
        ASSERT_EQ(a.exit_code, 0) << a.out;
        ASSERT_EQ(b.exit_code, 0) << b.out;
        EXPECT_EQ(a.out.find("No classes in table match"), std::string::npos) << a.out;
        // Both runs read swiss.tif, so the file names in the rows agree and the texts can be
        // compared whole.
        for (char const* ext : {"patch", "class", "land"})
            EXPECT_EQ(result("t_" + r.name, ext), result("h_" + r.name, ext)) << ext;
        // One line for each square template, and none for a table that matched by name.
        int const squares = static_cast<int>(
            std::count_if(r.tables.begin(), r.tables.end(), [](int k) { return k < 3; }));
        int const by_number = count_Of(a.out, "its classes are matched by the numeric class list");
        // With the descriptor template loaded as well, the classes carry the names the square
        // templates list, so nothing falls back to numbers. "contrast" expects 1 line,
        // "descriptors" 0 and "all" 0.
        EXPECT_EQ(by_number, r.tables.size() == 4 ? 0 : squares) << a.out;
    }
    // The filled numbers reached the metrics: core area is not the whole area, and the
    // classes carry the descriptor template's names.
    EXPECT_NE(result("t_all", "patch").find(", class_19 ,"), std::string::npos);
    // Header and values are paired by position, so the checks below do not depend on the order of
    // the columns.
    std::map<std::string, std::string> land;
    {
        std::istringstream in(result("t_all", "land"));
        std::string header, values, h, v;
        std::getline(in, header);
        std::getline(in, values);
        std::istringstream hs(header), vs(values);
        auto trim = [](std::string t) {
            // A field of blanks alone ends up empty: the first erase removes everything, and the
            // second then starts at 0.
            t.erase(0, t.find_first_not_of(' '));
            t.erase(t.find_last_not_of(' ') + 1);
            return t;
        };
        while (std::getline(hs, h, ',') && std::getline(vs, v, ','))
            land[trim(h)] = trim(v);
    }
    EXPECT_EQ(land["TA"], "31710.0000");
    EXPECT_NE(land["TCA"], land["TA"]);
    EXPECT_NE(land["TECI"], "0.0000");
}

// Messages for inputs that used to give none, a wrong one or raw bytes.
struct MessageCase {
    char const* name;
    // Null when the copy of the Swiss map is all the case needs.
    std::function<void(fs::path const&, Map const&)> make; // fixtures in the folder
    std::string line;                                      // batch line; "{d}" is the folder
    // Passes the folder itself as the model path; no model is made then.
    bool model_is_folder;
    int code;
    std::string shown;     // a line the output holds
    // Empty means that there is nothing to exclude.
    std::string not_shown; // text it must not hold
};

void PrintTo(MessageCase const& c, std::ostream* os) {
    *os << c.name;
}

class CmdMessages : public CmdRealMaps, public ::testing::WithParamInterface<MessageCase> {};

std::string filled(std::string s, fs::path const& d) {
    // The search restarts from the front after each replacement, so it ends only because the
    // folder's path does not itself contain "{d}".
    for (auto at = s.find("{d}"); at != std::string::npos; at = s.find("{d}"))
        s.replace(at, 3, d.string());
    return s;
}

// Each case feeds one unusable input and checks the exit code, the line that must be shown and the
// text that must not be. Placeholders are filled both in the batch line and in the expected line,
// because messages quote the real path.
TEST_P(CmdMessages, TellWhatIsWrongAndNothingElse) {
    MessageCase const& c = GetParam();
    if (c.make)
        c.make(dir, swiss);
    fs::path const m = c.model_is_folder ? dir : model("m.qca");
    ProgramRun const r = run(m, {filled(c.line, dir)});
    EXPECT_EQ(r.exit_code, c.code) << r.out;
    EXPECT_TRUE(r.has_line(filled(c.shown, dir))) << r.out;
    if (!c.not_shown.empty()) {
        EXPECT_EQ(r.out.find(c.not_shown), std::string::npos) << r.out;
    }
    // Nothing raw reaches the terminal, and GDAL's lines come through the log.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    // GDAL's default error handler prints to standard error, so an empty stream shows that its
    // messages took the other way.
    EXPECT_EQ(r.err, "");
}

// The exit code tells the stage that failed: 2 for the model, 3 for the batch line and 9 for the
// analysis of a grid. Background 9999 clashes with a no-data value of -9999 because the two are
// compared without their sign.
MessageCase const message_cases[] = {
    {"escape_sequence_in_a_batch_line", nullptr, "{d}/swiss.tif, x, 999, x, x, 1, x, IDF_\x1b[2J",
     false, 3,
     "Unsupported input grid type in line: {d}/swiss.tif, x, 999, x, x, 1, x, "
     "IDF_\\x1b[2J",
     ""},
    {"background_equal_to_no_data", nullptr, "{d}/swiss.tif, x, 9999, x, x, 1, x, IDF_GeoTIFF",
     false, 9,
     "Background value and NO_DATA cannot share the same value (+/-9999). Please fix the input "
     "dataset and re-run the analysis",
     "Cannot allocate memory"},
    {"only_no_data",
     [](fs::path const& d, Map const& m) {
         // Every cell becomes -9999, the declared value, so the file is a valid raster without a
         // single class.
         write_Map(d / "empty.tif", changed(m, [](double) { return -9999.0; }), WriteOptions());
     },
     "{d}/empty.tif, x, 999, x, x, 1, x, IDF_GeoTIFF", false, 9,
     "The grid {d}/empty.tif holds no class cell: every cell is no-data or background. Please "
     "review the file and its no-data and background values.",
     "descriptor table"},
    {"model_path_is_a_folder", nullptr, "{d}/swiss.tif, x, 999, x, x, 1, x, IDF_GeoTIFF", true, 2,
     "Cannot open or create the model file: {d}", "IDT_"},
    {"band_that_does_not_exist", nullptr, "{d}/swiss.tif, x, 999, x, x, 3, x, IDF_GeoTIFF", false,
     9, "Band 3 does not exist in file {d}/swiss.tif, which has 1 band.", ""},
    {"no_georeferencing",
     [](fs::path const& d, Map const& m) { write_Map(d / "bare.tif", m, WriteOptions().bare()); },
     "{d}/bare.tif, x, 999, x, x, 1, x, IDF_GeoTIFF", false, 9,
     "File {d}/bare.tif holds no georeferencing, so its cell size is unknown: give the cell size "
     "in metres in the batch line.",
     ""},
    {"not_a_grid",
     [](fs::path const& d, Map const&) { write_File(d / "text.tif", "not a grid\n"); },
     "{d}/text.tif, x, 999, x, x, 1, x, IDF_GeoTIFF", false, 9,
     "`{d}/text.tif' not recognized as a supported file format.", "ERROR 4"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, CmdMessages, ::testing::ValuesIn(message_cases),
                         [](auto const& info) { return std::string(info.param.name); });

// The batch lines give a cell size of 100, so the size is known and only its unit has to be
// assumed.
TEST_F(CmdRealMaps, MetresAreAssumedAloudOncePerRunAndNeverAfterAFailedModel) {
    write_Map(dir / "bare1.tif", swiss, WriteOptions().bare());
    write_Map(dir / "bare2.tif", swiss, WriteOptions().bare());
    std::vector<std::string> const lines = {tiff_Line(dir / "bare1.tif", "100, 999, x, x, 1, x"),
                                            tiff_Line(dir / "bare2.tif", "100, 999, x, x, 1, x")};
    ProgramRun const r = run(model("m.qca"), lines);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Two grids need the assumption, yet it is announced once for the run.
    EXPECT_EQ(count_Of(r.out, "Units not specified, meters assumed.\n"), 1) << r.out;

    write_File(dir / "broken.qca", "not a model file");
    ProgramRun const failed = run(dir / "broken.qca", lines);
    EXPECT_EQ(failed.exit_code, 2) << failed.out;
    // The grids are the same as before, so the notice would be expected if they were looked at
    // before the model had loaded.
    EXPECT_EQ(failed.out.find("meters assumed"), std::string::npos) << failed.out;
}

// The README's worked example, run as it stands: its first command block, in a clone
// whose "build" is this build and whose "../shared" holds the real maps.
TEST(ReadmeExample, RunsAsWrittenAndGivesResults) {
    fs::path const maps = shared_map("swiss_landcover_100m.tif");
    if (!fs::exists(maps))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const readme = read_File(fs::path(QTR_TEST_SOURCE_DIR) / ".." / ".." / "README.md");
    // The example is found by its exact heading, so renaming that section in the README makes this
    // test fail.
    auto const at = readme.find("### 2. A worked example");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(readme.substr(at));
    // With "set -e" the script stops at the first failing command, so its exit code covers every
    // step and not just the last.
    std::string line, script = "set -e\n";
    bool in_block = false;
    while (std::getline(in, line)) {
        // Matching only the start of the line accepts a fence with a language name too. The first
        // fence opens the block and the second ends the reading, so later blocks are never run.
        if (line.rfind("```", 0) == 0) {
            if (in_block)
                break;
            in_block = true;
        } else if (in_block) {
            script += line + "\n";
        }
    }
    // Guards against having picked up an empty block or one that does not run the program.
    ASSERT_NE(script.find("qtr_cmd"), std::string::npos) << script;

    qtr_test::TempDir scratch("readme");
    fs::path const root = scratch.path();
    fs::create_directories(root / "project");
    // Links the folder two levels above the map directory as "shared", so that the relative paths
    // in the README lead to the real maps without copying them.
    fs::create_directory_symlink(fs::path(QTR_SHARED_DATA_DIR).parent_path().parent_path(),
                                 root / "shared");
    fs::create_directory_symlink(QTR_BINARY_DIR, root / "project" / "build");
    write_File(root / "example.sh", script);
    RunOptions in_project;
    // The commands use paths relative to the project folder, so the script has to start there.
    in_project.cwd = root / "project";
    ProgramRun const r = run_Program("/bin/bash", {(root / "example.sh").string()}, in_project);
    EXPECT_EQ(r.exit_code, 0) << script << r.out << r.err;
    EXPECT_TRUE(r.has_line("Results were saved in the following files:")) << r.out;
    // The same area and following number that the other tests expect of the unchanged map.
    EXPECT_NE(r.out.find("swiss.tif ,   31710.0000 ,    6601.0000"), std::string::npos) << r.out;
    // The README's own commands create this results folder; the test makes only "project" and the
    // two links.
    for (char const* ext : {"patch", "class", "land", "adj"})
        EXPECT_TRUE(
            fs::exists(root / "project" / "mywork" / "results" / (std::string("swiss.") + ext)))
            << ext;
}

} // namespace
