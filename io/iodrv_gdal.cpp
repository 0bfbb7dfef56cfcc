#include "io/iodrv_gdal.h"

#include "core/services/checkpoint_history.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/message_format.h"
#include "core/services/parallel.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/text_util.h"
#include "core/services/ui.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_util.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <gdal_vrt.h>
#include <ogr_spatialref.h>
#include <vrtdataset.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace qtr_io {

namespace {

std::wstring last_gdal_message() {
    char const* msg = CPLGetLastErrorMsg();
    return msg ? qtr::from_utf8(msg) : std::wstring();
}

// Logs GDAL's last message, or `fallback` when GDAL left none.
void log_gdal_failure(std::wstring const& fallback) {
    std::wstring msg = last_gdal_message();
    qtr::log_Add(qtr::SEV_ERROR, msg.empty() ? fallback : msg);
}

// A GDAL dataset that closes itself on every way out.
class CDataset {
public:
    explicit CDataset(GDALDatasetH handle) : m_Handle(handle) {}
    ~CDataset() { close(); }
    CDataset(CDataset const&) = delete;
    CDataset& operator=(CDataset const&) = delete;

    GDALDatasetH get() const { return m_Handle; }
    explicit operator bool() const { return m_Handle != nullptr; }
    GDALDataset* operator->() const { return GDALDataset::FromHandle(m_Handle); }
    // Closes now, where what the close writes matters to the caller.
    void close() {
        if (m_Handle)
            GDALClose(m_Handle);
        m_Handle = nullptr;
    }

private:
    GDALDatasetH m_Handle;
};

CDataset open_read_only(std::wstring const& name) {
    CPLErrorReset();
    return CDataset(GDALOpen(qtr::to_utf8(name).c_str(), GA_ReadOnly));
}

bool gdal_failed() {
    CPLErr type = CPLGetLastErrorType();
    return type == CE_Failure || type == CE_Fatal;
}

// GDAL's failures stay its last error, which the driver logs where it acts on them; its
// warnings would otherwise reach nobody. Nothing is printed past the log.
void CPL_STDCALL route_gdal_message(CPLErr type, CPLErrorNum, char const* msg) {
    // GDAL's decoding threads may warn at once.
    static std::mutex routing;
    if (type == CE_Warning && msg && *msg) {
        std::lock_guard<std::mutex> lock(routing);
        qtr::log_Add(qtr::SEV_WARNING, qtr::from_utf8(msg));
    }
}

std::atomic<MetresNotice> g_MetresNotice{MetresNotice::each_grid};
std::atomic<bool> g_MetresNoticeGiven{false};

void notice_metres_assumed() {
    switch (g_MetresNotice.load()) {
    case MetresNotice::silent:
        return;
    case MetresNotice::once:
        if (g_MetresNoticeGiven.exchange(true))
            return;
        break;
    case MetresNotice::each_grid:
        break;
    }
    qtr::log_Add(qtr::SEV_WARNING, L"Units not specified, meters assumed.");
}

// Empty when the coordinate system measures the cells in metres or there is none; else
// the name of the unit the cells are measured in.
std::wstring non_metre_unit(CDataset const& ds) {
    OGRSpatialReference const* srs = ds->GetSpatialRef();
    if (!srs || srs->IsEmpty())
        return L"";
    char const* name = nullptr;
    if (srs->IsGeographic()) {
        srs->GetAngularUnits(&name);
        return qtr::from_utf8(name && *name ? name : "degree");
    }
    double const to_metres = srs->GetLinearUnits(&name);
    if (std::fabs(to_metres - 1.0) < 1e-9)
        return L"";
    return qtr::from_utf8(name && *name ? name : "unknown unit");
}

// Why the grid `name` cannot be analysed in metres; empty when it can.
std::wstring metres_refusal(CDataset const& ds, std::wstring const& name) {
    const std::wstring unit = non_metre_unit(ds);
    if (unit.empty())
        return L"";
    return L"The cells of " + name + L" are measured in " + unit +
           L", not in metres: reproject the grid to a coordinate system in metres (for example "
           L"with gdalwarp -t_srs) and run the analysis again.";
}

bool has_crs(CDataset const& ds) {
    OGRSpatialReference const* srs = ds->GetSpatialRef();
    return srs && !srs->IsEmpty();
}

// A cell value as the refusal names it: whole values without a fraction.
std::wstring value_text(double v) {
    if (std::floor(v) == v && std::fabs(v) < 1e18)
        return std::to_wstring(static_cast<long long>(v));
    return qtr::format_Message(L"%g", v);
}

// GDAL pulls the pixels of the virtual band through these, one window at a time. The
// window is clipped to the user area; the buffer is packed to the window's width.
template <class Layer, class Cell>
CPLErr read_from_layer(void* data, int x_off, int y_off, int x_size, int y_size, void* buffer) {
    try {
        auto* layer = static_cast<Layer*>(data);
        auto* out = static_cast<Cell*>(buffer);
        const int c0 = layer->usr_col_bgn();
        const int width = layer->usr_col_end() - c0;
        const int row_first = layer->usr_row_bgn() + y_off;
        const int row_last = std::min(row_first + y_size, layer->usr_row_end());
        const int col_first = c0 + x_off;
        const int col_last = std::min(col_first + x_size, layer->usr_col_end());
        if (col_last <= col_first)
            return CE_None;
        std::vector<Cell> scratch(static_cast<std::size_t>(width));
        for (int r = row_first; r < row_last; ++r) {
            layer->export_Row(r, scratch.data());
            std::copy(scratch.begin() + (col_first - c0), scratch.begin() + (col_last - c0), out);
            out += col_last - col_first;
        }
        return CE_None;
    } catch (...) {
        return CE_Failure;
    }
}

CPLErr read_from_layer_int32(void* data, int x_off, int y_off, int x_size, int y_size,
                             void* buffer) {
    kvx::mark_PointCPH(306);
    return read_from_layer<qtr::ILayer_INT32, std::int32_t>(data, x_off, y_off, x_size, y_size,
                                                            buffer);
}

CPLErr read_from_layer_flt32(void* data, int x_off, int y_off, int x_size, int y_size,
                             void* buffer) {
    kvx::mark_PointCPH(307);
    return read_from_layer<qtr::ILayer_FLT32, float>(data, x_off, y_off, x_size, y_size, buffer);
}

// The same without check points.
CPLErr read_from_layer_int32_quiet(void* data, int x_off, int y_off, int x_size, int y_size,
                                   void* buffer) {
    return read_from_layer<qtr::ILayer_INT32, std::int32_t>(data, x_off, y_off, x_size, y_size,
                                                            buffer);
}

CPLErr read_from_layer_flt32_quiet(void* data, int x_off, int y_off, int x_size, int y_size,
                                   void* buffer) {
    return read_from_layer<qtr::ILayer_FLT32, float>(data, x_off, y_off, x_size, y_size, buffer);
}

// Stops a copy once SIGINT or SIGTERM was noted during a save: what it wrote is
// thrown away.
int CPL_STDCALL stop_on_signal(double, char const*, void*) {
    return qtr::save_SignalNoted() == 0 ? TRUE : FALSE;
}

// About this many bytes of row buffers are read at a time.
constexpr std::int64_t BAND_BYTES = 16 << 20;
// Rows of a band whose no-data cells one thread marks.
constexpr std::size_t SUBSTITUTE_ROWS = 64;

} // namespace

