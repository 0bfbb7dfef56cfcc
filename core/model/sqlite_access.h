#pragma once

#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// A thin object layer over SQLite's C interface. Narrow texts are UTF-8 and pass
// unchanged; wide texts go through SQLite's UTF-16 calls. Every failure is an exception.
namespace sqlite3x {

class sqlite3_connection;
class sqlite3_command;

class database_error : public std::runtime_error {
public:
    explicit database_error(const char* message);
    // The connection's current SQLite message.
    explicit database_error(sqlite3_connection& connection);
};

class sqlite3_connection {
public:
    sqlite3_connection();
    // Opens the file, creating it when missing. A wide name creates a UTF-16 database,
    // a narrow one a UTF-8 database.
    explicit sqlite3_connection(const char* db);
    explicit sqlite3_connection(const wchar_t* db);
    ~sqlite3_connection();
    sqlite3_connection(const sqlite3_connection&) = delete;
    sqlite3_connection& operator=(const sqlite3_connection&) = delete;

    void open(const char* db);
    void open(const wchar_t* db);
    void close();
    bool is_open() const { return handle != nullptr; }

    long long insertid();
    void setbusytimeout(int ms);

    void executenonquery(const char* sql);
    void executenonquery(const wchar_t* sql);
    void executenonquery(const std::string& sql);
    void executenonquery(const std::wstring& sql);
    int executeint(const char* sql);
    int executeint(const wchar_t* sql);
    int executeint(const std::string& sql);
    int executeint(const std::wstring& sql);
    long long executeint64(const char* sql);
    long long executeint64(const wchar_t* sql);
    long long executeint64(const std::string& sql);
    long long executeint64(const std::wstring& sql);
    double executedouble(const char* sql);
    double executedouble(const wchar_t* sql);
    double executedouble(const std::string& sql);
    double executedouble(const std::wstring& sql);
    std::string executestring(const char* sql);
    std::string executestring(const wchar_t* sql);
    std::string executestring(const std::string& sql);
    std::string executestring(const std::wstring& sql);
    std::wstring executestring16(const char* sql);
    std::wstring executestring16(const wchar_t* sql);
    std::wstring executestring16(const std::string& sql);
    std::wstring executestring16(const std::wstring& sql);
    std::string executeblob(const char* sql);
    std::string executeblob(const wchar_t* sql);
    std::string executeblob(const std::string& sql);
    std::string executeblob(const std::wstring& sql);

    // Copies the whole main database into the target file (5 pages a step, waiting
    // 250 ms while busy or locked). Returns SQLite's result code, 0 after a full copy;
    // never throws. The connection must be open.
    using backup_progress = void (*)(int remaining, int pagecount);
    int backup(const char* target, backup_progress progress);
    int backup(const wchar_t* target, backup_progress progress);

    ::sqlite3* db() const { return handle; }

private:
    ::sqlite3* handle = nullptr;
};

class sqlite3_reader {
public:
    sqlite3_reader() = default;
    explicit sqlite3_reader(sqlite3_command* cmd);
    sqlite3_reader(const sqlite3_reader& other);
    sqlite3_reader& operator=(const sqlite3_reader& other);
    ~sqlite3_reader();

    // True for a row, false at the end of the rows.
    bool read();
    void reset();
    void close();

    int getint(int index);
    long long getint64(int index);
    double getdouble(int index);
    std::string getstring(int index);
    std::wstring getstring16(int index);
    std::string getblob(int index);
    std::string getcolname(int index);
    std::wstring getcolname16(int index);

private:
    void check(int index) const;

    sqlite3_command* command = nullptr;
};

class sqlite3_command {
public:
    sqlite3_command(sqlite3_connection& con, const char* sql);
    sqlite3_command(sqlite3_connection& con, const wchar_t* sql);
    sqlite3_command(sqlite3_connection& con, const std::string& sql);
    sqlite3_command(sqlite3_connection& con, const std::wstring& sql);
    ~sqlite3_command();
    sqlite3_command(const sqlite3_command&) = delete;
    sqlite3_command& operator=(const sqlite3_command&) = delete;

    // Indices are 1-based. Texts and blobs are copied by SQLite.
    void bind(int index);
    void bind(int index, int value);
    void bind(int index, long long value);
    void bind(int index, double value);
    void bind(int index, const char* text, int length);
    void bind(int index, const wchar_t* text, int length);
    void bind(int index, const void* data, int length);
    void bind(int index, const std::string& text);
    void bind(int index, const std::wstring& text);

    sqlite3_reader executereader();
    // One step; a row, if any, is ignored.
    void executenonquery();
    // Column 0 of the first row; "nothing to read" without a row.
    int executeint();
    long long executeint64();
    double executedouble();
    std::string executestring();
    std::wstring executestring16();
    std::string executeblob();

private:
    friend class sqlite3_reader;
    void prepare_narrow(const char* sql, int bytes);
    void prepare_wide(const wchar_t* sql, std::size_t length);
    sqlite3_reader read_first();

    sqlite3_connection& connection;
    ::sqlite3_stmt* statement = nullptr;
    int reader_count = 0;
    int column_count = 0;
};

// Begins on construction (with start true); rolls back on destruction unless committed.
class sqlite3_transaction {
public:
    explicit sqlite3_transaction(sqlite3_connection& con, bool start = true);
    ~sqlite3_transaction();
    sqlite3_transaction(const sqlite3_transaction&) = delete;
    sqlite3_transaction& operator=(const sqlite3_transaction&) = delete;

    void begin();
    void commit();
    void rollback();

private:
    sqlite3_connection& connection;
    bool active = false;
};

} // namespace sqlite3x
