/*
 * Checks how a grid batch is written to and read from text lines, one grid per line. A fake
 * session turns lines into layers and back without real drivers, so what is tested is the batch's
 * own parsing, skipping, escaping and file replacement. The fixture installs that session before
 * each test and puts the former one back afterwards. The tests then compare the return code (1 for
 * success, 10 for failure), the layer names left in the batch and the messages logged at severity
 * 2. Log and tracker collect across calls, so tests with several steps clear them in between.
 */
#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/services/layer_info.h"
#include "core/services/session.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Info = std::shared_ptr<qtr::ILayer_INFO<int>>;
using Texts = std::vector<std::wstring>;

// Two drivers as the registry describes them: a headerless ASCII grid that reads nothing
// from the file, and a GeoTIFF that reads cell size, rows, columns and no-data itself.
struct Driver {
    // Compared as text with a layer's driver ID on export, while import goes by the type below,
    // which is the last field of a line.
    const wchar_t* id;
    const wchar_t* type;
    // When true, export writes x for cell size, rows, columns and no-data. Background and band are
    // written as numbers for both drivers.
    bool automatic;
};
const Driver kDrivers[] = {{L"{ascii}", L"IDF_ASCII", false}, {L"{gtiff}", L"IDF_GeoTIFF", true}};

// Plays both the session and its line converter: BatchLiner() returns this same object, so a
// lookup through the current session ends in import_Entry and export_Entry below. The other
// services are null, which limits these tests to code that needs only the converter.
class FakeSession : public qtr::ISession, public qtr::IBatchLiner {
public:
    std::shared_ptr<qtr::IUI> Get_UI() override { return nullptr; }
    void reset_RunID(int) override {}
    qtr::IActiveModel* ActiveModel() override { return nullptr; }
    qtr::IIO_Services* IO_Services() override { return nullptr; }
    qtr::IBatchLiner* BatchLiner() override { return this; }
    qtr::IEngineFactory* EngineFactory() override { return nullptr; }
    void set_Property(qtr::enumSessionProperty, std::wstring const&) override {}
    std::wstring get_Property(qtr::enumSessionProperty) override { return L""; }
    void Log(int, std::wstring const&, int) override {}

    // Takes an entry whose fields are already parsed and copies them into a new layer of the first
    // driver with the same type. Null means that no driver matched, which the load tests see as
    // the "Unsupported input grid type" message.
    Info import_Entry(qtr::CBatchEntry& e) override {
        for (const auto& d : kDrivers) {
            // The match is exact, case included, so idf_ascii finds no driver. It also means that
            // a GDAL_IDF_GeoTIFF line can only load if the GDAL_ prefix is gone before the entry
            // gets here.
            if (e.m_FileType != d.type)
                continue;
            auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
            info->set_DriverID(d.id);
            info->set_NameEXTERNAL(e.m_Path.c_str());
            info->set_CellSize(e.m_CellSize);
            info->set_RowCount(e.m_RowCount);
            info->set_ColCount(e.m_ColCount);
            info->set_BackgroundValue(e.m_Background);
            info->set_Band(e.m_Band);
            // Lines of six or seven fields have no no-data field. Their layers keep the default,
            // 9999, instead of taking a value that the line never gave.
            if (e.m_FieldCount == 8)
                info->set_NoDataValue(e.m_NoData);
            return info;
        }
        return nullptr;
    }

