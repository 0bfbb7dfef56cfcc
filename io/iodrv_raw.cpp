/*
 * Loads and saves grids that are nothing but cell values, row after row, so their dimensions have
 * to come from the layer description. A load validates the description, makes an empty layer,
 * reads the needed bytes in one go and imports them row by row. A save exports one row at a time,
 * encodes it and writes it. Integer cells go through CRawFileIO with the width of T, while float
 * layers take a separate path that does not depend on T.
 */
#include "io/iodrv_raw.h"

#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/message_format.h"
#include "core/services/session.h"
#include "core/services/ui.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_util.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

namespace qtr {

namespace {

// Little-endian two's complement, independent of the host's byte order.
template <class T> std::int32_t decode_cell(unsigned char const* p) {
    std::uint32_t u = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k)
        u |= std::uint32_t(p[k]) << (8 * k);
    // Sign extension for cells narrower than 32 bits. The 16-bit bytes FE FF give 0xFFFE; bit 15
    // is set, so the upper half is filled with ones and the result is -2. The size test also keeps
    // a 4-byte cell from being shifted by 32, which is undefined for a 32-bit value.
    if (sizeof(T) < 4 && (u & (std::uint32_t(1) << (8 * sizeof(T) - 1))))
        u |= ~std::uint32_t(0) << (8 * sizeof(T));
    return static_cast<std::int32_t>(u);
}

// Keeps just the low bytes of v, so the caller has to check the range first: 300 in an 8-bit cell
// would come back as 44.
template <class T> void encode_cell(std::int32_t v, unsigned char* p) {
    auto u = static_cast<std::uint32_t>(v);
    for (std::size_t k = 0; k < sizeof(T); ++k)
        p[k] = static_cast<unsigned char>((u >> (8 * k)) & 0xFF);
}

// The error code form keeps a failed removal from throwing, so the caller can go on to log its own
// reason.
void remove_quietly(std::wstring const& name) {
    std::error_code ec;
    std::filesystem::remove(to_path(name), ec);
}

} // namespace

template <class T>
CRawFileIO<T>::CRawFileIO(std::shared_ptr<ILayer_INT32> layer, std::wstring file_name,
                          std::int32_t rows, std::int32_t cols)
    : m_Layer(std::move(layer)), m_FileName(std::move(file_name)), m_RowCount(rows),
      m_ColCount(cols) {}

// The layer is not touched until enough bytes have been read, so a short file leaves it as it was.
// The row and column counts must match the layer's user area: the buffer is sized from the counts,
// but the import loop walks the layer's rows.
template <class T> std::shared_ptr<ILayer_INT32> CRawFileIO<T>::load() {
    constexpr std::int64_t w = sizeof(T);
    // Widened before multiplying, because the byte count can pass 32 bits even when the cell count
    // does not: 2,000,000,000 cells of four bytes take 8,000,000,000 bytes.
    const std::int64_t n = std::int64_t(m_RowCount) * std::int64_t(m_ColCount);
    std::ifstream in(to_path(m_FileName), std::ios::binary);
    if (!in) {
        qtr::log_Add(SEV_ERROR, L"Cannot open file: " + m_FileName);
        return nullptr;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(n * w));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::int64_t got = in.gcount();
    // The message counts whole cells: 7 bytes read for a 16-bit grid are reported as 3 elements.
    if (got < n * w) {
        qtr::log_Add(SEV_ERROR, qtr::format_Message(
                                    L"Size mismatch, expecting %lld elements, found only %lld.",
                                    static_cast<long long>(n), static_cast<long long>(got / w)));
        return nullptr;
    }
    // The flags are cleared first because a stream in a failed state ignores the seek and tellg
    // then returns -1. The offset at the end is the file length.
    in.clear();
    in.seekg(0, std::ios::end);
    const std::int64_t length = in.tellg();
    if (length > n * w) {
        qtr::log_Add(
            SEV_WARNING,
            qtr::format_Message(
                L"Size mismatch, expecting %lld elements, found %lld [discarding extra elements].",
                static_cast<long long>(n), static_cast<long long>(length / w)));
    }
    in.close();

    std::vector<std::int32_t> row(static_cast<std::size_t>(m_ColCount));
    std::int64_t cell = 0;
    // The cell index runs on across rows, as the file has no padding between them: with 3 columns
    // the second row starts at cell 3.
    for (int r = m_Layer->usr_row_bgn(); r < m_Layer->usr_row_end(); ++r) {
        for (auto& v : row)
            v = decode_cell<T>(bytes.data() + w * cell++);
        m_Layer->import_Row(r, row.data());
    }
    return m_Layer;
}

