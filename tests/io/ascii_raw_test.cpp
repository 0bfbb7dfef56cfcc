/*
 * Exercises the built-in grid drivers through load, save and file selection, using real files in a
 * scratch folder. A load test writes bytes, describes the expected rows and columns, and hands the
 * description to the driver, because these plain formats do not carry their own dimensions.
 * Outcomes are checked both in the returned layer or flag and in the log, where level 2 goes with
 * a refusal and level 3 with a load that succeeds after dropping surplus bytes. A ScopedLog has to
 * exist before the call whose messages it collects, and loops make a new one per case so that line
 * counts belong to that case alone.
 */
#include "io_test_support.h"

#include "core/services/layer_pid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace qtr_io_test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as given; text mode on Windows would expand line feeds and change
// the file length. Opening truncates an older file, and the stream closes on return, so the driver
// sees the complete content.
void write_file(std::wstring const& name, std::string const& bytes) {
    std::ofstream out(qtr::to_path(name), std::ios::binary);
    out << bytes;
}

// Keeps whitespace and line ends for exact comparison. A file that cannot be opened gives an empty
// string, not an error.
std::string read_file(std::wstring const& name) {
    std::ifstream in(qtr::to_path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rows, columns and cell size start at -1, which the drivers refuse, so this sets all three to let
// a load get as far as the file.
std::shared_ptr<qtr::ILayer_INFO<int>> described(qtr_io::IIODrv& drv, std::wstring const& name,
                                                 int rows, int cols) {
    auto info = drv.Mk_LayerInfoINT32();
    info->set_NameEXTERNAL(name.c_str());
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    info->set_CellSize(30.0);
    return info;
}

struct AsciiCase {
    const char* content;
    Grid values;          // expected when the load succeeds
    const wchar_t* error; // expected message otherwise
};

} // namespace

TEST(AsciiDriver, ReadsWhitespaceSeparatedIntegersAndRefusesWrongCounts) {
    // Line breaks carry no meaning: six numbers on one line fill a 2 by 3 grid. Counting stops at
    // the first text that does not read as an int, so x in third place gives 2, 3.5 gives 3
    // because the 3 is taken before the point stops it, and 99999999999 gives 2 because it exceeds
    // the int range.
    const AsciiCase cases[] = {
        {"1 2 3\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}, nullptr},
        {"1 2 3 4 5 6", {{1, 2, 3}, {4, 5, 6}}, nullptr},
        {"-1\t0 +7\r\n1 2 3 ", {{-1, 0, 7}, {1, 2, 3}}, nullptr},
        {"1 2 3 4 5", {}, L"Size mismatch, expecting 6 elements, found 5."},
        {"1 2 3 4 5 6 7", {}, L"Size mismatch, expecting 6 elements, found 7."},
        {"1 2 x 4 5 6", {}, L"Size mismatch, expecting 6 elements, found 2."},
        {"1 2 3.5 4 5 6", {}, L"Size mismatch, expecting 6 elements, found 3."},
        {"1 2 99999999999 4 5 6", {}, L"Size mismatch, expecting 6 elements, found 2."},
    };
    ScopedSession s;
    TempDir dir;
    auto drv = driver(L"IDF_ASCII");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.content);
        ScopedLog log;
        auto name = dir.file(L"grid.asc");
        write_file(name, c.content);
        auto layer = drv->Dataset_Load(described(*drv, name, 2, 3), s.session);
        if (c.error) {
            EXPECT_FALSE(layer);
            EXPECT_TRUE(log.log->has(2, c.error));
        } else {
            EXPECT_TRUE(layer);
            if (!layer)
                continue;
            EXPECT_EQ(layer_values(*layer), c.values);
            EXPECT_TRUE(log.log->lines.empty());
        }
    }
}

