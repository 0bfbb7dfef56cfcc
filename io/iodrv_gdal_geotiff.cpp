#include "io/iodrv_gdal_geotiff.h"

#include <gdal_frmts.h>

namespace qtr_io {

CIODrv_GDAL_GeoTIFF::CIODrv_GDAL_GeoTIFF() {
    GDALRegister_GTiff();
    m_ShortName = "GTiff";
    // An empty interleave item of the source is not passed on to GeoTIFF output.
    m_CopyEmptyInterleave = false;
    m_MarkOperations = false;
    m_MarkChooser = false;
}

} // namespace qtr_io
