#include "core/analysis/landscape.h"

#include "core/analysis/edge_index.h"
#include "core/analysis/far_search.h"
#include "core/analysis/pair_search.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {
// Patches a worker takes at a time in the search between patches.
constexpr std::size_t kPairChunk = 256;
// Patches a worker takes at a time in the search for nearest neighbours beyond the disc.
constexpr std::size_t kFarChunk = 16;
// Patches a worker takes at a time in the pass over each patch's own measures.
constexpr std::size_t kOwnMeasuresChunk = 64;
// The most values the classes' contrast rows may hold together (16 MB).
constexpr std::size_t kContrastRowValues = std::size_t(1) << 21;
// Patches a thread takes at a time in the passes over the whole list, and blocks of the
// patch store.
constexpr std::size_t kListPart = std::size_t(1) << 16;
constexpr std::size_t kStoreBlocks = 64;
// Patches a part of the sort by class holds, and the widest range of class ids it counts.
constexpr std::size_t kSortPart = std::size_t(1) << 16;
constexpr int64_t kSortKeys = 4096;

// Positions of the patches in the order the scan found them (by id), so that patches whose
// boxes share the layer's rows follow each other; the list's own order when the ids are
// not one to n.
std::vector<uint32_t> scan_order(std::vector<CPatch*> const& patches, unsigned threads) {
    std::size_t const n = patches.size();
    std::vector<int32_t> ids(n);
    parallel_for((n + kListPart - 1) / kListPart, 1, threads,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     std::size_t const end = std::min(n, e * kListPart);
                     for (std::size_t i = b * kListPart; i < end; ++i) {
                         PrefetchAhead(patches, i, end);
                         ids[i] = patches[i]->PatchID;
                     }
                 });
    std::vector<uint32_t> order(n, static_cast<uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        int64_t const id = ids[i];
        if (id < 1 || id > static_cast<int64_t>(n) ||
            order[static_cast<std::size_t>(id - 1)] != n) {
            for (std::size_t k = 0; k < n; ++k)
                order[k] = static_cast<uint32_t>(k);
            break;
        }
        order[static_cast<std::size_t>(id - 1)] = static_cast<uint32_t>(i);
    }
    return order;
}

// A walk over positions in an order of its own meets the list's entries and the records
// apart in memory, each waiting for the one before: the entry twice kWalkAhead places on,
// the record kWalkAhead on and its first edge cells half as far are asked for ahead.
constexpr std::size_t kWalkAhead = 8;
[[gnu::always_inline]] inline void prefetch_Walk(std::vector<CPatch*> const& patches,
                                                 std::vector<uint32_t> const& walk, std::size_t q) {
    std::size_t const n = walk.size();
    if (q + 2 * kWalkAhead < n)
        __builtin_prefetch(&patches[walk[q + 2 * kWalkAhead]]);
    if (q + kWalkAhead < n)
        PrefetchRecord(*patches[walk[q + kWalkAhead]]);
    if (q + kWalkAhead / 2 < n)
        patches[walk[q + kWalkAhead / 2]]->EdgeCells.prefetch();
}

// Columns of a strip of the pair search. Searched strip by strip, each strip in scan order,
// the rows of the pair grid and the layer that a row of patches reads stay in the cache
// for the next rows; in scan order across the whole layer they would not.
constexpr int32_t kStripCols = 512;

// The counts of a stable counting sort by parts, at[part * keys + key], made the places
// where each part's first patch of each key goes: key by key, each part after the earlier
// parts.
void place_Parts(std::vector<std::size_t>& at, std::size_t parts, std::size_t keys) {
    std::size_t next = 0;
    for (std::size_t k = 0; k < keys; ++k)
        for (std::size_t part = 0; part < parts; ++part) {
            std::size_t const count = at[part * keys + k];
            at[part * keys + k] = next;
            next += count;
        }
}

