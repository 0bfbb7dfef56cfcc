#include "core/engine/memory_guard.h"

#include "core/analysis/landscape.h"
#include "core/engine/batch_sizer.h"
#include "core/services/log.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace qtr {

namespace {

// Measured on generated landscapes: the result row, median and rank arrays of a patch;
// the one class edge index held at a time (12-byte points and their buckets' bounds, or a
// k-d tree's points and nodes); per box cell the byte map and
// spans of the core and gyration passes, and the pair grid's position of every cell in
// the patches' extent.
constexpr std::uint64_t kBytesPerPatch = 200;
constexpr std::uint64_t kBytesPerClassEdgeCell = 22;
constexpr std::uint64_t kBytesPerBoxCell = 9;
constexpr std::uint64_t kBytesPerExtentCell = 4;
// Patches one thread measures at a time.
constexpr std::size_t kMeasurePart = std::size_t(1) << 16;
// Blocks of the patch store one thread measures at a time.
constexpr std::size_t kMeasureBlocks = 64;
// Classes below this index are counted in a vector.
constexpr int32_t kIndexedClasses = 1 << 16;
// Patches between two looks at the memory during the scan.
constexpr std::size_t kScanCheckStep = std::size_t(1) << 16;

std::wstring mib(std::uint64_t bytes) {
    return std::to_wstring((bytes + (1u << 20) - 1) >> 20);
}

} // namespace

SLandscapeSize measure_Landscape(CLandscape const& land) {
    SLandscapeSize size;
    auto const& records = land.m_PatchRecords;
    std::size_t const n = records.size();
    size.patches = n;
    if (n == 0)
        return size;
    // Phase I's threads may each hold one of the widest boxes at once.
    std::size_t const threads = get_ThreadCount();
    // Millions of patches are measured in parts on the pool; a part keeps its extent, its
    // classes' edge cells and its widest boxes, and the parts are joined afterwards.
    struct Part {
        CPatchExtent extent{
            std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
            std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
        // By class: census indices are small, so most counts go by index.
        std::vector<std::uint64_t> class_edge_cells;
        std::unordered_map<int32_t, std::uint64_t> other_edge_cells;
        std::vector<std::uint64_t> widest; // a min-heap of the largest boxes so far

        void count(int32_t cls, std::uint64_t cells) {
            if (cls < 0 || cls >= kIndexedClasses) {
                other_edge_cells[cls] += cells;
                return;
            }
            std::size_t const k = static_cast<std::size_t>(cls);
            if (k >= class_edge_cells.size())
                class_edge_cells.resize(k + 1, 0);
            class_edge_cells[k] += cells;
        }
    };
    auto keep_widest = [threads](std::vector<std::uint64_t>& widest, std::uint64_t box) {
        if (widest.size() < threads) {
            widest.push_back(box);
            std::push_heap(widest.begin(), widest.end(), std::greater<>());
        } else if (box > widest.front()) {
            std::pop_heap(widest.begin(), widest.end(), std::greater<>());
            widest.back() = box;
            std::push_heap(widest.begin(), widest.end(), std::greater<>());
        }
    };
    auto measure = [&keep_widest](Part& part, CPatch const& p) {
        part.extent.MinX = std::min(part.extent.MinX, p.MinX);
        part.extent.MaxX = std::max(part.extent.MaxX, p.MaxX);
        part.extent.MinY = std::min(part.extent.MinY, p.MinY);
        part.extent.MaxY = std::max(part.extent.MaxY, p.MaxY);
        part.count(p.get_ClassID(), p.EdgeCells.size());
        keep_widest(part.widest, static_cast<std::uint64_t>(p.MaxX - p.MinX + 1) *
                                     static_cast<std::uint64_t>(p.MaxY - p.MinY + 1));
    };
    // Nothing measured depends on the order: when the store holds just the landscape's
    // records, they are read block by block as they lie in memory, not in the class order
    // that jumps between them.
    CPatchStore const* const store = land.records_Store();
    bool const by_blocks = store != nullptr;
    std::size_t const blocks = by_blocks ? store->block_Count() : 0;
    std::size_t const parts = by_blocks ? (blocks + kMeasureBlocks - 1) / kMeasureBlocks
                                        : (n + kMeasurePart - 1) / kMeasurePart;
    std::vector<Part> measured(parts);
    parallel_for(parts, 1, static_cast<unsigned>(threads),
                 [&](std::size_t b, std::size_t e, unsigned) {
                     for (std::size_t k = b; k < e; ++k) {
                         Part& part = measured[k];
                         if (by_blocks) {
                             std::size_t const end = std::min(blocks, (k + 1) * kMeasureBlocks);
                             for (std::size_t block = k * kMeasureBlocks; block < end; ++block) {
                                 CPatch const* first = store->block_Records(block);
                                 for (std::size_t i = 0; i < store->block_Size(block); ++i)
                                     measure(part, first[i]);
                             }
                             continue;
                         }
                         std::size_t const end = std::min(n, (k + 1) * kMeasurePart);
                         for (std::size_t i = k * kMeasurePart; i < end; ++i) {
                             // The records, sorted by class, lie apart in memory.
                             PrefetchAhead(records, i, end);
                             measure(part, *records[i]);
                         }
                     }
                 });
    Part all;
    for (Part const& part : measured) {
        all.extent.MinX = std::min(all.extent.MinX, part.extent.MinX);
        all.extent.MaxX = std::max(all.extent.MaxX, part.extent.MaxX);
        all.extent.MinY = std::min(all.extent.MinY, part.extent.MinY);
        all.extent.MaxY = std::max(all.extent.MaxY, part.extent.MaxY);
        for (std::size_t k = 0; k < part.class_edge_cells.size(); ++k)
            all.count(static_cast<int32_t>(k), part.class_edge_cells[k]);
        for (auto const& [cls, cells] : part.other_edge_cells)
            all.count(cls, cells);
        for (std::uint64_t box : part.widest)
            keep_widest(all.widest, box);
    }
    size.extent = static_cast<std::uint64_t>(all.extent.MaxX - all.extent.MinX + 1) *
                  static_cast<std::uint64_t>(all.extent.MaxY - all.extent.MinY + 1);
    for (std::uint64_t cells : all.class_edge_cells)
        size.class_edge_cells = std::max(size.class_edge_cells, cells);
    for (auto const& [cls, cells] : all.other_edge_cells)
        size.class_edge_cells = std::max(size.class_edge_cells, cells);
    for (std::uint64_t box : all.widest)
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
