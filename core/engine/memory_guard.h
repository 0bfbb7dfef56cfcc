#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qtr {

class CLandscape;

// What the analysis of a scanned landscape still allocates depends on.
struct SLandscapeSize {
    std::uint64_t patches = 0;
    std::uint64_t class_edge_cells = 0; // edge cells of the class that has the most
    std::uint64_t largest_box = 0;      // cells in the boxes of the widest patches, one a thread
    std::uint64_t extent = 0;           // cells in the box of all patches
};

SLandscapeSize measure_Landscape(CLandscape const& land);

// Bytes that phase I (pair grid, edge index, per-box passes), the class and landscape sums and
// the result rows allocate on top of the scanned records, at their peak.
std::uint64_t estimate_AnalysisNeed(SLandscapeSize const& size);

// Logs the need and the available memory and throws std::bad_alloc when the machine
// cannot give `need` bytes; refusing here beats the kernel's kill half way through.
void require_Memory(std::uint64_t need);

// A check for the scan, called with the patch and edge-cell counts so far: once every
// many patches it requires what the patches found already will need later, so that a
// landscape too fine for the machine stops during the scan.
std::function<void(std::size_t, std::size_t)> mk_ScanMemoryCheck();

} // namespace qtr
