/*
 * Loads the first band of a raster into a flat array of 32-bit cells, row after row, and counts
 * how often each value occurs. load_TIFF also fills in the data type and NoData fields of the info
 * it is given. A file that cannot be opened gives a printed message and an empty result, while
 * later problems throw tbl_exception.
 */
#include "qtr_tables/census.h"

#include <boost/format.hpp>
#include <cpl_error.h>
#include <gdal_priv.h>

#include <cstring>
#include <iostream>
#include <limits>
#include <memory>

namespace {

// Serves as the limit for both the number of cells and an unsigned cell value.
constexpr std::int64_t MAX_CELLS = std::numeric_limits<std::int32_t>::max();

struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};
using TDatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

// Relies on the order of GDAL's type codes: the range holds the 8, 16 and 32-bit integers, and the
// floating point types come after it.
bool is_accepted_type(int type) {
    return type >= GDT_Byte && type <= GDT_Int32;
}

void read_row(GDALRasterBand* band, int row, int cols, GDALDataType type, void* buffer) {
    // Clears older errors so that the message below belongs to this read.
    CPLErrorReset();
    if (band->RasterIO(GF_Read, 0, row, cols, 1, buffer, cols, 1, type, 0, 0) != CE_None) {
        throw tbl_exception(
            (boost::format("Cannot read row %d. Error: %s") % row % CPLGetLastErrorMsg()).str());
    }
}

} // namespace

// The bounds are open and one beyond the integer range: 2147483647.9 is kept as 2147483647, while
// 2147483648.0 gives the smallest 32-bit integer, as does NaN.
std::int32_t record_NoData(double value) {
    // Anything that truncates into the 32-bit range is kept; NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<std::int32_t>(value);
    return std::numeric_limits<std::int32_t>::min();
}

std::vector<std::int32_t> load_TIFF(DatasetINFO& info) {
    std::vector<std::int32_t> cells;

    TDatasetPtr ds(GDALDataset::FromHandle(GDALOpen(info.file_name.c_str(), GA_ReadOnly)));
    // Copied at once, before another GDAL call can replace the message.
    const std::string error_msg = CPLGetLastErrorMsg();
    if (!ds) {
        std::cout << boost::format("Cannot open file: %s. Error: %s") % info.file_name % error_msg
                  << '\n';
        return cells;
    }

    GDALRasterBand* band = ds->GetRasterCount() >= 1 ? ds->GetRasterBand(1) : nullptr;
    if (band == nullptr)
        throw tbl_exception("Cannot open band 1.");

    const GDALDataType type = band->GetRasterDataType();
    info.data_type = type;
    if (!is_accepted_type(type))
        throw tbl_exception("Unsupported data type");

    int has_nodata = 0;
    const double nodata = band->GetNoDataValue(&has_nodata);
    info.nodata_defined = has_nodata;
    // Filled in even when the band defines no NoData value, so nodata_value means something only
    // if nodata_defined is not 0.
    info.nodata_value = record_NoData(nodata);

    const char* pixel_type = band->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    const bool signed_byte =
        type == GDT_Byte && pixel_type != nullptr && std::strcmp(pixel_type, "SIGNEDBYTE") == 0;

    const int rows = ds->GetRasterYSize();
    const int cols = ds->GetRasterXSize();
    // Widened before multiplying: 50000 by 50000 is 2500000000, which would overflow a 32-bit int.
    const std::int64_t cell_count = static_cast<std::int64_t>(rows) * cols;
    if (cell_count > MAX_CELLS) {
        throw tbl_exception((boost::format("Landscape of %d rows and %d columns has more than "
                                           "2147483647 cells.") %
                             rows % cols)
                                .str());
    }

    cells.resize(static_cast<std::size_t>(cell_count));
    std::int32_t* out = cells.data();

    // Such a band is still reported as GDT_Byte. Reading the raw bytes into signed storage turns
    // 255 into -1; the general branch would deliver 255.
    if (signed_byte) {
        std::vector<std::int8_t> row_buf(cols, 0);
        for (int r = 0; r < rows; ++r, out += cols) {
            read_row(band, r, cols, GDT_Byte, row_buf.data());
            std::copy(row_buf.begin(), row_buf.end(), out);
        }
    } else if (type == GDT_UInt32) {
        // Read unsigned: GDAL's conversion to Int32 would clamp every large value into one
        // class.
        std::vector<std::uint32_t> row_buf(cols, 0);
        for (int r = 0; r < rows; ++r, out += cols) {
            read_row(band, r, cols, GDT_UInt32, row_buf.data());
            for (int c = 0; c < cols; ++c) {
                const std::uint32_t v = row_buf[c];
                if (v <= static_cast<std::uint32_t>(MAX_CELLS)) {
                    // With a NoData value of 4294967295, a cell holding it gets the smallest
                    // 32-bit integer from record_NoData, whereas 3000000000 throws. The comparison
                    // is exact because a double holds every 32-bit integer.
                    out[c] = static_cast<std::int32_t>(v);
                } else if (has_nodata && static_cast<double>(v) == nodata) {
                    out[c] = info.nodata_value;
                } else {
                    throw tbl_exception((boost::format("Value %u at row %d, column %d is above "
                                                       "2147483647 and cannot be a class.") %
                                         v % r % c)
                                            .str());
                }
            }
        }
    } else {
        // GDAL widens the remaining types without loss, so rows go straight into the result and
        // need no buffer.
        for (int r = 0; r < rows; ++r, out += cols)
            read_row(band, r, cols, GDT_Int32, out);
    }
    return cells;
}

// A value's count starts at 0 when first met. NoData cells are counted like all others, and no
// cells give an empty census.
TCensus analyze_TIFF(const std::vector<std::int32_t>& cells) {
    TCensus census;
    for (std::int32_t v : cells)
        ++census[v];
    return census;
}
