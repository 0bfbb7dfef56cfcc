/*
 * Building the driver sets up the base and then registers GTiff.
 */
#include "io/iodrv_gdal_geotiff.h"

#include <gdal_frmts.h>

namespace qtr_io {

CIODrv_GDAL_GeoTIFF::CIODrv_GDAL_GeoTIFF() : CIODrv_GDAL(driver_Row(EDriverRow::GeoTIFF)) {
    GDALRegister_GTiff();
}

} // namespace qtr_io