// A stable counting sort by class on the pool: millions of patches, a few classes. Each
// part of the list places its patches after those of the earlier parts, class by class.
// Not counted when the ids span too many keys.
struct CClassPlaces {
    std::vector<std::size_t> at;
    std::size_t parts = 0, keys = 0;
    int32_t lo = 0;
    bool counted = false;
};

template <class Body> void each_SortPart(std::size_t n, unsigned threads, Body&& body) {
    std::size_t const parts = (n + kSortPart - 1) / kSortPart;
    parallel_for(parts, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t part = b; part < e; ++part)
            body(part, part * kSortPart, std::min(n, (part + 1) * kSortPart));
    });
}

CClassPlaces count_ByClass(std::vector<int32_t> const& ids, unsigned threads) {
    CClassPlaces places;
    std::size_t const n = ids.size();
    if (n == 0)
        return places;
    places.parts = (n + kSortPart - 1) / kSortPart;
    std::vector<std::pair<int32_t, int32_t>> range(places.parts);
    each_SortPart(n, threads, [&](std::size_t part, std::size_t b, std::size_t e) {
        int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
        for (std::size_t i = b; i < e; ++i) {
            lo = std::min(lo, ids[i]);
            hi = std::max(hi, ids[i]);
        }
        range[part] = {lo, hi};
    });
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
    for (auto const& r : range) {
        lo = std::min(lo, r.first);
        hi = std::max(hi, r.second);
    }
    if (int64_t(hi) - lo >= kSortKeys)
        return places;
    places.lo = lo;
    places.keys = static_cast<std::size_t>(int64_t(hi) - lo + 1);
    places.at.assign(places.parts * places.keys, 0);
    each_SortPart(n, threads, [&](std::size_t part, std::size_t b, std::size_t e) {
        std::size_t* count = places.at.data() + part * places.keys;
        for (std::size_t i = b; i < e; ++i)
            ++count[static_cast<std::size_t>(ids[i] - lo)];
    });
    place_Parts(places.at, places.parts, places.keys);
    places.counted = true;
    return places;
}

// Calls put(i, place) with the place of every i in the sorted order.
template <class Put>
void place_ByClass(CClassPlaces& places, std::vector<int32_t> const& ids, unsigned threads,
                   Put&& put) {
    each_SortPart(ids.size(), threads, [&](std::size_t part, std::size_t b, std::size_t e) {
        std::size_t* place = places.at.data() + part * places.keys;
        for (std::size_t i = b; i < e; ++i)
            put(i, place[static_cast<std::size_t>(ids[i] - places.lo)]++);
    });
}

// `order` (positions in scan order) arranged by strips of the patches' first column; empty
// when they all lie in one strip. A stable counting sort on the pool, each part of `order`
// placing its patches after those of the earlier parts, strip by strip: the records lie all
// over memory.
std::vector<uint32_t> strip_order(std::vector<CPatch*> const& patches,
                                  std::vector<uint32_t> const& order, unsigned threads) {
    std::size_t const n = order.size();
    std::size_t const parts = (n + kListPart - 1) / kListPart;
    auto each_part = [&](auto&& body) {
        parallel_for(parts, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
            for (std::size_t part = b; part < e; ++part)
                body(part, part * kListPart, std::min(n, (part + 1) * kListPart));
        });
    };
    std::vector<std::pair<int32_t, int32_t>> range(
        parts, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()});
    each_part([&](std::size_t part, std::size_t b, std::size_t e) {
        for (std::size_t q = b; q < e; ++q) {
            int32_t const x = patches[order[q]]->MinX;
            range[part].first = std::min(range[part].first, x);
            range[part].second = std::max(range[part].second, x);
        }
    });
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = std::numeric_limits<int32_t>::min();
    for (auto const& r : range) {
        lo = std::min(lo, r.first);
        hi = std::max(hi, r.second);
    }
    if (n == 0 || int64_t(hi) - lo < kStripCols)
        return {};
    std::size_t const strips = static_cast<std::size_t>((int64_t(hi) - lo) / kStripCols) + 1;
    auto strip_of = [&](uint32_t i) {
        return static_cast<std::size_t>((int64_t(patches[i]->MinX) - lo) / kStripCols);
    };
    std::vector<std::size_t> at(parts * strips, 0);
    each_part([&](std::size_t part, std::size_t b, std::size_t e) {
        std::size_t* count = at.data() + part * strips;
        for (std::size_t q = b; q < e; ++q)
            ++count[strip_of(order[q])];
    });
    place_Parts(at, parts, strips);
    std::vector<uint32_t> out(n);
    each_part([&](std::size_t part, std::size_t b, std::size_t e) {
        std::size_t* place = at.data() + part * strips;
        for (std::size_t q = b; q < e; ++q)
            out[place[strip_of(order[q])]++] = order[q];
    });
    return out;
}

