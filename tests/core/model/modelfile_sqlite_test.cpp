/*
 * Exercises the C++ layer over SQLite: text conversion, commands, readers, transactions and
 * backup. Most tests work on a three-row table that the fixture creates anew, and they pin down
 * rules that hold between the objects: a reader and its copies share the statement of their
 * command, a transaction not committed is undone when its guard goes, and failures come as
 * exceptions, except that backup() returns a code.
 */
#include "core/model/sqlite_access.h"
#include "core/model/sqlite_utf16.h"
#include "core/services/wide_narrow.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace sqlite3x;

namespace {

class SqliteLayer : public ::testing::Test {
protected:
    void SetUp() override {
        db.open((dir / "t.db").c_str());
        db.executenonquery("CREATE TABLE t (k INTEGER, v TEXT);");
        db.executenonquery("INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, NULL);");
    }
    qtr_test::TempDir m_Dir{"modelfile_sqlite"};
    const fs::path& dir = m_Dir.path();
    sqlite3_connection db;
};

// Gives back a text even when nothing is thrown, so a failure that does not happen shows up as a
// plain mismatch.
template <class F> std::string error_of(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(SqliteUtf16, ConversionsKeepWithinTheirBuffersAndReplaceWhatCannotBeCarried) {
    struct Case {
        std::wstring wide;
        std::u16string utf16;
    };
    // The values need a wchar_t of 32 bits. 0x1F600 less 0x10000 is 0xF600; its upper ten bits
    // 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00. 0x110000 is one past the last
    // code point, so it becomes U+FFFD like a lone surrogate.
    const Case cases[] = {
        {L"abc", u"abc"},
        {L"\u00e9t\u00e9", u"\u00e9t\u00e9"},
        {std::wstring(1, wchar_t(0x1F600)), std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {std::wstring(1, wchar_t(0xD800)), u"\uFFFD"},
        {std::wstring(1, wchar_t(0xDC80)) + L"x", u"\uFFFDx"},
        {std::wstring(1, wchar_t(0x110000)), u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(to_utf16(c.wide), c.utf16);

    // Unpaired surrogates decode as U+FFFD; a high surrogate in the last unit is not
    // paired with whatever lies behind the buffer.
    const char16_t buffer[] = {u'a',
                               char16_t(0xD83D),
                               char16_t(0xDE00),
                               char16_t(0xDE00),
                               char16_t(0xD83D),
                               char16_t(0xDE00)};
    // With a length of 5 the last unit read is the high surrogate 0xD83D; its partner lies in the
    // array but outside the length. With 6 the two form a character.
    EXPECT_EQ(from_utf16(buffer, 5), std::wstring(L"a") + wchar_t(0x1F600) + L"\uFFFD\uFFFD");
    EXPECT_EQ(from_utf16(buffer, 6),
              std::wstring(L"a") + wchar_t(0x1F600) + L"\uFFFD" + wchar_t(0x1F600));
}

TEST_F(SqliteLayer, WideTextsOutsideTheBasicPlaneComeBackUnchanged) {
    const std::wstring text = std::wstring(L"Z\u00fcrich ") + wchar_t(0x1F600) + L" \u00e5";
    sqlite3_command insert(db, L"INSERT INTO t VALUES (?, ?);");
    insert.bind(1, 10);
    insert.bind(2, text);
    insert.executenonquery();
    // The text goes in twice, as a bound value and as a literal in the SQL itself, since both are
    // converted.
    sqlite3_command select(db, std::wstring(L"SELECT v, '") + text + L"' FROM t WHERE k = ?;");
    select.bind(1, 10);
    sqlite3_reader r = select.executereader();
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.getstring16(0), text);
    EXPECT_EQ(r.getstring16(1), text);
    EXPECT_EQ(r.getstring(0), "Z\xc3\xbcrich \xf0\x9f\x98\x80 \xc3\xa5");
}

TEST_F(SqliteLayer, ReaderCopiesResetTheStatementOnlyWhenTheLastGoes) {
    sqlite3_command select(db, "SELECT k FROM t ORDER BY k;");
    {
        sqlite3_reader first = select.executereader();
        ASSERT_TRUE(first.read());
        EXPECT_EQ(first.getint(0), 1);
        // The copy shares the position as well: first has read row 1, so second goes on with row 2
        // even after first is closed. Leaving the block drops the last reader, and the statement
        // starts over.
        sqlite3_reader second = first;
        first.close();
        ASSERT_TRUE(second.read());
        EXPECT_EQ(second.getint(0), 2);
    }
    sqlite3_reader again = select.executereader();
    ASSERT_TRUE(again.read());
    EXPECT_EQ(again.getint(0), 1);
}

TEST_F(SqliteLayer, ExecuteNonQueryStepsOnceAndTheNextReaderStartsAtTheFirstRow) {
    sqlite3_command select(db, "SELECT k FROM t ORDER BY k;");
    select.executenonquery();
    // Gives 1 and not 2: the step made by executenonquery() has been reset.
    EXPECT_EQ(select.executeint(), 1);
    sqlite3_reader r = select.executereader();
    int n = 0;
    while (r.read())
        ++n;
    EXPECT_EQ(n, 3);
}

TEST_F(SqliteLayer, OneValueShortcuts) {
    EXPECT_EQ(db.executeint("SELECT count(*) FROM t;"), 3);
    EXPECT_EQ(db.executeint(L"SELECT v FROM t WHERE k = 3;"), 0); // NULL
    EXPECT_EQ(db.executestring16(std::wstring(L"SELECT v FROM t WHERE k = 2;")), L"b");
    EXPECT_EQ(db.executestring(std::string("SELECT v FROM t WHERE k = 3;")), "");
    EXPECT_DOUBLE_EQ(db.executedouble("SELECT 2.5;"), 2.5);
    EXPECT_EQ(db.executeint64("SELECT 5000000000;"), 5000000000LL);
    // The length is passed because the blob starts with a zero byte, where a plain literal would
    // end.
    EXPECT_EQ(db.executeblob("SELECT x'00ff';"), std::string("\0\xff", 2));
    // A query without a row is an error, whereas a NULL in a row read as 0 above.
    EXPECT_EQ(error_of([&] { db.executeint("SELECT k FROM t WHERE k > 10;"); }), "nothing to read");
    EXPECT_EQ(error_of([&] { db.executenonquery("SELEC nonsense;"); }).substr(0, 11),
              "near \"SELEC");
}

TEST_F(SqliteLayer, GetterChecksClosedReaderFirstThenTheIndex) {
    sqlite3_command select(db, "SELECT k, v FROM t;");
    sqlite3_reader r = select.executereader();
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.getcolname(1), "v");
    EXPECT_EQ(r.getcolname16(0), L"k");
    EXPECT_THROW(r.getint(2), std::out_of_range);
    // The same index is used before and after close(), so the changed message shows which check
    // comes first.
    EXPECT_EQ(error_of([&] { r.getint(2); }), "index out of range");
    r.close();
    EXPECT_EQ(error_of([&] { r.getint(2); }), "reader is closed");
    EXPECT_EQ(error_of([&] { r.read(); }), "reader is closed");
    sqlite3_reader closed;
    EXPECT_EQ(error_of([&] { closed.getstring(0); }), "reader is closed");
}

TEST_F(SqliteLayer, TransactionGuardRollsBackUnlessCommitted) {
    {
        sqlite3_transaction t(db);
        db.executenonquery("DELETE FROM t;");
    }
    EXPECT_EQ(db.executeint("SELECT count(*) FROM t;"), 3);
    {
        sqlite3_transaction t(db);
        db.executenonquery("DELETE FROM t WHERE k = 1;");
        t.commit();
    }
    EXPECT_EQ(db.executeint("SELECT count(*) FROM t;"), 2);
    {
        // The guard's own rollback fails (already rolled back): swallowed.
        sqlite3_transaction t(db);
        // Ends the transaction early, leaving the guard nothing to roll back; an exception
        // escaping its destructor would normally end the program.
        db.executenonquery("rollback;");
    }
    EXPECT_EQ(db.executeint("SELECT count(*) FROM t;"), 2);
}

TEST_F(SqliteLayer, ClosedConnectionRefusesWork) {
    sqlite3_connection none;
    EXPECT_EQ(error_of([&] { none.executenonquery("SELECT 1;"); }), "database is not open");
    EXPECT_EQ(error_of([&] { none.insertid(); }), "database is not open");
    EXPECT_EQ(error_of([&] { sqlite3_command c(none, "SELECT 1;"); }), "database is not open");
    EXPECT_NO_THROW(none.close());
    EXPECT_EQ(error_of([&] { sqlite3_connection c((dir / "missing" / "x.db").c_str()); }),
              "unable to open database");
}

TEST_F(SqliteLayer, WideNamesCreateUtf16FilesAndBackUpUnderTheirExactName) {
    const std::wstring base = qtr::from_utf8(dir.string()) + L"/";
    const std::wstring name = base + L"m\u00f6dell \u00e9t\u00e9.db";
    const std::wstring copy = base + L"c\u00f6py.db";
    {
        sqlite3_connection wide(name.c_str());
        wide.executenonquery("CREATE TABLE x (v TEXT);");
        wide.executenonquery(L"INSERT INTO x VALUES ('\u00e9');");
        // A wide name opens the file as UTF-16 in the byte order of the machine, so this holds on
        // little-endian ones. A narrow name gives UTF-8, as the last check shows.
        EXPECT_EQ(wide.executestring("PRAGMA encoding;"), "UTF-16le");
        EXPECT_EQ(wide.backup(copy.c_str(), nullptr), 0);
        sqlite3_connection check(qtr::to_utf8(copy).c_str());
        EXPECT_EQ(check.executestring16("SELECT v FROM x;"), L"\u00e9");
        EXPECT_NE(wide.backup((base + L"missing/b.db").c_str(), nullptr), 0);
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_EQ(wide.executeint("SELECT count(*) FROM x;"), 1);
    }
    // The literal is split because d and e are hexadecimal digits and would be read as part of the
    // escape before them.
    EXPECT_TRUE(fs::exists(dir / "m\xc3\xb6"
                                 "dell \xc3\xa9t\xc3\xa9.db"));
    EXPECT_TRUE(fs::exists(dir / "c\xc3\xb6"
                                 "py.db"));
    EXPECT_EQ(db.executestring("PRAGMA encoding;"), "UTF-8");
}
