#include "io/iodrv_base.h"

#include "core/services/ui.h"
#include "io/iodrv_util.h"

namespace qtr_io {

namespace {

// clang-format off
TDriverIdentity const kRows[] = {
    {L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2", L"Raw ASCII grid", L".asc", L"IDF_ASCII",
     L"Loads and saves datasets as ASCII files (text)", L"built-in",
     L"Pick an ASCII file", L"ASCII files (*.asc)|*.asc|All files (*.*)|*.*",
     L"ASCII file selection cancelled.", false, false, false, "", true, true, true},
    {L"55A839EB-189A-49ee-BC95-71B8AF2AE677", L"Raw 8-bit integer grid", L".raw", L"IDF_8BIT",
     L"Loads and saves datasets as raw 8-bit files (binary)", L"built-in",
     L"Pick a Raw 8-bit file", L"Raw 8-bit files (*.raw)|*.raw|All files (*.*)|*.*",
     L"Raw 8-bit file selection cancelled.", false, false, false, "", true, true, true},
    {L"564E0049-69F4-45ac-964F-BC78C263EEA0", L"Raw 16-bit integer grid", L".raw", L"IDF_16BIT",
     L"Loads and saves datasets as raw 16-bit files (binary)", L"built-in",
     L"Pick a Raw 16-bit file", L"Raw 16-bit files (*.raw)|*.raw|All files (*.*)|*.*",
     L"Raw 16-bit file selection cancelled.", false, false, false, "", true, true, true},
    {L"BB7019CB-319D-41ef-89E7-9C9A0C0F37A2", L"Raw 32-bit integer grid", L".raw", L"IDF_32BIT",
     L"Loads and saves datasets as raw 32-bit files (binary)", L"built-in",
     L"Pick a Raw 32-bit file", L"Raw 32-bit files (*.raw)|*.raw|All files (*.*)|*.*",
     L"Raw 32-bit file selection cancelled.", false, false, false, "", true, true, true},
    {L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D", L"GeoTIFF grid (.tif)", L".tif", L"IDF_GeoTIFF",
     L"Loads and saves datasets as GeoTIFF files", L"GDAL",
     L"Pick a GeoTIFF file", L"GeoTIFF files (*.tif)|*.tif|All files (*.*)|*.*",
     L"GeoTIFF file selection cancelled.", true, true, true, "GTiff", false, false, false},
    {L"2214AF15-F60D-4170-A311-D1C1F35170D7", L"VTP binary terrain format grid (.bt)", L".bt",
     L"IDF_BT", L"Loads and saves datasets as BT files", L"GDAL",
     L"Pick a VTP binary terrain format grid",
     L"VTP binary terrain format grids (*.bt)|*.bt|All files (*.*)|*.*",
     L"VTP binary terrain format grid selection cancelled.", true, true, true, "BT", true, true,
     false},
    {L"E3C172E2-A738-439e-9878-4D377F7DB0DE", L"ESRI header labelled grid (.bil)", L".bil",
     L"IDF_EHDR", L"Loads and saves datasets as ESRI header labelled grids", L"GDAL",
     L"Pick an ESRI .bil file", L"ESRI .bil files (*.bil)|*.bil|All files (*.*)|*.*",
     L"ESRI .bil file selection cancelled.", true, true, true, "EHdr", true, true, false},
    {L"C9A6B42C-54C2-4685-A72C-7CEE9846FA7C", L"ERDAS Imagine grid (.img)", L".img", L"IDF_EIMG",
     L"Loads and saves datasets as ERDAS Imagine grid files", L"GDAL",
     L"Pick an ERDAS Imagine file", L"ERDAS Imagine .img files (*.img)|*.img|All files (*.*)|*.*",
     L"ERDAS Imagine .img file selection cancelled.", true, true, true, "HFA", true, true, false},
    {L"AA451857-AC48-4537-A49E-A93975C78B9E", L"PCRaster grid (.map)", L".map", L"IDF_PCRaster",
     L"Loads and saves datasets in PCRaster format", L"GDAL",
     L"Pick a PCRaster file", L"PCRaster files (*.map)|*.map|All files (*.*)|*.*",
     L"PCRaster file selection cancelled.", true, true, true, "PCRaster", true, true, false},
    {L"655B3392-8C56-4075-9F2C-5FACD445C01E", L"SAGA GIS binary format grid (.sdat)", L".sdat",
     L"IDF_SagaGIS", L"Loads and saves datasets in SAGA GIS Binary format", L"GDAL",
     L"Pick a SAGA GIS Binary file", L"SAGA GIS Binary files (*.sdat)|*.sdat|All files (*.*)|*.*",
     L"SAGA GIS Binary file selection cancelled.", true, true, true, "SAGA", true, true, false},
    {L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D", L"GeoTIFF grid", L".tif", L"IDF_GDAL",
     L"Loads and saves datasets as GeoTIFF files (text)", L"GDAL",
     L"Pick a GeoTIFF file", L"GeoTIFF files (*.tif)|*.tif|All files (*.*)|*.*",
     L"GeoTIFF file selection cancelled.", true, true, true, "GTiff", true, true, true},
};
// clang-format on

static_assert(sizeof kRows / sizeof kRows[0] == static_cast<int>(EDriverRow::GDAL) + 1,
              "one row per driver");

} // namespace

TDriverIdentity const& driver_Row(EDriverRow row) {
    return kRows[static_cast<int>(row)];
}

bool CIODrv_BASE::get_PropBOOL(enumDriverProperty property) const {
    return known_property(property);
}

bool CIODrv_BASE::Can_Load(enumDatasetType type) const {
    return known_dataset_type(type);
}

bool CIODrv_BASE::Can_Save(enumDatasetType type) const {
    return known_dataset_type(type);
}

std::wstring CIODrv_BASE::Dataset_Select(std::shared_ptr<qtr::IUI> ui) {
    return ui->Ask_FileName(m_Row.chooser_title, L"", L"", m_Row.chooser_filter,
                            m_Row.chooser_cancel, 17);
}

bool CIODrv_BASE::Dataset_Save(std::shared_ptr<qtr::ILayer_FLT32> layer, enumDatasetType type) {
    return Dataset_SaveAs(layer, L"", type);
}

bool CIODrv_BASE::Dataset_Save(std::shared_ptr<qtr::ILayer_INT32> layer, enumDatasetType type) {
    return Dataset_SaveAs(layer, L"", type);
}

std::shared_ptr<qtr::ILayer_INFO<int>> CIODrv_BASE::Mk_LayerInfoINT32() {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(m_Row.id, m_Row.name, m_Row.library);
    info->set_FileEXT(m_Row.file_ext);
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<float>> CIODrv_BASE::Mk_LayerInfoFLT32() {
    auto info = std::make_shared<qtr::CLayer_INFO<float>>(m_Row.id, m_Row.name, m_Row.library);
    info->set_FileEXT(m_Row.file_ext);
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<float>>
CIODrv_BASE::Mk_LayerInfoFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return Mk_LayerInfoFLT32(static_cast<qtr::ILayer_INFO<int> const*>(info.get()));
}

std::shared_ptr<qtr::ILayer_INFO<float>>
CIODrv_BASE::Mk_LayerInfoFLT32(qtr::ILayer_INFO<int> const* info) {
    if (!info)
        return nullptr;
    return std::shared_ptr<qtr::ILayer_INFO<float>>(info->get_CloneFLT32());
}

} // namespace qtr_io