void set_MetresNotice(MetresNotice mode) {
    g_MetresNotice = mode;
    g_MetresNoticeGiven = false;
}

CIODrv_GDAL::CIODrv_GDAL() : CIODrv_GDAL(driver_Row(EDriverRow::GDAL)) {}

CIODrv_GDAL::CIODrv_GDAL(TDriverIdentity const& row) : CIODrv_BASE(row) {
    kvx::mark_PointCPH(301);
    static std::once_flag routed;
    std::call_once(routed, [] { CPLSetErrorHandler(route_gdal_message); });
    GDALRegister_GTiff();
    // GDAL offers a file to its formats in the order they were registered, and the
    // header-labelled format takes any file that has a ".hdr" of the same name beside it:
    // registered before the others, it would read (and, when a save reopens its output,
    // write) an ".img", ".map" or ".sdat" file as raw cells. The derived drivers register
    // their formats again, which changes nothing.
    GDALRegister_BT();
    GDALRegister_HFA();
    GDALRegister_PCRaster();
    GDALRegister_SAGA();
    GDALRegister_EHdr();
    // The in-memory virtual rasters of the saves.
    GDALRegister_VRT();
    GDALRegister_MEM();
}

void CIODrv_GDAL::mark(int point) const {
    if (m_Row.mark_operations)
        kvx::mark_PointCPH(point);
}

