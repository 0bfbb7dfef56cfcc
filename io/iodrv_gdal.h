#pragma once

#include "io/iodrv_base.h"

#include <string>

// GDAL's dataset handle, without pulling GDAL's headers into every user of the drivers.
typedef void* GDALDatasetH;

namespace qtr_io {

// How describing a grid without a coordinate system says that metres are assumed: for
// every grid described, once from this call on, or not at all.
enum class MetresNotice { each_grid, once, silent };
void set_MetresNotice(MetresNotice mode);

// Raster files read and written through GDAL. Describing, checking, loading and saving
// are shared by the six GDAL drivers; a derived driver brings its row of the drivers'
// table, which names the GDAL format it writes. Never registered itself.
class CIODrv_GDAL : public CIODrv_BASE {
public:
    CIODrv_GDAL();

    std::wstring Dataset_Select(std::shared_ptr<qtr::IUI> ui) override;
    // The one check of the family: the file must exist (and fit a 32-bit cell count).
    QTR_IODRV_FORMAT_OPERATIONS
    // Copies projection, geotransform, the interleave item and the RPC and GEOLOCATION
    // metadata of `source` into the virtual dataset.
    void TransferAttributes(GDALDatasetH vrt, GDALDatasetH source);

    // The integer value GDAL gives a cell of this value when it reads it as Int32:
    // rounded to nearest, clamped to the 32-bit range, NaN as the smallest value.
    static int nodata_to_int(double value);

    // Why a load of the file would refuse it for cells not measured in metres, in the words
    // it logs; empty when they are, or when the file cannot be opened.
    static std::wstring Metres_Refusal(std::wstring const& name);

protected:
    // A derived driver's own row; the base constructor registers GDAL's formats first.
    explicit CIODrv_GDAL(TDriverIdentity const& row);

private:
    void mark(int point) const;
    template <class Layer>
    bool save_layer(Layer& layer, std::wstring const& file_name, bool is_float);
};

} // namespace qtr_io
