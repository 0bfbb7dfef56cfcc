#pragma once

#include "io/iodrv_gdal.h"

namespace qtr_io {

// The other GDAL formats: each registers its GDAL format and writes with it; reading
// opens any GDAL-readable file whatever the driver.

class CIODrv_GDAL_BT : public CIODrv_GDAL {
public:
    CIODrv_GDAL_BT();
};

class CIODrv_GDAL_EHDR : public CIODrv_GDAL {
public:
    CIODrv_GDAL_EHDR();
};

class CIODrv_GDAL_EIMG : public CIODrv_GDAL {
public:
    CIODrv_GDAL_EIMG();
};

class CIODrv_GDAL_PCRaster : public CIODrv_GDAL {
public:
    CIODrv_GDAL_PCRaster();
};

class CIODrv_GDAL_SagaGIS : public CIODrv_GDAL {
public:
    CIODrv_GDAL_SagaGIS();
};

} // namespace qtr_io
