/*
 * Each constructor passes its own driver row to the GDAL base first and then registers one GDAL
 * format, so building a driver object is what makes that format available to GDAL.
 */
#include "io/iodrv_gdal_formats.h"

#include <gdal_frmts.h>

namespace qtr_io {

CIODrv_GDAL_BT::CIODrv_GDAL_BT() : CIODrv_GDAL(driver_Row(EDriverRow::BT)) {
    GDALRegister_BT();
}

CIODrv_GDAL_EHDR::CIODrv_GDAL_EHDR() : CIODrv_GDAL(driver_Row(EDriverRow::EHDR)) {
    GDALRegister_EHdr();
}

CIODrv_GDAL_EIMG::CIODrv_GDAL_EIMG() : CIODrv_GDAL(driver_Row(EDriverRow::EIMG)) {
    GDALRegister_HFA();
}

CIODrv_GDAL_PCRaster::CIODrv_GDAL_PCRaster() : CIODrv_GDAL(driver_Row(EDriverRow::PCRaster)) {
    GDALRegister_PCRaster();
}

CIODrv_GDAL_SagaGIS::CIODrv_GDAL_SagaGIS() : CIODrv_GDAL(driver_Row(EDriverRow::SagaGIS)) {
    GDALRegister_SAGA();
}

} // namespace qtr_io
