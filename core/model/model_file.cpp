#include "core/model/model_file_impl.h"

#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file_import.h"
#include "core/model/model_ids.h"
#include "core/model/model_log.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/sqlite_access.h"
#include "core/model/string_params.h"
#include "core/services/layer_info.h"
#include "core/services/text_catalogue.h"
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

constexpr int OK = 1;
constexpr int FAILED = 10;

std::wstring cannot_open_text(const std::wstring& path) {
    return L"Cannot open or create the model file: " + path;
}

constexpr int kMsgLoadingModel = 34;
// The catalogue answers for slots and identifiers only; other numbers throw there.
constexpr int kMetricNumberLimit = 19999;

// Stored integers may be wider than 32 bits: cut down, 2^32 + n would read as n.
bool stored_id(sqlite3_reader& rows, int column, int& id) {
    const long long value = rows.getint64(column);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    id = static_cast<int>(value);
    return true;
}

// Any stored value other than 0 is true, also 0.5 or 2^32.
bool stored_flag(sqlite3_reader& rows, int column) {
    return rows.getdouble(column) != 0.0;
}

} // namespace

std::shared_ptr<IDB_Proxy> Mk_SQLite3DB() {
    return std::make_shared<CDB_SQLite3>();
}

CDB_SQLite3::CDB_SQLite3() = default;
CDB_SQLite3::~CDB_SQLite3() = default;

