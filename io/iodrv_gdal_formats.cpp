#include "io/iodrv_gdal_formats.h"

#include <gdal_frmts.h>

namespace qtr_io {

CIODrv_GDAL_BT::CIODrv_GDAL_BT() {
    GDALRegister_BT();
    m_ShortName = "BT";
    m_MarkChooser = false;
}

CIODrv_GDAL_EHDR::CIODrv_GDAL_EHDR() {
    GDALRegister_EHdr();
    m_ShortName = "EHdr";
    m_MarkChooser = false;
}

CIODrv_GDAL_EIMG::CIODrv_GDAL_EIMG() {
    GDALRegister_HFA();
    m_ShortName = "HFA";
    m_MarkChooser = false;
}

CIODrv_GDAL_PCRaster::CIODrv_GDAL_PCRaster() {
    GDALRegister_PCRaster();
    m_ShortName = "PCRaster";
    m_MarkChooser = false;
}

CIODrv_GDAL_SagaGIS::CIODrv_GDAL_SagaGIS() {
    GDALRegister_SAGA();
    m_ShortName = "SAGA";
    m_MarkChooser = false;
}

} // namespace qtr_io