int CIODrv_GDAL::nodata_to_int(double value) {
    if (std::isnan(value))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::lround(value));
}

std::wstring CIODrv_GDAL::Dataset_Select(std::shared_ptr<qtr::IUI> ui) {
    if (m_Row.mark_chooser)
        kvx::mark_PointCPH(303);
    return CIODrv_BASE::Dataset_Select(ui);
}

std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_GDAL::Dataset_Select(std::shared_ptr<qtr::IUI> ui,
                            std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    mark(304);
    std::wstring path = Dataset_Select(ui);
    if (path.empty())
        return info;
    info->set_NameEXTERNAL(path.c_str());
    info->set_FileORG(path.c_str());
    qtr::TComplaintList complaints = ValidateDatasetDescriptor(info);
    if (complaints.empty()) {
        Refresh_LayerINFO(info);
    } else {
        ui->ShowMessage(L"Layer cannot be opened, see log window for more info. ", L"ERROR", 0);
        complaints.log_all();
    }
    return info;
}

qtr::TComplaintList
CIODrv_GDAL::ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    qtr::TComplaintList list;
    check_exists(list, info->get_NameEXTERNAL());
    check_cell_count(list, info->get_RowCount(), info->get_ColCount());
    return list;
}

std::wstring CIODrv_GDAL::Metres_Refusal(std::wstring const& name) {
    CDataset ds = open_read_only(name);
    return ds ? metres_refusal(ds, name) : std::wstring();
}

std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_GDAL::Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    mark(310);
    info->set_FileEXT(FileExt().c_str());
    const std::wstring name = info->get_NameEXTERNAL();
    CDataset ds = open_read_only(name);
    if (!ds) {
        log_gdal_failure(L"Cannot open file: " + name);
        return info;
    }
    GDALRasterBand* band = ds->GetRasterCount() >= 1 ? ds->GetRasterBand(1) : nullptr;
    if (!band) {
        qtr::log_Add(qtr::SEV_ERROR,
                     L"Cannot open file: " + name + L" (the dataset has no raster band)");
        return info;
    }

    double gt[6] = {0, 0, 0, 0, 0, 0};
    const bool georeferenced = ds->GetGeoTransform(gt) == CE_None;
    if (!georeferenced && !(info->get_CellSize() > 0))
        qtr::log_Add(qtr::SEV_ERROR,
                     L"File " + name +
                         L" holds no georeferencing, so its cell size is unknown: give the cell "
                         L"size in metres in the batch line.");
    if (georeferenced) {
        if (!(std::fabs(std::fabs(gt[1]) - std::fabs(gt[5])) < std::fabs(gt[1]) / 1000.0)) {
            qtr::log_Add(qtr::SEV_ERROR,
                         L"Quiltra cannot process landscapes with non-square cells.");
            return info;
        }
        info->set_CellSize(gt[1]);
    }
    info->set_RowCount(ds->GetRasterYSize());
    info->set_ColCount(ds->GetRasterXSize());
    info->set_BandCount(ds->GetRasterCount());

    // As the extent has always been stored: gt0 and gt3 as they stand.
    info->set_XLL(gt[0]);
    info->set_YLL(gt[3]);
    info->set_XUR(info->get_XLL() + info->get_ColCount() * info->get_CellSize());
    info->set_YUR(info->get_YLL() + info->get_RowCount() * info->get_CellSize());

    int has_nodata = 0;
    double nodata = band->GetNoDataValue(&has_nodata);
    if (has_nodata)
        info->set_NoDataValue(nodata_to_int(nodata));

    // The coordinate system tells what the cells are measured in; grids measured in
    // anything but metres are refused when they are loaded.
    if (!has_crs(ds))
        notice_metres_assumed();

    return info;
}