int parse_band(const std::wstring& io_info) {
    std::size_t i = 0;
    const std::size_t n = io_info.size();
    while (i < n && std::iswspace(io_info[i]))
        ++i;
    if (io_info.compare(i, 6, L"[BAND:") != 0)
        return 1;
    i += 6;
    while (i < n && std::iswspace(io_info[i]))
        ++i;
    bool negative = false;
    if (i < n && (io_info[i] == L'+' || io_info[i] == L'-'))
        negative = io_info[i++] == L'-';
    if (i >= n || io_info[i] < L'0' || io_info[i] > L'9')
        return 1;
    long long value = 0;
    for (; i < n && io_info[i] >= L'0' && io_info[i] <= L'9'; ++i) {
        value = value * 10 + (io_info[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return 1;
    return static_cast<int>(value);
}

// ---- loading ----

int CDB_SQLite3::Load(std::shared_ptr<IModel_CAT> model, std::wstring path) {
    if (path.empty()) {
        model_log(SEV_ERROR, L"IDT_EMPTY_MODEL_FILE_NAME");
        return FAILED;
    }
    m_Connection.reset();
    model_log(SEV_INFO, get_text(kMsgLoadingModel, LANG_ENGLISH) + path);
    try {
        m_Connection = std::make_shared<sqlite3_connection>(path.c_str());
    } catch (const std::exception&) {
        model_log(SEV_ERROR, cannot_open_text(path));
        return FAILED;
    }
    // A file that is not a model file (or not a database at all) fails quietly.
    try {
        if (!is_model_file(*model))
            return FAILED;
    } catch (const std::exception&) {
        return FAILED;
    }
    return Read(*model);
}

std::wstring CDB_SQLite3::master_value(const wchar_t* property) {
    sqlite3_command cmd(*m_Connection, L"SELECT value FROM qtr_master WHERE property = ?;");
    cmd.bind(1, std::wstring(property));
    return cmd.executestring16();
}

bool CDB_SQLite3::is_model_file(IModel_CAT& model) {
    if (m_Connection->executeint("select count() from sqlite_master where tbl_name = "
                                 "'qtr_master' and type = 'table';") != 1)
        return false;
    if (master_value(L"model_type") != L"categorical")
        return false;
    const std::wstring version = master_value(L"model_version");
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
        {
            sqlite3_command cmd(*m_Connection,
                                L"SELECT id, name, description FROM qtr_models WHERE name = ?;");
            cmd.bind(1, model.get_Name());
            sqlite3_reader rows = cmd.executereader();
            while (rows.read()) {
                found = true;
                model_key = rows.getint64(0);
                name = rows.getstring16(1);
                description = rows.getstring16(2);
            }
        }
        if (!found)
            return FAILED;
        model.set_Name(name);
        model.set_Description(description);
        Read_GrdBatch(*model.get_GrdBatch(), model_key);

        sqlite3_command cmd(*m_Connection,
                            L"SELECT id, name, description FROM qtr_scenarios WHERE model_id = ? "
                            L"ORDER BY id;");
        cmd.bind(1, model_key);
        sqlite3_reader rows = cmd.executereader();
        while (rows.read()) {
            const long long scenario_key = rows.getint64(0);
            const std::wstring scenario_name = rows.getstring16(1);
            if (scenario_name != L"default")
                continue;
            model.set_ActiveScenario(scenario_name);
            Read_Scenario(*model.get_ActiveScenario(), scenario_key);
        }
        return OK;
    } catch (...) {
        // What was read before the error stays in the model.
        model_log(SEV_ERROR, L"IDT_ERRORS_ENCOUNTERED_WHILE_TRYING_TO_READ_FROM_MODEL");
        return FAILED;
    }
}

void CDB_SQLite3::Read_GrdBatch(IGrd_Batch& batch, long long model_key) {
    sqlite3_command cmd(*m_Connection,
                        L"SELECT id, name_external, name_internal, name_cpf, io_info, description, "
                        L"driver_lib, driver_name, driver_id, xll, yll, xur, yur, cell_size, "
                        L"row_count, col_count, allow_class_zero, no_data_value, background_value "
                        L"FROM qtr_landscape_layers WHERE model_id = ? ORDER BY id;");
    cmd.bind(1, model_key);
    sqlite3_reader rows = cmd.executereader();
    while (rows.read()) {
        auto info = Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(rows.getstring16(1).c_str());
        info->set_NameINTERNAL(rows.getstring16(2).c_str());
        info->set_NameCPF(rows.getstring16(3).c_str());
        info->set_IOInfo(rows.getstring16(4).c_str());
        info->set_Description(rows.getstring16(5).c_str());
        info->set_DriverLib(rows.getstring16(6).c_str());
        info->set_DriverName(rows.getstring16(7).c_str());
        info->set_DriverID(rows.getstring16(8).c_str());
        info->set_XLL(rows.getdouble(9));
        info->set_YLL(rows.getdouble(10));
        info->set_XUR(rows.getdouble(11));
        info->set_YUR(rows.getdouble(12));
        info->set_CellSize(rows.getdouble(13));
        info->set_RowCount(rows.getint(14));
        info->set_ColCount(rows.getint(15));
        info->set_AllowClassZero(stored_flag(rows, 16));
        info->set_NoDataValue(rows.getint(17));
        info->set_BackgroundValue(rows.getint(18));
        info->set_FileORG(info->get_NameEXTERNAL());
        info->set_Band(parse_band(info->get_IOInfo()));
        batch.add_Layer(info);
    }
}

void CDB_SQLite3::Read_Scenario(IScenario& scenario, long long scenario_key) {
    Read_Numerics(*scenario.Numerics(), scenario_key);
    Read_Options(*scenario.Options(), scenario_key);
    Read_Metrics(*scenario.Metrics(), scenario_key);
    Read_Strings(*scenario.Strings(), scenario_key);
}

// Rows whose identifier the set does not hold change nothing (the setters answer 10):
// older files keep rows for identifiers that are no longer used.
void CDB_SQLite3::Read_Numerics(INumerics& numerics, long long scenario_key) {
    sqlite3_command cmd(*m_Connection, L"SELECT numeric_idx, numeric_name, value FROM "
                                       L"qtr_table_numerics WHERE scenario_id = ?;");
    cmd.bind(1, scenario_key);
    sqlite3_reader rows = cmd.executereader();
    int id = 0;
    while (rows.read())
        if (stored_id(rows, 0, id))
            numerics.SetValue(id, rows.getdouble(2));
}

void CDB_SQLite3::Read_Options(IOptions& options, long long scenario_key) {
    sqlite3_command cmd(*m_Connection, L"SELECT option_idx, option_name, value FROM "
                                       L"qtr_table_options WHERE scenario_id = ?;");
    cmd.bind(1, scenario_key);
    sqlite3_reader rows = cmd.executereader();
    int id = 0;
    while (rows.read()) {
        if (!stored_id(rows, 0, id))
            continue;
        m_OptionImporter->import(&options, id, rows.getstring16(1));
        options.SetStatus(m_OptionImporter->get_IDX(), stored_flag(rows, 2));
    }
}

void CDB_SQLite3::Read_Metrics(IMetrics& metrics, long long scenario_key) {
    sqlite3_command cmd(*m_Connection, L"SELECT metric_idx, metric_name, value FROM "
                                       L"qtr_table_metrics WHERE scenario_id = ?;");
    cmd.bind(1, scenario_key);
    sqlite3_reader rows = cmd.executereader();
    while (rows.read()) {
        const long long id = rows.getint64(0);
        const std::wstring name = rows.getstring16(1);
        if (!metrics.exists(name)) {
            model_log(SEV_INFO, name + L" is not a supported metric.");
            continue;
        }
        if (id < 0 || id > kMetricNumberLimit) {
            model_log(SEV_INFO, name + L": metric identifier " + std::to_wstring(id) +
                                    L" is out of range, row skipped.");
            continue;
        }
        metrics.SetStatus(static_cast<int>(id), stored_flag(rows, 2));
    }
}

void CDB_SQLite3::Read_Strings(IStrings& strings, long long scenario_key) {
    sqlite3_command cmd(*m_Connection, L"SELECT string_idx, string_name, value FROM "
                                       L"qtr_table_strings WHERE scenario_id = ?;");
    cmd.bind(1, scenario_key);
    sqlite3_reader rows = cmd.executereader();
    int id = 0;
    while (rows.read())
        if (stored_id(rows, 0, id))
            strings.SetString(id, rows.getstring16(2));
}

// ---- saving ----

int CDB_SQLite3::save_failed(const char* details) {
    model_log(SEV_ERROR, L"IDT_CANNOT_SAVE_MODEL_FILE");
    model_log(SEV_DEBUG, L"IDT_ERROR_DETAILS: " + from_utf8(details ? details : ""));
    return FAILED;
}

int CDB_SQLite3::SaveAs(std::shared_ptr<IModel_CAT> model, std::wstring path, bool /*flag*/) {
    if (path.empty()) {
        model_log(SEV_ERROR, L"IDT_EMPTY_MODEL_FILE_NAME");
        return FAILED;
    }
    try {
        m_Connection.reset();
        try {
            m_Connection = std::make_shared<sqlite3_connection>(path.c_str());
        } catch (const sqlite3x::database_error&) {
            model_log(SEV_ERROR, cannot_open_text(path));
            return FAILED;
        }
        // SQLite ignores this pragma inside a transaction.
        m_Connection->executenonquery("PRAGMA foreign_keys = ON;");
        // Reset and write commit together, so a failure leaves the earlier file intact.
        sqlite3_transaction transaction(*m_Connection);
        Init_Schema();
        m_FilePath = path;
        Write(*model);
        transaction.commit();
        return OK;
    } catch (const std::exception& e) {
        return save_failed(e.what());
    } catch (const char* e) {
        return save_failed(e);
    } catch (...) {
        return save_failed("unknown error");
    }
}

int CDB_SQLite3::Save(std::shared_ptr<IModel_CAT> model, bool backup) {
    if (!m_Connection) {
        model_log(SEV_ERROR, L"IDT_MODEL_NOT_OPEN_FOR_WRITING");
        return FAILED;
    }
    try {
        // Without a SaveAs path there is no name to put a backup under.
        if (backup && !m_FilePath.empty())
            m_Connection->backup((m_FilePath + L".bak").c_str(), nullptr);
        m_Connection->executenonquery("PRAGMA foreign_keys = ON;");
        sqlite3_transaction transaction(*m_Connection);
        Write(*model);
        transaction.commit();
        return OK;
    } catch (const std::exception& e) {
        return save_failed(e.what());
    } catch (const char* e) {
        return save_failed(e);
    } catch (...) {
        return save_failed("unknown error");
    }
}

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
    const long long model_key = m_Connection->insertid();
    Write_GrdBatch(*model.get_GrdBatch(), model_key);
    for (const auto& scenario : model.get_Scenarios())
        Write_Scenario(*scenario, model_key);
}

void CDB_SQLite3::Write_GrdBatch(IGrd_Batch& batch, long long model_key) {
    {
        sqlite3_command cmd(*m_Connection, L"DELETE FROM qtr_landscape_layers WHERE model_id = ?;");
        cmd.bind(1, model_key);
        cmd.executenonquery();
    }
    sqlite3_command insert(
        *m_Connection,
        L"INSERT INTO qtr_landscape_layers(model_id, name_external, name_internal, name_cpf, "
        L"io_info, description, driver_lib, driver_name, driver_id, xll, yll, xur, yur, "
        L"cell_size, row_count, col_count, allow_class_zero, no_data_value, background_value) "
        L"VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    for (int i = batch.idx_bgn(); i < batch.idx_end(); ++i) {
        const auto info = batch.get_Layer(i);
        const std::wstring io_info = L"[BAND:" + std::to_wstring(info->get_Band()) + L"]";
        insert.bind(1, model_key);
        insert.bind(2, std::wstring(info->get_NameEXTERNAL()));
        insert.bind(3, std::wstring(info->get_NameINTERNAL()));
        insert.bind(4, std::wstring(info->get_NameCPF()));
        insert.bind(5, io_info);
        insert.bind(6, std::wstring(info->get_Description()));
        insert.bind(7, std::wstring(info->get_DriverLib()));
        insert.bind(8, std::wstring(info->get_DriverName()));
        insert.bind(9, std::wstring(info->get_DriverID()));
        insert.bind(10, info->get_XLL());
        insert.bind(11, info->get_YLL());
        insert.bind(12, info->get_XUR());
        insert.bind(13, info->get_YUR());
        insert.bind(14, info->get_CellSize());
        insert.bind(15, info->get_RowCount());
        insert.bind(16, info->get_ColCount());
        insert.bind(17, info->get_AllowClassZero() ? 1 : 0);
        insert.bind(18, info->get_NoDataValue());
        insert.bind(19, info->get_BackgroundValue());
        insert.executenonquery();
    }
}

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
    const long long scenario_key = m_Connection->insertid();
    Write_Numerics(*scenario.Numerics(), scenario_key);
    Write_Options(*scenario.Options(), scenario_key);
    Write_Metrics(*scenario.Metrics(), scenario_key);
    Write_Strings(*scenario.Strings(), scenario_key);
}

