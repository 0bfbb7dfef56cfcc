#pragma once

#include "core/services/layer_int32.h"
#include "core/services/layer_mem_frame.h"

#include <memory>
#include <vector>

namespace qtr {

// A raster of patch numbers behind the integer layer interface: values are stored as
// given (0 becomes the no-data value); census, window, mask and snapshot operations
// answer with empty results.
class CLayer_PIDMEM : public CLayerMemFrame<ILayer_INT32, int> {
public:
    CLayer_PIDMEM(std::shared_ptr<ILayer_INFO<int>> info, int frame_width);
    CLayer_PIDMEM(CLayer_PIDMEM const&) = delete;
    CLayer_PIDMEM& operator=(CLayer_PIDMEM const&) = delete;

    std::shared_ptr<std::wofstream> dump(std::wstring const& path, int r0, int r1, int c0,
                                         int c1) override;

    std::shared_ptr<ILayer_INT32> make_CloneINT32(bool) override { return nullptr; }
    double copy_WND(ILayer_INT32 const*, CStencil const*, bool) override { return 0.0; }
    void copy_RECT(ILayer_INT32 const*, int, int) override {}
    bool import_Row(int, int const*) override { return true; }
    void set_Cell(int row, int col, int value) const override {
        m_Rows[row][col] = value == 0 ? m_NoData : value;
    }
    int get_Cell(int row, int col) const override { return m_Rows[row][col]; }
    std::shared_ptr<ICensus> get_Census() const override { return nullptr; }
    void transform(ITransformerINT32 const& t) override;
    void set_ExportRAW(bool) override {}
    bool SaveSNAPSHOT() override { return false; }
    bool LoadSNAPSHOT() override { return false; }
    bool DropSNAPSHOT() override { return false; }
    void ApplyMASK(CCheckMap const&, bool) override {}
    std::int32_t* get_WritableCells() override { return m_Cells.data(); }
};

// A new patch-id layer with frame width 1. Throws only when memory runs out.
std::shared_ptr<ILayer_INT32> Mk_LayerPID(std::shared_ptr<ILayer_INFO<int>> info);

} // namespace qtr
