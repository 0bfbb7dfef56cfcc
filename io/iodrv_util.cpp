/*
 * Holds the checks and file steps that drivers share. Each check appends to a complaint list under
 * a condition, so one pass can report several problems. open_Grid and close_Grid bracket a save:
 * the writes between them can go unreported, because the stream remembers a failure until it is
 * closed.
 */
#include "io/iodrv_util.h"

#include "core/services/io_services.h"
#include "core/services/layer_int32.h"
#include "core/services/message_format.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"

#include <filesystem>
#include <limits>
#include <system_error>

namespace qtr_io {

bool path_exists(std::wstring const& name) {
    if (name.empty())
        return false;
    std::error_code ec;
    auto status = std::filesystem::status(qtr::to_path(name), ec);
    if (ec)
        return false;
    return std::filesystem::exists(status);
}

void check_exists(qtr::TComplaintList& list, std::wstring const& name) {
    list.append(qtr::SEV_ERROR, qtr::format_Message(L"File does not exist: %ls", name.c_str()),
                !path_exists(name));
}

// The product is taken in 64 bits: 46340 by 46340 is 2,147,395,600 and passes, while 50000 by
// 50000 is 2,500,000,000 and is refused. The sign tests keep two large negative counts, whose
// product is positive, from being called too large.
void check_cell_count(qtr::TComplaintList& list, int rows, int cols) {
    std::int64_t cells = std::int64_t(rows) * std::int64_t(cols);
    list.append(
        qtr::SEV_ERROR,
        qtr::format_Message(L"Dataset too large: %d rows by %d columns exceed 2147483647 cells.",
                            rows, cols),
        rows > 0 && cols > 0 && cells > std::numeric_limits<std::int32_t>::max());
}

std::shared_ptr<qtr::ILayer_INT32> new_layer(std::shared_ptr<qtr::ILayer_INFO<int>> const& info,
                                             std::shared_ptr<qtr::ISession> const& session) {
    std::shared_ptr<qtr::ILayer_INT32> layer =
        session ? session->IO_Services()->Mk_LayerINT32(info) : qtr::Mk_LayerINT32(info);
    if (layer)
        return layer;
    // No-data and background sharing a magnitude is the census's own message, not a lack
    // of memory.
    std::int64_t const nodata = info->get_NoDataValue();
    std::int64_t const background = info->get_BackgroundValue();
    // Compared in 64 bits so that negating the smallest int cannot overflow. With -9999 and 9999
    // the magnitudes match, so no memory error is logged, but the result is still empty.
    if ((nodata < 0 ? -nodata : nodata) != (background < 0 ? -background : background))
        qtr::log_Add(qtr::SEV_ERROR, L"Cannot allocate memory for the input dataset.");
    return layer;
}

bool open_Grid(std::ofstream& out, std::wstring const& target) {
    // Binary mode matters on Windows, where text mode would turn a cell byte 0A into 0D 0A.
    out.open(qtr::to_path(target), std::ios::binary | std::ios::trunc);
    if (out)
        return true;
    qtr::log_Add(qtr::SEV_ERROR, L"Cannot create file: " + target);
    return false;
}

bool close_Grid(std::ofstream& out, std::wstring const& target) {
    // Closing flushes what is still buffered, so a full disk may show up only now. It does not
    // clear earlier failures, so the test covers the row writes too.
    out.close();
    if (!out.fail())
        return true;
    qtr::log_Add(qtr::SEV_ERROR, L"Cannot write file: " + target);
    return false;
}

qtr::TComplaintList check_headerless(qtr::ILayer_INFO<int> const& info) {
    qtr::TComplaintList list;
    const std::wstring name = info.get_NameEXTERNAL();
    const int rows = info.get_RowCount();
    const int cols = info.get_ColCount();
    const double cell_size = info.get_CellSize();
    check_exists(list, name);
    list.append(qtr::SEV_ERROR, qtr::format_Message(L"Invalid number of rows: %d", rows), rows < 1);
    list.append(qtr::SEV_ERROR, qtr::format_Message(L"Invalid number of columns: %d", cols),
                cols < 1);
    list.append(qtr::SEV_ERROR, qtr::format_Message(L"Invalid cell size: %.3f", cell_size),
                cell_size <= 0);
    // Ignores sizes below 1, so a 0 by 10 grid draws only the row complaint.
    check_cell_count(list, rows, cols);
    return list;
}

} // namespace qtr_io
