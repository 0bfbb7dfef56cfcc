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

void log_line(qtr::enumSeverityLevel level, std::wstring const& text) {
    if (auto log = qtr::get_Log())
        log->Add(level, text);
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

std::shared_ptr<qtr::ILayer_INFO<int>> new_info_int32(IIODrv const& driver) {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(driver.ID(), driver.Name(), L"built-in");
    info->set_FileEXT(driver.FileExt().c_str());
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<float>> new_info_flt32(IIODrv const& driver) {
    auto info = std::make_shared<qtr::CLayer_INFO<float>>(driver.ID(), driver.Name(), L"built-in");
    info->set_FileEXT(driver.FileExt().c_str());
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<float>> clone_info_flt32(qtr::ILayer_INFO<int> const* info) {
    if (!info)
        return nullptr;
    return std::shared_ptr<qtr::ILayer_INFO<float>>(info->get_CloneFLT32());
}

void log_layer_failure(qtr::ILayer_INFO<int> const& info) {
    std::int64_t const nodata = info.get_NoDataValue();
    std::int64_t const background = info.get_BackgroundValue();
    if ((nodata < 0 ? -nodata : nodata) == (background < 0 ? -background : background))
        return;
    log_line(qtr::SEV_ERROR, L"Cannot allocate memory for the input dataset.");
}

bool ends_with(std::wstring const& text, std::wstring const& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace qtr_io