// The first position of every run of one class in the list.
std::vector<std::size_t> run_starts(std::vector<CPatch*> const& patches, unsigned threads) {
    std::size_t const n = patches.size();
    std::size_t const parts = (n + kListPart - 1) / kListPart;
    std::vector<std::vector<std::size_t>> found(parts);
    parallel_for(parts, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t part = b; part < e; ++part) {
            std::size_t const first = part * kListPart;
            int32_t prev = first ? patches[first - 1]->get_ClassID() : 0;
            std::size_t const end = std::min(n, first + kListPart);
            for (std::size_t i = first; i < end; ++i) {
                PrefetchAhead(patches, i, end);
                int32_t const id = patches[i]->get_ClassID();
                if (i == 0 || id != prev)
                    found[part].push_back(i);
                prev = id;
            }
        }
    });
    std::vector<std::size_t> starts;
    for (auto const& part : found)
        starts.insert(starts.end(), part.begin(), part.end());
    return starts;
}
} // namespace

void CLandscapeDATA::Reset(bool all) {
    double const back_border = m_BackBorderLength;
    double const back_contrast = m_BackContrast;
    double const border_patches = m_BorderPatchCount;
    *this = CLandscapeDATA();
    if (!all) {
        m_BackBorderLength = back_border;
        m_BackContrast = back_contrast;
        m_BorderPatchCount = border_patches;
    }
}

CLandscape::CLandscape(std::shared_ptr<CClassInfo const> distro, CProgressHooks progress)
    : m_Median(&m_PatchList), m_ClassInfo(std::move(distro)), m_Progress(std::move(progress)) {}

CClass* CLandscape::find_Class(int32_t idx) const {
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_ClassSlot.size())
        return nullptr;
    std::size_t slot = m_ClassSlot[static_cast<std::size_t>(idx)];
    return slot ? m_Classes[slot - 1].get() : nullptr;
}

void CLandscape::reg_Class(int32_t idx, bool in_landscape) {
    if (CClass* c = find_Class(idx)) {
        if (in_landscape && !c->m_IsLandscape) {
            c->m_IsLandscape = true;
            ++m_LandscapeClassCount;
        }
        return;
    }
    if (in_landscape)
        ++m_LandscapeClassCount;
    auto record = std::make_shared<CClass>(idx, m_ClassInfo);
    record->m_DISTRO = m_DISTRO;
    record->m_IsLandscape = in_landscape;
    m_Classes.push_back(std::move(record));
    if (idx >= 0) {
        if (static_cast<std::size_t>(idx) >= m_ClassSlot.size())
            m_ClassSlot.resize(static_cast<std::size_t>(idx) + 1, 0);
        m_ClassSlot[static_cast<std::size_t>(idx)] = m_Classes.size();
    }
}

