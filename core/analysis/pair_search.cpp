#include "core/analysis/pair_search.h"

#include "core/services/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {

// Patches one thread takes at a time for the grid's extent.
constexpr std::size_t kGridPatches = std::size_t(1) << 15;

// Widens a box to take in a patch's or another box's.
template <class Box> void widen(CPatchExtent& box, Box const& other) {
    box.MinX = std::min(box.MinX, other.MinX);
    box.MaxX = std::max(box.MaxX, other.MaxX);
    box.MinY = std::min(box.MinY, other.MinY);
    box.MaxY = std::max(box.MaxY, other.MaxY);
}

int64_t isqrt(int64_t v) {
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// Grids from which the marking is spread over threads, and the shares a thread takes.
constexpr std::size_t kCellsForThreads = std::size_t(1) << 16;
constexpr std::size_t kClearRows = 64;
constexpr std::size_t kMarkChunk = 4096;

// Hits of the probes held before they are kept.
constexpr std::size_t kMetHeld = 1024;

// Hits up to which drain places each by its rank instead of sorting.
constexpr std::size_t kRankedHits = 32;

// The distance a free slot of the scratch's table holds.
constexpr int64_t kFreeD2 = std::numeric_limits<int64_t>::max();

uint32_t slot_of(int32_t key, uint32_t mask) {
    return (static_cast<uint32_t>(key) * 2654435761u) & mask;
}

// Discs up to this radius have offsets for every set of diagonal neighbours.
constexpr int64_t kDiagonalReach = 32;

// The probes of one edge cell whose disc lies on the grid, appended to `met` from `count`.
// Most meet no other patch in the range: they are sorted out without a branch.
template <class Offset>
std::size_t probe_Disc(int32_t const* at, Offset const* k, Offset const* end, int32_t lo,
                       uint32_t span, int32_t self, CPairHit* met, std::size_t count) {
    for (; k != end; ++k) {
        int32_t const v = at[k->step];
        met[count] = CPairHit{v, k->d2};
        count += static_cast<std::size_t>(static_cast<uint32_t>(v - lo) <= span) &
                 static_cast<std::size_t>(v != self);
    }
    return count;
}

} // namespace

void CPairGrid::Scratch::grow() {
    std::vector<Slot> slots;
    slots.swap(m_Slots);
    std::size_t const size = slots.empty() ? 256 : 2 * slots.size();
    m_Slots.assign(size, Slot{-1, kFreeD2});
    m_Mask = static_cast<uint32_t>(size - 1);
    // Room for one slot past half the table: keep_All writes it before it counts it.
    std::vector<uint32_t> used(size / 2 + 1);
    for (std::size_t k = 0; k < m_UsedCount; ++k) {
        Slot const& old = slots[m_Used[k]];
        uint32_t s = slot_of(old.key, m_Mask);
        while (m_Slots[s].key >= 0)
            s = (s + 1) & m_Mask;
        m_Slots[s] = old;
        used[k] = s;
    }
    m_Used.swap(used);
}

void CPairGrid::Scratch::make_Set(unsigned open, int32_t cols) {
    int64_t const D = static_cast<int64_t>(m_Ext.size()) - 1;
    m_SetBegin[open] = static_cast<uint32_t>(m_Offsets.size());
    for (int64_t dr = (open & 1) ? -D : 0; dr <= ((open & 2) ? D : 0); ++dr) {
        int64_t const m = m_Ext[static_cast<std::size_t>(dr < 0 ? -dr : dr)];
        int64_t dc_lo = (open & 4) ? -m : 0;
        int64_t dc_hi = (open & 8) ? m : 0;
        // A diagonal neighbour (a, b) in the patch is nearer to the offset when
        // a * dr + b * dc reaches 2: on a row, that cuts the span from one end.
        if (!(open & 16))
            dc_lo = std::max(dc_lo, -dr - 1);
        if (!(open & 32))
            dc_hi = std::min(dc_hi, dr + 1);
        if (!(open & 64))
            dc_lo = std::max(dc_lo, dr - 1);
        if (!(open & 128))
            dc_hi = std::min(dc_hi, 1 - dr);
        for (int64_t dc = dc_lo; dc <= dc_hi; ++dc)
            if (dr != 0 || dc != 0)
                m_Offsets.push_back(Offset{dr * cols + dc, dr * dr + dc * dc});
    }
    m_SetEnd[open] = static_cast<uint32_t>(m_Offsets.size());
    m_SetMade[open / 64] |= uint64_t(1) << (open % 64);
}