TEST(BuiltInDrivers, FreshDescriptionGivesFourComplaintsNewestFirst) {
    ScopedSession s;
    for (std::wstring type : {L"IDF_ASCII", L"IDF_8BIT", L"IDF_16BIT", L"IDF_32BIT"}) {
        SCOPED_TRACE(type);
        ScopedLog log;
        auto drv = driver(type);
        auto info = drv->Mk_LayerInfoINT32();
        info->set_NameEXTERNAL(L"/no/such/grid.asc");
        EXPECT_FALSE(drv->Dataset_Load(info, s.session));
        // The checks do not stop at the first failure, so one load reports the file, rows, columns
        // and cell size together. The size is tested before the lines below index up to 3.
        EXPECT_EQ(log.log->lines.size(), 4u);
        if (log.log->lines.size() != 4u)
            continue;
        EXPECT_EQ(log.log->lines[0].text, L"Invalid cell size: -1.000");
        EXPECT_EQ(log.log->lines[1].text, L"Invalid number of columns: -1");
        EXPECT_EQ(log.log->lines[2].text, L"Invalid number of rows: -1");
        EXPECT_EQ(log.log->lines[3].text, L"File does not exist: /no/such/grid.asc");
        for (auto const& l : log.log->lines)
            EXPECT_EQ(l.level, 2);
    }
}

TEST(BuiltInDrivers, RefuseMoreCellsThanA32BitCountBeforeReading) {
    ScopedSession s;
    TempDir dir;
    auto name = dir.file(L"small.raw");
    write_file(name, "1 2 3");
    for (std::wstring type : {L"IDF_ASCII", L"IDF_8BIT", L"IDF_16BIT", L"IDF_32BIT"}) {
        SCOPED_TRACE(type);
        ScopedLog log;
        auto drv = driver(type);
        // 50000 by 50000 is 2500000000 cells, more than an int can count. The file holds just
        // three numbers, so a driver that read it first would complain about a size mismatch
        // instead.
        EXPECT_FALSE(drv->Dataset_Load(described(*drv, name, 50000, 50000), s.session));
        EXPECT_TRUE(log.log->has(
            2, L"Dataset too large: 50000 rows by 50000 columns exceed 2147483647 cells."));
        EXPECT_EQ(log.log->lines.size(), 1u);
    }
}

TEST(BuiltInDrivers, ExistenceCheckNeverThrowsForUnreadablePaths) {
    ScopedSession s;
    TempDir dir;
    // A name longer than the file system allows makes the status query itself fail.
    auto through = dir.file(std::wstring(300, L'n') + L".asc");
    for (std::wstring type : {L"IDF_ASCII", L"IDF_8BIT", L"IDF_GeoTIFF"}) {
        ScopedLog log;
        auto drv = driver(type);
        // The nested check tests the refusal and the absence of an exception with a single call.
        EXPECT_NO_THROW(EXPECT_FALSE(drv->Dataset_Load(described(*drv, through, 1, 1), s.session)));
        EXPECT_TRUE(log.log->has(2, L"File does not exist: " + through));
    }
}

TEST(AsciiDriver, WritesOneLinePerRowEachValueFollowedByABlank) {
    TempDir dir;
    ScopedLog log;
    auto drv = driver(L"IDF_ASCII");
    auto layer = make_layer(*drv, {{1, 2, 3}, {4, 5, 1234567}});
    auto name = dir.file(L"out.asc");
    ASSERT_TRUE(drv->Dataset_SaveAs(layer, name, qtr_io::IIODrv::DATASET_INT32));
    EXPECT_EQ(read_file(name), "1 2 3 \n4 5 1234567 \n");
    // The data type argument sets the text form even for an integer layer: as a float, 1234567
    // keeps six significant digits and becomes 1.23457e+06, which reads back as 1234570.
    ASSERT_TRUE(drv->Dataset_SaveAs(layer, name, qtr_io::IIODrv::DATASET_FLT32));
    EXPECT_EQ(read_file(name), "1 2 3 \n4 5 1.23457e+06 \n");

    auto info = drv->Mk_LayerInfoFLT32();
    info->set_RowCount(1);
    info->set_ColCount(2);
    info->set_NameEXTERNAL(name.c_str());
    auto flt = qtr::Mk_LayerFLT32(info);
    flt->set_Cell(1, 1, 0.5f);
    flt->set_Cell(1, 2, 2.0f);
    // Without a name argument the save goes to the path in the layer's description. That is the
    // file written above, whose two old rows must be gone.
    ASSERT_TRUE(drv->Dataset_Save(flt, qtr_io::IIODrv::DATASET_FLT32));
    EXPECT_EQ(read_file(name), "0.5 2 \n");
    EXPECT_TRUE(log.log->lines.empty());
}