void CLandscape::reg_Patches(std::vector<CPatch*> patches) {
    std::size_t const n = patches.size();
    std::size_t const before = m_PatchRecords.size();
    if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - before)
        throw std::range_error("patch count out of range");
    unsigned const threads = n >= kListPart ? get_ThreadCount() : 1;
    std::vector<int32_t> classes(n);
    parallel_for((n + kListPart - 1) / kListPart, 1, threads,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     for (std::size_t i = b * kListPart; i < std::min(n, e * kListPart); ++i)
                         classes[i] = patches[i]->get_ClassID();
                 });
    std::vector<std::size_t> per_class;
    for (int32_t id : classes) {
        std::size_t const idx = static_cast<std::size_t>(std::max(id, 0));
        if (idx >= per_class.size())
            per_class.resize(idx + 1, 0);
        ++per_class[idx];
    }
    for (std::size_t idx = 0; idx < per_class.size(); ++idx)
        if (CClass* c = per_class[idx] ? find_Class(static_cast<int32_t>(idx)) : nullptr)
            c->m_Patches.reserve(c->m_Patches.size() + per_class[idx]);
    for (std::size_t i = 0; i < n; ++i)
        if (CClass* c = find_Class(classes[i]))
            c->reg_Patch(patches[i]);
    // Each list is made once at its size: grown or sorted afterwards, a list of millions
    // would take fresh pages for every copy.
    CClassPlaces places = before == 0 ? count_ByClass(classes, threads) : CClassPlaces{};
    if (places.counted) {
        m_PatchRecords.resize(n);
        place_ByClass(places, classes, threads, [&](std::size_t i, std::size_t at) {
            m_PatchRecords[at] = std::shared_ptr<CPatch>(m_PatchStore, patches[i]);
        });
    } else {
        m_PatchRecords.reserve(before + n);
        for (CPatch* p : patches)
            m_PatchRecords.emplace_back(m_PatchStore, p);
        SortPatches();
    }
    if (m_PatchList.empty()) {
        m_PatchList = std::move(patches);
    } else {
        m_PatchList.insert(m_PatchList.end(), patches.begin(), patches.end());
    }
}

void CLandscape::release_EdgeCells() {
    // Each patch empties its own list: millions of them, on the pool. When the store holds
    // just the landscape's records, they are taken block by block as they lie in memory.
    std::size_t const n = m_PatchRecords.size();
    unsigned const threads = n >= kListPart ? get_ThreadCount() : 1;
    if (CPatchStore* const held = records_Store()) {
        CPatchStore& store = *held;
        std::size_t const blocks = store.block_Count();
        parallel_for(blocks, kStoreBlocks, threads, [&](std::size_t b, std::size_t e, unsigned) {
            for (std::size_t k = b; k < e; ++k) {
                CPatch* const first = store.block_Records(k);
                for (std::size_t i = 0; i < store.block_Size(k); ++i)
                    first[i].EdgeCells.clear();
            }
        });
    } else {
        parallel_for((n + kListPart - 1) / kListPart, 1, threads,
                     [&](std::size_t b, std::size_t e, unsigned) {
                         std::size_t const end = std::min(n, e * kListPart);
                         for (std::size_t i = b * kListPart; i < end; ++i) {
                             PrefetchAhead(m_PatchRecords, i, end);
                             m_PatchRecords[i]->EdgeCells.clear();
                         }
                     });
    }
    if (m_PatchStore)
        m_PatchStore->release_EdgeCells();
}

void CLandscape::SortPatches() {
    std::size_t const n = m_PatchRecords.size();
    if (n < 2)
        return;
    unsigned const threads = get_ThreadCount();
    std::vector<int32_t> ids(n);
    parallel_for((n + kSortPart - 1) / kSortPart, 1, threads,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     for (std::size_t i = b * kSortPart; i < std::min(n, e * kSortPart); ++i)
                         ids[i] = m_PatchRecords[i]->get_ClassID();
                 });
    CClassPlaces places = count_ByClass(ids, threads);
    if (!places.counted) {
        std::stable_sort(
            m_PatchRecords.begin(), m_PatchRecords.end(),
            [](auto const& a, auto const& b) { return a->get_ClassID() < b->get_ClassID(); });
        return;
    }
    decltype(m_PatchRecords) sorted(n);
    place_ByClass(places, ids, threads, [&](std::size_t i, std::size_t at) {
        sorted[at] = std::move(m_PatchRecords[i]);
    });
    m_PatchRecords.swap(sorted);
}

