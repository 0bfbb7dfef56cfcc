// Reader and writer of the square (".qsq") and linear (".qln") table files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class IClassDescriptor;
class ITable_ClassDescriptors;

extern const std::wstring QSQ_TABLE_SIGNATURE;
extern const std::wstring QLN_TABLE_SIGNATURE;
extern const std::wstring HDLIT_SIGNATURE;
extern const std::wstring HDNUM_SIGNATURE;

// The reader's state for one load of a table file.
class CTable_SquareRaw {
public:
    explicit CTable_SquareRaw(ITable_ClassDescriptors* descriptors);
    CTable_SquareRaw(const CTable_SquareRaw&) = delete;
    CTable_SquareRaw& operator=(const CTable_SquareRaw&) = delete;

    // True while no class list has been recorded.
    bool accepts_Header() const { return m_headerIdx.empty(); }
    // Census index of the first descriptor (by class value) with that name or value; 0 if none.
    int get_IDX(const std::wstring& name) const;
    int get_IDX(int classValue) const;

    // Removes the keyword (any case) and the parentheses, turns commas into blanks.
    static void cleanup_HeaderROW(std::wstring& line, const std::wstring& keyword);
    int record_HeaderLIT(std::wstring line);
    int record_HeaderNUM(std::wstring line);
    int append_DataRow(const std::wstring& line);
    // True when the classes were matched by a numeric list that followed a literal list
    // whose names matched none (the generator's templates carry both).
    bool matched_ByLaterNumeric() const { return m_byLaterNumeric; }

    // Complaints are logged only when the file is refused.
    bool validate();
    bool validateLINEAR();

    // True when the reader is valid and the file's class list names the census index.
    bool names_Class(int idx) const;
    double get_Value(int i, int j, double fallback) const;
    double get_ValueLINEAR(int i, double fallback) const;

private:
    bool check(bool linear);
    static std::vector<std::int32_t> parse_HeaderNUM(std::wstring line);
    void fall_BackToNumeric();

    bool m_valid = false;
    std::vector<std::wstring> m_literal;
    std::vector<std::int32_t> m_numeric;
    std::vector<std::int32_t> m_laterNumeric;
    bool m_byLaterNumeric = false;
    std::vector<std::int32_t> m_headerIdx;
    std::map<std::int32_t, std::int32_t> m_position;
    std::vector<std::shared_ptr<IClassDescriptor>> m_descriptors;
    std::vector<std::vector<double>> m_rows;
};

namespace tbltxt {

enum class TableKind { Square, Linear };

// Reads a table file of the given kind into the reader and validates it. 1 when the file
// was read and accepted, 10 otherwise (every failure logged).
int read_TableFile(const std::wstring& path, TableKind kind, CTable_SquareRaw& reader);

// Writes a table file; value(rowIdx, colIdx) gives the square cells, value(idx, idx) the
// linear values. 1 on success, 10 (logged) when the file cannot be written.
int write_TableFile(const std::wstring& path, TableKind kind, ITable_ClassDescriptors* descriptors,
                    const std::function<double(int, int)>& value);

} // namespace tbltxt
} // namespace qtr
