/*
 * Loads and saves the model as an SQLite file through sqlite3x. Load opens the connection,
 * is_model_file accepts the file and picks the option importer for its version, and Read then
 * fills the name, the grid batch and the scenario called "default". SaveAs opens a file, sets up
 * the schema and writes; Save writes to the connection already open, so it needs an earlier Load
 * or SaveAs. Rows hang together by key: a model's key is stored with its layers and scenarios, a
 * scenario's key with its parameter rows. One macro list of layer columns keeps SELECT, INSERT and
 * field calls in the same order.
 */
#include "core/model/model_file_impl.h"

#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file_import.h"
#include "core/model/model_ids.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/sqlite_access.h"
#include "core/model/string_params.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/status.h"
#include "core/services/text_catalogue.h"
#include "core/services/text_util.h"
#include "core/services/wide_narrow.h"

#include <climits>
#include <cwctype>
#include <exception>
#include <limits>

namespace qtr {

using sqlite3x::sqlite3_command;
using sqlite3x::sqlite3_connection;
using sqlite3x::sqlite3_reader;
using sqlite3x::sqlite3_transaction;

namespace {

std::wstring cannot_open_text(const std::wstring& path) {
    return L"Cannot open or create the model file: " + path;
}

// The catalogue answers for slots and identifiers only; other numbers throw there.
constexpr int kMetricNumberLimit = 19999;

// Stored integers may be wider than 32 bits: cut down, 2^32 + n would read as n.
bool stored_id(sqlite3_reader& rows, int column, int& id) {
    // Read as 64 bits and tested before the cast, so on a misfit the caller gets false and an
    // unchanged id.
    const long long value = rows.getint64(column);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    id = static_cast<int>(value);
    return true;
}

// Any stored value other than 0 is true, also 0.5 or 2^32.
bool stored_flag(sqlite3_reader& rows, int column) {
    // Read as a floating value because an integer read would turn 0.5 into 0, that is, false.
    return rows.getdouble(column) != 0.0;
}

// The stored fields of a landscape layer in column order, after the owner's key:
// X(column, field, kind). A BAND column holds "[BAND:n]" written from the band number;
// what it reads back is kept as the IO info text.
#define QTR_LAYER_COLUMNS(X)                                                                       \
    X(name_external, NameEXTERNAL, TEXT)                                                           \
    X(name_internal, NameINTERNAL, TEXT)                                                           \
    X(name_cpf, NameCPF, TEXT)                                                                     \
    X(io_info, IOInfo, BAND)                                                                       \
    X(description, Description, TEXT)                                                              \
    X(driver_lib, DriverLib, TEXT)                                                                 \
    X(driver_name, DriverName, TEXT)                                                               \
    X(driver_id, DriverID, TEXT)                                                                   \
    X(xll, XLL, REAL)                                                                              \
    X(yll, YLL, REAL)                                                                              \
    X(xur, XUR, REAL)                                                                              \
    X(yur, YUR, REAL)                                                                              \
    X(cell_size, CellSize, REAL)                                                                   \
    X(row_count, RowCount, INT)                                                                    \
    X(col_count, ColCount, INT)                                                                    \
    X(allow_class_zero, AllowClassZero, FLAG)                                                      \
    X(no_data_value, NoDataValue, INT)                                                             \
    X(background_value, BackgroundValue, INT)

// ", name_external, name_internal, ..." with `placeholders` false, ", ?, ?, ..." with it true.
std::wstring layer_columns(bool placeholders) {
    // Each name brings its own leading comma, so the caller's text must already end in a first
    // column: "SELECT id" plus the 18 names gives 19 columns.
    std::wstring out;
// The macro turns the first argument into text, so renaming an entry of the list also renames the
// database column that is read and written.
#define QTR_COLUMN(column, field, kind) out += placeholders ? L", ?" : L", " #column;
    QTR_LAYER_COLUMNS(QTR_COLUMN)
#undef QTR_COLUMN
    return out;
}

// The read_ and write_ functions are reached through pasted names: a kind used in the column list
// needs one of each, plus a QTR_READ_ macro in Read_GrdBatch.
std::wstring read_TEXT(sqlite3_reader& rows, int column) {
    return rows.getstring16(column);
}
// Keeps the stored text as it is; parse_band takes the number from it later.
std::wstring read_BAND(sqlite3_reader& rows, int column) {
    return rows.getstring16(column);
}
double read_REAL(sqlite3_reader& rows, int column) {
    return rows.getdouble(column);
}
int read_INT(sqlite3_reader& rows, int column) {
    return rows.getint(column);
}
bool read_FLAG(sqlite3_reader& rows, int column) {
    return stored_flag(rows, column);
}

// Texts bind as copies: the description hands out pointers into its own storage.
template <class Info> std::wstring write_TEXT(Info const& info, wchar_t const* text) {
    (void)info;
    // Builds a std::wstring from the pointer, which therefore must not be null.
    return text;
}
// The text held in the description is ignored in favour of the band number: band 3 is stored as
// "[BAND:3]", which parse_band turns back into 3.
template <class Info> std::wstring write_BAND(Info const& info, wchar_t const*) {
    return L"[BAND:" + std::to_wstring(info.get_Band()) + L"]";
}
template <class Info> double write_REAL(Info const&, double value) {
    return value;
}
template <class Info> int write_INT(Info const&, int value) {
    return value;
}
// The 1 or 0 comes back through stored_flag as true or false.
template <class Info> int write_FLAG(Info const&, bool value) {
    return value ? 1 : 0;
}

// One row of a parameter table per element of a set: key, identifier, name and the value
// `value_of` gives.
template <class Set, class ValueOf>
void write_Params(sqlite3_connection& connection, std::wstring const& kind, long long scenario_key,
                  Set& set, ValueOf value_of) {
    // The kind becomes part of table and column names, which SQL cannot bind, so it has to be a
    // fixed word from the code: "numeric" gives qtr_table_numerics with numeric_idx and
    // numeric_name. The values themselves are bound.
    sqlite3_command insert(connection, L"INSERT OR REPLACE INTO qtr_table_" + kind +
                                           L"s(scenario_id, " + kind + L"_idx, " + kind +
                                           L"_name, value) VALUES(?, ?, ?, ?);");
    // Bound once for the whole loop: SQLite keeps bindings when a statement is run again, so only
    // parameters 2 to 4 need renewing.
    insert.bind(1, scenario_key);
    for (int id : set.get_IDS()) {
        insert.bind(2, id);
        insert.bind(3, set.get_NameOf(id));
        // The type that value_of returns selects the bind overload: double for numerics, int for
        // flags, text for strings.
        insert.bind(4, value_of(id));
        insert.executenonquery();
    }
}

// Hands every row of a parameter table of the scenario to `row`, as (identifier, name,
// value) columns 0 to 2.
template <class Row>
void read_Params(sqlite3_connection& connection, std::wstring const& kind, long long scenario_key,
                 Row row) {
    // The callbacks address the columns by these positions, so the order must stay. There is no
    // ORDER BY, so a callback must not depend on the order of the rows.
    sqlite3_command cmd(connection, L"SELECT " + kind + L"_idx, " + kind + L"_name, value FROM " +
                                        L"qtr_table_" + kind + L"s WHERE scenario_id = ?;");
    cmd.bind(1, scenario_key);
    sqlite3_reader rows = cmd.executereader();
    while (rows.read())
        row(rows);
}

// Rows whose identifier the set does not hold change nothing (the setters answer 10):
// older files keep rows for identifiers that are no longer used.
void read_Numerics(sqlite3_connection& connection, INumerics& numerics, long long scenario_key) {
    // Values are read as double whatever the setting's own type, matching the way write_Numerics
    // stores them.
    read_Params(connection, L"numeric", scenario_key, [&](sqlite3_reader& rows) {
        int id = 0;
        if (stored_id(rows, 0, id))
            numerics.SetValue(id, rows.getdouble(2));
    });
}

void read_Options(sqlite3_connection& connection, IOptionImporter& importer, IOptions& options,
                  long long scenario_key) {
    read_Params(connection, L"option", scenario_key, [&](sqlite3_reader& rows) {
        int id = 0;
        if (!stored_id(rows, 0, id))
            return;
        // The importer works out the identifier to use from the stored number and name, and
        // get_IDX hands back the result, so import must come first for each row. The flag is set
        // under that identifier, which need not be the stored one.
        importer.import(&options, id, rows.getstring16(1));
        options.SetStatus(importer.get_IDX(), stored_flag(rows, 2));
    });
}

void read_Metrics(sqlite3_connection& connection, IMetrics& metrics, long long scenario_key) {
    read_Params(connection, L"metric", scenario_key, [&](sqlite3_reader& rows) {
        // Kept at 64 bits until after the range test, so that a wide number is seen and logged as
        // it is stored.
        const long long id = rows.getint64(0);
        const std::wstring name = rows.getstring16(1);
        // The name decides whether the row is known, the identifier which switch is set. An
        // unknown name is skipped, so the remaining rows still load.
        if (!metrics.exists(name)) {
            log_Add(SEV_INFO, name + L" is not a supported metric.");
            return;
        }
        // Identifier 19999 still passes and 20000 is skipped. Without this test a number that
        // makes SetStatus throw would end the whole load in Read.
        if (id < 0 || id > kMetricNumberLimit) {
            log_Add(SEV_INFO, name + L": metric identifier " + std::to_wstring(id) +
                                  L" is out of range, row skipped.");
            return;
        }
        metrics.SetStatus(static_cast<int>(id), stored_flag(rows, 2));
    });
}

// Unlike in the other tables, the value column is taken as text. A row whose identifier does not
// fit an int is passed over without a message.
void read_Strings(sqlite3_connection& connection, IStrings& strings, long long scenario_key) {
    read_Params(connection, L"string", scenario_key, [&](sqlite3_reader& rows) {
        int id = 0;
        if (stored_id(rows, 0, id))
            strings.SetString(id, rows.getstring16(2));
    });
}

void write_Numerics(sqlite3_connection& connection, INumerics& numerics, long long scenario_key) {
    // NaN binds as NULL, which the NOT NULL column refuses: the save fails.
    write_Params(connection, L"numeric", scenario_key, numerics, [&](int id) {
        // Fetched through the double form of GetValue, so whole-number settings are stored as
        // floating values too.
        double value = 0.0;
        numerics.GetValue(id, value);
        return value;
    });
}

// Options and metrics store their on/off status as 1 or 0.
template <class Set>
void write_Flags(sqlite3_connection& connection, std::wstring const& kind, Set& set,
                 long long scenario_key) {
    write_Params(connection, kind, scenario_key, set, [&](int id) {
        bool status = false;
        set.GetStatus(id, status);
        return status ? 1 : 0;
    });
}

void write_Strings(sqlite3_connection& connection, IStrings& strings, long long scenario_key) {
    write_Params(connection, L"string", scenario_key, strings, [&](int id) {
        std::wstring value;
        strings.GetString(id, value);
        return value;
    });
}

} // namespace

std::shared_ptr<IDB_Proxy> Mk_SQLite3DB() {
    return std::make_shared<CDB_SQLite3>();
}

CDB_SQLite3::CDB_SQLite3() = default;
CDB_SQLite3::~CDB_SQLite3() = default;

// Reads the band number from text such as "[BAND:3]", giving 3. Text without that opening, or
// without a number after it, gives band 1, as empty text does. The closing bracket is not looked
// at.
int parse_band(const std::wstring& io_info) {
    std::size_t pos = 0;
    skip_Space(io_info, pos);
    if (io_info.compare(pos, 6, L"[BAND:") != 0)
        return 1;
    // Steps over the six characters just matched, so the scan starts behind the colon.
    pos += 6;
    skip_Space(io_info, pos);
    std::int32_t band = 1;
    return scan_Int32(io_info, pos, band) ? band : 1;
}

// ---- loading ----

int CDB_SQLite3::Load(std::shared_ptr<IModel_CAT> model, std::wstring path) {
    if (path.empty()) {
        log_Add(SEV_ERROR, L"IDT_EMPTY_MODEL_FILE_NAME");
        return STATUS_FAILED;
    }
    // The earlier connection is let go first, so a failed open leaves the object without one and a
    // later Save answers that no model is open.
    m_Connection.reset();
    log_Add(SEV_INFO, get_text(MSG_LOADING_MODEL, LANG_ENGLISH) + path);
    try {
        m_Connection = std::make_shared<sqlite3_connection>(path.c_str());
    } catch (const std::exception&) {
        log_Add(SEV_ERROR, cannot_open_text(path));
        return STATUS_FAILED;
    }
    // A file that is not a model file (or not a database at all) fails quietly.
    try {
        if (!is_model_file(*model))
            return STATUS_FAILED;
    } catch (const std::exception&) {
        return STATUS_FAILED;
    }
    // The file has been accepted, so errors from here on are logged. The connection stays open for
    // a later Save.
    return Read(*model);
}

// Looks up one property in the file's master table. What the query throws is left to Load, which
// treats it as a file that is not a model file.
std::wstring CDB_SQLite3::master_value(const wchar_t* property) {
    sqlite3_command cmd(*m_Connection, L"SELECT value FROM qtr_master WHERE property = ?;");
    cmd.bind(1, std::wstring(property));
    return cmd.executestring16();
}

// The table is looked for first, because querying a missing table is an SQL error. Besides
// answering, this sets m_OptionImporter, which Read_Scenario uses without a null test, so it must
// have succeeded before Read runs.
bool CDB_SQLite3::is_model_file(IModel_CAT& model) {
    if (m_Connection->executeint("select count() from sqlite_master where tbl_name = "
                                 "'qtr_master' and type = 'table';") != 1)
        return false;
    if (master_value(L"model_type") != L"categorical")
        return false;
    const std::wstring version = master_value(L"model_version");
    // The version chooses how option rows are translated. A further file version needs a branch of
    // its own here, since any other text is refused.
    if (version == model.get_Version())
        m_OptionImporter = std::make_shared<COptionImporter_SAME>();
    else if (version == MODEL_VERSION_4_01)
        m_OptionImporter = std::make_shared<COptionImporter_From4_01>();
    else
        return false;
    return true;
}

int CDB_SQLite3::Read(IModel_CAT& model) {
    try {
        long long model_key = 0;
        bool found = false;
        std::wstring name, description;
        // A file of one model is that model whatever it was saved as; among several the
        // model's own name chooses.
        const long long models = m_Connection->executeint64("SELECT count(*) FROM qtr_models;");
        {
            sqlite3_command cmd(*m_Connection,
                                L"SELECT id, name, description FROM qtr_models WHERE name = ? OR "
                                L"(SELECT count(*) FROM qtr_models) = 1;");
            cmd.bind(1, model.get_Name());
            sqlite3_reader rows = cmd.executereader();
            // Should several rows match the name, the last one read is kept.
            while (rows.read()) {
                found = true;
                model_key = rows.getint64(0);
                name = rows.getstring16(1);
                description = rows.getstring16(2);
            }
        }
        // With models "A" and "C" in the file and a model named "B", no row matches and the load
        // fails here. The count taken earlier tells this apart from a file without models.
        if (!found) {
            if (models == 0)
                log_Add(SEV_ERROR, L"The model file holds no model.");
            else
                log_Add(SEV_ERROR, L"The model file holds " + std::to_wstring(models) +
                                       L" models and none is named \"" + model.get_Name() + L"\".");
            return STATUS_FAILED;
        }
        // The stored name replaces the model's own only after that name has served to choose the
        // row: a file holding just "A" loads into a model called "B" and renames it to "A".
        model.set_Name(name);
        model.set_Description(description);
        // The layers are added to the batch as it stands, so a caller who wants the file's layers
        // alone passes a model with an empty batch.
        Read_GrdBatch(*model.get_GrdBatch(), model_key);

        sqlite3_command cmd(*m_Connection,
                            L"SELECT id, name, description FROM qtr_scenarios WHERE model_id = ? "
                            L"ORDER BY id;");
        cmd.bind(1, model_key);
        sqlite3_reader rows = cmd.executereader();
        while (rows.read()) {
            const long long scenario_key = rows.getint64(0);
            const std::wstring scenario_name = rows.getstring16(1);
            // Scenarios of other names are passed over.
            if (scenario_name != L"default")
                continue;
            // Selecting comes before reading, because the next line fills whichever scenario is
            // active.
            model.set_ActiveScenario(scenario_name);
            Read_Scenario(*model.get_ActiveScenario(), scenario_key);
        }
        return STATUS_OK;
    } catch (...) {
        // What was read before the error stays in the model.
        log_Add(SEV_ERROR, L"IDT_ERRORS_ENCOUNTERED_WHILE_TRYING_TO_READ_FROM_MODEL");
        return STATUS_FAILED;
    }
}

void CDB_SQLite3::Read_GrdBatch(IGrd_Batch& batch, long long model_key) {
    // Column 0 is the row's key, so the fields take columns 1 to 18. Ordering by id makes the
    // batch order repeatable.
    sqlite3_command cmd(*m_Connection, L"SELECT id" + layer_columns(false) +
                                           L" FROM qtr_landscape_layers WHERE model_id = ? "
                                           L"ORDER BY id;");
    cmd.bind(1, model_key);
    sqlite3_reader rows = cmd.executereader();
    while (rows.read()) {
        auto info = Mk_LayerInfoINT32(nullptr, true);
        int column = 1;
// These macros must use value exactly once, because the argument carries column++ and a second use
// would skip a column. The text form passes a pointer into a temporary string that is gone after
// the statement, so the setter has to copy it.
#define QTR_READ_TEXT(field, value) info->set_##field(value.c_str());
#define QTR_READ_BAND QTR_READ_TEXT
#define QTR_READ_REAL(field, value) info->set_##field(value);
#define QTR_READ_INT QTR_READ_REAL
#define QTR_READ_FLAG QTR_READ_REAL
// The kind picks both the reader and the form of the setter call: for xll this becomes
// info->set_XLL(read_REAL(rows, column++)).
#define QTR_COLUMN(column_name, field, kind) QTR_READ_##kind(field, read_##kind(rows, column++))
        QTR_LAYER_COLUMNS(QTR_COLUMN)
#undef QTR_COLUMN
#undef QTR_READ_FLAG
#undef QTR_READ_INT
#undef QTR_READ_REAL
#undef QTR_READ_BAND
#undef QTR_READ_TEXT
        info->set_FileORG(info->get_NameEXTERNAL());
        // The band has no column of its own and comes from the IO info text, so this has to follow
        // the reading of the columns.
        info->set_Band(parse_band(info->get_IOInfo()));
        batch.add_Layer(info);
    }
}

// Options need the importer chosen for the file's version. The four tables are read one after
// another, and an exception in one leaves the later ones unread.
void CDB_SQLite3::Read_Scenario(IScenario& scenario, long long scenario_key) {
    read_Numerics(*m_Connection, *scenario.Numerics(), scenario_key);
    read_Options(*m_Connection, *m_OptionImporter, *scenario.Options(), scenario_key);
    read_Metrics(*m_Connection, *scenario.Metrics(), scenario_key);
    read_Strings(*m_Connection, *scenario.Strings(), scenario_key);
}

// ---- saving ----

int CDB_SQLite3::save_failed(const char* details) {
    // The general message goes out as an error and the details at debug level; a null details
    // pointer is logged as empty text.
    log_Add(SEV_ERROR, L"IDT_CANNOT_SAVE_MODEL_FILE");
    log_Add(SEV_DEBUG, L"IDT_ERROR_DETAILS: " + from_utf8(details ? details : ""));
    return STATUS_FAILED;
}

// Runs a save; whatever it throws becomes a logged failure.
template <class Body> int CDB_SQLite3::guarded_Save(Body body) {
    try {
        // When the body throws, its local transaction is destroyed on the way out and sqlite3x
        // rolls back what was not committed, so the database is in its earlier state by the time a
        // handler below runs.
        return body();
    } catch (const std::exception& e) {
        return save_failed(e.what());
    } catch (const char* e) {
        return save_failed(e);
    } catch (...) {
        return save_failed("unknown error");
    }
}

int CDB_SQLite3::SaveAs(std::shared_ptr<IModel_CAT> model, std::wstring path, bool /*flag*/) {
    if (path.empty()) {
        log_Add(SEV_ERROR, L"IDT_EMPTY_MODEL_FILE_NAME");
        return STATUS_FAILED;
    }
    return guarded_Save([&] {
        // Lets go of the earlier connection before opening, so that saving to the path already in
        // use does not hold the file open twice.
        m_Connection.reset();
        try {
            m_Connection = std::make_shared<sqlite3_connection>(path.c_str());
        } catch (const sqlite3x::database_error&) {
            log_Add(SEV_ERROR, cannot_open_text(path));
            return STATUS_FAILED;
        }
        // SQLite ignores this pragma inside a transaction.
        m_Connection->executenonquery("PRAGMA foreign_keys = ON;");
        // Reset and write commit together, so a failure leaves the earlier file intact.
        sqlite3_transaction transaction(*m_Connection);
        // Has to come before Write, which expects the tables to exist.
        Init_Schema();
        // Save builds the name of its backup from this path by adding ".bak".
        m_FilePath = path;
        Write(*model);
        // Until this line is reached, nothing written above is permanent.
        transaction.commit();
        return STATUS_OK;
    });
}

// Writes into the file that is already open, without setting up the schema again as SaveAs does.
int CDB_SQLite3::Save(std::shared_ptr<IModel_CAT> model, bool backup) {
    if (!m_Connection) {
        log_Add(SEV_ERROR, L"IDT_MODEL_NOT_OPEN_FOR_WRITING");
        return STATUS_FAILED;
    }
    // The backup is taken before the transaction begins, so it holds the file as it was before
    // this save. If it throws, nothing has been written yet.
    return guarded_Save([&] {
        // Without a SaveAs path there is no name to put a backup under.
        if (backup && !m_FilePath.empty())
            m_Connection->backup((m_FilePath + L".bak").c_str(), nullptr);
        // SQLite keeps this setting per connection, and Load does not switch it on, so it is set
        // here again and ahead of the transaction.
        m_Connection->executenonquery("PRAGMA foreign_keys = ON;");
        sqlite3_transaction transaction(*m_Connection);
        Write(*model);
        transaction.commit();
        return STATUS_OK;
    });
}

// Replaces the stored model of the same name: the old row is deleted, a new one inserted, and
// layers and scenarios are written under the new row's key. The row of a model with another name
// is left in place. The caller provides the transaction, without which an error halfway would
// leave the old row deleted.
void CDB_SQLite3::Write(IModel_CAT& model) {
    const std::wstring name = model.get_Name();
    {
        sqlite3_command cmd(*m_Connection, L"DELETE FROM qtr_models where name = ?");
        cmd.bind(1, name);
        cmd.executenonquery();
    }
    {
        sqlite3_command cmd(*m_Connection,
                            L"INSERT INTO qtr_models(name, description) VALUES(?, ?);");
        cmd.bind(1, name);
        cmd.bind(2, std::wstring());
        cmd.executenonquery();
    }
    // insertid answers the key of the connection's latest insert, so it must be read before layers
    // and scenarios are inserted.
    const long long model_key = m_Connection->insertid();
    Write_GrdBatch(*model.get_GrdBatch(), model_key);
    // Scenarios are written whatever their name, whereas Read takes up those called "default".
    for (const auto& scenario : model.get_Scenarios())
        Write_Scenario(*scenario, model_key);
}

void CDB_SQLite3::Write_GrdBatch(IGrd_Batch& batch, long long model_key) {
    {
        // Clears rows that may still stand under this key, so that the batch does not end up mixed
        // with older layers.
        sqlite3_command cmd(*m_Connection, L"DELETE FROM qtr_landscape_layers WHERE model_id = ?;");
        cmd.bind(1, model_key);
        cmd.executenonquery();
    }
    // The key plus 18 fields makes 19 columns and 19 question marks; both halves come from the
    // same list, so they cannot differ in number.
    sqlite3_command insert(*m_Connection, L"INSERT INTO qtr_landscape_layers(model_id" +
                                              layer_columns(false) + L") VALUES(?" +
                                              layer_columns(true) + L");");
    // Rows go in by batch position, and Read_GrdBatch reads them back by ascending id.
    for (int i = batch.idx_bgn(); i < batch.idx_end(); ++i) {
        const auto info = batch.get_Layer(i);
        insert.bind(1, model_key);
        // SQLite counts parameters from 1, and 1 is the model's key, so the fields take 2 to 19.
        int column = 2;
// Runs through the same list as the column names, which keeps value and column paired: row_count
// binds write_INT(*info, info->get_RowCount()).
#define QTR_COLUMN(column_name, field, kind)                                                       \
    insert.bind(column++, write_##kind(*info, info->get_##field()));
        QTR_LAYER_COLUMNS(QTR_COLUMN)
#undef QTR_COLUMN
        insert.executenonquery();
    }
}

// Inserts the scenario's row and then its four sets of parameter rows. The model's row must exist
// already, since its key is stored here.
void CDB_SQLite3::Write_Scenario(IScenario& scenario, long long model_key) {
    {
        sqlite3_command cmd(
            *m_Connection,
            L"INSERT INTO qtr_scenarios(model_id, name, description) VALUES(?, ?, ?);");
        cmd.bind(1, model_key);
        cmd.bind(2, scenario.get_Name());
        cmd.bind(3, scenario.get_Description());
        cmd.executenonquery();
    }
    // Taken before the parameter rows are written, because those inserts change what insertid
    // answers.
    const long long scenario_key = m_Connection->insertid();
    write_Numerics(*m_Connection, *scenario.Numerics(), scenario_key);
    // The kind is given in the singular and write_Params adds the "s", so this fills
    // qtr_table_options; read_Options has to use the same word.
    write_Flags(*m_Connection, L"option", *scenario.Options(), scenario_key);
    write_Flags(*m_Connection, L"metric", *scenario.Metrics(), scenario_key);
    write_Strings(*m_Connection, *scenario.Strings(), scenario_key);
}

} // namespace qtr