    // Builds one eight-field line without a line end, in the order path, cell size, background,
    // rows, columns, band, no-data, type. An empty result means that the layer's driver is not in
    // the table, and the save then skips that grid.
    std::wstring export_Entry(Info info) override {
        for (const auto& d : kDrivers) {
            // Wrapped in a string so that the characters are compared and not two pointers.
            if (std::wstring(info->get_DriverID()) != d.id)
                continue;
            auto num = [&](int v) { return d.automatic ? std::wstring(L"x") : std::to_wstring(v); };
            wchar_t cell[64];
            // Four decimals, so 30 becomes 30.0000 and 2.5 becomes 2.5000. Finer digits would not
            // survive a save and reload, and the cell sizes used here need none.
            std::swprintf(cell, 64, L"%.4f", info->get_CellSize());
            return std::wstring(info->get_NameEXTERNAL()) + L", " +
                   (d.automatic ? std::wstring(L"x") : std::wstring(cell)) + L", " +
                   std::to_wstring(info->get_BackgroundValue()) + L", " +
                   num(info->get_RowCount()) + L", " + num(info->get_ColCount()) + L", " +
                   std::to_wstring(info->get_Band()) + L", " + num(info->get_NoDataValue()) +
                   L", " + d.type;
        }
        return L"";
    }
};

class BatchFile : public ::testing::Test {
protected:
    // set_Session returns the session it replaces. Keeping that one lets TearDown restore it, so
    // the fake does not stay in place for tests that run later in the same process.
    void SetUp() override { m_OldSession = qtr::set_Session(std::make_shared<FakeSession>()); }
    void TearDown() override { qtr::set_Session(m_OldSession); }

    std::wstring path(const std::string& name) const { return qtr_from_path(dir / name); }
    static std::wstring qtr_from_path(const fs::path& p) {
        const std::string s = p.string();
        return std::wstring(s.begin(), s.end()); // temp folders are ASCII
    }
    // Binary mode, here and in read, passes carriage returns, byte-order marks and invalid bytes
    // through unchanged, which the line-form and error tests depend on.
    void write(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test loads it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        // An empty file inserts nothing, which sets the fail bit of ss but still gives "" as the
        // result.
        ss << in.rdbuf();
        return ss.str();
    }

    // Sets what an ASCII grid's line has to carry. Band, background and no-data stay at the
    // layer's defaults, which appear in the saved lines as 1, 999 and 9999.
    static Info ascii(const std::wstring& name, double cell, int rows, int cols) {
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_DriverID(L"{ascii}");
        info->set_NameEXTERNAL(name.c_str());
        info->set_CellSize(cell);
        info->set_RowCount(rows);
        info->set_ColCount(cols);
        return info;
    }
    // Cell size, rows and columns are left unset, as export writes x for them whatever the layer
    // holds.
    static Info geotiff(const std::wstring& name) {
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_DriverID(L"{gtiff}");
        info->set_NameEXTERNAL(name.c_str());
        return info;
    }
    // Lists the external names in batch order, so comparing two lists checks order and count as
    // well as the names. The range is half-open: idx_end is one past the last layer.
    static Texts names(const std::shared_ptr<qtr::IGrd_Batch>& b) {
        Texts out;
        for (int i = b->idx_bgn(); i < b->idx_end(); ++i)
            out.push_back(b->get_Layer(i)->get_NameEXTERNAL());
        return out;
    }

    // Supplies the log and the tracker that the tests inspect. As a member it is built before
    // SetUp and destroyed after TearDown, so both session swaps happen within its lifetime.
    qtr_test::Installed env;
    qtr_test::TempDir m_Dir;
    // Initialised from m_Dir and therefore declared after it, because members are initialised in
    // order of declaration.
    const fs::path& dir = m_Dir.path();

private:
    std::shared_ptr<qtr::ISession> m_OldSession;
};

} // namespace

