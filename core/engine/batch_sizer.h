#pragma once

#include <cstdint>
#include <utility>

// Total and free physical memory in bytes; (0, 0) when the system cannot tell.
std::pair<std::uint64_t, std::uint64_t> get_MemINFO();

namespace qtr {

using MemInfoSource = std::pair<std::uint64_t, std::uint64_t> (*)();

// Replaces the memory source of every sizer (tests); null restores the system's.
void set_MemInfoSource(MemInfoSource source);

// Total and available memory in bytes, from the source set for tests or else from the
// system; available counts the page cache the kernel can reclaim, unlike get_MemINFO, and
// is no more than the process's address-space and control-group limits leave it.
std::pair<std::uint64_t, std::uint64_t> read_MemAvailable();

// How many landscape-sized float rasters one moving-window pass may hold.
class CBatchSizer {
public:
    CBatchSizer(int land_rows, int land_cols, int wnd_rows, int wnd_cols)
        : m_LandRows(land_rows), m_LandCols(land_cols), m_WndRows(wnd_rows), m_WndCols(wnd_cols) {}

    // Between 1 and `cap`; throws qtr_exception when not even one raster fits.
    int operator()(int cap) const;

private:
    std::int32_t m_LandRows;
    std::int32_t m_LandCols;
    std::int32_t m_WndRows;
    std::int32_t m_WndCols;
};

} // namespace qtr