void CPairGrid::Scratch::keep_All(CPairHit const* hits, std::size_t count) {
    std::size_t k = 0;
    while (k < count) {
        // Each hit takes at most one more slot: as many as the table has room for are kept
        // without a look at its size, and with its fields held apart from its slots.
        std::size_t const room = m_Slots.size() / 2 - m_UsedCount;
        if (room == 0) {
            grow();
            continue;
        }
        std::size_t const end = k + std::min(room, count - k);
        Slot* const slots = m_Slots.data();
        uint32_t* const used = m_Used.data();
        uint32_t const mask = m_Mask;
        std::size_t n = m_UsedCount;
        for (; k < end; ++k) {
            int32_t const key = hits[k].other;
            int64_t const d2 = hits[k].d2;
            uint32_t s = slot_of(key, mask);
            Slot* at = slots + s;
            int32_t held = at->key;
            // A patch meets few others, many times each: the key is mostly found at once,
            // and a key met for the first time mostly finds its slot free. Both are told in
            // one test (a free slot holds the key -1; keys are positions), so that the first
            // meeting of each other patch costs no mispredicted branch.
            if (std::min(static_cast<uint32_t>(held + 1), static_cast<uint32_t>(held - key)) != 0)
                do {
                    s = (s + 1) & mask;
                    at = slots + s;
                    held = at->key;
                } while (held != key && held >= 0);
            used[n] = s;
            n += static_cast<std::size_t>(held < 0);
            at->d2 = std::min(at->d2, d2);
            at->key = key;
        }
        m_UsedCount = n;
    }
}

void CPairGrid::Scratch::drain(std::vector<CPairHit>& out) {
    std::size_t const first = out.size();
    std::size_t const count = m_UsedCount;
    m_UsedCount = 0;
    if (count <= kRankedHits) {
        // A patch meets few others: each key, all distinct, goes straight to its rank,
        // counted without a branch, eight keys at a time (the keys padded to whole groups of
        // eight with a key above every position).
        int32_t keys[kRankedHits];
        int64_t d2s[kRankedHits];
        for (std::size_t k = 0; k < count; ++k) {
            Slot& slot = m_Slots[m_Used[k]];
            keys[k] = slot.key;
            d2s[k] = slot.d2;
            slot = Slot{-1, kFreeD2};
        }
        std::size_t const width = (count + 7) & ~std::size_t(7);
        for (std::size_t k = count; k < width; ++k)
            keys[k] = std::numeric_limits<int32_t>::max();
        out.resize(first + count);
        CPairHit* const to = out.data() + first;
        for (std::size_t k = 0; k < count; ++k) {
            int32_t const key = keys[k];
            uint32_t rank = 0;
            for (std::size_t group = 0; group < width; group += 8)
                for (std::size_t j = 0; j < 8; ++j)
                    rank += static_cast<uint32_t>(keys[group + j] < key);
            to[rank] = CPairHit{key, d2s[k]};
        }
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        Slot& slot = m_Slots[m_Used[k]];
        out.push_back(CPairHit{slot.key, slot.d2});
        slot = Slot{-1, kFreeD2};
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](CPairHit const& a, CPairHit const& b) { return a.other < b.other; });
}

