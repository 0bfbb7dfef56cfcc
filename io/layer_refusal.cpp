/*
 * Looks for a reason to refuse a layer without loading it: the magnitude clash is tested first,
 * and the unit check runs only for a GDAL driver and a non-empty name.
 */
#include "io/layer_refusal.h"

#include "io/iodrv_gdal.h"

#include "core/services/census.h"

namespace qtr_io {

std::wstring layer_Refusal(IIODrv const& driver, qtr::ILayer_INFO<int> const& info) {
    std::wstring const clash =
        qtr::background_NoDataClash(info.get_NoDataValue(), info.get_BackgroundValue());
    if (!clash.empty())
        return clash;
    wchar_t const* const name = info.get_NameEXTERNAL();
    if (dynamic_cast<CIODrv_GDAL const*>(&driver) && name && *name)
        return CIODrv_GDAL::Metres_Refusal(name);
    return std::wstring();
}

} // namespace qtr_io