// Pins the saved text byte for byte and then loads it again, so a change of format shows even if
// reading and writing still agree with each other.
TEST_F(BatchFile, SavedBatchReadsBackTheSame) {
    auto batch = qtr::Mk_GrdBatch();
    auto a = ascii(L"/data/land.asc", 30, 400, 600);
    a->set_NoDataValue(-9999);
    batch->add_Layer(a);
    batch->add_Layer(geotiff(L"/data/forêt é/land.tif"));
    // GDAL_ stands inside the path here. It must come back untouched, since the prefix is dropped
    // from the type field alone.
    auto c = ascii(L"/data/GDAL_maps/small.asc", 2.5, 3, 4);
    c->set_Band(2);
    c->set_BackgroundValue(-5);
    batch->add_Layer(c);

    ASSERT_EQ(batch->save_file(path("a.qbt")), 1);
    EXPECT_EQ(read("a.qbt"),
              "/data/land.asc, 30.0000, 999, 400, 600, 1, -9999, IDF_ASCII\n"
              "/data/for\xC3\xAAt \xC3\xA9/land.tif, x, 999, x, x, 1, x, IDF_GeoTIFF\n"
              "/data/GDAL_maps/small.asc, 2.5000, -5, 3, 4, 2, 9999, IDF_ASCII\n");

    // A new batch, so that whatever it holds afterwards came from the file.
    auto back = qtr::Mk_GrdBatch();
    ASSERT_EQ(back->load_file(path("a.qbt"), false), 1);
    EXPECT_EQ(names(back), names(batch));
    ASSERT_EQ(back->idx_end(), 3);
    auto a2 = back->get_Layer(0);
    EXPECT_STREQ(a2->get_DriverID(), L"{ascii}");
    EXPECT_EQ(a2->get_CellSize(), 30.0);
    EXPECT_EQ(a2->get_RowCount(), 400);
    EXPECT_EQ(a2->get_ColCount(), 600);
    EXPECT_EQ(a2->get_NoDataValue(), -9999) << "the no-data value keeps its sign";
    EXPECT_STREQ(back->get_Layer(1)->get_DriverID(), L"{gtiff}");
    EXPECT_EQ(back->get_Layer(2)->get_Band(), 2);
    // The saved line has -5, yet the loaded background is 5. The sign is lost on reading and not
    // on writing, unlike that of the no-data value above.
    EXPECT_EQ(back->get_Layer(2)->get_BackgroundValue(), 5);
    // No message of any severity is expected from a clean save and load.
    EXPECT_TRUE(env.log->lines.empty());
}