int32_t CLandscape::get_FullClassCount(bool with_background) const {
    int32_t n = static_cast<int32_t>(m_Classes.size());
    return with_background ? n : n - 1;
}

double CLandscape::SearchRadiusCells(CGridView const& layer, double radius_m) {
    double r = radius_m / layer.cell_size;
    return std::min(r, layer.diagonal());
}

int CLandscape::Prepare(CGridView const& layer, CPhaseOneSettings const& st,
                        CPhaseOneTables const& tables) {
    if ((st.core && !tables.edge_depth) || (st.contrast && !tables.contrast) ||
        (st.similarity && !tables.similarity))
        throw std::logic_error("phase I needs a class table that is not loaded");

    double const R = SearchRadiusCells(layer, st.search_radius);
    m_TotalContrastBorder = 0.0;
    std::size_t const n = m_PatchRecords.size();
    m_Progress.range(0, 2 * static_cast<int64_t>(n));
    m_Progress.message(L"Processing landscape: phase I (patch level analysis).");

    for (auto& c : m_Classes) {
        c->m_JoinedKnown = false;
        c->m_SidesKnown = false;
    }
    std::vector<CPatch*> patches(n);
    for (std::size_t i = 0; i < n; ++i)
        patches[i] = m_PatchRecords[i].get();

    bool const pairs = st.proximity || st.similarity;
    // Two distinct patches are at least one cell apart: a radius below 1 joins nothing.
    bool const in_radius_possible = pairs && R >= 1.0;
    // Candidate bound: every squared distance whose root is within R, and a few more;
    // the exact test is made on the smallest squared distance of each pair.
    int64_t const bound = in_radius_possible ? static_cast<int64_t>(std::floor(R * R)) + 2 : 0;
    // The threshold as the consolidation divides it, so that its count is taken up.
    double const threshold = st.threshold / layer.cell_size;

    // Measures of one patch alone, then those between patches. Each patch's own measures
    // read only the grid and write only the patch, so they are spread over threads, each
    // with its scratch; the border total is summed afterwards in patch order.
    bool const own = st.gyration || st.core || st.contrast || st.circle;
    m_CircumKnown = false;
    // Patches whose boxes share the layer's rows follow each other in this order.
    std::vector<uint32_t> order = scan_order(patches, get_ThreadCount());
    // Strip by strip, the layer's rows around a patch are still in the cache for the next.
    std::vector<uint32_t> strips =
        own ? strip_order(patches, order, get_ThreadCount()) : std::vector<uint32_t>();
    if (own) {
        std::vector<uint32_t> const& walked = strips.empty() ? order : strips;
        unsigned const threads = get_ThreadCount();
        std::vector<CBoxScratch> scratch(threads);
        std::vector<double> border(st.contrast ? n : 0);
        // Every class's contrast row, when the rows are small. A class the table does not
        // hold has none: its patches ask the table, which refuses them as before.
        std::vector<CContrastRow> rows;
        if (st.contrast) {
            int32_t const tabled = tables.contrast->idx_end();
            int32_t const classes =
                tabled > 0 ? std::min(tabled, m_ClassInfo->idx_end()) : m_ClassInfo->idx_end();
            if (classes > 0 && CContrastRow::values_For(*tables.contrast, *m_ClassInfo) *
                                       static_cast<std::size_t>(classes) <=
                                   kContrastRowValues)
                for (int32_t d = 0; d < classes; ++d)
                    rows.emplace_back(d, *tables.contrast, *m_ClassInfo);
        }
        // The sides the class records count are read here too, with the box's cells at
        // hand: by worker, by the patch's class.
        std::vector<std::vector<std::vector<int64_t>>> sides(threads);
        auto sides_of = [&](unsigned worker, int32_t cls) -> std::vector<int64_t>& {
            std::vector<std::vector<int64_t>>& mine = sides[worker];
            std::size_t const k = static_cast<std::size_t>(cls);
            if (k >= mine.size())
                mine.resize(k + 1);
            return mine[k];
        };
        // A patch's measures do not depend on the order the patches are taken in.
        parallel_for(
            n, kOwnMeasuresChunk, threads,
            [&](std::size_t b, std::size_t e, unsigned worker) {
                CBoxScratch& s = scratch[worker];
                for (std::size_t q = b; q < e; ++q) {
                    prefetch_Walk(patches, walked, q);
                    std::size_t const i = walked[q];
                    CPatch& p = *patches[i];
                    if (st.gyration)
                        p.RofG = p.ComputeRofG(layer, st.neighbours, &s);
                    if (st.core)
                        p.ComputeCORE(layer, st.neighbours, *tables.edge_depth, &s);
                    std::vector<int64_t>* const counts =
                        p.m_Class >= 0 ? &sides_of(worker, p.m_Class) : nullptr;
                    if (st.contrast) {
                        CContrastRow const* const row =
                            p.m_Class >= 0 && static_cast<std::size_t>(p.m_Class) < rows.size()
                                ? &rows[static_cast<std::size_t>(p.m_Class)]
                                : nullptr;
                        border[i] = p.ComputeECON(layer, *tables.contrast, st.default_contrast,
                                                  *m_ClassInfo, counts, row);
                    } else if (counts)
                        p.CountSides(layer, *counts);
                    if (st.circle)
                        p.ComputeCIRCUM(s);
                    s.ReleaseLargeBox();
                }
            },
            [&](std::size_t position) { m_Progress.position(static_cast<int64_t>(position)); });
        for (double b : border)
            m_TotalContrastBorder += b;
        // Whole counts: their sums do not depend on the order of the workers.
        for (auto& c : m_Classes) {
            if (c->m_ClassIDX < 0)
                continue;
            std::size_t const k = static_cast<std::size_t>(c->m_ClassIDX);
            std::vector<int64_t>& total = c->m_Sides;
            total.clear();
            for (auto const& mine : sides) {
                if (k >= mine.size())
                    continue;
                std::vector<int64_t> const& part = mine[k];
                if (part.size() > total.size())
                    total.resize(part.size(), 0);
                for (std::size_t j = 0; j < part.size(); ++j)
                    total[j] += part[j];
            }
            c->m_SidesKnown = true;
            c->m_SidesLayer = layer.cells;
        }
        if (st.contrast && n > 0)
            m_Sums.m_BackContrast = tables.contrast->GetValue(2, 2);
        m_CircumKnown = st.circle;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            m_Progress.position(static_cast<int64_t>(i + 1));
    }

    std::unique_ptr<CPairGrid> grid;
    if (n > 1 && (st.nearest || in_radius_possible || st.joined_pairs))
        grid.reset(new CPairGrid(layer, patches, get_ThreadCount(), &order));
    bool const across = in_radius_possible && st.similarity;

    // What each class's patches search for.
    struct ClassRun {
        std::size_t lo, hi;
        CClass* cls;
        int64_t join_bound;
        CPairQuery q;
    };
    std::vector<ClassRun> runs;
    // Passes over millions of patches: on the pool.
    std::vector<std::size_t> const starts = run_starts(patches, get_ThreadCount());
    std::vector<int64_t> join_bounds(m_Classes.size(), -1);
    if (st.joined_pairs)
        parallel_for(m_Classes.size(), 1, n >= kListPart ? get_ThreadCount() : 1,
                     [&](std::size_t b, std::size_t e, unsigned) {
                         for (std::size_t k = b; k < e; ++k)
                             join_bounds[k] = m_Classes[k]->JoinBound(threshold);
                     });
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t const lo = starts[k];
        std::size_t const hi = k + 1 < starts.size() ? starts[k + 1] : n;
        int32_t const id = patches[lo]->get_ClassID();
        ClassRun r;
        r.lo = lo;
        r.hi = hi;
        r.cls = st.joined_pairs ? find_Class(id) : nullptr;
        r.join_bound = r.cls ? join_bounds[m_ClassSlot[static_cast<std::size_t>(id)] - 1] : -1;
        CPairQuery& q = r.q;
        q.cls_lo = static_cast<int32_t>(lo);
        q.cls_hi = static_cast<int32_t>(hi - 1);
        q.nearest = st.nearest && hi - lo > 1;
        q.pairs =
            (in_radius_possible && (across || hi - lo > 1)) || (r.join_bound >= 0 && hi - lo > 1);
        q.pair_bound = std::max(bound, r.join_bound);
        q.pair_lo = across ? 0 : q.cls_lo;
        q.pair_hi = across ? static_cast<int32_t>(n - 1) : q.cls_hi;
        if (!grid) // a lone patch
            q.nearest = q.pairs = false;
        runs.push_back(r);
    }

    // Each patch searches its pairs on both sides and adds its terms in ascending position
    // of the other patch, as the straightforward loop over all pairs from their earlier
    // patch does; the similarity weight is that of (earlier class, later class). Patches
    // write only themselves, so they are spread over threads, and taken strip by strip in
    // scan order, so that the grid's rows around one patch are still in the cache for the
    // next; the joined pairs, counted from their earlier patch, are whole numbers summed in
    // any order.
    unsigned const threads = get_ThreadCount();
    std::vector<CPairGrid::Scratch> scratch(threads);
    std::vector<CPairFindings> findings(threads);
    std::vector<uint64_t> joined(threads * runs.size(), 0);
    std::vector<char> far(n, 0); // the nearest patch lies beyond the searched disc
    bool const searching = grid && std::any_of(runs.begin(), runs.end(), [](ClassRun const& r) {
                               return r.q.nearest || r.q.pairs;
                           });
    // Each patch's terms do not depend on the order the patches are searched in.
    if (searching && !own)
        strips = strip_order(patches, order, threads);
    std::vector<uint32_t> const& searched = strips.empty() ? order : strips;
    auto pair_pass = [&](std::size_t b, std::size_t e, unsigned worker) {
        CPairFindings& found = findings[worker];
        for (std::size_t q = b; q < e; ++q) {
            prefetch_Walk(patches, searched, q);
            std::size_t const i = searched[q];
            std::size_t const run = static_cast<std::size_t>(
                std::upper_bound(runs.begin(), runs.end(), i,
                                 [](std::size_t x, ClassRun const& r) { return x < r.lo; }) -
                runs.begin() - 1);
            ClassRun const& r = runs[run];
            if (!r.q.nearest && !r.q.pairs)
                continue;
            int32_t const self = static_cast<int32_t>(i);
            SearchPairs(*grid, patches, self, r.q, scratch[worker], found);
            CPatch& p = *patches[i];
            if (r.q.nearest) {
                if (found.nearest != kNoPair)
                    p.ENN = std::sqrt(static_cast<double>(found.nearest));
                else
                    far[i] = 1;
            }
            uint64_t& joins = joined[worker * runs.size() + run];
            // The other patches' records lie apart in memory: all are asked for at once.
            if (in_radius_possible)
                for (CPairHit const& h : found.pairs)
                    __builtin_prefetch(patches[static_cast<std::size_t>(h.other)]);
            // Summed in locals: through the record every addition would wait for the last store.
            double prox = p.PROX;
            double simi = p.SIMI;
            for (CPairHit const& h : found.pairs) {
                int32_t const j = h.other;
                if (r.join_bound >= 0 && j > self && j <= r.q.cls_hi && h.d2 <= r.join_bound)
                    ++joins;
                if (!in_radius_possible || !(std::sqrt(static_cast<double>(h.d2)) <= R))
                    continue;
                CPatch const& other = *patches[static_cast<std::size_t>(j)];
                if (st.proximity && other.get_ClassID() == p.get_ClassID())
                    prox += ProximityTerm(other, h.d2);
                if (st.similarity) {
                    double const s =
                        j > self
                            ? tables.similarity->GetValue(p.get_ClassID(), other.get_ClassID())
                            : tables.similarity->GetValue(other.get_ClassID(), p.get_ClassID());
                    simi += SimilarityTerm(other, s, h.d2);
                }
            }
            p.PROX = prox;
            p.SIMI = simi;
        }
    };
    auto pair_progress = [&](std::size_t position) {
        m_Progress.position(static_cast<int64_t>(n + position));
    };
    if (searching)
        parallel_for(n, kPairChunk, threads, pair_pass, pair_progress);
    else
        for (std::size_t i = 0; i < n; ++i)
            pair_progress(i + 1);
    // The far search reads neither order: their memory goes to its marks.
    std::vector<uint32_t>().swap(strips);
    std::vector<uint32_t>().swap(order);
    auto far_progress = [&](std::size_t) { m_Progress.position(static_cast<int64_t>(2 * n)); };
    // Nearest neighbours beyond the disc. Most lie a little beyond it: rings on the grid
    // settle them, and a class's own index is built only for the rest.
    std::vector<std::vector<int32_t>> unsettled(runs.size());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        ClassRun const& r = runs[k];
        std::vector<int32_t> wanted;
        for (std::size_t i = r.lo; i < r.hi; ++i)
            if (far[i])
                wanted.push_back(static_cast<int32_t>(i));
        if (!wanted.empty())
            unsettled[k] = SearchFar(*grid, patches, wanted, r.q.cls_lo, r.q.cls_hi,
                                     r.q.pairs ? r.q.pair_bound : 0, threads, far_progress);
    }
    // Its cells are memory the class indexes can use.
    grid.reset();

    // The rest from their class's own index, one class at a time.
    CEdgeBuckets index;
    std::vector<std::vector<CEdgeIndex::Query>> far_queries(threads);
    for (std::size_t run = 0; run < runs.size(); ++run) {
        ClassRun const& r = runs[run];
        std::vector<int32_t> const& wanted = unsettled[run];
        if (wanted.empty())
            continue;
        index.assign(patches, r.lo, r.hi, threads);
        parallel_for(
            wanted.size(), kFarChunk, threads,
            [&](std::size_t b, std::size_t e, unsigned worker) {
                std::vector<CEdgeIndex::Query>& queries = far_queries[worker];
                for (std::size_t k = b; k < e; ++k) {
                    int32_t const self = wanted[k];
                    CPatch& p = *patches[static_cast<std::size_t>(self)];
                    // The next patch's cells and the bounds of the buckets of the one after
                    // are on their way while this one is searched.
                    if (k + 1 < wanted.size()) {
                        CPatch const& next = *patches[static_cast<std::size_t>(wanted[k + 1])];
                        PrefetchOpenSides(layer, next);
                        index.prefetch(next, true);
                    }
                    if (k + 2 < wanted.size())
                        index.prefetch(*patches[static_cast<std::size_t>(wanted[k + 2])], false);
                    queries.clear();
                    AppendOpenSideQueries(layer, p, queries);
                    int64_t const nearest = index.nearest_to(queries, self);
                    if (nearest != std::numeric_limits<int64_t>::max())
                        p.ENN = std::sqrt(static_cast<double>(nearest));
                }
            },
            far_progress);
    }

    for (std::size_t k = 0; k < runs.size(); ++k) {
        ClassRun const& r = runs[k];
        if (!r.cls)
            continue;
        uint64_t count = 0;
        for (unsigned w = 0; w < threads; ++w)
            count += joined[w * runs.size() + k];
        r.cls->m_JoinedKnown = true;
        r.cls->m_JoinedThreshold = threshold;
        r.cls->m_JoinedCount = static_cast<double>(count);
    }
    return 1;
}

} // namespace qtr