std::shared_ptr<qtr::ILayer_INT32>
CIODrv_GDAL::Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,
                          std::shared_ptr<qtr::ISession>) {
    kvx::mark_PointCPH(305);
    qtr::TComplaintList complaints = ValidateDatasetDescriptor(info);
    if (!complaints.empty()) {
        complaints.log_all();
        return nullptr;
    }
    const std::wstring name = info->get_NameEXTERNAL();
    // GeoTIFF strips or tiles of one band of rows are then decoded on several threads;
    // the option is read when the file opens and holds for this thread only.
    const std::string decoders = std::to_string(qtr::get_ThreadCount());
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS",
                                  qtr::get_ThreadCount() > 1 ? decoders.c_str() : nullptr);
    CDataset ds = open_read_only(name);
    CPLSetThreadLocalConfigOption("GDAL_NUM_THREADS", nullptr);
    if (!ds) {
        std::wstring msg = last_gdal_message();
        qtr::log_Add(qtr::SEV_ERROR, L"Cannot open file: " + name);
        if (!msg.empty())
            qtr::log_Add(qtr::SEV_ERROR, msg);
        return nullptr;
    }
    if (ds->GetRasterCount() < 1) {
        qtr::log_Add(qtr::SEV_ERROR,
                     L"Cannot open file: " + name + L" (the dataset has no raster band)");
        return nullptr;
    }
    const int rows = info->get_RowCount();
    const int cols = info->get_ColCount();
    if (rows != ds->GetRasterYSize() || cols != ds->GetRasterXSize()) {
        qtr::log_Add(qtr::SEV_ERROR,
                     qtr::format_Message(
                         L"Size mismatch, the description gives %d rows and %d columns, the file "
                         L"holds %d rows and %d columns: %ls",
                         rows, cols, ds->GetRasterYSize(), ds->GetRasterXSize(), name.c_str()));
        return nullptr;
    }
    const int band_no = info->get_Band();
    const int band_count = ds->GetRasterCount();
    GDALRasterBand* band =
        band_no >= 1 && band_no <= band_count ? ds->GetRasterBand(band_no) : nullptr;
    if (!band) {
        qtr::log_Add(qtr::SEV_ERROR,
                     qtr::format_Message(L"Band %d does not exist in file %ls, which has %d %ls.",
                                         band_no, name.c_str(), band_count,
                                         band_count == 1 ? L"band" : L"bands"));
        return nullptr;
    }
    const std::wstring refusal = metres_refusal(ds, name);
    if (!refusal.empty()) {
        qtr::log_Add(qtr::SEV_ERROR, refusal);
        return nullptr;
    }

    char const* pixel_type = band->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    const bool signed_bytes = pixel_type && std::strcmp(pixel_type, "SIGNEDBYTE") == 0;
    // Types whose values Int32 cannot hold as they are are read as doubles and checked,
    // so that GDAL's conversion neither clamps large classes together nor rounds unseen.
    const GDALDataType type = band->GetRasterDataType();
    const bool checked = !signed_bytes && type != GDT_Byte && type != GDT_UInt16 &&
                         type != GDT_Int16 && type != GDT_Int32;
    int has_band_nodata = 0;
    const double band_nodata = band->GetNoDataValue(&has_band_nodata);
    // A float band holds its no-data value only to float precision.
    const bool single = type == GDT_Float32 || type == GDT_CFloat32;
    auto is_band_nodata = [&](double v) {
        if (std::isnan(band_nodata))
            return std::isnan(v);
        return single ? static_cast<float>(v) == static_cast<float>(band_nodata) : v == band_nodata;
    };

    std::shared_ptr<qtr::ILayer_INT32> layer = new_layer(info, nullptr);
    if (!layer)
        return nullptr;

    const int nodata = info->get_NoDataValue();
    const int background = info->get_BackgroundValue();
    // Whole blocks of rows at a time, as many as fit about BAND_BYTES of buffers: GDAL's
    // cache then holds only the blocks of one band of rows while the layer fills.
    int block_x = 0, block_y = 0;
    band->GetBlockSize(&block_x, &block_y);
    if (block_y < 1)
        block_y = 1;
    const std::int64_t row_bytes =
        std::int64_t(cols) *
        (sizeof(std::int32_t) + (signed_bytes ? 1 : 0) + (checked ? sizeof(double) : 0));
    const int band_rows = static_cast<int>(std::min<std::int64_t>(
        rows,
        std::int64_t(block_y) * std::max<std::int64_t>(1, BAND_BYTES / (row_bytes * block_y))));
    const std::size_t band_cells = static_cast<std::size_t>(band_rows) * cols;
    std::vector<std::int32_t> values(band_cells);
    std::vector<signed char> bytes(signed_bytes ? band_cells : 0u);
    std::vector<double> reals(checked ? band_cells : 0u);
    void* buffer = values.data();
    GDALDataType read_as = GDT_Int32;
    if (signed_bytes) {
        buffer = bytes.data();
        read_as = GDT_Byte;
    } else if (checked) {
        buffer = reals.data();
        read_as = GDT_Float64;
    }
    std::int64_t fractional = 0;
    const std::size_t read_row_bytes = std::size_t(cols) * GDALGetDataTypeSizeBytes(read_as);
    // Rows first..first+count of the file into the buffer from its row `at`.
    auto read = [&](int first, int count, int at) {
        CPLErrorReset();
        return band->RasterIO(GF_Read, 0, first, cols, count,
                              static_cast<char*>(buffer) + std::size_t(at) * read_row_bytes, cols,
                              count, read_as, 0, 0, nullptr) == CE_None;
    };
    // Imports buffer rows [0, count) of the band from file row r0.
    auto import = [&](int r0, int count) {
        qtr::parallel_for(std::size_t(count), SUBSTITUTE_ROWS, qtr::get_ThreadCount(),
                          [&](std::size_t r, std::size_t r_end, unsigned) {
                              std::int32_t* const end = values.data() + r_end * cols;
                              for (std::int32_t* v = values.data() + r * cols; v != end; ++v) {
                                  if (*v == nodata)
                                      *v = -background;
                              }
                          });
        layer->import_Rows(layer->usr_row_bgn() + r0, count, values.data());
    };
    // Converts buffer rows [0, count) and imports them; false after logging a value no
    // class can hold, once the rows before it are in (as a row-by-row load leaves them).
    auto convert = [&](int r0, int count) {
        if (signed_bytes)
            std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(count) * cols, values.begin());
        for (int i = 0; checked && i < count; ++i) {
            for (int c = 0; c < cols; ++c) {
                const std::size_t at = std::size_t(i) * cols + c;
                const double v = reals[at];
                std::int32_t& out = values[at];
                // A cell that is not a number holds no class, whether or not the band
                // declares a no-data value: it is a no-data cell, and not one of the
                // rounded cells either.
                if (std::isnan(v) || (has_band_nodata && is_band_nodata(v))) {
                    out = nodata;
                } else if (v > double(std::numeric_limits<std::int32_t>::max())) {
                    import(r0, i);
                    // Numbered from 0, as the table generator names the same cell.
                    qtr::log_Add(qtr::SEV_ERROR,
                                 qtr::format_Message(L"Value %ls at row %d, column %d is above "
                                                     L"2147483647 and cannot be a class.",
                                                     value_text(v).c_str(), r0 + i, c));
                    return false;
                } else {
                    out = nodata_to_int(v);
                    if (out != nodata && !(std::floor(v) == v))
                        ++fractional;
                }
            }
        }
        import(r0, count);
        return true;
    };
    for (int r0 = 0; r0 < rows; r0 += band_rows) {
        const int count = std::min(band_rows, rows - r0);
        if (!read(r0, count, 0)) {
            // Row by row, so that the failure names its row and the rows before it load.
            // Blocks the failed read left in the cache may be only partly decoded: drop
            // them, so that every row is read from the file again.
            band->FlushCache(false);
            for (int i = 0; i < count; ++i) {
                if (read(r0 + i, 1, i))
                    continue;
                std::wstring msg = last_gdal_message();
                if (!convert(r0, i))
                    return nullptr;
                qtr::log_Add(qtr::SEV_ERROR, qtr::format_Message(L"Cannot read row %d of file: %ls",
                                                                 r0 + i + 1, name.c_str()));
                if (!msg.empty())
                    qtr::log_Add(qtr::SEV_ERROR, msg);
                return nullptr;
            }
        }
        if (!convert(r0, count))
            return nullptr;
        band->FlushCache(false);
    }
    if (fractional > 0)
        qtr::log_Add(qtr::SEV_WARNING,
                     qtr::format_Message(
                         L"%lld cells of %ls hold values that are not whole numbers; each was "
                         L"rounded to the nearest class.",
                         static_cast<long long>(fractional), name.c_str()));
    return layer;
}

