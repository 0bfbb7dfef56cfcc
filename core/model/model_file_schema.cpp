/*
 * Builds an empty model file: a constant list of table definitions is turned into DROP and CREATE
 * statements, then the descriptive rows go into qtr_master. All statements run on m_Connection,
 * which must be set first. The tables form a tree under qtr_models: layers and scenarios point to
 * a model, and tile layers, row data and parameter rows point to a layer or scenario. Scenario
 * names are unique across the whole file, not per model.
 */
#include "core/model/model_file_impl.h"

#include "core/model/model_ids.h"
#include "core/model/sqlite_access.h"

namespace qtr {

namespace {

// The columns text is everything between the parentheses of CREATE TABLE, so it may end in a table
// constraint such as UNIQUE.
struct TableDef {
    const wchar_t* name;
    const wchar_t* columns;
};

// Relies on adjacent literals being joined, so parent must be a wide string literal, not a
// variable. Deleting a parent row removes its children in turn, but SQLite does this only while
// foreign key enforcement is on for the connection. The default 0 matches no automatically
// assigned id, as those start at 1.
#define QTR_REF(parent)                                                                            \
    L"INTEGER DEFAULT ( 0 ) REFERENCES " parent L"(id) ON DELETE CASCADE ON UPDATE CASCADE"

// Shared by landscape and tile layers, which differ only in the owner column: model_id into
// qtr_models, or landscape_id into qtr_landscape_layers. A column added here appears in both
// tables.
#define QTR_LAYER_COLUMNS(owner, parent)                                                           \
    L"id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, " owner L" " QTR_REF(                         \
        parent) L", name_external TEXT NOT NULL, name_internal TEXT NOT NULL, "                    \
                L"name_cpf TEXT DEFAULT ('') NOT NULL, io_info TEXT NOT NULL, "                    \
                L"description TEXT DEFAULT ('') NOT NULL, driver_lib TEXT DEFAULT ('built_in') "   \
                L"NOT NULL, "                                                                      \
                L"driver_name TEXT NOT NULL, driver_id TEXT NOT NULL, xll REAL NOT NULL, "         \
                L"yll REAL NOT NULL, xur REAL NOT NULL, yur REAL NOT NULL, cell_size REAL NOT "    \
                L"NULL, "                                                                          \
                L"row_count INTEGER NOT NULL, col_count INTEGER NOT NULL, "                        \
                L"allow_class_zero BOOLEAN NOT NULL, no_data_value INTEGER NOT NULL, "             \
                L"background_value INTEGER NOT NULL"

// The kind prefixes the column names: metric gives metric_name and metric_idx. Inserting a name
// the scenario already has replaces the old row instead of failing; the idx column takes no part
// in that check.
#define QTR_PARAM_COLUMNS(kind, value_type)                                                        \
    L"rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, scenario_id " QTR_REF(                    \
        L"qtr_scenarios") L", " kind L"_name TEXT NOT NULL, " kind L"_idx INTEGER NOT NULL, "      \
                          L"value"                                                                 \
                          L" " value_type L", UNIQUE ( "                                           \
                          L"scenario_id, " kind L"_name ) ON CONFLICT REPLACE"

// In creation order; only these constant names are ever formatted into SQL.
const TableDef kTables[] = {
    {L"qtr_master", L"id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                    L"property TEXT NOT NULL UNIQUE, value TEXT NOT NULL"},
    {L"qtr_models", L"id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                    L"name TEXT NOT NULL UNIQUE, description TEXT DEFAULT ('') NOT NULL"},
    {L"qtr_landscape_layers", QTR_LAYER_COLUMNS(L"model_id", L"qtr_models")},
    {L"qtr_tile_layers", QTR_LAYER_COLUMNS(L"landscape_id", L"qtr_landscape_layers")},
    {L"qtr_landscape_layer_data",
     L"rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, layer_id " QTR_REF(
         L"qtr_landscape_layers") L", row_idx INTEGER NOT NULL, row_data BLOB NOT NULL"},
    {L"qtr_scenarios", L"id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, model_id " QTR_REF(
                           L"qtr_models") L", name TEXT NOT NULL UNIQUE, "
                                          L"description TEXT DEFAULT ('') NOT NULL"},
    {L"qtr_table_metrics", QTR_PARAM_COLUMNS(L"metric", L"BOOLEAN NOT NULL")},
    {L"qtr_table_numerics", QTR_PARAM_COLUMNS(L"numeric", L"REAL NOT NULL")},
    {L"qtr_table_options", QTR_PARAM_COLUMNS(L"option", L"BOOLEAN NOT NULL")},
    {L"qtr_table_strings", QTR_PARAM_COLUMNS(L"string", L"TEXT DEFAULT ('') NOT NULL")},
    {L"qtr_table_sampling",
     L"rec_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, scenario_id " QTR_REF(
         L"qtr_scenarios") L", stype INTEGER NOT NULL, file_1 TEXT NOT NULL, "
                           L"file_2 TEXT NOT NULL, file_x TEXT NOT NULL, "
                           L"file_opt INTEGER NOT NULL, np_1 INTEGER NOT NULL, "
                           L"np_2 INTEGER NOT NULL, np_opt INTEGER NOT NULL"},
};

#undef QTR_PARAM_COLUMNS
#undef QTR_LAYER_COLUMNS
#undef QTR_REF

} // namespace

// SQL cannot bind a table name as a parameter, so the text enters the statement unescaped; pass
// constant names only. IF EXISTS lets the call succeed on a new file.
void CDB_SQLite3::Table_DROP(const std::wstring& table) {
    m_Connection->executenonquery(L"DROP TABLE IF EXISTS " + table + L";");
}

void CDB_SQLite3::Init_Schema() {
    for (const TableDef& t : kTables) {
        // The drop is what clears old content: CREATE TABLE IF NOT EXISTS alone would keep an
        // existing table with its rows and old columns.
        Table_DROP(t.name);
        m_Connection->executenonquery(std::wstring(L"CREATE TABLE IF NOT EXISTS ") + t.name +
                                      L" (" + t.columns + L");");
    }
    Init_Tables();
}

void CDB_SQLite3::Init_Tables() {
    // "created_on" and "last_modified" hold these literal texts, not dates.
    const std::wstring rows[][2] = {
        {L"created_by", L"Quiltra 4.0"},           {L"created_on", L"_TIMESTAMP"},
        {L"last_modified", L"strftime()"},         {L"model_type", L"categorical"},
        {L"model_version", MODEL_VERSION_CURRENT},
    };
    // Needs an empty qtr_master, since property is UNIQUE: a second run without the drop would
    // fail at created_by.
    sqlite3x::sqlite3_command insert(*m_Connection,
                                     L"INSERT INTO qtr_master(property, value) VALUES(?, ?);");
    for (const auto& row : rows) {
        // SQLite numbers parameters from 1, while the row array starts at 0.
        insert.bind(1, row[0]);
        insert.bind(2, row[1]);
        insert.executenonquery();
    }
}

} // namespace qtr
