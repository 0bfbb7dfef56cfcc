#pragma once

#include "io/iodrv_gdal.h"

namespace qtr_io {

// The other GDAL formats: each registers its GDAL format and writes with it; reading
// opens any GDAL-readable file whatever the driver.

class CIODrv_GDAL_BT : public CIODrv_GDAL {
public:
    CIODrv_GDAL_BT();
    std::wstring ID() const override { return L"2214AF15-F60D-4170-A311-D1C1F35170D7"; }
    std::wstring Name() const override { return L"VTP binary terrain format grid (.bt)"; }
    std::wstring FileExt() const override { return L".bt"; }
    std::wstring FileType() const override { return L"IDF_BT"; }
    std::wstring Description() const override { return L"Loads and saves datasets as BT files"; }

protected:
    std::wstring chooser_title() const override { return L"Pick a VTP binary terrain format grid"; }
    std::wstring chooser_filter() const override {
        return L"VTP binary terrain format grids (*.bt)|*.bt|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override {
        return L"VTP binary terrain format grid selection cancelled.";
    }
};

class CIODrv_GDAL_EHDR : public CIODrv_GDAL {
public:
    CIODrv_GDAL_EHDR();
    std::wstring ID() const override { return L"E3C172E2-A738-439e-9878-4D377F7DB0DE"; }
    std::wstring Name() const override { return L"ESRI header labelled grid (.bil)"; }
    std::wstring FileExt() const override { return L".bil"; }
    std::wstring FileType() const override { return L"IDF_EHDR"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as ESRI header labelled grids";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick an ESRI .bil file"; }
    std::wstring chooser_filter() const override {
        return L"ESRI .bil files (*.bil)|*.bil|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override { return L"ESRI .bil file selection cancelled."; }
};

class CIODrv_GDAL_EIMG : public CIODrv_GDAL {
public:
    CIODrv_GDAL_EIMG();
    std::wstring ID() const override { return L"C9A6B42C-54C2-4685-A72C-7CEE9846FA7C"; }
    std::wstring Name() const override { return L"ERDAS Imagine grid (.img)"; }
    std::wstring FileExt() const override { return L".img"; }
    std::wstring FileType() const override { return L"IDF_EIMG"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets as ERDAS Imagine grid files";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick an ERDAS Imagine file"; }
    std::wstring chooser_filter() const override {
        return L"ERDAS Imagine .img files (*.img)|*.img|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override {
        return L"ERDAS Imagine .img file selection cancelled.";
    }
};

class CIODrv_GDAL_PCRaster : public CIODrv_GDAL {
public:
    CIODrv_GDAL_PCRaster();
    std::wstring ID() const override { return L"AA451857-AC48-4537-A49E-A93975C78B9E"; }
    std::wstring Name() const override { return L"PCRaster grid (.map)"; }
    std::wstring FileExt() const override { return L".map"; }
    std::wstring FileType() const override { return L"IDF_PCRaster"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets in PCRaster format";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick a PCRaster file"; }
    std::wstring chooser_filter() const override {
        return L"PCRaster files (*.map)|*.map|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override { return L"PCRaster file selection cancelled."; }
};

class CIODrv_GDAL_SagaGIS : public CIODrv_GDAL {
public:
    CIODrv_GDAL_SagaGIS();
    std::wstring ID() const override { return L"655B3392-8C56-4075-9F2C-5FACD445C01E"; }
    std::wstring Name() const override { return L"SAGA GIS binary format grid (.sdat)"; }
    std::wstring FileExt() const override { return L".sdat"; }
    std::wstring FileType() const override { return L"IDF_SagaGIS"; }
    std::wstring Description() const override {
        return L"Loads and saves datasets in SAGA GIS Binary format";
    }

protected:
    std::wstring chooser_title() const override { return L"Pick a SAGA GIS Binary file"; }
    std::wstring chooser_filter() const override {
        return L"SAGA GIS Binary files (*.sdat)|*.sdat|All files (*.*)|*.*";
    }
    std::wstring chooser_cancel() const override {
        return L"SAGA GIS Binary file selection cancelled.";
    }
};

} // namespace qtr_io