void CIODrv_GDAL::TransferAttributes(GDALDatasetH vrt, GDALDatasetH source) {
    mark(311);
    auto* dst = GDALDataset::FromHandle(vrt);
    char const* projection = GDALGetProjectionRef(source);
    if (projection && *projection)
        dst->SetProjection(projection);
    double gt[6];
    if (GDALGetGeoTransform(source, gt) == CE_None)
        dst->SetGeoTransform(gt);
    char const* interleave = GDALGetMetadataItem(source, "INTERLEAVE", "IMAGE_STRUCTURE");
    if (interleave && (m_Row.copy_empty_interleave || *interleave))
        dst->SetMetadataItem("INTERLEAVE", interleave, "IMAGE_STRUCTURE");
    for (char const* domain : {"RPC", "GEOLOCATION"}) {
        char** items = GDALGetMetadata(source, domain);
        if (items)
            dst->SetMetadata(items, domain);
    }
}

template <class Layer>
bool CIODrv_GDAL::save_layer(Layer& layer, std::wstring const& file_name, bool is_float) {
    auto info = layer.get_LayerINFO();
    std::wstring target = file_name.empty() ? std::wstring(info->get_NameEXTERNAL()) : file_name;
    if (target.empty()) {
        qtr::log_Add(qtr::SEV_ERROR, L"Cannot save a dataset without a file name.");
        return false;
    }
    if (!qtr::ends_With(target, FileExt()))
        target += FileExt();

    const std::wstring origin = info->get_FileORG();
    CDataset source = open_read_only(origin);
    if (!source) {
        log_gdal_failure(L"Cannot open file: " + origin);
        return false;
    }
    const int cols = layer.usr_col_end() - layer.usr_col_bgn();
    const int rows = layer.usr_row_end() - layer.usr_row_bgn();
    CDataset vrt(VRTCreate(cols, rows));
    TransferAttributes(vrt.get(), source.get());

    auto* vrt_ds = static_cast<VRTDataset*>(GDALDataset::FromHandle(vrt.get()));
    if (vrt_ds->AddBand(is_float ? GDT_Float32 : GDT_Int32, nullptr) != CE_None) {
        qtr::log_Add(qtr::SEV_ERROR, L"Cannot create output band.");
        return false;
    }
    GDALDriverH driver = GDALGetDriverByName(m_Row.gdal_format);
    if (!driver) {
        qtr::log_Add(qtr::SEV_ERROR,
                     L"GDAL driver not available: " + qtr::from_utf8(m_Row.gdal_format));
        return false;
    }
    auto* band = static_cast<VRTSourcedRasterBand*>(vrt_ds->GetRasterBand(1));
    VRTImageReadFunc reader =
        is_float ? (m_Row.mark_operations ? read_from_layer_flt32 : read_from_layer_flt32_quiet)
                 : (m_Row.mark_operations ? read_from_layer_int32 : read_from_layer_int32_quiet);
    band->AddFuncSource(reader, &layer, static_cast<double>(info->get_NoDataValue()));
    // Float layers are output rasters, whose description names the value of the cells
    // they leave undefined. PCRaster has a missing value of its own and would replace
    // those cells with it.
    if (is_float && std::strcmp(m_Row.gdal_format, "PCRaster") != 0)
        band->SetNoDataValue(static_cast<double>(info->get_NoDataValue()));

    char** options = CSLSetNameValue(nullptr, "COMPRESS", "LZW");
    // GeoTIFF compresses its strips on the threads this one may use; the file is the same.
    std::string const coders = std::to_string(qtr::get_ThreadCount());
    if (std::strcmp(m_Row.gdal_format, "GTiff") == 0 && qtr::get_ThreadCount() > 1)
        options = CSLSetNameValue(options, "NUM_THREADS", coders.c_str());
    CPLErrorReset();
    CDataset out(GDALCreateCopy(driver, qtr::to_utf8(target).c_str(), vrt.get(), TRUE, options,
                                stop_on_signal, nullptr));
    CSLDestroy(options);
    // A write that failed during the copy (a full disk) is an error even when a dataset
    // comes back; warnings (an ignored creation option) are not.
    bool ok = static_cast<bool>(out) && !gdal_failed() && !qtr::save_SignalNoted();
    if (qtr::save_SignalNoted()) {
        // Interrupted: the caller throws the files away and the run reports why.
        out.close();
    } else if (!out) {
        log_gdal_failure(L"Cannot create file: " + target);
    } else if (!ok) {
        log_gdal_failure(L"Cannot write file: " + target);
        out.close();
    } else {
        CPLErrorReset();
        GDALFlushCache(out.get());
        out.close();
        if (gdal_failed()) {
            log_gdal_failure(L"Cannot write file: " + target);
            ok = false;
        }
    }
    return ok;
}

bool CIODrv_GDAL::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                 std::wstring const& file_name, enumDatasetType) {
    mark(309);
    return save_layer(*layer, file_name, true);
}

bool CIODrv_GDAL::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer,
                                 std::wstring const& file_name, enumDatasetType) {
    mark(308);
    return save_layer(*layer, file_name, false);
}

} // namespace qtr_io
