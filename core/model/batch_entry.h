#pragma once

#include <string>
#include <vector>

namespace qtr {

// One parsed batch-file line: "path, cell size, background, rows, columns[, band[, no-data]],
// type". The fields are public; the session's converter turns them into a layer description.
class CBatchEntry {
public:
    CBatchEntry(const wchar_t* line, bool flag);
    virtual ~CBatchEntry() = default;

    bool m_Valid = false;
    double m_CellSize = 0.0;
    int m_ColCount = 0;
    int m_RowCount = 0;
    int m_Background = 0;
    int m_Band = 1;
    // The no-data field with its sign (the background is stored as its magnitude).
    int m_NoData = 0;
    int m_FieldCount = 0;
    std::wstring m_FileType;
    std::wstring m_Path;
    // True when the no-data field was given as a number rather than "x" (or absent):
    // only then does the line carry a no-data value for the description.
    bool m_NoDataGiven = false;

    bool ParseRawString(const std::wstring& line, bool flag);
    bool import_v6(const std::vector<std::wstring>& fields);
    bool import_v7(const std::vector<std::wstring>& fields);
    bool import_v8(const std::vector<std::wstring>& fields);

private:
    bool import_fields(const std::vector<std::wstring>& fields);
    std::wstring m_Raw;
};

// Locale-independent number rules of batch-line fields. They accept the whole text only.
bool parse_batch_int(const std::wstring& text, int& value);
bool parse_batch_real(const std::wstring& text, double& value);
// "x" in either case.
bool is_batch_auto(const std::wstring& text);

} // namespace qtr