TEST_F(BatchFile, ReadsEveryLineForm) {
    // Six fields leave out band and no-data, seven add the band and eight add both. Mixed in are a
    // byte-order mark, both kinds of line end, blanks around fields, x in either case, an
    // exponent, and a last line without a line end.
    write("forms.qbt", "\xEF\xBB\xBF# a comment after a byte-order mark\r\n"
                       "   # grid.asc, 30, 999, 10, 10, IDF_ASCII\r\n"
                       "\r\n"
                       "/data/six.asc,30,999,10,20,IDF_ASCII\r\n"
                       "  /data/seven.asc , 1e1, 999, 11, 21, 3, IDF_ASCII  \n"
                       "/data/eight.tif, X, 999, x, X, 2, x, IDF_GeoTIFF\n"
                       "/data/GDAL_maps/a.tif, x, 999, x, x, 1, x, GDAL_IDF_GeoTIFF\n"
                       "\t\n"
                       "/data/caf\xC3\xA9.asc, 30, 999, 10, 10, 1, 9999, IDF_ASCII");
    auto batch = qtr::Mk_GrdBatch();
    ASSERT_EQ(batch->load_file(path("forms.qbt"), false), 1);
    // Nine lines give five grids. The comments, the empty line and the line with only a tab add
    // neither a layer nor a message, though the indented comment would be a valid line without its
    // #.
    EXPECT_EQ(names(batch), Texts({L"/data/six.asc", L"/data/seven.asc", L"/data/eight.tif",
                                   L"/data/GDAL_maps/a.tif", L"/data/caf\u00e9.asc"}));
    EXPECT_TRUE(env.log->lines.empty());
    ASSERT_EQ(batch->idx_end(), 5);
    EXPECT_EQ(batch->get_Layer(0)->get_ColCount(), 20);
    EXPECT_EQ(batch->get_Layer(0)->get_NoDataValue(), 9999) << "six fields carry no no-data";
    // Written as 1e1 in the file, so exponents are accepted for the cell size.
    EXPECT_EQ(batch->get_Layer(1)->get_CellSize(), 10.0);
    EXPECT_EQ(batch->get_Layer(1)->get_Band(), 3);
    // An X leaves the cell size at 0. With a real driver the grid itself would supply the value,
    // but the fake opens no file.
    EXPECT_EQ(batch->get_Layer(2)->get_CellSize(), 0.0);
    // This line has eight fields, so the fake stores the parsed no-data value, which is 0 for x,
    // and the default of 9999 does not apply.
    EXPECT_EQ(batch->get_Layer(2)->get_NoDataValue(), 0);
    EXPECT_STREQ(batch->get_Layer(3)->get_DriverID(), L"{gtiff}");

    // Written back, every form becomes an eight-field line that reads as the same grid.
    ASSERT_EQ(batch->save_file(path("again.qbt")), 1);
    auto again = qtr::Mk_GrdBatch();
    ASSERT_EQ(again->load_file(path("again.qbt"), false), 1);
    EXPECT_EQ(names(again), names(batch));
    // The trace adds the index to a failed check, which would otherwise not say which of the five
    // grids differs.
    for (int i = 0; i < batch->idx_end(); ++i) {
        SCOPED_TRACE(i);
        auto a = batch->get_Layer(i), b = again->get_Layer(i);
        EXPECT_STREQ(a->get_DriverID(), b->get_DriverID());
        EXPECT_EQ(a->get_CellSize(), b->get_CellSize());
        EXPECT_EQ(a->get_RowCount(), b->get_RowCount());
        EXPECT_EQ(a->get_ColCount(), b->get_ColCount());
        EXPECT_EQ(a->get_BackgroundValue(), b->get_BackgroundValue());
        EXPECT_EQ(a->get_Band(), b->get_Band());
    }
    EXPECT_TRUE(env.log->lines.empty());
}

TEST_F(BatchFile, InvalidLinesAreReportedAndTheOthersLoad) {
    const std::string file = "ok.asc, 30, 999, 10, 10, IDF_ASCII\n"          // 1
                             "bad.asc, 30, x, 10, 10, IDF_ASCII\n"           // 2
                             "# comment\n"                                   // 3
                             "   five, 1, 2, 3, IDF_ASCII   \n"              // 4
                             "bytes\xFF.asc, 30, 999, 10, 10, IDF_ASCII\n"   // 5
                             "note.asc, 30, 999, 10, 10, IDF_ASCII # note\n" // 6
                             "huge.asc, 1e400, 999, 10, 10, IDF_ASCII\n"     // 7
                             "min.asc, 30, -2147483648, 10, 10, IDF_ASCII\n" // 8
                             "last.tif, x, 999, x, x, 1, x, IDF_GeoTIFF\n";  // 9
    write("mixed.qbt", file);
    const std::wstring p = path("mixed.qbt");
    const Texts errors = {
        L"Invalid batch file line 2 in " + p + L": bad.asc, 30, x, 10, 10, IDF_ASCII",
        L"Invalid batch file line 4 in " + p + L": five, 1, 2, 3, IDF_ASCII",
        L"Invalid batch file line 5 in " + p + L": bytes\\xff.asc, 30, 999, 10, 10, IDF_ASCII",
        L"Unsupported input grid type in line: note.asc, 30, 999, 10, 10, IDF_ASCII # note",
        L"Invalid batch file line 7 in " + p + L": huge.asc, 1e400, 999, 10, 10, IDF_ASCII",
        L"Invalid batch file line 8 in " + p + L": min.asc, 30, -2147483648, 10, 10, IDF_ASCII",
    };

    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"before.tif"));
    // Refused lines do not make the load fail. Six of the nine are reported and the result is
    // still 1.
    ASSERT_EQ(batch->load_file(p, false), 1);
    // before.tif is gone because the second argument is false, which replaces the content of the
    // batch.
    EXPECT_EQ(names(batch), Texts({L"ok.asc", L"last.tif"}));
    EXPECT_EQ(env.log->texts(2), errors);

    env.log->lines.clear();
    // With true the two good grids are added behind the two already there, and the same six errors
    // are logged again.
    ASSERT_EQ(batch->load_file(p, true), 1);
    EXPECT_EQ(names(batch), Texts({L"ok.asc", L"last.tif", L"ok.asc", L"last.tif"}));
    EXPECT_EQ(env.log->texts(2), errors);
    EXPECT_TRUE(env.tracker->calls.size() == 1) << "only the add_Layer above was told";
}

