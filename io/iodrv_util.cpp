#include "io/iodrv_util.h"

#include "core/services/wide_narrow.h"

#include <cstdarg>
#include <cwchar>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace qtr_io {

std::wstring wformat(wchar_t const* pattern, ...) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, pattern);
        int n = std::vswprintf(buffer.data(), buffer.size(), pattern, args);
        va_end(args);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(n));
        // vswprintf reports a short buffer only by failing: grow and retry.
        if (buffer.size() > (1u << 24))
            return std::wstring(pattern);
        buffer.resize(buffer.size() * 4);
    }
}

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
    list.append(qtr::SEV_ERROR, wformat(L"File does not exist: %ls", name.c_str()),
                !path_exists(name));
}

void check_cell_count(qtr::TComplaintList& list, int rows, int cols) {
    std::int64_t cells = std::int64_t(rows) * std::int64_t(cols);
    list.append(
        qtr::SEV_ERROR,
        wformat(L"Dataset too large: %d rows by %d columns exceed 2147483647 cells.", rows, cols),
        rows > 0 && cols > 0 && cells > std::numeric_limits<std::int32_t>::max());
}

qtr::TComplaintList check_headerless(qtr::ILayer_INFO<int> const& info) {
    qtr::TComplaintList list;
    const std::wstring name = info.get_NameEXTERNAL();
    const int rows = info.get_RowCount();
    const int cols = info.get_ColCount();
    const double cell_size = info.get_CellSize();
    check_exists(list, name);
    list.append(qtr::SEV_ERROR, wformat(L"Invalid number of rows: %d", rows), rows < 1);
    list.append(qtr::SEV_ERROR, wformat(L"Invalid number of columns: %d", cols), cols < 1);
    list.append(qtr::SEV_ERROR, wformat(L"Invalid cell size: %.3f", cell_size), cell_size <= 0);
    check_cell_count(list, rows, cols);
    return list;
}

} // namespace qtr_io
