#pragma once

#include <fstream>
#include <memory>
#include <string>

namespace qtr {

class CCheckMap;

// Common base of the in-memory layers. Rows and columns are framed coordinates: row 0
// and column 0 are frame cells; the dataset's cells are rows usr_row_bgn() up to, not
// including, usr_row_end(), and likewise for columns.
class ILayer {
public:
    // 1 integer, 2 float.
    virtual int GetDataType() const = 0;
    // 1: in memory, for every layer kind.
    virtual int GetStorageType() const = 0;
    virtual double get_CellSize() const = 0;
    virtual int get_FrameWidth() const = 0;
    virtual int usr_row_bgn() const = 0;
    virtual int usr_row_end() const = 0;
    virtual int usr_col_bgn() const = 0;
    virtual int usr_col_end() const = 0;
    // Framed counts.
    virtual int get_RowCount() const = 0;
    virtual int get_ColCount() const = 0;
    // Writes rows r0..r1 and columns c0..c1 (inclusive) as text; returns the open stream.
    virtual std::shared_ptr<std::wofstream> dump(std::wstring const& path, int r0, int r1, int c0,
                                                 int c1) = 0;
    // A clear check map of the framed size, origins 0.
    virtual std::shared_ptr<CCheckMap> Mk_CheckMap() const = 0;
    virtual ~ILayer() = default;
};

} // namespace qtr
