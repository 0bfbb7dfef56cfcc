#pragma once

#include "io/iodrv_gdal.h"

namespace qtr_io {

// GeoTIFF grids (.tif), written with GDAL's "GTiff" format.
class CIODrv_GDAL_GeoTIFF : public CIODrv_GDAL {
public:
    CIODrv_GDAL_GeoTIFF();

    std::wstring ID() const override { return L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D"; }
    std::wstring Name() const override { return L"GeoTIFF grid (.tif)"; }
    std::wstring FileExt() const override { return L".tif"; }
    std::wstring FileType() const override { return L"IDF_GeoTIFF"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as GeoTIFF files";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick a GeoTIFF file"; }
    std::wstring chooser_filter() const override {
        return L"GeoTIFF files (*.tif)|*.tif|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override { return L"GeoTIFF file selection cancelled."; }
};

} // namespace qtr_io