TEST_F(BatchFile, RefusedLinesAreShownWithTheirUnprintableCharactersEscaped) {
    // line is the raw text of the file and shown is how the log must end. Escapes are a backslash,
    // an x and two hex digits.
    struct Case {
        const char* line;
        const wchar_t* shown;
    };
    // Control characters and undecodable bytes are escaped, while a printable é passes. The bytes
    // C2 9B decode to the single character U+009B, a control character, so they give one escape,
    // \x9b. The last line has a valid shape but an unknown type, which takes it through the other
    // message.
    const Case cases[] = {
        // An escape sequence would recolour the terminal, a carriage return hide the text.
        {"a\x1b[31m.asc, 30, x, 10, 10, IDF_ASCII", L"a\\x1b[31m.asc, 30, x, 10, 10, IDF_ASCII"},
        {"a\rb, 30, x, 10, 10, IDF_ASCII", L"a\\x0db, 30, x, 10, 10, IDF_ASCII"},
        {"a\x7f\xc2\x9b, 30, x, 10, 10, IDF_ASCII", L"a\\x7f\\x9b, 30, x, 10, 10, IDF_ASCII"},
        {"a\xfe\tb, 30, x, 10, 10, IDF_ASCII", L"a\\xfe\\x09b, 30, x, 10, 10, IDF_ASCII"},
        {"caf\xc3\xa9, 30, x, 10, 10, IDF_ASCII", L"caf\u00e9, 30, x, 10, 10, IDF_ASCII"},
        {"t\x1b]0;x\x07.asc, 30, 999, 10, 10, IDF_ASCII # n",
         L"t\\x1b]0;x\\x07.asc, 30, 999, 10, 10, IDF_ASCII # n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write("odd.qbt", std::string(c.line) + "\n");
        env.log->lines.clear();
        auto batch = qtr::Mk_GrdBatch();
        ASSERT_EQ(batch->load_file(path("odd.qbt"), false), 1);
        ASSERT_EQ(env.log->texts(2).size(), 1u);
        const std::wstring line = env.log->texts(2).front();
        // Only the tail is compared, because the start of the message differs between the two
        // kinds and may contain the temp path.
        EXPECT_EQ(line.substr(line.size() - std::wcslen(c.shown)), c.shown);
        // Covers the whole message, prefix included: below 0x20, DEL at 0x7F and the control range
        // 0x80 to 0x9F.
        for (wchar_t ch : line)
            EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << int(ch);
    }
}

// A file with only comments and blanks loads with result 1. The adding call has to come first,
// since the replacing one empties the batch.
TEST_F(BatchFile, FileWithoutGridsEmptiesOrKeeps) {
    write("empty.qbt", "# nothing here\n\n   \n");
    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"kept.tif"));
    EXPECT_EQ(batch->load_file(path("empty.qbt"), true), 1);
    EXPECT_EQ(names(batch), Texts({L"kept.tif"}));
    EXPECT_EQ(batch->load_file(path("empty.qbt"), false), 1);
    EXPECT_EQ(batch->idx_end(), 0);
}

