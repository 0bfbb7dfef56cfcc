#pragma once

#include "core/model/model_file.h"

#include <memory>
#include <string>

namespace sqlite3x {
class sqlite3_connection;
}

namespace qtr {

class IGrd_Batch;
class IOptionImporter;
class IScenario;

// The SQLite model-file store. Its steps are public so that the tests can drive the
// schema and the readers on their own connection.
class CDB_SQLite3 : public IDB_Proxy {
public:
    CDB_SQLite3();
    ~CDB_SQLite3() override;

    int Load(std::shared_ptr<IModel_CAT> model, std::wstring path) override;
    int Save(std::shared_ptr<IModel_CAT> model, bool backup) override;
    int SaveAs(std::shared_ptr<IModel_CAT> model, std::wstring path, bool flag) override;

    // Drops and creates the eleven tables and writes the master rows, inside the
    // caller's transaction.
    void Init_Schema();
    void Table_DROP(const std::wstring& table);
    void Init_Tables();

    // Whether the open file is a categorical model file of a version this store reads;
    // chooses the option importer. Database errors propagate.
    bool is_model_file(IModel_CAT& model);
    int Read(IModel_CAT& model);
    void Read_GrdBatch(IGrd_Batch& batch, long long model_key);
    // The scenario's four parameter tables.
    void Read_Scenario(IScenario& scenario, long long scenario_key);

    // Writes inside the caller's transaction; the stored model of the same name goes.
    void Write(IModel_CAT& model);
    void Write_GrdBatch(IGrd_Batch& batch, long long model_key);
    void Write_Scenario(IScenario& scenario, long long model_key);

    std::shared_ptr<sqlite3x::sqlite3_connection> connection() const { return m_Connection; }
    void set_Connection(std::shared_ptr<sqlite3x::sqlite3_connection> c) { m_Connection = c; }
    const std::wstring& file_path() const { return m_FilePath; }

private:
    std::wstring master_value(const wchar_t* property);
    int save_failed(const char* details);
    template <class Body> int guarded_Save(Body body);

    std::shared_ptr<sqlite3x::sqlite3_connection> m_Connection;
    std::wstring m_FilePath;
    std::shared_ptr<IOptionImporter> m_OptionImporter;
};

// The band of a stored IO-info text "[BAND:n]"; 1 when the text does not give one.
int parse_band(const std::wstring& io_info);

} // namespace qtr
