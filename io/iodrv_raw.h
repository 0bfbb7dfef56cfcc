#pragma once

#include "io/iodrv.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qtr {

// Reads or writes one headerless grid of little-endian two's-complement cells of type T
// (signed 8, 16 or 32 bits). Made for a single load or write.
template <class T> class CRawFileIO {
public:
    CRawFileIO(std::shared_ptr<ILayer_INT32> layer, std::wstring file_name, std::int32_t rows,
               std::int32_t cols);

    // The held layer filled from the file, or an empty pointer after logging why.
    std::shared_ptr<ILayer_INT32> load();
    // False (after logging why) when the file cannot be created or fully written, or when
    // a value does not fit the cell type; the partial file is then removed.
    bool write();

private:
    std::shared_ptr<ILayer_INT32> m_Layer;
    std::wstring m_FileName;
    std::int32_t m_RowCount;
    std::int32_t m_ColCount;
};

extern template class CRawFileIO<signed char>;
extern template class CRawFileIO<short>;
extern template class CRawFileIO<int>;

} // namespace qtr

namespace qtr_io {

// The behaviour shared by the three raw grid drivers; T is the cell type. Float layers
// are written as 4-byte floats by all three.
template <class T> class CIODrv_RawGrid : public IIODrv {
public:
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

protected:
    // Texts of the file chooser.
    virtual std::wstring chooser_title() const = 0;
    virtual std::wstring chooser_filter() const = 0;
    virtual std::wstring chooser_cancel() const = 0;
};

extern template class CIODrv_RawGrid<signed char>;
extern template class CIODrv_RawGrid<short>;
extern template class CIODrv_RawGrid<int>;

class CIODrv_Raw08BIT : public CIODrv_RawGrid<signed char> {
public:
    std::wstring ID() const override { return L"55A839EB-189A-49ee-BC95-71B8AF2AE677"; }
    std::wstring Name() const override { return L"Raw 8-bit integer grid"; }
    std::wstring FileExt() const override { return L".raw"; }
    std::wstring FileType() const override { return L"IDF_8BIT"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as raw 8-bit files (binary)";
    }
    // 8-bit grids cannot hold the usual 9999 / 999.
    std::shared_ptr<qtr::ILayer_INFO<int>> Mk_LayerInfoINT32() override;

protected:
    std::wstring chooser_title() const override { return L"Pick a Raw 8-bit file"; }
    std::wstring chooser_filter() const override {
        return L"Raw 8-bit files (*.raw)|*.raw|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override { return L"Raw 8-bit file selection cancelled."; }
};

class CIODrv_Raw16BIT : public CIODrv_RawGrid<short> {
public:
    std::wstring ID() const override { return L"564E0049-69F4-45ac-964F-BC78C263EEA0"; }
    std::wstring Name() const override { return L"Raw 16-bit integer grid"; }
    std::wstring FileExt() const override { return L".raw"; }
    std::wstring FileType() const override { return L"IDF_16BIT"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as raw 16-bit files (binary)";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick a Raw 16-bit file"; }
    std::wstring chooser_filter() const override {
        return L"Raw 16-bit files (*.raw)|*.raw|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override { return L"Raw 16-bit file selection cancelled."; }
};

class CIODrv_Raw32BIT : public CIODrv_RawGrid<int> {
public:
    std::wstring ID() const override { return L"BB7019CB-319D-41ef-89E7-9C9A0C0F37A2"; }
    std::wstring Name() const override { return L"Raw 32-bit integer grid"; }
    std::wstring FileExt() const override { return L".raw"; }
    std::wstring FileType() const override { return L"IDF_32BIT"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as raw 32-bit files (binary)";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick a Raw 32-bit file"; }
    std::wstring chooser_filter() const override {
        return L"Raw 32-bit files (*.raw)|*.raw|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override { return L"Raw 32-bit file selection cancelled."; }
};

} // namespace qtr_io
