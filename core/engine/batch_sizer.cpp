#include "core/engine/batch_sizer.h"

#include "core/services/log.h"
#include "core/services/qtr_exception.h"

#include <sys/sysinfo.h>

#include <fstream>
#include <sstream>
#include <string>

std::pair<std::uint64_t, std::uint64_t> get_MemINFO() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {0, 0};
    std::uint64_t const unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    return {static_cast<std::uint64_t>(info.totalram) * unit,
            static_cast<std::uint64_t>(info.freeram) * unit};
}

namespace qtr {

namespace {

MemInfoSource& mem_source() {
    static MemInfoSource source = nullptr;
    return source;
}

std::int64_t kib_of(std::int32_t rows, std::int32_t cols) {
    return static_cast<std::int64_t>(rows) * cols * 4 / 1024;
}

} // namespace

void set_MemInfoSource(MemInfoSource source) {
    mem_source() = source;
}

std::pair<std::uint64_t, std::uint64_t> read_MemAvailable() {
    if (mem_source())
        return mem_source()();
    auto const mem = get_MemINFO();
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 13, "MemAvailable:") != 0)
            continue;
        std::istringstream fields(line.substr(13));
        std::uint64_t kib = 0;
        if (fields >> kib)
            return {mem.first, kib * 1024};
        break;
    }
    return mem;
}

int CBatchSizer::operator()(int cap) const {
    auto const mem = mem_source() ? mem_source()() : get_MemINFO();
    std::uint64_t const total = mem.first / 1024;
    std::uint64_t const free = mem.second / 1024;
    log_Add(SEV_INFO, L"Physical memory: " + std::to_wstring(total) + L"k, available: " +
                          std::to_wstring(free) + L"k");
    std::int64_t const land = kib_of(m_LandRows, m_LandCols);
    log_Add(SEV_INFO, L"Landscape size: " + std::to_wstring(m_LandRows) + L" rows, " +
                          std::to_wstring(m_LandCols) + L" columns (" + std::to_wstring(land) +
                          L"k)");
    std::int64_t const window = kib_of(m_WndRows, m_WndCols);
    log_Add(SEV_INFO, L"Window size: " + std::to_wstring(m_WndRows) + L" rows, " +
                          std::to_wstring(m_WndCols) + L" columns (" + std::to_wstring(window) +
                          L"k)");

    std::int64_t n = cap;
    if (land > 0) {
        // Free memory above INT64_MAX KiB does not exist; clamp before going signed.
        std::int64_t const free_kib = free > static_cast<std::uint64_t>(INT64_MAX)
                                          ? INT64_MAX
                                          : static_cast<std::int64_t>(free);
        n = (free_kib - 2 * land) / land;
        if (n > cap)
            n = cap;
    }
    if (n < 1)
        throw qtr_exception(L"", L"Not enough memory for the Moving Windows analysis.");
    log_Add(SEV_INFO, L"Number of outputs per batch: " + std::to_wstring(n));
    return static_cast<int>(n);
}

} // namespace qtr
