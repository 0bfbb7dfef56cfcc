#pragma once

#include "core/services/census.h"
#include "core/services/layer.h"
#include "core/services/layer_info.h"
#include "core/services/layer_mem_frame.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CCheckMap;
class CStencil;

// Replaces one stored cell by another (see ILayer_INT32::transform); called from several
// threads at once.
class ITransformerINT32 {
public:
    virtual int operator()(int cell) const = 0;

protected:
    ~ITransformerINT32() = default;
};

// In-memory integer layer. A cell holds the census index of its class: +k inside the
// landscape, -k outside it; frame, no-data, masked and never imported cells hold -2.
class ILayer_INT32 : public ILayer {
public:
    int GetDataType() const final { return 1; }

    // No clone is made: always an empty pointer.
    virtual std::shared_ptr<ILayer_INT32> make_CloneINT32(bool flag) = 0;
    // Fills this layer with the window of `source` that `stencil` places; returns the
    // share of inside window cells that were outside in the source (1.0 at the first such
    // cell when allow_outside is false; NaN for a window without inside cells).
    virtual double copy_WND(ILayer_INT32 const* source, CStencil const* stencil,
                            bool allow_outside) = 0;
    // Fills this layer's user area with the source cells that lie under it when its
    // top-left framed cell sits on the source's (origin_row, origin_col); the frame and
    // cells beyond the source get -2. The census is the source's, recounted here.
    virtual void copy_RECT(ILayer_INT32 const* source, int origin_row, int origin_col) = 0;
    // Codes one dataset row (usr_col_end() - usr_col_bgn() values) into framed row `row`.
    virtual bool import_Row(int row, int const* values) = 0;
    // Codes `count` dataset rows, one after another in `values`, into the framed rows from
    // `row` on; the census ends as after import_Row on each row in turn.
    virtual bool import_Rows(int row, int count, int const* values) {
        int const width = usr_col_end() - usr_col_bgn();
        for (int r = 0; r < count; ++r)
            if (!import_Row(row + r, values + static_cast<std::ptrdiff_t>(r) * width))
                return false;
        return true;
    }
    // Writes the user columns of framed row `row` as class values (or raw indices).
    virtual void export_Row(int row, int* out) const = 0;
    // Unchecked cell access: keep coordinates within the framed matrix.
    virtual void set_Cell(int row, int col, int value) const = 0;
    virtual int get_Cell(int row, int col) const = 0;
    virtual bool is_WithinBorders(int row, int col) const = 0;
    virtual std::shared_ptr<ICensus> get_Census() const = 0;
    virtual std::shared_ptr<ILayer_INFO<int>> get_LayerINFO() const = 0;
    // Every cell, frame included, becomes t(cell).
    virtual void transform(ITransformerINT32 const& t) = 0;
    virtual void set_ExportRAW(bool raw) = 0;
    // A binary copy of the cells in a temporary file beside the dataset. Each reports
    // failure by its result and never throws.
    virtual bool SaveSNAPSHOT() = 0;
    virtual bool LoadSNAPSHOT() = 0;
    virtual bool DropSNAPSHOT() = 0;
    // Keeps the user cells whose map point is set and recounts the census from them;
    // with `clear` the others become -2.
    virtual void ApplyMASK(CCheckMap const& map, bool clear) = 0;

    // The stored cells, row-major over the framed matrix (get_RowCount() by
    // get_ColCount()), when get_Cell reads them unchanged; empty when the layer cannot
    // lend them. Until as many return_Cells calls follow, the layer refuses to change.
    virtual std::int32_t const* lend_Cells() const { return nullptr; }
    virtual void return_Cells() const {}
    // The stored cells, row-major over the framed matrix, when a non-zero value written
    // there is what set_Cell stores for it; empty otherwise.
    virtual std::int32_t* get_WritableCells() { return nullptr; }
};

// Moves cells of the listed census indices to `target`, keeping their sign.
class CReclassBackground final : public ITransformerINT32 {
public:
    CReclassBackground(std::vector<int> indices, int target);
    int operator()(int cell) const override;

private:
    std::vector<int> m_Indices;
    int m_Target;
};

class CLayer_INT32MEM : public CLayerMemFrame<ILayer_INT32, int> {
public:
    // Throws when the description's values cannot make a census, when the layer would
    // hold more than 2,147,483,647 user cells, or when the cells cannot be allocated.
    CLayer_INT32MEM(std::shared_ptr<ILayer_INFO<int>> info, int frame_width, int class_limit);
    ~CLayer_INT32MEM() override;
    CLayer_INT32MEM(CLayer_INT32MEM const&) = delete;
    CLayer_INT32MEM& operator=(CLayer_INT32MEM const&) = delete;

    std::shared_ptr<std::wofstream> dump(std::wstring const& path, int r0, int r1, int c0,
                                         int c1) override;

    std::shared_ptr<ILayer_INT32> make_CloneINT32(bool flag) override;
    double copy_WND(ILayer_INT32 const* source, CStencil const* stencil,
                    bool allow_outside) override;
    void copy_RECT(ILayer_INT32 const* source, int origin_row, int origin_col) override;
    bool import_Row(int row, int const* values) override;
    // Several threads count bands of the rows; their tallies join the census in row order.
    bool import_Rows(int row, int count, int const* values) override;
    void export_Row(int row, int* out) const override;
    void set_Cell(int row, int col, int value) const override { m_RowPtr[row][col] = value; }
    int get_Cell(int row, int col) const override { return m_RowPtr[row][col]; }
    std::shared_ptr<ICensus> get_Census() const override { return m_Census; }
    void transform(ITransformerINT32 const& t) override;
    void set_ExportRAW(bool raw) override { m_ExportRaw = raw; }
    bool SaveSNAPSHOT() override;
    bool LoadSNAPSHOT() override;
    bool DropSNAPSHOT() override;
    void ApplyMASK(CCheckMap const& map, bool clear) override;
    std::int32_t const* lend_Cells() const override;
    void return_Cells() const override;

    // The snapshot file's path; empty before the first save.
    std::wstring const& get_SnapshotName() const { return m_SnapshotName; }

private:
    std::int32_t* m_CellPtr = nullptr;
    std::int32_t** m_RowPtr = nullptr;
    std::shared_ptr<ICensus> m_Census;
    int m_ClassLimit = 0;
    bool m_ExportRaw = false;
    std::fstream m_Snapshot;
    std::wstring m_SnapshotName;
    // True only while the snapshot file holds a complete copy of the cells.
    bool m_SnapshotComplete = false;
    // Views out on the cells: a scan's landscape reads them in place.
    mutable std::atomic<int> m_Lent{0};

    // Throws while a view is out: its landscape would read cells it was not built from.
    void check_NotLent() const;
};

// A new empty layer for the description with frame width 1, or an empty pointer when
// the construction fails for any reason.
std::shared_ptr<ILayer_INT32> Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info);

std::shared_ptr<ITransformerINT32> Mk_TransformerINT32(std::vector<int> const& indices, int target);

} // namespace qtr