// The batch keeps its grid even though false asks for replacement, so it may be emptied only once
// the file has proved readable.
TEST_F(BatchFile, UnreadableFileLeavesTheBatch) {
    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"kept.tif"));
    EXPECT_EQ(batch->load_file(path("missing.qbt"), false), 10);
    EXPECT_EQ(env.log->texts(2), Texts({L"Selected batch file could not be opened for reading."}));

    env.log->lines.clear();
    // On Linux a folder can be opened for reading and only the read itself fails, so a successful
    // open is not enough to go by.
    fs::create_directories(dir / "folder.qbt");
    EXPECT_EQ(batch->load_file(path("folder.qbt"), false), 10);
    EXPECT_EQ(env.log->texts(2).size(), 1u);
    EXPECT_EQ(names(batch), Texts({L"kept.tif"}));
}

TEST_F(BatchFile, SaveIntoMissingFolderFails) {
    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"/data/a.tif"));
    const std::wstring p = path("no/such/folder/a.qbt");
    EXPECT_EQ(batch->save_file(p), 10);
    EXPECT_EQ(env.log->texts(2), Texts({L"Cannot create batch file: " + p}));
    // Checks the topmost folder of the path, so that no part of it was created on the way.
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST_F(BatchFile, FailedWriteIsReported) {
    // A device that opens for writing but refuses every byte, as a full disk does.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"/data/a.tif"));
    // One short line fits into a stream buffer, so the refusal may surface only when the buffer is
    // flushed. The result therefore has to cover the flush as well as the single writes.
    EXPECT_EQ(batch->save_file(L"/dev/full"), 10);
    EXPECT_EQ(env.log->texts(2), Texts({L"Cannot write batch file: /dev/full"}));
}

