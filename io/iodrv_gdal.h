#pragma once

#include "io/iodrv.h"

#include <string>

// GDAL's dataset handle, without pulling GDAL's headers into every user of the drivers.
typedef void* GDALDatasetH;

namespace qtr_io {

// How describing a grid without a coordinate system says that metres are assumed: for
// every grid described, once from this call on, or not at all.
enum class MetresNotice { each_grid, once, silent };
void set_MetresNotice(MetresNotice mode);

// Raster files read and written through GDAL. Describing, checking, loading and saving
// are shared by the six GDAL drivers; a derived driver brings its identity texts, its
// chooser texts and the GDAL format it writes. Never registered itself.
class CIODrv_GDAL : public IIODrv {
public:
    CIODrv_GDAL();

    std::wstring ID() const override { return L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D"; }
    std::wstring Name() const override { return L"GeoTIFF grid"; }
    std::wstring FileExt() const override { return L".tif"; }
    std::wstring FileType() const override { return L"IDF_GDAL"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as GeoTIFF files (text)";
    }

    bool Auto_ColCount() const override { return true; }
    bool Auto_RowCount() const override { return true; }
    bool Auto_Background() const override { return false; }
    bool Auto_NoData() const override { return true; }
    bool Auto_CellSize() const override { return true; }
    bool Has_Bands() const override { return true; }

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

    // The one check of the family: the file must exist (and fit a 32-bit cell count).
    qtr::TComplaintList ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info);
    // Copies projection, geotransform, the interleave item and the RPC and GEOLOCATION
    // metadata of `source` into the virtual dataset.
    void TransferAttributes(GDALDatasetH vrt, GDALDatasetH source);

    // The integer value GDAL gives a cell of this value when it reads it as Int32:
    // rounded to nearest, clamped to the 32-bit range, NaN as the smallest value.
    static int nodata_to_int(double value);

protected:
    // Texts of the file chooser.
    virtual std::wstring chooser_title() const { return L"Pick a GeoTIFF file"; }
    virtual std::wstring chooser_filter() const {
        return L"GeoTIFF files (*.tif)|*.tif|All files (*.*)|*.*";
    }
    virtual std::wstring chooser_cancel() const { return L"GeoTIFF file selection cancelled."; }
    // GDAL's short name of the output format.
    std::string m_ShortName;
    // Whether an empty "INTERLEAVE" item of the source is copied as well.
    bool m_CopyEmptyInterleave = true;
    // Which operations record their check points: the GeoTIFF driver's own operations
    // record none (its loads still do), and only the base's own chooser marks.
    bool m_MarkOperations = true;
    bool m_MarkChooser = true;

private:
    void mark(int point) const;
    template <class Layer>
    bool save_layer(Layer& layer, std::wstring const& file_name, bool is_float);
};

} // namespace qtr_io
