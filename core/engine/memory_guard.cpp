#include "core/engine/memory_guard.h"

#include "core/analysis/landscape.h"
#include "core/engine/batch_sizer.h"
#include "core/services/log.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace qtr {

namespace {

// Measured on generated landscapes: the result row, median and rank arrays of a patch;
// the one class edge index held at a time (12-byte points, their nodes and, while it is
// built on several threads, the nodes of its subtrees); per box cell the byte map and
// spans of the core and gyration passes, and the pair grid's position of every cell in
// the patches' extent.
constexpr std::uint64_t kBytesPerPatch = 200;
constexpr std::uint64_t kBytesPerClassEdgeCell = 22;
constexpr std::uint64_t kBytesPerBoxCell = 9;
constexpr std::uint64_t kBytesPerExtentCell = 4;
// Patches between two looks at the memory during the scan.
constexpr std::size_t kScanCheckStep = std::size_t(1) << 16;

std::wstring mib(std::uint64_t bytes) {
    return std::to_wstring((bytes + (1u << 20) - 1) >> 20);
}

} // namespace

SLandscapeSize measure_Landscape(CLandscape const& land) {
    SLandscapeSize size;
    size.patches = land.m_PatchRecords.size();
    if (!land.m_PatchRecords.empty()) {
        std::vector<CPatch*> all;
        all.reserve(land.m_PatchRecords.size());
        for (auto const& p : land.m_PatchRecords)
            all.push_back(p.get());
        CPatchExtent const e = ExtentOf(all);
        size.extent = static_cast<std::uint64_t>(e.MaxX - e.MinX + 1) *
                      static_cast<std::uint64_t>(e.MaxY - e.MinY + 1);
    }
    // Phase I's threads may each hold one of the widest boxes at once.
    std::size_t const threads = get_ThreadCount();
    std::vector<std::uint64_t> widest; // a min-heap of the largest boxes so far
    std::unordered_map<int32_t, std::uint64_t> class_edge_cells;
    for (auto const& p : land.m_PatchRecords) {
        std::uint64_t& cells = class_edge_cells[p->get_ClassID()];
        cells += p->EdgeCells.size();
        size.class_edge_cells = std::max(size.class_edge_cells, cells);
        std::uint64_t const box = static_cast<std::uint64_t>(p->MaxX - p->MinX + 1) *
                                  static_cast<std::uint64_t>(p->MaxY - p->MinY + 1);
        if (widest.size() < threads) {
            widest.push_back(box);
            std::push_heap(widest.begin(), widest.end(), std::greater<>());
        } else if (box > widest.front()) {
            std::pop_heap(widest.begin(), widest.end(), std::greater<>());
            widest.back() = box;
            std::push_heap(widest.begin(), widest.end(), std::greater<>());
        }
    }
    for (std::uint64_t box : widest)
        size.largest_box += box;
    return size;
}

std::uint64_t estimate_AnalysisNeed(SLandscapeSize const& size) {
    return size.patches * kBytesPerPatch + size.class_edge_cells * kBytesPerClassEdgeCell +
           size.largest_box * kBytesPerBoxCell + size.extent * kBytesPerExtentCell;
}

void require_Memory(std::uint64_t need) {
    auto const mem = read_MemAvailable();
    // A system that cannot tell is not refused.
    if (mem.first == 0 || need <= mem.second)
        return;
    log_Add(SEV_ERROR, L"The analysis of this landscape needs about " + mib(need) +
                           L" MB of memory more; " + mib(mem.second) + L" MB are available.");
    throw std::bad_alloc();
}

std::function<void(std::size_t, std::size_t)> mk_ScanMemoryCheck() {
    auto next = std::make_shared<std::size_t>(kScanCheckStep);
    return [next](std::size_t patches, std::size_t) {
        if (patches < *next)
            return;
        *next = patches + kScanCheckStep;
        // Which class's index will be the largest is not known yet: only what is sure.
        SLandscapeSize size;
        size.patches = patches;
        require_Memory(estimate_AnalysisNeed(size));
    };
}

} // namespace qtr
