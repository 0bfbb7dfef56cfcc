/*
 * Keeps drivers under two keys, registration position and ID, and builds the registry of stock
 * drivers. Both maps hold shared pointers to the same driver objects. Callers can walk positions
 * from 0 or look up an ID; an unknown key gives an empty pointer.
 */
#include "io/iodrv.h"

#include "core/services/checkpoint_history.h"
#include "io/iodrv_ascii.h"
#include "io/iodrv_gdal_formats.h"
#include "io/iodrv_gdal_geotiff.h"
#include "io/iodrv_raw.h"

namespace qtr_io {

CIODrv_Registry::CIODrv_Registry() {
    kvx::mark_PointCPH(101);
}

void CIODrv_Registry::Drv_Register(std::shared_ptr<IIODrv> driver) {
    kvx::mark_PointCPH(103);
    // The next position is the number of positions already held, so the first driver gets 0. The
    // driver must not be null, as its ID is read here.
    auto position = static_cast<std::int32_t>(m_ByPosition.size());
    m_ByPosition[position] = driver;
    m_ByID[driver->ID()] = driver;
}

void CIODrv_Registry::Drv_Unregister(std::wstring const& id) {
    kvx::mark_PointCPH(104);
    m_ByID.erase(id);
}

std::uint64_t CIODrv_Registry::Drv_Count() const {
    return m_ByID.size();
}

std::shared_ptr<IIODrv> CIODrv_Registry::Drv_Get(std::int32_t position) const {
    kvx::mark_PointCPH(106);
    auto it = m_ByPosition.find(position);
    return it == m_ByPosition.end() ? nullptr : it->second;
}

std::shared_ptr<IIODrv> CIODrv_Registry::Drv_Get(std::wstring const& id) const {
    kvx::mark_PointCPH(105);
    auto it = m_ByID.find(id);
    return it == m_ByID.end() ? nullptr : it->second;
}

// Positions follow from the registration sequence: ASCII is 0, the raw grids are 1 to 3, GeoTIFF
// is 4 and the other GDAL formats are 5 to 9. Inserting a driver in the middle shifts those after
// it.
std::shared_ptr<IIODrv_Registry> Mk_IODrv_Registry() {
    kvx::mark_PointCPH(107);
    auto registry = std::make_shared<CIODrv_Registry>();
    // The order is part of the interface: palettes and batch lines walk it.
    registry->Drv_Register(std::make_shared<CIODrv_ASCII>());
    registry->Drv_Register(std::make_shared<CIODrv_Raw08BIT>());
    registry->Drv_Register(std::make_shared<CIODrv_Raw16BIT>());
    registry->Drv_Register(std::make_shared<CIODrv_Raw32BIT>());
    registry->Drv_Register(std::make_shared<CIODrv_GDAL_GeoTIFF>());
    registry->Drv_Register(std::make_shared<CIODrv_GDAL_BT>());
    registry->Drv_Register(std::make_shared<CIODrv_GDAL_EHDR>());
    registry->Drv_Register(std::make_shared<CIODrv_GDAL_EIMG>());
    registry->Drv_Register(std::make_shared<CIODrv_GDAL_PCRaster>());
    registry->Drv_Register(std::make_shared<CIODrv_GDAL_SagaGIS>());
    return registry;
}

} // namespace qtr_io
