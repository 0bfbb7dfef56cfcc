/*
 * Wraps the SQLite C interface in objects: a connection holds the database handle, a command holds
 * one prepared statement, and readers step through its rows. Wide text is converted to UTF-16 on
 * the way in and back on the way out. The execute calls of a connection build a temporary command,
 * which runs through a reader and is finalized on return. Failed SQLite calls mostly surface as
 * database_error, while backup returns a SQLite code. A connection has to outlive its commands and
 * transactions, and a command its readers.
 */
#include "core/model/sqlite_access.h"

#include "core/model/sqlite_utf16.h"
#include "core/services/wide_narrow.h"

#include <sqlite3.h>

#include <cwchar>

namespace sqlite3x {

namespace {

// SQLite keeps only the latest error per connection, so the text must be fetched before another
// call on the same handle replaces it. The fallback serves a connection without a handle.
const char* message_of(sqlite3_connection& connection) {
    const char* m = connection.db() ? sqlite3_errmsg(connection.db()) : nullptr;
    return m ? m : "database is not open";
}

void require_open(const sqlite3_connection& connection) {
    if (!connection.is_open())
        throw database_error("database is not open");
}

// Prepares a command on the SQL, runs `f` on it and finalizes it, also on error.
template <class SQL, class F> auto run(sqlite3_connection& connection, const SQL& sql, F f) {
    require_open(connection);
    sqlite3_command cmd(connection, sql);
    return f(cmd);
}

} // namespace

// ---- database_error ----

database_error::database_error(const char* message) : std::runtime_error(message) {}

database_error::database_error(sqlite3_connection& connection)
    : std::runtime_error(message_of(connection)) {}

// ---- sqlite3_connection ----

sqlite3_connection::sqlite3_connection() = default;

sqlite3_connection::sqlite3_connection(const char* db) {
    open(db);
}

sqlite3_connection::sqlite3_connection(const wchar_t* db) {
    open(db);
}

sqlite3_connection::~sqlite3_connection() {
    // close_v2 so that a statement still alive elsewhere cannot keep the handle leaking.
    if (handle)
        sqlite3_close_v2(handle);
}

// The old database is closed before the new one is tried, so a failed open leaves the object
// closed and not on its former database.
void sqlite3_connection::open(const char* db) {
    if (handle) {
        sqlite3_close_v2(handle);
        handle = nullptr;
    }
    ::sqlite3* h = nullptr;
    if (sqlite3_open(db, &h) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed to
        // release its memory.
        sqlite3_close(h);
        throw database_error("unable to open database");
    }
    handle = h;
}

void sqlite3_connection::open(const wchar_t* db) {
    if (handle) {
        sqlite3_close_v2(handle);
        handle = nullptr;
    }
    // SQLite expects UTF-16 here, while wchar_t is 32 bits wide on some platforms.
    const std::u16string name = to_utf16(db, std::wcslen(db));
    ::sqlite3* h = nullptr;
    if (sqlite3_open16(name.c_str(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        throw database_error("unable to open database");
    }
    handle = h;
}

// Stricter than the destructor: sqlite3_close refuses while statements are unfinalized. The handle
// is then kept, so the caller can finalize them and close again. Closing a closed connection does
// nothing.
void sqlite3_connection::close() {
    if (!handle)
        return;
    if (sqlite3_close(handle) != SQLITE_OK)
        throw database_error(*this);
    handle = nullptr;
}

long long sqlite3_connection::insertid() {
    require_open(*this);
    return sqlite3_last_insert_rowid(handle);
}

void sqlite3_connection::setbusytimeout(int ms) {
    require_open(*this);
    if (sqlite3_busy_timeout(handle, ms) != SQLITE_OK)
        throw database_error(*this);
}

// Defines one execute call for the four SQL text types. Each forwards to the command method of the
// same name, whose result is returned by value and so survives the command being finalized.
#define QTR_SQLITE_EXECUTE(TYPE, NAME)                                                             \
    TYPE sqlite3_connection::NAME(const char* sql) {                                               \
        return run(*this, sql, [](sqlite3_command& c) { return c.NAME(); });                       \
    }                                                                                              \
    TYPE sqlite3_connection::NAME(const wchar_t* sql) {                                            \
        return run(*this, sql, [](sqlite3_command& c) { return c.NAME(); });                       \
    }                                                                                              \
    TYPE sqlite3_connection::NAME(const std::string& sql) {                                        \
        return run(*this, sql, [](sqlite3_command& c) { return c.NAME(); });                       \
    }                                                                                              \
    TYPE sqlite3_connection::NAME(const std::wstring& sql) {                                       \
        return run(*this, sql, [](sqlite3_command& c) { return c.NAME(); });                       \
    }

QTR_SQLITE_EXECUTE(void, executenonquery)
QTR_SQLITE_EXECUTE(int, executeint)
QTR_SQLITE_EXECUTE(long long, executeint64)
QTR_SQLITE_EXECUTE(double, executedouble)
QTR_SQLITE_EXECUTE(std::string, executestring)
QTR_SQLITE_EXECUTE(std::wstring, executestring16)
QTR_SQLITE_EXECUTE(std::string, executeblob)

#undef QTR_SQLITE_EXECUTE

int sqlite3_connection::backup(const char* target, backup_progress progress) {
    ::sqlite3* dst = nullptr;
    // Problems with the target come back as SQLite result codes here, not as exceptions.
    int rc = sqlite3_open(target, &dst);
    if (rc != SQLITE_OK) {
        sqlite3_close(dst);
        return rc;
    }
    if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", handle, "main")) {
        for (;;) {
            // Copies at most five pages per step, so other users of the source get a turn in
            // between. A 12-page database takes steps of 5, 5 and 2 pages, and the last returns
            // SQLITE_DONE, which leaves the loop.
            rc = sqlite3_backup_step(b, 5);
            // Called after every step, also after one that was blocked or failed, so the same
            // numbers can be reported repeatedly.
            if (progress)
                progress(sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
            // A lock does not spoil the copy: the loop waits 250 ms and repeats the step for as
            // long as the lock lasts.
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(250);
            else if (rc != SQLITE_OK)
                break;
        }
        sqlite3_backup_finish(b);
    }
    // Both a failed init and the outcome passed on by finish are recorded in the target
    // connection. The code must therefore be read after finish and before the close.
    rc = sqlite3_errcode(dst);
    sqlite3_close(dst);
    return rc;
}

int sqlite3_connection::backup(const wchar_t* target, backup_progress progress) {
    // The narrow overload hands the name to sqlite3_open, which expects UTF-8. The temporary
    // string lives until the call returns.
    return backup(qtr::to_utf8(target).c_str(), progress);
}

// ---- sqlite3_command ----

sqlite3_command::sqlite3_command(sqlite3_connection& con, const char* sql) : connection(con) {
    // A negative length makes SQLite read up to the terminating zero.
    prepare_narrow(sql, -1);
}

sqlite3_command::sqlite3_command(sqlite3_connection& con, const wchar_t* sql) : connection(con) {
    prepare_wide(sql, std::wcslen(sql));
}

sqlite3_command::sqlite3_command(sqlite3_connection& con, const std::string& sql)
    : connection(con) {
    prepare_narrow(sql.c_str(), static_cast<int>(sql.size()));
}

sqlite3_command::sqlite3_command(sqlite3_connection& con, const std::wstring& sql)
    : connection(con) {
    prepare_wide(sql.c_str(), sql.size());
}

sqlite3_command::~sqlite3_command() {
    sqlite3_finalize(statement);
}

// Compiles only the first statement of the text; the null tail pointer means that anything after
// it is ignored. If this throws, the command's destructor does not run, but SQLite leaves no
// statement behind on an error. The column count is kept for the readers' index checks.
void sqlite3_command::prepare_narrow(const char* sql, int bytes) {
    require_open(connection);
    if (sqlite3_prepare_v2(connection.db(), sql, bytes, &statement, nullptr) != SQLITE_OK)
        throw database_error(connection);
    column_count = sqlite3_column_count(statement);
}

void sqlite3_command::prepare_wide(const wchar_t* sql, std::size_t length) {
    require_open(connection);
    const std::u16string text = to_utf16(sql, length);
    // SQLite wants bytes, and the count must come from the converted text: a character outside the
    // basic plane takes two UTF-16 units, thus 4 bytes, even where it was one wchar_t.
    const int bytes = static_cast<int>(text.size() * sizeof(char16_t));
    if (sqlite3_prepare16_v2(connection.db(), text.c_str(), bytes, &statement, nullptr) !=
        SQLITE_OK)
        throw database_error(connection);
    column_count = sqlite3_column_count(statement);
}

// The caller's semicolon completes the throw statement.
#define QTR_SQLITE_BIND_CHECK(CALL)                                                                \
    if ((CALL) != SQLITE_OK)                                                                       \
    throw database_error(connection)

// Parameter indexes start at 1, unlike the column indexes of a reader, which start at 0. SQLite
// refuses to bind while the statement is in the middle of its rows, so open readers must be closed
// or reset first.
void sqlite3_command::bind(int index) {
    QTR_SQLITE_BIND_CHECK(sqlite3_bind_null(statement, index));
}

void sqlite3_command::bind(int index, int value) {
    QTR_SQLITE_BIND_CHECK(sqlite3_bind_int(statement, index, value));
}

void sqlite3_command::bind(int index, long long value) {
    QTR_SQLITE_BIND_CHECK(sqlite3_bind_int64(statement, index, value));
}

void sqlite3_command::bind(int index, double value) {
    QTR_SQLITE_BIND_CHECK(sqlite3_bind_double(statement, index, value));
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may go away after the
// call. A negative length means up to the terminating zero.
void sqlite3_command::bind(int index, const char* text, int length) {
    QTR_SQLITE_BIND_CHECK(sqlite3_bind_text(statement, index, text, length, SQLITE_TRANSIENT));
}

void sqlite3_command::bind(int index, const wchar_t* text, int length) {
    const std::size_t n = length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length);
    const std::u16string value = to_utf16(text, n);
    const int bytes = static_cast<int>(value.size() * sizeof(char16_t));
    // The copy requested by SQLITE_TRANSIENT is essential here, because the converted text is a
    // local that dies on return.
    QTR_SQLITE_BIND_CHECK(
        sqlite3_bind_text16(statement, index, value.c_str(), bytes, SQLITE_TRANSIENT));
}

void sqlite3_command::bind(int index, const void* data, int length) {
    QTR_SQLITE_BIND_CHECK(sqlite3_bind_blob(statement, index, data, length, SQLITE_TRANSIENT));
}

// Passing the size keeps the text whole even if it contains zero characters. An empty string is
// bound as empty text, not as NULL.
void sqlite3_command::bind(int index, const std::string& text) {
    bind(index, text.c_str(), static_cast<int>(text.size()));
}

void sqlite3_command::bind(int index, const std::wstring& text) {
    bind(index, text.c_str(), static_cast<int>(text.size()));
}

#undef QTR_SQLITE_BIND_CHECK

// Nothing runs yet; the first read() makes the first step.
sqlite3_reader sqlite3_command::executereader() {
    return sqlite3_reader(this);
}

// One step completes a statement that yields no rows, such as a plain insert. A query would only
// advance to its first row. The reader's destructor then resets the statement, which can be bound
// and run again.
void sqlite3_command::executenonquery() {
    sqlite3_reader reader = executereader();
    reader.read();
}

// Returning the reader keeps the statement on its row, since the reset comes only when the last
// reader closes.
sqlite3_reader sqlite3_command::read_first() {
    sqlite3_reader reader = executereader();
    if (!reader.read())
        throw database_error("nothing to read");
    return reader;
}

// The temporary reader lasts until the value has been taken from column 0. A NULL there reads as
// 0, while an empty result throws.
int sqlite3_command::executeint() {
    return read_first().getint(0);
}
long long sqlite3_command::executeint64() {
    return read_first().getint64(0);
}
double sqlite3_command::executedouble() {
    return read_first().getdouble(0);
}
std::string sqlite3_command::executestring() {
    return read_first().getstring(0);
}
std::wstring sqlite3_command::executestring16() {
    return read_first().getstring16(0);
}
std::string sqlite3_command::executeblob() {
    return read_first().getblob(0);
}

// ---- sqlite3_reader ----

sqlite3_reader::sqlite3_reader(sqlite3_command* cmd) : command(cmd) {
    if (command)
        ++command->reader_count;
}

// Copies share one statement and therefore one position: read() on one copy moves the others too.
// The count records how many are open.
sqlite3_reader::sqlite3_reader(const sqlite3_reader& other) : command(other.command) {
    if (command)
        ++command->reader_count;
}

sqlite3_reader& sqlite3_reader::operator=(const sqlite3_reader& other) {
    // Without this test, close() would clear the command before it is copied from the same object.
    if (this == &other)
        return *this;
    close();
    command = other.command;
    if (command)
        ++command->reader_count;
    return *this;
}

sqlite3_reader::~sqlite3_reader() {
    close();
}

void sqlite3_reader::close() {
    if (!command)
        return;
    // With two readers the first close only lowers the count to 1, and the second reaches 0 and
    // resets. The result of the reset is ignored, as it merely repeats an error the last step
    // already gave.
    if (--command->reader_count == 0)
        sqlite3_reset(command->statement);
    command = nullptr;
}

bool sqlite3_reader::read() {
    if (!command)
        throw database_error("reader is closed");
    switch (sqlite3_step(command->statement)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        throw database_error(command->connection);
    }
}

// Rewinds to before the first row for all readers of the command. Bound values are kept.
void sqlite3_reader::reset() {
    if (!command)
        throw database_error("reader is closed");
    if (sqlite3_reset(command->statement) != SQLITE_OK)
        throw database_error(command->connection);
}

void sqlite3_reader::check(int index) const {
    if (!command)
        throw database_error("reader is closed");
    // With three columns, 0 to 2 pass. SQLite itself does not report a bad column index by a
    // return code, hence the exception.
    if (index < 0 || index >= command->column_count)
        throw std::out_of_range("index out of range");
}

// SQLite converts other types and gives 0 for NULL. An integer beyond 32 bits loses its upper
// half, so use getint64 for such columns.
int sqlite3_reader::getint(int index) {
    check(index);
    return sqlite3_column_int(command->statement, index);
}

long long sqlite3_reader::getint64(int index) {
    check(index);
    return sqlite3_column_int64(command->statement, index);
}

double sqlite3_reader::getdouble(int index) {
    check(index);
    return sqlite3_column_double(command->statement, index);
}

std::string sqlite3_reader::getstring(int index) {
    check(index);
    // The text must be requested before its length, because the request may convert the column and
    // change the byte count. The result is copied, since SQLite's pointer is only valid until the
    // next step or conversion.
    const auto* text = sqlite3_column_text(command->statement, index);
    const int bytes = sqlite3_column_bytes(command->statement, index);
    return text ? std::string(reinterpret_cast<const char*>(text), bytes) : std::string();
}

std::wstring sqlite3_reader::getstring16(int index) {
    check(index);
    const void* text = sqlite3_column_text16(command->statement, index);
    const int bytes = sqlite3_column_bytes16(command->statement, index);
    if (!text || bytes <= 0)
        return std::wstring();
    // The length is in bytes and a UTF-16 unit has two, so 10 bytes make 5 units.
    return from_utf16(static_cast<const char16_t*>(text), static_cast<std::size_t>(bytes) / 2);
}

std::string sqlite3_reader::getblob(int index) {
    check(index);
    const void* data = sqlite3_column_blob(command->statement, index);
    const int bytes = sqlite3_column_bytes(command->statement, index);
    // SQLite returns a null pointer for NULL and for a zero-length blob, so both give an empty
    // string.
    return data ? std::string(static_cast<const char*>(data), bytes) : std::string();
}

std::string sqlite3_reader::getcolname(int index) {
    check(index);
    const char* name = sqlite3_column_name(command->statement, index);
    return name ? std::string(name) : std::string();
}

std::wstring sqlite3_reader::getcolname16(int index) {
    check(index);
    const auto* name =
        static_cast<const char16_t*>(sqlite3_column_name16(command->statement, index));
    if (!name)
        return std::wstring();
    // SQLite supplies no length for column names, so the units are counted up to the terminating
    // zero.
    std::size_t n = 0;
    while (name[n])
        ++n;
    return from_utf16(name, n);
}

// ---- sqlite3_transaction ----

sqlite3_transaction::sqlite3_transaction(sqlite3_connection& con, bool start) : connection(con) {
    if (start)
        begin();
}

// Leaving the scope without a commit undoes the work. Exceptions are swallowed because one
// escaping a destructor would end the program.
sqlite3_transaction::~sqlite3_transaction() {
    if (!active)
        return;
    try {
        connection.executenonquery("rollback;");
    } catch (...) {
        // Nothing more can be done while unwinding.
    }
}

void sqlite3_transaction::begin() {
    connection.executenonquery("begin;");
    // Set only after the begin succeeded, so a failed one, such as a begin inside another
    // transaction, leaves nothing for this object to roll back.
    active = true;
}

void sqlite3_transaction::commit() {
    connection.executenonquery("commit;");
    // If the commit throws, for example on a busy database, the flag stays set: the caller may try
    // again, or the destructor rolls back.
    active = false;
}

void sqlite3_transaction::rollback() {
    connection.executenonquery("rollback;");
    active = false;
}

} // namespace sqlite3x