TEST(AsciiDriver, SaveWithoutNameWritesTheDescribedFileUnchanged) {
    TempDir dir;
    auto drv = driver(L"IDF_ASCII");
    // The name has no extension: a driver that appended one would leave this path missing, and
    // read_file would return an empty string.
    auto name = dir.file(L"described");
    auto layer = make_layer(*drv, {{7}}, name);
    ASSERT_TRUE(drv->Dataset_Save(layer, qtr_io::IIODrv::DATASET_INT32));
    EXPECT_EQ(read_file(name), "7 \n");
}

TEST(AsciiDriver, ChoosingAnInvalidFileShowsOneMessageAndLogsTheComplaints) {
    ScopedLog log;
    auto ui = std::make_shared<ScriptedUI>();
    auto drv = driver(L"IDF_ASCII");
    auto info = drv->Mk_LayerInfoINT32();
    info->set_FileORG(L"/origin.asc");

    // An empty answer acts as a cancelled dialog: the same description comes back with its name
    // still empty.
    ui->answer = L"";
    EXPECT_EQ(drv->Dataset_Select(ui, info), info);
    EXPECT_STREQ(info->get_NameEXTERNAL(), L"");
    EXPECT_EQ(ui->last_title, L"Pick an ASCII file");
    EXPECT_EQ(ui->last_filter, L"ASCII files (*.asc)|*.asc|All files (*.*)|*.*");
    EXPECT_EQ(ui->last_cancel, L"ASCII file selection cancelled.");
    EXPECT_EQ(ui->last_style, 17);
    EXPECT_TRUE(ui->messages.empty());

    ui->answer = L"/no/such.asc";
    EXPECT_EQ(drv->Dataset_Select(ui, info), info);
    // The chosen path is stored even though validation fails, so a filled name does not prove that
    // the layer can be loaded.
    EXPECT_STREQ(info->get_NameEXTERNAL(), L"/no/such.asc");
    EXPECT_STREQ(info->get_FileORG(), L"/origin.asc");
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0],
              L"ERROR: Layer attributes are not valid, see log window for more info. ");
    // This log also covers the cancelled selection, so exactly 4 lines mean that the cancel logged
    // nothing and the bad path gave its four complaints.
    EXPECT_EQ(log.log->lines.size(), 4u);
}

TEST(RawDrivers, ChoosingLogsComplaintsWithoutAMessageBox) {
    ScopedLog log;
    auto ui = std::make_shared<ScriptedUI>();
    auto drv = driver(L"IDF_16BIT");
    ui->answer = L"/no/such.raw";
    auto info = drv->Dataset_Select(ui, drv->Mk_LayerInfoINT32());
    EXPECT_STREQ(info->get_NameEXTERNAL(), L"/no/such.raw");
    EXPECT_EQ(ui->last_title, L"Pick a Raw 16-bit file");
    EXPECT_EQ(ui->last_cancel, L"Raw 16-bit file selection cancelled.");
    // The ASCII driver shows a message for the same kind of choice; here the log is the one place
    // that reports it.
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(log.log->lines.size(), 4u);
}

namespace {

// Empty values mean that the load must be refused.
struct RawLoadCase {
    const wchar_t* type;
    std::string bytes;
    Grid values;
    int level; // 0: no message
    const wchar_t* message;
};

} // namespace

