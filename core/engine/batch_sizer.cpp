/*
 * Measures the memory a run may use and derives from it how many landscape-sized rasters one pass
 * can hold. A replaceable function pointer, shared through mem_source, overrides the system's
 * figures for both the sizer and read_MemAvailable. Without it the sizer works from the plain free
 * figure of get_MemINFO, while read_MemAvailable starts there, prefers the kernel's own estimate
 * and then caps it by the process's limits. Figures travel in bytes; the sizer turns them into KiB
 * before it counts.
 */
#include "core/engine/batch_sizer.h"

#include "core/services/log.h"
#include "core/services/qtr_exception.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

std::pair<std::uint64_t, std::uint64_t> get_MemINFO() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {0, 0};
    // sysinfo counts in blocks of mem_unit bytes. A unit of 0 is taken as 1, or the total would
    // come out as 0 and look like a failed call.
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

// Rows are widened before the product, so large grids do not overflow 32 bits. The division
// truncates: 1000 by 1000 cells give 3906, and fewer than 256 cells give 0.
std::int64_t kib_of(std::int32_t rows, std::int32_t cols) {
    return static_cast<std::int64_t>(rows) * cols * 4 / 1024;
}

// A file that is missing or does not start with a number gives UINT64_MAX, which the caller takes
// as no figure.
std::uint64_t read_Number(std::string const& path) {
    std::ifstream in(path);
    std::uint64_t v = 0;
    return (in >> v) ? v : UINT64_MAX;
}

// What the process may still allocate under its address-space limit and its control
// group's memory limit, which the machine's free memory does not show: a run in a
// container or under a ulimit is refused early rather than stopped by the kernel.
std::uint64_t room_Within_Limits() {
    // Starts at the maximum and is only ever lowered, so a process without limits leaves the
    // caller's figure as it is.
    std::uint64_t room = UINT64_MAX;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        if (statm >> pages) {
            // The first field of statm is the total virtual size in pages, the quantity RLIMIT_AS
            // restricts.
            std::uint64_t const used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
            std::uint64_t const cap = static_cast<std::uint64_t>(limit.rlim_cur);
            room = std::min(room, cap > used ? cap - used : 0);
        }
    }
    // The control group's limit (version 2, else the memory controller of version 1)
    // and what it holds, less the file cache it would give back first.
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        bool const v2 = line.compare(0, 3, "0::") == 0;
        auto const mark = line.find(":memory:");
        if (!v2 && mark == std::string::npos)
            continue;
        // "0::/a" gives "/sys/fs/cgroup/a"; "5:memory:/a" gives "/sys/fs/cgroup/memory/a", the 8
        // being the length of ":memory:".
        std::string const dir = v2 ? "/sys/fs/cgroup" + line.substr(3)
                                   : "/sys/fs/cgroup/memory" + line.substr(mark + 8);
        // "max" reads as no number: no limit.
        std::uint64_t const cap =
            read_Number(dir + (v2 ? "/memory.max" : "/memory.limit_in_bytes"));
        std::uint64_t used = read_Number(dir + (v2 ? "/memory.current" : "/memory.usage_in_bytes"));
        if (cap == UINT64_MAX || used == UINT64_MAX)
            continue;
        std::ifstream stat(dir + "/memory.stat");
        std::string key;
        std::uint64_t value = 0;
        while (stat >> key >> value)
            if (key == (v2 ? "inactive_file" : "total_inactive_file")) {
                // Usage and statistics are read at different moments, so the cache may exceed the
                // usage; the minimum stops the unsigned value from wrapping.
                used -= std::min(used, value);
                break;
            }
        room = std::min(room, cap > used ? cap - used : 0);
    }
    return room;
}

} // namespace

void set_MemInfoSource(MemInfoSource source) {
    mem_source() = source;
}

std::pair<std::uint64_t, std::uint64_t> read_MemAvailable() {
    if (mem_source())
        return mem_source()();
    // The free figure from here stands when /proc/meminfo has no MemAvailable line.
    auto mem = get_MemINFO();
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 13, "MemAvailable:") != 0)
            continue;
        std::istringstream fields(line.substr(13));
        std::uint64_t kib = 0;
        if (fields >> kib)
            mem.second = kib * 1024;
        break;
    }
    // A total of 0 means the system could not tell, and the limits are then not looked up.
    if (mem.first != 0)
        mem.second = std::min(mem.second, room_Within_Limits());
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
        // Two rasters' worth is held back. With 1000k a raster, 10000k free gives 8, while 2500k
        // gives 0 and ends in the exception below. A raster that rounds to 0k skips this and keeps
        // the cap.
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