// Values are checked while their row is being encoded, so earlier rows may already be in the file
// when a misfit turns up.
template <class T> bool CRawFileIO<T>::write() {
    std::ofstream out;
    if (!qtr_io::open_Grid(out, m_FileName))
        return false;
    // A negative count converted to an unsigned size would be enormous, so it is held at zero.
    const auto cols = static_cast<std::size_t>(m_ColCount > 0 ? m_ColCount : 0);
    std::vector<std::int32_t> row(cols);
    std::vector<unsigned char> bytes(cols * sizeof(T));
    // Testing the stream with each row ends the loop soon after a failed write; the failure state
    // persists, and close_Grid reports it.
    for (int r = m_Layer->usr_row_bgn(); r < m_Layer->usr_row_end() && out; ++r) {
        m_Layer->export_Row(r, row.data());
        for (std::size_t c = 0; c < cols; ++c) {
            const std::int32_t v = row[c];
            // An 8-bit cell takes -128 to 127 and a 16-bit cell -32768 to 32767; for 32-bit cells
            // the test cannot fire.
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
                // Closed before removal, because Windows does not normally delete a file that is
                // still open.
                out.close();
                remove_quietly(m_FileName);
                qtr::log_Add(
                    SEV_ERROR,
                    qtr::format_Message(L"Value %d does not fit a %d-bit cell, file not saved: %ls",
                                        v, int(8 * sizeof(T)), m_FileName.c_str()));
                return false;
            }
            encode_cell<T>(v, bytes.data() + c * sizeof(T));
        }
        out.write(reinterpret_cast<char const*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    return qtr_io::close_Grid(out, m_FileName);
}

// The member definitions are in this source file, so each cell type used elsewhere must be
// instantiated here to link.
template class CRawFileIO<signed char>;
template class CRawFileIO<short>;
template class CRawFileIO<int>;

} // namespace qtr

namespace qtr_io {

namespace {

// Float layers: one 4-byte little-endian IEEE value per cell, whatever the driver.
bool write_float_grid(qtr::ILayer_FLT32 const& layer, std::wstring const& target) {
    std::ofstream out;
    if (!open_Grid(out, target))
        return false;
    const int width = layer.usr_col_end() - layer.usr_col_bgn();
    const auto cols = static_cast<std::size_t>(width > 0 ? width : 0);
    std::vector<float> row(cols);
    std::vector<unsigned char> bytes(cols * 4);
    // The four-byte copy below and the file format both depend on this.
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "IEEE floats");
    for (int r = layer.usr_row_bgn(); r < layer.usr_row_end() && out; ++r) {
        layer.export_Row(r, row.data());
        for (std::size_t c = 0; c < cols; ++c) {
            // The bits are copied to an integer so that shifts can order the bytes without
            // breaking aliasing rules. 1.0f is 0x3F800000 and is written as 00 00 80 3F.
            std::uint32_t u = 0;
            std::memcpy(&u, &row[c], 4);
            for (int k = 0; k < 4; ++k)
                bytes[c * 4 + k] = static_cast<unsigned char>((u >> (8 * k)) & 0xFF);
        }
        out.write(reinterpret_cast<char const*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    return close_Grid(out, target);
}

} // namespace

template <class T>
std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_RawGrid<T>::Dataset_Select(std::shared_ptr<qtr::IUI> ui,
                                  std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    std::wstring path = CIODrv_BASE::Dataset_Select(ui);
    // No path chosen leaves the description unchanged.
    if (path.empty())
        return info;
    info->set_NameEXTERNAL(path.c_str());
    // Complaints are only logged here; the description goes back with its new name even when a
    // check fails. Dataset_Load repeats the checks and does refuse.
    ValidateDatasetDescriptor(info).log_all();
    return info;
}

template <class T>
std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_RawGrid<T>::Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    // With no header, the file has nothing to refresh the description from.
    return info;
}

template <class T>
qtr::TComplaintList
CIODrv_RawGrid<T>::ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return check_headerless(*info);
}

template <class T>
std::shared_ptr<qtr::ILayer_INT32>
CIODrv_RawGrid<T>::Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,
                                std::shared_ptr<qtr::ISession> session) {
    // Must come before the reader is built: it guarantees at least one row and one column, which
    // the buffer size relies on.
    qtr::TComplaintList complaints = ValidateDatasetDescriptor(info);
    if (!complaints.empty()) {
        complaints.log_all();
        return nullptr;
    }
    std::shared_ptr<qtr::ILayer_INT32> layer = new_layer(info, session);
    if (!layer)
        return nullptr;
    qtr::CRawFileIO<T> reader(layer, info->get_NameEXTERNAL(), info->get_RowCount(),
                              info->get_ColCount());
    return reader.load();
}

template <class T>
bool CIODrv_RawGrid<T>::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer,
                                       std::wstring const& file_name, enumDatasetType) {
    // An empty file name means saving to the file the description names. The dimensions passed on
    // come from the layer's user area, not from the description.
    std::wstring target =
        file_name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : file_name;
    qtr::CRawFileIO<T> writer(layer, target, layer->usr_row_end() - layer->usr_row_bgn(),
                              layer->usr_col_end() - layer->usr_col_bgn());
    return writer.write();
}

template <class T>
bool CIODrv_RawGrid<T>::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                       std::wstring const& file_name, enumDatasetType) {
    std::wstring target =
        file_name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : file_name;
    return write_float_grid(*layer, target);
}

template class CIODrv_RawGrid<signed char>;
template class CIODrv_RawGrid<short>;
template class CIODrv_RawGrid<int>;

std::shared_ptr<qtr::ILayer_INFO<int>> CIODrv_Raw08BIT::Mk_LayerInfoINT32() {
    auto info = CIODrv_RawGrid<signed char>::Mk_LayerInfoINT32();
    // Both values fit a signed byte and differ in magnitude, since layer_Refusal turns down a
    // description whose no-data and background share one.
    info->set_NoDataValue(127);
    info->set_BackgroundValue(99);
    return info;
}

} // namespace qtr_io