// A save that cannot be completed leaves the old file as it was and no other file beside it.
TEST_F(BatchFile, AFailedSaveKeepsTheOldFile) {
    const std::string old = "old.asc, 30, 999, 10, 10, IDF_ASCII\n";
    struct Case {
        const char* what;
        std::function<bool()> fail; // false: the case cannot be made here
        std::function<void()> undo;
        // The start of the expected message. The path of the file is added where it is compared.
        std::wstring message;
    };
    // Read before the first case lowers the limit, so that undo has the real values to go back to.
    struct rlimit saved_limit {};
    ::getrlimit(RLIMIT_FSIZE, &saved_limit);
    // Growing a file past the limit raises SIGXFSZ, which by default ends the process. The first
    // case ignores the signal so that the write returns an error instead, and keeps the former
    // handler here.
    void (*saved_handler)(int) = SIG_DFL;
    const Case cases[] = {
        {"a write that fails part-way",
         [&] {
             // A file may grow to 64 bytes only, as on a nearly full disk.
             saved_handler = std::signal(SIGXFSZ, SIG_IGN);
             // Only the soft limit is lowered. A process may raise it again up to the hard limit,
             // whereas a lowered hard limit could not be undone without privileges.
             struct rlimit small = saved_limit;
             // Each of the five lines takes 56 bytes, 280 in all, so the limit strikes within the
             // second line, after part of the data is out.
             small.rlim_cur = 64;
             return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
         },
         [&] {
             ::setrlimit(RLIMIT_FSIZE, &saved_limit);
             // The handler comes back after the limit, so no write can meet the default action
             // while the limit is still low.
             std::signal(SIGXFSZ, saved_handler);
         },
         L"Cannot write batch file: "},
        {"a folder that cannot be written",
         [&] {
             // Takes away the right to create files in the folder, while keep.qbt itself stays
             // writable. The expected "Cannot create" message thus shows that a save starts with a
             // new file in that folder.
             fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
             // The superuser writes anyway.
             return ::access(dir.c_str(), W_OK) != 0;
         },
         [&] { fs::permissions(dir, fs::perms::owner_all); }, L"Cannot create batch file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.log->lines.clear();
        // Written before fail() runs, because afterwards the folder or the size limit may stand in
        // the way.
        write("keep.qbt", old);
        auto batch = qtr::Mk_GrdBatch();
        for (int i = 0; i < 5; ++i)
            batch->add_Layer(geotiff(L"/data/survey/grid" + std::to_wstring(i) + L".tif"));
        // undo runs here as well, since fail may have changed the permissions before it found that
        // the case cannot be made.
        if (!c.fail()) {
            c.undo();
            continue;
        }
        const int result = batch->save_file(path("keep.qbt"));
        // Undone right after the save, so that neither the limit nor the locked folder touches the
        // checks, the test output or the removal of the temp folder.
        c.undo();
        EXPECT_EQ(result, 10);
        EXPECT_EQ(env.log->texts(2), Texts({c.message + path("keep.qbt")}));
        EXPECT_EQ(read("keep.qbt"), old);
        // A partly written helper file left behind would appear in this list.
        EXPECT_EQ(qtr_test::names_In(dir), std::vector<std::string>{"keep.qbt"});
    }
}

TEST_F(BatchFile, ASaveReplacesTheFileAndLeavesNothingElse) {
    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"/data/a.tif"));
    const std::string line = "/data/a.tif, x, 999, x, x, 1, x, IDF_GeoTIFF\n";

    write("kept.qbt", "old.asc, 30, 999, 10, 10, IDF_ASCII\n");
    // Set before the save, so that a replacement file with default permissions would be noticed.
    fs::permissions(dir / "kept.qbt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(batch->save_file(path("kept.qbt")), 1);
    EXPECT_EQ(read("kept.qbt"), line);
    EXPECT_EQ(fs::status(dir / "kept.qbt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Through a link the file it names gets the lines; the link stays a link.
    write("real.qbt", "old.asc, 30, 999, 10, 10, IDF_ASCII\n");
    // The target is relative and is resolved from the folder of the link. Moving a new file onto
    // the link's own name would replace the link with a plain file, which the next checks rule
    // out.
    fs::create_symlink("real.qbt", dir / "link.qbt");
    EXPECT_EQ(batch->save_file(path("link.qbt")), 1);
    EXPECT_TRUE(fs::is_symlink(dir / "link.qbt"));
    EXPECT_EQ(read("real.qbt"), line);
    EXPECT_EQ(qtr_test::names_In(dir),
              (std::vector<std::string>{"kept.qbt", "link.qbt", "real.qbt"}));
    EXPECT_TRUE(env.log->texts(2).empty());
}

TEST_F(BatchFile, EmptyBatchSavesAnEmptyFile) {
    auto batch = qtr::Mk_GrdBatch();
    // Old content is put there first, so that the test shows it being removed and not just a new
    // file being made.
    write("old.qbt", "old.asc, 30, 999, 10, 10, IDF_ASCII\n");
    EXPECT_EQ(batch->save_file(path("old.qbt")), 1);
    EXPECT_EQ(read("old.qbt"), "");
}

TEST_F(BatchFile, GridsWhoseLineWouldReadBackWronglyAreSkipped) {
    // A comma would split the path into two fields, outer blanks would be trimmed, a line break
    // would end the line early, and a leading # would make it a comment. An empty path names no
    // grid, and the lone surrogate 0xDCFF has no UTF-8 form.
    const std::wstring bad[] = {
        L"/data/a,b.tif",
        L" /data/lead.tif",
        L"/data/trail.tif ",
        L"/data/line\nbreak.tif",
        L"/data/cr\rbreak.tif",
        L"#/data/hash.tif",
        L"",
        std::wstring(L"/data/bad") + static_cast<wchar_t>(0xDCFF) + L".tif",
        // On the first line it would read back as a byte-order mark.
        std::wstring(1, static_cast<wchar_t>(0xFEFF)) + L"/data/bom.tif",
    };
    for (const auto& name : bad) {
        // Each wide character is cut down to a char, which is good enough for a label in the
        // trace.
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        env.log->lines.clear();
        auto batch = qtr::Mk_GrdBatch();
        // The bad grid stands between two good ones, to show that skipping it loses neither the
        // line before nor the line after.
        batch->add_Layer(geotiff(L"/data/first.tif"));
        batch->add_Layer(geotiff(name));
        batch->add_Layer(ascii(L"/data/last.asc", 30, 10, 10));
        // The result is 10 although the file is written, so a caller learns that it lacks a grid.
        EXPECT_EQ(batch->save_file(path("s.qbt")), 10);
        EXPECT_EQ(env.log->texts(2), Texts({L"Cannot write a batch file line for: " + name}));
        EXPECT_EQ(read("s.qbt"), "/data/first.tif, x, 999, x, x, 1, x, IDF_GeoTIFF\n"
                                 "/data/last.asc, 30.0000, 999, 10, 10, 1, 9999, IDF_ASCII\n");
    }

    // A driver that is not registered has no line either.
    env.log->lines.clear();
    auto batch = qtr::Mk_GrdBatch();
    auto unknown = geotiff(L"/data/unknown.img");
    // export_Entry finds no such driver and returns an empty line, which is reported in the same
    // way as an unusable name.
    unknown->set_DriverID(L"{not registered}");
    batch->add_Layer(unknown);
    batch->add_Layer(geotiff(L"/data/b.tif"));
    EXPECT_EQ(batch->save_file(path("u.qbt")), 10);
    EXPECT_EQ(env.log->texts(2), Texts({L"Cannot write a batch file line for: /data/unknown.img"}));
    EXPECT_EQ(read("u.qbt"), "/data/b.tif, x, 999, x, x, 1, x, IDF_GeoTIFF\n");
}

TEST_F(BatchFile, SingleLineEntry) {
    auto batch = qtr::Mk_GrdBatch();
    batch->add_Layer(geotiff(L"kept.tif"));
    // add_Layer above was reported to the tracker. Clearing it makes the last check speak for
    // load_entry alone.
    env.tracker->calls.clear();

    // Unlike load_file, a line that cannot be parsed is answered with 10 alone and no message.
    // Comments and blank lines count as unparsed here too.
    EXPECT_EQ(batch->load_entry(L"a.asc, 30, x, 10, 10, IDF_ASCII", false), 10);
    EXPECT_EQ(batch->load_entry(L"   # a.asc, 30, 999, 10, 10, IDF_ASCII", false), 10);
    EXPECT_EQ(batch->load_entry(L"  ", false), 10);
    EXPECT_EQ(names(batch), Texts({L"kept.tif"})) << "unparsed lines leave the batch";
    EXPECT_TRUE(env.log->lines.empty());

    // A trailing line end is accepted. GDAL_ is dropped from the type but stays in the path.
    EXPECT_EQ(batch->load_entry(L"/GDAL_x/b.tif, x, 999, x, x, 1, x, GDAL_IDF_GeoTIFF\r\n", true),
              1);
    EXPECT_EQ(names(batch), Texts({L"kept.tif", L"/GDAL_x/b.tif"}));

    // This line parses and fails only at the type, and by then the batch has been emptied. A
    // failed load_entry keeps the old grids only when parsing is what failed.
    EXPECT_EQ(batch->load_entry(L"a.asc, 30, 999, 10, 10, idf_ascii", false), 10);
    EXPECT_EQ(batch->idx_end(), 0) << "emptied before the conversion";
    EXPECT_EQ(env.log->texts(2),
              Texts({L"Unsupported input grid type in line: a.asc, 30, 999, 10, 10, idf_ascii"}));

    EXPECT_EQ(batch->load_entry(L"a.asc, 30, 999, 10, 10, IDF_ASCII", false), 1);
    EXPECT_EQ(names(batch), Texts({L"a.asc"}));
    EXPECT_TRUE(env.tracker->calls.empty());
}