TEST(RawDrivers, DecodeLittleEndianSignedCellsAndCheckTheFileLength) {
    // Lengths are passed explicitly because a zero byte would otherwise end the string early.
    // Sizes are compared in bytes but reported in whole cells: 13 bytes at two per cell are 6
    // cells and one byte over, hence the odd warning that expects 6 and finds 6, while 11 bytes
    // make only 5 whole cells and the load is refused.
    const RawLoadCase cases[] = {
        {L"IDF_8BIT",
         std::string("\x01\x02\x03\xFF\x80\x05", 6),
         {{1, 2, 3}, {-1, -128, 5}},
         0,
         nullptr},
        {L"IDF_16BIT",
         std::string("\x01\x00\xFE\xFF\xFF\x7F\x00\x80\x05\x00\x06\x00", 12),
         {{1, -2, 32767}, {-32768, 5, 6}},
         0,
         nullptr},
        {L"IDF_32BIT",
         std::string("\x01\x00\x00\x00\xFE\xFF\xFF\xFF\x00\x00\x00\x80"
                     "\x04\x00\x00\x00\x05\x00\x00\x00\x06\x00\x00\x00",
                     24),
         {{1, -2, -2147483647 - 1}, {4, 5, 6}},
         0,
         nullptr},
        {L"IDF_8BIT",
         std::string("\x01\x02\x03\x04\x05\x06\x07", 7),
         {{1, 2, 3}, {4, 5, 6}},
         3,
         L"Size mismatch, expecting 6 elements, found 7 [discarding extra elements]."},
        {L"IDF_16BIT",
         std::string(13, '\x01'),
         {{257, 257, 257}, {257, 257, 257}},
         3,
         L"Size mismatch, expecting 6 elements, found 6 [discarding extra elements]."},
        {L"IDF_32BIT",
         std::string(25, '\x00'),
         {{0, 0, 0}, {0, 0, 0}},
         3,
         L"Size mismatch, expecting 6 elements, found 6 [discarding extra elements]."},
        {L"IDF_8BIT",
         std::string(5, '\x01'),
         {},
         2,
         L"Size mismatch, expecting 6 elements, found only 5."},
        {L"IDF_16BIT",
         std::string(11, '\x01'),
         {},
         2,
         L"Size mismatch, expecting 6 elements, found only 5."},
        {L"IDF_32BIT",
         std::string(23, '\x01'),
         {},
         2,
         L"Size mismatch, expecting 6 elements, found only 5."},
    };
    ScopedSession s;
    TempDir dir;
    for (auto const& c : cases) {
        // The byte count tells apart cases that share a driver type.
        SCOPED_TRACE(std::wstring(c.type) + L" " + std::to_wstring(c.bytes.size()));
        ScopedLog log;
        auto drv = driver(c.type);
        auto name = dir.file(L"grid.raw");
        write_file(name, c.bytes);
        auto info = described(*drv, name, 2, 3);
        // None of the expected cell values equals the no-data or background value set here.
        info->set_NoDataValue(9999);
        info->set_BackgroundValue(999);
        auto layer = drv->Dataset_Load(info, s.session);
        EXPECT_EQ(bool(layer), !c.values.empty());
        if (layer) {
            EXPECT_EQ(layer_values(*layer), c.values);
        }
        if (c.message) {
            EXPECT_TRUE(log.log->has(c.level, c.message));
            EXPECT_EQ(log.log->lines.size(), 1u);
        } else {
            EXPECT_TRUE(log.log->lines.empty());
        }
    }
}

namespace {

struct RawSaveCase {
    const wchar_t* type;
    int value;
    std::string bytes; // empty: the value does not fit
};

} // namespace

