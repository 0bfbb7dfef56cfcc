#pragma once

#include "io/iodrv_base.h"

namespace qtr_io {

// Headerless text grids: RowCount x ColCount whitespace-separated integers, row by row.
// Everything but the cell values comes from the layer description.
class CIODrv_ASCII : public CIODrv_BASE {
public:
    CIODrv_ASCII();

    using CIODrv_BASE::Dataset_Select;
    std::shared_ptr<qtr::ILayer_INFO<int>>
    Dataset_Select(std::shared_ptr<qtr::IUI> ui,
                   std::shared_ptr<qtr::ILayer_INFO<int>> info) override;
    std::shared_ptr<qtr::ILayer_INFO<int>>
    Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) override;

    bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer, std::wstring const& file_name,
                        enumDatasetType type) override;
    std::shared_ptr<qtr::ILayer_INT32>
    Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,
                 std::shared_ptr<qtr::ISession> session) override;
    bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer, std::wstring const& file_name,
                        enumDatasetType type) override;

    // Empty when the description can be loaded; complaints newest first.
    qtr::TComplaintList ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info);
};

} // namespace qtr_io
