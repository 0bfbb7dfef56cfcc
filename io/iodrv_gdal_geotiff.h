#pragma once

#include "io/iodrv_gdal.h"

namespace qtr_io {

// GeoTIFF grids (.tif), written with GDAL's "GTiff" format.
class CIODrv_GDAL_GeoTIFF : public CIODrv_GDAL {
public:
    CIODrv_GDAL_GeoTIFF();
};

} // namespace qtr_io