CPairGrid::CPairGrid(CGridView const& layer, std::vector<CPatch*> const& patches, unsigned threads,
                     std::vector<uint32_t> const* order)
    : m_Layer(layer) {
    if (patches.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("too many patches for the pair grid");
    if (patches.empty())
        return;
    // Only the patches' extent: a moving window's patches cover a small part of the layer.
    std::size_t const parts = (patches.size() + kGridPatches - 1) / kGridPatches;
    std::vector<CPatchExtent> boxes(parts);
    parallel_for(parts, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t part = b; part < e; ++part) {
            CPatchExtent& box = boxes[part];
            box = CPatchExtent{
                std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
            std::size_t const end = std::min(patches.size(), (part + 1) * kGridPatches);
            for (std::size_t q = part * kGridPatches; q < end; ++q) {
                // In the scan's order the records lie one after another in memory; sorted by
                // class they lie apart.
                if (order) {
                    widen(box, *patches[(*order)[q]]);
                    continue;
                }
                PrefetchAhead(patches, q, end);
                widen(box, *patches[q]);
            }
        }
    });
    CPatchExtent box = boxes.front();
    for (CPatchExtent const& part : boxes)
        widen(box, part);
    m_Row0 = box.MinY;
    m_Col0 = box.MinX;
    m_Rows = box.MaxY - box.MinY + 1;
    m_Cols = box.MaxX - box.MinX + 1;
    std::size_t const cols = static_cast<std::size_t>(m_Cols);
    std::size_t const cells = static_cast<std::size_t>(m_Rows) * cols;
    // Uninitialised until the threads clear their rows, so that each touches its own pages.
    m_Pos.reset(new int32_t[cells]);
    if (cells < kCellsForThreads)
        threads = 1;
    parallel_for(static_cast<std::size_t>(m_Rows), kClearRows, threads,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     std::fill(m_Pos.get() + b * cols, m_Pos.get() + e * cols, -1);
                 });
    // No two patches share an edge cell: the patches are marked in any order, at once.
    parallel_for(patches.size(), kMarkChunk, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t q = b; q < e; ++q) {
            std::size_t const i = order ? (*order)[q] : q;
            for (Coordinates const& c : patches[i]->EdgeCells)
                m_Pos[static_cast<std::size_t>(c.row - m_Row0) * cols +
                      static_cast<std::size_t>(c.col - m_Col0)] = static_cast<int32_t>(i);
        }
    });
}

void CPairGrid::collect(std::vector<CPatch*> const& patches, int32_t self, int64_t bound,
                        int32_t lo, int32_t hi, Scratch& scratch,
                        std::vector<CPairHit>& out) const {
    if (bound < 1 || lo > hi)
        return;
    if (scratch.m_Bound != bound || scratch.m_Cols != m_Cols) {
        // No offset reaches past the grid, whatever the bound.
        int64_t const reach = std::max(m_Rows, m_Cols);
        int64_t const D = std::min(isqrt(bound), reach);
        scratch.m_Ext.resize(static_cast<std::size_t>(D) + 1);
        for (int64_t dr = 0; dr <= D; ++dr)
            scratch.m_Ext[static_cast<std::size_t>(dr)] =
                static_cast<int32_t>(std::min(isqrt(bound - dr * dr), reach));
        scratch.m_Bound = bound;
        scratch.m_Cols = m_Cols;
        scratch.m_Offsets.clear();
        // A wide disc takes the sides alone: its offsets for every diagonal would not fit
        // in the cache.
        scratch.m_DiagonalsOpen = D <= kDiagonalReach ? 0u : 0xF0u;
        for (uint64_t& word : scratch.m_SetMade)
            word = 0;
        // Room for the hits held and one whole disc's.
        std::size_t disc = 0;
        for (int64_t dr = -D; dr <= D; ++dr)
            disc += 2 * static_cast<std::size_t>(
                            scratch.m_Ext[static_cast<std::size_t>(dr < 0 ? -dr : dr)]) +
                    1;
        scratch.m_Met.resize(kMetHeld + disc);
    }
    if (scratch.m_Slots.empty())
        scratch.grow();
    int32_t const D = static_cast<int32_t>(scratch.m_Ext.size()) - 1;
    CPatch const& p = *patches[static_cast<std::size_t>(self)];
    int32_t const d = p.get_ClassID();
    std::size_t const cols = static_cast<std::size_t>(m_Cols);
    uint32_t const span = static_cast<uint32_t>(hi - lo);
    Scratch::Offset const* offsets = scratch.m_Offsets.data();
    // The hits of many edge cells are kept at once: one loop of unknown length for the
    // patch instead of one for every edge cell.
    CPairHit* const met = scratch.m_Met.data();
    std::size_t count = 0;
    auto keep_met = [&] {
        scratch.keep_All(met, count);
        count = 0;
    };
    for (Coordinates const& e : p.EdgeCells) {
        // An orthogonal neighbour of the same class is always of the same patch.
        unsigned const sides = unsigned(m_Layer.get_Cell(e.row - 1, e.col) != d) |
                               unsigned(m_Layer.get_Cell(e.row + 1, e.col) != d) << 1 |
                               unsigned(m_Layer.get_Cell(e.row, e.col - 1) != d) << 2 |
                               unsigned(m_Layer.get_Cell(e.row, e.col + 1) != d) << 3;
        int32_t const gr = e.row - m_Row0;
        int32_t const gc = e.col - m_Col0;
        int32_t const* const at =
            m_Pos.get() + static_cast<std::size_t>(gr) * cols + static_cast<std::size_t>(gc);
        if (gr >= D && gr < m_Rows - D && gc >= D && gc < m_Cols - D) {
            // The whole disc lies on the grid, and the diagonal neighbours with it (the disc
            // holds at least the orthogonal ones). A diagonal neighbour in the patch is an
            // edge cell, as a side of it is open whenever it can be nearer.
            std::ptrdiff_t const row = static_cast<std::ptrdiff_t>(cols);
            unsigned const open = sides | unsigned(at[-row - 1] != self) << 4 |
                                  unsigned(at[-row + 1] != self) << 5 |
                                  unsigned(at[row - 1] != self) << 6 |
                                  unsigned(at[row + 1] != self) << 7 | scratch.m_DiagonalsOpen;
            if (!(scratch.m_SetMade[open / 64] >> (open % 64) & 1)) {
                scratch.make_Set(open, m_Cols);
                offsets = scratch.m_Offsets.data();
            }
            count = probe_Disc(at, offsets + scratch.m_SetBegin[open],
                               offsets + scratch.m_SetEnd[open], lo, span, self, met, count);
            if (count > kMetHeld)
                keep_met();
            continue;
        }
        int32_t const dr_lo = (sides & 1) ? std::max(-D, -gr) : 0;
        int32_t const dr_hi = (sides & 2) ? std::min(D, m_Rows - 1 - gr) : 0;
        for (int32_t dr = dr_lo; dr <= dr_hi; ++dr) {
            int32_t const m = scratch.m_Ext[static_cast<std::size_t>(dr < 0 ? -dr : dr)];
            int32_t const dc_lo = (sides & 4) ? std::max(-m, -gc) : 0;
            int32_t const dc_hi = (sides & 8) ? std::min(m, m_Cols - 1 - gc) : 0;
            int32_t const* row = at + static_cast<std::ptrdiff_t>(dr) * m_Cols;
            int64_t const dr2 = static_cast<int64_t>(dr) * dr;
            for (int32_t dc = dc_lo; dc <= dc_hi; ++dc) {
                int32_t const v = row[dc];
                if (static_cast<uint32_t>(v - lo) <= span && v != self)
                    met[count++] = CPairHit{v, dr2 + static_cast<int64_t>(dc) * dc};
            }
        }
        if (count > kMetHeld)
            keep_met();
    }
    keep_met();
    scratch.drain(out);
}

