// Valid model files with mutated rows: the input is a list of edits applied to the sample
// model file before it is loaded. Each edit is an operation byte, a table, a row and a
// column (each one byte, taken modulo what the file has) and, for value edits, a type
// byte, a length byte and the value's bytes.
#include "fuzz_model.h"

#include <cstring>
#include <vector>

namespace {

struct Table {
    std::string name;
    std::vector<std::string> columns;
};

std::string sql_Name(const std::string& name) {
    return "\"" + name + "\"";
}

// Tables and columns of the sample file.
const std::vector<Table>& tables() {
    static const std::vector<Table>* list = [] {
        auto* result = new std::vector<Table>();
        const std::string path = qtr_fuzz::scratch_Dir() + "/schema.qtr";
        const std::string& bytes = qtr_fuzz::sample_ModelFile();
        qtr_fuzz::write_Scratch("schema.qtr", reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                bytes.size());
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            result->push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), {}});
        sqlite3_finalize(st);
        for (auto& t : *result) {
            sqlite3_prepare_v2(db, ("PRAGMA table_info(" + sql_Name(t.name) + ")").c_str(), -1, &st,
                               nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                t.columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return result;
    }();
    return *list;
}

void bind_Value(sqlite3_stmt* st, qtr_fuzz::Bytes& in) {
    const std::uint8_t type = in.take_u8() % 5;
    std::size_t length = in.take_u8();
    if (length > in.size())
        length = in.size();
    const std::uint8_t* payload = in.data();
    for (std::size_t k = 0; k < length; ++k)
        in.take_u8();
    std::uint8_t eight[8] = {};
    std::memcpy(eight, payload, length < 8 ? length : 8);
    switch (type) {
    case 0:
        sqlite3_bind_null(st, 1);
        break;
    case 1: {
        sqlite3_int64 v;
        std::memcpy(&v, eight, 8);
        sqlite3_bind_int64(st, 1, v);
        break;
    }
    case 2: {
        double v;
        std::memcpy(&v, eight, 8);
        sqlite3_bind_double(st, 1, v);
        break;
    }
    case 3:
        sqlite3_bind_text(st, 1, reinterpret_cast<const char*>(payload), static_cast<int>(length),
                          SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_blob(st, 1, payload, static_cast<int>(length), SQLITE_TRANSIENT);
        break;
    }
}

void apply_Edit(sqlite3* db, qtr_fuzz::Bytes& in) {
    const std::uint8_t op = in.take_u8() % 3;
    const Table& t = tables()[in.take_u8() % tables().size()];
    const std::string row = std::to_string(in.take_u8() % 8);
    const std::string& column = t.columns[in.take_u8() % t.columns.size()];
    const std::string which =
        " WHERE rowid = (SELECT rowid FROM " + sql_Name(t.name) + " LIMIT 1 OFFSET " + row + ")";
    std::string sql;
    if (op == 0)
        sql = "UPDATE " + sql_Name(t.name) + " SET " + sql_Name(column) + " = ?" + which;
    else if (op == 1)
        sql = "DELETE FROM " + sql_Name(t.name) + which;
    else
        sql = "INSERT INTO " + sql_Name(t.name) + " SELECT * FROM " + sql_Name(t.name) + which;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        if (op == 0)
            bind_Value(st, in);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& sample = qtr_fuzz::sample_ModelFile();
    tables();
    const std::string path = qtr_fuzz::scratch_Dir() + "/rows.qtr";
    qtr_fuzz::remove_ModelFile(path);
    qtr_fuzz::write_Scratch("rows.qtr", reinterpret_cast<const std::uint8_t*>(sample.data()),
                            sample.size());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    // The edits need not survive a power cut.
    sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY; BEGIN;", nullptr,
                 nullptr, nullptr);
    qtr_fuzz::Bytes in(data, size);
    // A handful of edits is enough to reach every row check; more only slows the fuzzer.
    for (int n = 0; n < 16 && in.size() > 0; ++n)
        apply_Edit(db, in);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    qtr_fuzz::load_Model(path);
    return 0;
}
