#pragma once

#include "core/analysis/point_stack.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class ILayer_INT32;
class CCheckMap;

// Receives the cells of an area one by one, in layer coordinates.
class CCell_Visitor {
public:
    virtual void apply(int row, int col) = 0;

protected:
    ~CCell_Visitor() = default;
};

// The smallest rectangle of layer rows and columns that holds an area's cells.
struct CAOI_Box {
    std::int32_t row_min = 0;
    std::int32_t row_max = -1;
    std::int32_t col_min = 0;
    std::int32_t col_max = -1;

    bool empty() const { return row_max < row_min || col_max < col_min; }
    void add(std::int32_t row, std::int32_t col);
    void add(CAOI_Box const& other);
};

// One 8-connected area of one tile id; its cells live in the group's cell file.
class IAOI_Patch {
public:
    virtual int get_ID() = 0;
    // Replays the registered cells in the order they were registered.
    virtual void each_cell(CCell_Visitor& visitor) = 0;
    virtual int get_Count() const = 0;
    virtual CAOI_Box const& get_Box() const = 0;
    virtual ~IAOI_Patch() = default;
};

using AOI_PatchList = std::vector<std::shared_ptr<IAOI_Patch>>;
using AOI_PatchMap = std::map<int, AOI_PatchList>;

// The areas of one tile grid, by creation and by ascending id. The group owns a private
// temporary cell file that it removes when it is destroyed.
class IAOI_Group {
public:
    virtual int idx_bgn() const = 0;
    virtual int idx_end() const = 0;
    virtual std::shared_ptr<IAOI_Patch> patch_get(int index) = 0;
    virtual std::shared_ptr<IAOI_Patch> patch_new(int id) = 0;
    virtual AOI_PatchMap const& get_PatchCLASSES() = 0;
    // False once the cell file could not be made, written or read back.
    virtual bool is_Good() const = 0;
    // The cell file's path; its folder when no file could be made.
    virtual std::wstring get_FilePath() const = 0;
    virtual ~IAOI_Group() = default;
};

class IAOI_Scanner {
public:
    // Every area of the tile grid, 8-connected whatever the neighbour rule. Logs and
    // rethrows when memory runs out.
    virtual std::shared_ptr<IAOI_Group> Scan(std::shared_ptr<ILayer_INT32> grid) = 0;
    virtual ~IAOI_Scanner() = default;
};

class CAOI_CellFile;

// One area: its id, its number of cells and where its records start in the cell file.
class CAOI_Patch : public IAOI_Patch {
public:
    CAOI_Patch(int id, CAOI_CellFile& file);

    int get_ID() override { return m_ID; }
    void each_cell(CCell_Visitor& visitor) override;
    int get_Count() const override { return m_Count; }
    CAOI_Box const& get_Box() const override { return m_Box; }
    // Appends one record (row, then column).
    void reg_Cell(int row, int col);

private:
    std::int32_t m_ID;
    std::int32_t m_Count = 0;
    CAOI_CellFile& m_File;
    std::int64_t m_Start;
    CAOI_Box m_Box;
};

class CAOI_Group : public IAOI_Group {
public:
    CAOI_Group();
    ~CAOI_Group() override;
    CAOI_Group(CAOI_Group const&) = delete;
    CAOI_Group& operator=(CAOI_Group const&) = delete;

    int idx_bgn() const override { return 0; }
    int idx_end() const override { return static_cast<int>(m_All.size()); }
    std::shared_ptr<IAOI_Patch> patch_get(int index) override;
    std::shared_ptr<IAOI_Patch> patch_new(int id) override;
    AOI_PatchMap const& get_PatchCLASSES() override { return m_ByID; }
    bool is_Good() const override;
    std::wstring get_FilePath() const override;

private:
    std::unique_ptr<CAOI_CellFile> m_File;
    AOI_PatchList m_All;
    AOI_PatchMap m_ByID;
};

class CAOI_Scanner : public IAOI_Scanner {
public:
    CAOI_Scanner() : m_Stack(1024) {}
    std::shared_ptr<IAOI_Group> Scan(std::shared_ptr<ILayer_INT32> grid) override;

private:
    std::shared_ptr<IAOI_Patch> Build_Patch(int row, int col, IAOI_Group& group, CCheckMap& visited,
                                            CCheckMap& queued);

    CPointStack m_Stack;
    std::shared_ptr<ILayer_INT32> m_Layer;
};

std::shared_ptr<IAOI_Scanner> Mk_AOI_Scanner();
// An empty group with a new cell file.
std::shared_ptr<IAOI_Group> Mk_AOI_Group();

} // namespace qtr

// Marks replayed cells in a check map, shifted by the map's origin; cells outside the
// map are ignored.
class CAOI_Mask : public qtr::CCell_Visitor {
public:
    explicit CAOI_Mask(qtr::CCheckMap* map) : m_Map(map) {}
    void apply(int row, int col) override;

private:
    qtr::CCheckMap* m_Map;
};