void SearchPairs(CPairGrid const& grid, std::vector<CPatch*> const& patches, int32_t self,
                 CPairQuery const& query, CPairGrid::Scratch& scratch, CPairFindings& out) {
    // The disc the nearest patch is first looked for in when no pair bound is wider.
    constexpr int64_t kNearBound = 18;
    int64_t bound = query.pairs ? query.pair_bound : 0;
    if (query.nearest)
        bound = std::max(bound, kNearBound);
    int32_t lo = std::numeric_limits<int32_t>::max();
    int32_t hi = -1;
    if (query.nearest) {
        lo = query.cls_lo;
        hi = query.cls_hi;
    }
    if (query.pairs) {
        lo = std::min(lo, query.pair_lo);
        hi = std::max(hi, query.pair_hi);
    }
    out.probe.clear();
    out.pairs.clear();
    grid.collect(patches, self, bound, lo, hi, scratch, out.probe);
    // Whether a hit is of the class, or within the pair bound, is a toss-up: both are
    // taken without a branch.
    int64_t nearest = kNoPair;
    out.pairs.resize(out.probe.size());
    CPairHit* const pairs = out.pairs.data();
    std::size_t kept = 0;
    uint32_t const cls_span = static_cast<uint32_t>(query.cls_hi - query.cls_lo);
    uint32_t const pair_span = static_cast<uint32_t>(query.pair_hi - query.pair_lo);
    for (CPairHit const& h : out.probe) {
        bool const near = query.nearest &
                          (static_cast<uint32_t>(h.other - query.cls_lo) <= cls_span) &
                          (h.d2 < nearest);
        nearest = near ? h.d2 : nearest;
        pairs[kept] = h;
        kept += static_cast<std::size_t>(
            query.pairs & (static_cast<uint32_t>(h.other - query.pair_lo) <= pair_span) &
            (h.d2 <= query.pair_bound));
    }
    out.pairs.resize(kept);
    out.nearest = nearest;
}

} // namespace qtr
