#pragma once

#include "core/services/layer_int32.h"

#include <memory>
#include <vector>

namespace qtr {

// A raster of patch numbers behind the integer layer interface: values are stored as
// given (0 becomes the no-data value); census, window, mask and snapshot operations
// answer with empty results.
class CLayer_PIDMEM : public ILayer_INT32 {
public:
    CLayer_PIDMEM(std::shared_ptr<ILayer_INFO<int>> info, int frame_width);
    CLayer_PIDMEM(CLayer_PIDMEM const&) = delete;
    CLayer_PIDMEM& operator=(CLayer_PIDMEM const&) = delete;

    int GetStorageType() const override { return 1; }
    double get_CellSize() const override { return m_CellSize; }
    int get_FrameWidth() const override { return m_FrameWidth; }
    int usr_row_bgn() const override { return m_UsrRowFirst; }
    int usr_row_end() const override { return m_UsrRowLast + 1; }
    int usr_col_bgn() const override { return m_UsrColFirst; }
    int usr_col_end() const override { return m_UsrColLast + 1; }
    int get_RowCount() const override { return m_RowCount; }
    int get_ColCount() const override { return m_ColCount; }
    std::shared_ptr<std::wofstream> dump(std::wstring const& path, int r0, int r1, int c0,
                                         int c1) override;
    std::shared_ptr<CCheckMap> Mk_CheckMap() const override;

    std::shared_ptr<ILayer_INT32> make_CloneINT32(bool) override { return nullptr; }
    double copy_WND(ILayer_INT32 const*, CStencil const*, bool) override { return 0.0; }
    void copy_RECT(ILayer_INT32 const*, int, int) override {}
    bool import_Row(int, int const*) override { return true; }
    void export_Row(int row, int* out) const override;
    void set_Cell(int row, int col, int value) const override {
        m_Rows[row][col] = value == 0 ? m_NoData : value;
    }
    int get_Cell(int row, int col) const override { return m_Rows[row][col]; }
    bool is_WithinBorders(int row, int col) const override {
        return row >= 0 && row < m_RowCount && col >= 0 && col < m_ColCount;
    }
    std::shared_ptr<ICensus> get_Census() const override { return nullptr; }
    std::shared_ptr<ILayer_INFO<int>> get_LayerINFO() const override { return m_Info; }
    void transform(ITransformerINT32 const& t) override;
    void set_ExportRAW(bool) override {}
    bool SaveSNAPSHOT() override { return false; }
    bool LoadSNAPSHOT() override { return false; }
    bool DropSNAPSHOT() override { return false; }
    void ApplyMASK(CCheckMap const&, bool) override {}

private:
    std::vector<std::int32_t> m_Cells;
    std::vector<std::int32_t*> m_Rows;
    std::shared_ptr<ILayer_INFO<int>> m_Info;
    double m_CellSize = 0.0;
    int m_FrameWidth = 0;
    int m_RowCount = 0;
    int m_ColCount = 0;
    int m_UsrRowFirst = 0;
    int m_UsrRowLast = 0;
    int m_UsrColFirst = 0;
    int m_UsrColLast = 0;
    int m_DataRows = 0;
    int m_DataCols = 0;
    int m_NoData = 0;
    int m_Background = 0;
};

// A new patch-id layer with frame width 1. Throws only when memory runs out.
std::shared_ptr<ILayer_INT32> Mk_LayerPID(std::shared_ptr<ILayer_INFO<int>> info);

} // namespace qtr
