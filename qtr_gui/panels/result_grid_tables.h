/*
 * Adapts a result set to wxGrid at patch, class and landscape level. The base class answers the
 * grid's cell and column calls, and each derived class supplies the row count and row_Keys, which
 * maps a grid row to the keys the set understands. A key of -1 stands for "not at this level": a
 * class row has patch -1, the landscape row has -1 for both.
 */
#pragma once

#include "core/engine/resultset_std.h"

#include <wx/grid.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

// Read-only virtual grid tables over one result set: the keys and columns are listed
// once, a cell's text is asked of the set when the grid paints it. The columns are the
// metrics of the first row; a table keeps its set alive.
class CResultGridTable : public wxGridTableBase {
public:
    explicit CResultGridTable(std::shared_ptr<IResultsetSTD> set) : m_Set(std::move(set)) {}

    int GetNumberCols() override { return static_cast<int>(m_Columns.size()); }
    // The grid lets long text run over into empty neighbours, so answering false keeps each text
    // within its own cell.
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override;
    // Edits are dropped, as in the other setters below, so the result set cannot be changed
    // through the grid.
    void SetValue(int, int, wxString const&) override {}
    wxString GetTypeName(int, int) override { return wxGRID_VALUE_STRING; }
    // Only strings are offered, so the numeric, bool and custom getters below return mere fillers,
    // not results.
    bool CanGetValueAs(int, int, wxString const& type_name) override {
        return type_name == wxGRID_VALUE_STRING;
    }
    bool CanSetValueAs(int, int, wxString const&) override { return false; }
    long GetValueAsLong(int, int) override { return -1; }
    double GetValueAsDouble(int, int) override { return -1; }
    bool GetValueAsBool(int, int) override { return false; }
    void SetValueAsLong(int, int, long) override {}
    void SetValueAsDouble(int, int, double) override {}
    void SetValueAsBool(int, int, bool) override {}
    void* GetValueAsCustom(int, int, wxString const&) override { return nullptr; }
    void SetValueAsCustom(int, int, wxString const&, void*) override {}
    // The base class numbers rows from 1, so row 0 is labelled "1"; the label is not a class or
    // patch id.
    wxString GetRowLabelValue(int row) override { return wxGridTableBase::GetRowLabelValue(row); }
    wxString GetColLabelValue(int col) override;

protected:
    // The class and patch keys of a row.
    virtual std::pair<int, int> row_Keys(int row) const = 0;

    std::shared_ptr<IResultsetSTD> m_Set;
    // Metric ids in display order, filled by the derived constructors; the grid's column number is
    // the index.
    std::vector<std::int32_t> m_Columns;
};

class wxGTable_ResultsetPATCH : public CResultGridTable {
public:
    struct TRowINFO {
        std::int32_t cls;
        std::int32_t patch;
    };
    explicit wxGTable_ResultsetPATCH(std::shared_ptr<IResultsetSTD> set);
    int GetNumberRows() override { return static_cast<int>(m_Rows.size()); }

private:
    // The row is not range-checked, so it must lie between 0 and GetNumberRows() - 1.
    std::pair<int, int> row_Keys(int row) const override {
        return {m_Rows[row].cls, m_Rows[row].patch};
    }
    std::vector<TRowINFO> m_Rows;
};

class wxGTable_ResultsetCLASS : public CResultGridTable {
public:
    explicit wxGTable_ResultsetCLASS(std::shared_ptr<IResultsetSTD> set);
    int GetNumberRows() override { return static_cast<int>(m_Rows.size()); }

private:
    std::pair<int, int> row_Keys(int row) const override { return {m_Rows[row], -1}; }
    std::vector<std::int32_t> m_Rows;
};

class wxGTable_ResultsetLANDS : public CResultGridTable {
public:
    explicit wxGTable_ResultsetLANDS(std::shared_ptr<IResultsetSTD> set);
    // The single row exists even when the set lists no landscape metrics; the table then has no
    // columns.
    int GetNumberRows() override { return 1; }

private:
    std::pair<int, int> row_Keys(int) const override { return {-1, -1}; }
};

} // namespace qtr