void CDB_SQLite3::Write_Numerics(INumerics& numerics, long long scenario_key) {
    sqlite3_command insert(*m_Connection,
                           L"INSERT OR REPLACE INTO qtr_table_numerics(scenario_id, numeric_idx, "
                           L"numeric_name, value) VALUES(?, ?, ?, ?);");
    insert.bind(1, scenario_key);
    for (int id : numerics.get_IDS()) {
        double value = 0.0;
        numerics.GetValue(id, value);
        insert.bind(2, id);
        insert.bind(3, numerics.get_NameOf(id));
        // NaN binds as NULL, which the NOT NULL column refuses: the save fails.
        insert.bind(4, value);
        insert.executenonquery();
    }
}

void CDB_SQLite3::Write_Options(IOptions& options, long long scenario_key) {
    sqlite3_command insert(*m_Connection,
                           L"INSERT OR REPLACE INTO qtr_table_options(scenario_id, option_idx, "
                           L"option_name, value) VALUES(?, ?, ?, ?);");
    insert.bind(1, scenario_key);
    for (int id : options.get_IDS()) {
        bool status = false;
        options.GetStatus(id, status);
        insert.bind(2, id);
        insert.bind(3, options.get_NameOf(id));
        insert.bind(4, status ? 1 : 0);
        insert.executenonquery();
    }
}

void CDB_SQLite3::Write_Metrics(IMetrics& metrics, long long scenario_key) {
    sqlite3_command insert(*m_Connection,
                           L"INSERT OR REPLACE INTO qtr_table_metrics(scenario_id, metric_idx, "
                           L"metric_name, value) VALUES(?, ?, ?, ?);");
    insert.bind(1, scenario_key);
    for (int id : metrics.get_IDS()) {
        bool status = false;
        metrics.GetStatus(id, status);
        insert.bind(2, id);
        insert.bind(3, metrics.get_NameOf(id));
        insert.bind(4, status ? 1 : 0);
        insert.executenonquery();
    }
}

void CDB_SQLite3::Write_Strings(IStrings& strings, long long scenario_key) {
    sqlite3_command insert(*m_Connection,
                           L"INSERT OR REPLACE INTO qtr_table_strings(scenario_id, string_idx, "
                           L"string_name, value) VALUES(?, ?, ?, ?);");
    insert.bind(1, scenario_key);
    for (int id : strings.get_IDS()) {
        std::wstring value;
        strings.GetString(id, value);
        insert.bind(2, id);
        insert.bind(3, strings.get_NameOf(id));
        insert.bind(4, value);
        insert.executenonquery();
    }
}

} // namespace qtr