TEST(RawDrivers, WriteCellsInTheirWidthAndRefuseValuesThatDoNotFit) {
    // The 8-bit type is tried on both sides of its limits: 127 and -128 fit, 128 and -129 do not.
    // The 32-bit type has no refused case because an int always fits. One entry passes its length
    // because it starts with a zero byte; without the length it would become an empty string,
    // which this table reads as a refusal.
    const RawSaveCase cases[] = {
        {L"IDF_8BIT", 127, "\x7F"},
        {L"IDF_8BIT", -128, "\x80"},
        {L"IDF_8BIT", 128, ""},
        {L"IDF_8BIT", -129, ""},
        {L"IDF_16BIT", 32767, "\xFF\x7F"},
        {L"IDF_16BIT", -32768, std::string("\x00\x80", 2)},
        {L"IDF_16BIT", 32768, ""},
        {L"IDF_32BIT", 2147483647, "\xFF\xFF\xFF\x7F"},
    };
    TempDir dir;
    for (auto const& c : cases) {
        SCOPED_TRACE(std::wstring(c.type) + L" " + std::to_wstring(c.value));
        ScopedLog log;
        auto drv = driver(c.type);
        auto info = drv->Mk_LayerInfoINT32();
        info->set_RowCount(2);
        info->set_ColCount(1);
        // A patch-id grid stores the values as they are.
        auto layer = qtr::Mk_LayerPID(info);
        // A value that fits comes first, so a driver that left its partial output behind when the
        // second cell is refused would fail the check for a missing file.
        layer->set_Cell(1, 1, 1);
        layer->set_Cell(2, 1, c.value);
        auto name = dir.file(L"pid.raw");
        bool saved = false;
        // The result starts as false, so an exception is reported and also counts as not saved.
        EXPECT_NO_THROW(saved = drv->Dataset_SaveAs(layer, name, qtr_io::IIODrv::DATASET_INT32));
        if (c.bytes.empty()) {
            EXPECT_FALSE(saved);
            EXPECT_FALSE(fs::exists(qtr::to_path(name)));
            EXPECT_EQ(log.log->count(2), 1u);
            EXPECT_TRUE(log.log->mentions(2, std::to_wstring(c.value)));
        } else {
            EXPECT_TRUE(saved);
            // Builds the first cell, value 1, in the width of the case: low byte first, the rest
            // zero. The 16-bit cases thus expect 2 bytes for it and 2 for the tested value.
            std::string expected(c.bytes.size(), '\0');
            expected[0] = 1;
            EXPECT_EQ(read_file(name), expected + c.bytes);
            EXPECT_TRUE(log.log->lines.empty());
        }
    }
}

TEST(RawDrivers, WriteFloatLayersAsFourByteFloatsWhateverTheirWidth) {
    TempDir dir;
    for (std::wstring type : {L"IDF_8BIT", L"IDF_16BIT", L"IDF_32BIT"}) {
        auto drv = driver(type);
        auto info = drv->Mk_LayerInfoFLT32();
        info->set_RowCount(3);
        info->set_ColCount(5);
        auto flt = qtr::Mk_LayerFLT32(info);
        flt->fill(0.0f);
        flt->set_Cell(1, 1, 1.5f);
        auto name = dir.file(L"surface.raw");
        if (!drv->Dataset_SaveAs(flt, name, qtr_io::IIODrv::DATASET_FLT32)) {
            ADD_FAILURE() << "the driver refused the save";
            continue;
        }
        std::string bytes = read_file(name);
        // 3 rows by 5 columns at 4 bytes make 60; cells in the driver's own width would give 15
        // bytes for the 8-bit type and 30 for the 16-bit one.
        EXPECT_EQ(bytes.size(), 60u);
        if (bytes.size() != 60u)
            continue;
        EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\xC0\x3F", 4));
    }
}

TEST(BuiltInDrivers, SavesWithoutAnyFileNameFailAndSayWhy) {
    for (std::wstring type : {L"IDF_ASCII", L"IDF_8BIT", L"IDF_16BIT", L"IDF_32BIT"}) {
        SCOPED_TRACE(type);
        ScopedLog log;
        auto drv = driver(type);
        auto layer = make_layer(*drv, {{1}});
        EXPECT_FALSE(drv->Dataset_Save(layer, qtr_io::IIODrv::DATASET_INT32));
        auto info = drv->Mk_LayerInfoFLT32();
        info->set_RowCount(1);
        info->set_ColCount(1);
        EXPECT_FALSE(drv->Dataset_Save(qtr::Mk_LayerFLT32(info), qtr_io::IIODrv::DATASET_FLT32));
        // The integer save and the float save are both refused, and together they must log two
        // entries at level 2.
        EXPECT_EQ(log.log->count(2), 2u);
    }
}
