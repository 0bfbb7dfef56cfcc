#pragma once

#include "io/iodrv.h"

namespace qtr_io {

// Headerless text grids: RowCount x ColCount whitespace-separated integers, row by row.
// Everything but the cell values comes from the layer description.
class CIODrv_ASCII : public IIODrv {
public:
    CIODrv_ASCII();

    std::wstring ID() const override { return L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2"; }
    std::wstring Name() const override { return L"Raw ASCII grid"; }
    std::wstring FileExt() const override { return L".asc"; }
    std::wstring FileType() const override { return L"IDF_ASCII"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as ASCII files (text)";
    }

    bool Auto_ColCount() const override { return false; }
    bool Auto_RowCount() const override { return false; }
    bool Auto_Background() const override { return false; }
    bool Auto_NoData() const override { return false; }
    bool Auto_CellSize() const override { return false; }
    bool Has_Bands() const override { return false; }

    bool get_PropBOOL(enumDriverProperty property) const override;
    bool Can_Load(enumDatasetType type) const override;
    bool Can_Save(enumDatasetType type) const override;

    std::wstring Dataset_Select(std::shared_ptr<qtr::IUI> ui) override;
    std::shared_ptr<qtr::ILayer_INFO<int>>
    Dataset_Select(std::shared_ptr<qtr::IUI> ui,
                   std::shared_ptr<qtr::ILayer_INFO<int>> info) override;
    std::shared_ptr<qtr::ILayer_INFO<int>>
    Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) override;

    bool Dataset_Save(std::shared_ptr<qtr::ILayer_FLT32> layer, enumDatasetType type) override;
    bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer, std::wstring const& file_name,
                        enumDatasetType type) override;
    std::shared_ptr<qtr::ILayer_INT32>
    Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,
                 std::shared_ptr<qtr::ISession> session) override;
    bool Dataset_Save(std::shared_ptr<qtr::ILayer_INT32> layer, enumDatasetType type) override;
    bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer, std::wstring const& file_name,
                        enumDatasetType type) override;

    std::shared_ptr<qtr::ILayer_INFO<int>> Mk_LayerInfoINT32() override;
    std::shared_ptr<qtr::ILayer_INFO<float>> Mk_LayerInfoFLT32() override;
    std::shared_ptr<qtr::ILayer_INFO<float>>
    Mk_LayerInfoFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override;
    std::shared_ptr<qtr::ILayer_INFO<float>>
    Mk_LayerInfoFLT32(qtr::ILayer_INFO<int> const* info) override;

    // Empty when the description can be loaded; complaints newest first.
    qtr::TComplaintList ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info);
};

} // namespace qtr_io
