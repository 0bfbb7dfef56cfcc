#include "core/analysis/class_record.h"

#include "core/analysis/edge_index.h"
#include "core/analysis/ordered_sums.h"
#include "core/analysis/point_stack.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {

int32_t to_int32(double v, char const* what) {
    if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          v <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw std::range_error(what);
    return static_cast<int32_t>(v);
}

// Base metric identifier of each measure with companions; its deviate and percentile
// metrics within the class follow at +1 and +2, within the landscape at +3 and +4.
struct Companion {
    int32_t base;
    CPatchDATA::Slot slot;
};
const Companion kCompanions[] = {
    {10004, CPatchDATA::slotAREA},   {10009, CPatchDATA::slotPERIM},
    {10014, CPatchDATA::slotGYRATE}, {10019, CPatchDATA::slotPARA},
    {10024, CPatchDATA::slotSHAPE},  {10029, CPatchDATA::slotFRAC},
    {10039, CPatchDATA::slotCIRCUM}, {10044, CPatchDATA::slotCONTIG},
    {10049, CPatchDATA::slotCORE},   {10054, CPatchDATA::slotNCORE},
    {10059, CPatchDATA::slotCAI},    {10074, CPatchDATA::slotPROX},
    {10079, CPatchDATA::slotSIMI},   {10084, CPatchDATA::slotENN},
    {10094, CPatchDATA::slotECON},
};

// Classes of fewer patches count their sides on the calling thread.
constexpr std::size_t kPatchesForThreads = 4096;
constexpr std::size_t kAdjacencyChunk = 1024;

constexpr unsigned kMediansAtOnce = 8;
// Patches of a list whose values one worker draws at a time.
constexpr std::size_t kMedianPiece = std::size_t(1) << 14;

// Shorter lists sort faster by comparison than by digits.
constexpr std::size_t kEntriesForRadix = 1024;

// A key whose unsigned order is the order of the values that are numbers; -0.0 lies just
// below 0.0, which the ranks cannot tell apart.
uint64_t order_key(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// Sorts entries whose values are all numbers by value, equal values in list order, in
// passes over digits of at most 11 bits of the key. Only the bits that differ between the
// keys are sorted on, cut into as few digits as they need.
void radix_sort(std::vector<CPercentileRanking::Entry>& entries, CRankScratch& scratch) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    uint64_t const first = order_key(entries.front().first);
    uint64_t differ = 0;
    for (CPercentileRanking::Entry const& e : entries)
        differ |= order_key(e.first) ^ first;
    if (differ == 0)
        return;
    int const low = __builtin_ctzll(differ);
    int const span = 64 - __builtin_clzll(differ) - low;
    int const passes = (span + kBits - 1) / kBits;
    int const width = (span + passes - 1) / passes;
    uint64_t const mask = (uint64_t{1} << width) - 1;
    std::vector<std::size_t>& counts = scratch.counts;
    counts.assign(static_cast<std::size_t>(passes) * kBuckets, 0);
    for (CPercentileRanking::Entry const& e : entries) {
        uint64_t const key = order_key(e.first) >> low;
        for (int d = 0; d < passes; ++d)
            ++counts[static_cast<std::size_t>(d) * kBuckets + ((key >> (d * width)) & mask)];
    }
    std::vector<CPercentileRanking::Entry>& other = scratch.other;
    other.resize(entries.size());
    for (int d = 0; d < passes; ++d) {
        std::size_t* count = counts.data() + static_cast<std::size_t>(d) * kBuckets;
        int const shift = low + d * width;
        std::size_t at = 0;
        for (std::size_t b = 0; b <= mask; ++b) {
            std::size_t const k = count[b];
            count[b] = at;
            at += k;
        }
        for (CPercentileRanking::Entry const& e : entries)
            other[count[(order_key(e.first) >> shift) & mask]++] = e;
        entries.swap(other);
    }
}

} // namespace

void CClassDATA::Reset() {
    m_sumLnPERIM = 0.0;
    m_sumLnAREA = 0.0;
    m_ssqLnPERIM = 0.0;
    m_sumLnPxLnA = 0.0;
}

bool CompanionSlot(int32_t metric, CPatchDATA::Block block, CPatchDATA::Slot& slot) {
    for (Companion const& c : kCompanions) {
        if (metric == c.base + 1 + static_cast<int32_t>(block)) {
            slot = c.slot;
            return true;
        }
    }
    return false;
}

CDeviateScale DeviateScale(CPatchList const& patches, CPatchDATA::Slot slot) {
    int32_t n = to_int32(static_cast<double>(patches.size()), "patch count out of range");
    CDeviateScale scale;
    if (n == 0)
        return scale;
    double S = 0.0, Q = 0.0;
    WalkInOrder(patches, [&](CPatch const& p) {
        double v = CompanionValue(p, slot, false);
        S += v;
        Q += v * v;
    });
    double const dn = static_cast<double>(n);
    double const variance = (Q * dn - S * S) / (dn * dn);
    scale.mean = S / dn;
    scale.sd = variance > 0.0 ? std::sqrt(variance) : 1.0;
    scale.none = slot == CPatchDATA::slotENN && n == 1;
    return scale;
}

void CPercentileRanking::Rank(std::vector<Entry>& entries, int32_t* ranks, CRankScratch* scratch) {
    m_Entries = &entries;
    m_Ranks = ranks;
    m_Values.clear();
    m_ValueRanks.clear();
    bool const plain = std::none_of(entries.begin(), entries.end(),
                                    [](Entry const& e) { return std::isnan(e.first); });
    if (!plain) {
        // Not a strict order: only the very same sort of the values in list order, and a
        // search of each value in what it leaves, give the same ranks.
        m_Entries = nullptr;
        m_Values.reserve(entries.size());
        for (Entry const& e : entries)
            m_Values.push_back(e.first);
        std::sort(m_Values.begin(), m_Values.end());
        m_ValueRanks.assign(m_Values.size(), 0.0);
        for (std::size_t k = 1; k < m_Values.size(); ++k)
            m_ValueRanks[k] = std::fabs(m_Values[k] - m_Values[k - 1]) < 0.0001
                                  ? m_ValueRanks[k - 1]
                                  : static_cast<double>(k);
        for (Entry const& e : entries)
            ranks[e.second] = RankOf(e.first);
        return;
    }
    // Ranks depend only on the sorted values: equal values share one, whatever their order.
    if (entries.size() >= kEntriesForRadix) {
        CRankScratch own;
        radix_sort(entries, scratch ? *scratch : own);
    } else
        std::sort(entries.begin(), entries.end(),
                  [](Entry const& a, Entry const& b) { return a.first < b.first; });
    // `chain` follows the neighbour rule; equal values all take the rank of the first of
    // their run, which differs from the chain's where infinities meet.
    double chain = 0.0;
    int32_t run = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        double const v = entries[k].first;
        if (k > 0) {
            double const before = entries[k - 1].first;
            chain = std::fabs(v - before) < 0.0001 ? chain : static_cast<double>(k);
            if (!(v == before))
                run = static_cast<int32_t>(chain);
        }
        ranks[entries[k].second] = run;
    }
}

int32_t CPercentileRanking::RankOf(double v) const {
    if (m_Entries) {
        auto it = std::lower_bound(m_Entries->begin(), m_Entries->end(), v,
                                   [](Entry const& e, double x) { return e.first < x; });
        return it != m_Entries->end() && it->first == v ? m_Ranks[it->second] : -1;
    }
    auto it = std::lower_bound(m_Values.begin(), m_Values.end(), v);
    if (it == m_Values.end() || *it != v)
        return -1;
    return static_cast<int32_t>(m_ValueRanks[static_cast<std::size_t>(it - m_Values.begin())]);
}

void PercentileRanks(CPatchList const& patches, CPatchDATA::Slot slot, int32_t* ranks,
                     CRankScratch* scratch) {
    to_int32(static_cast<double>(patches.size()), "patch count out of range");
    CRankScratch own;
    CRankScratch& s = scratch ? *scratch : own;
    std::vector<CPercentileRanking::Entry>& entries = s.entries;
    entries.clear();
    entries.reserve(patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i)
        entries.emplace_back(CompanionValue(*patches[i], slot, true), static_cast<uint32_t>(i));
    CPercentileRanking().Rank(entries, ranks, &s);
}

void StandardDeviates(CPatchList const& patches, CPatchDATA::Block block, CPatchDATA::Slot slot) {
    CDeviateScale const scale = DeviateScale(patches, slot);
    for (CPatch* p : patches)
        p->Deviates.at(block, slot) = scale.deviate(CompanionValue(*p, slot, false));
}

void PercentileScores(CPatchList const& patches, CPatchDATA::Block block, CPatchDATA::Slot slot) {
    int32_t n = to_int32(static_cast<double>(patches.size()), "patch count out of range");
    if (n == 0)
        return;
    if (n == 1) {
        patches.front()->Deviates.at(block, slot) = slot == CPatchDATA::slotENN ? -1.0 : 0.0;
        return;
    }
    std::vector<int32_t> ranks(patches.size());
    PercentileRanks(patches, slot, ranks.data());
    double const last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < patches.size(); ++i)
        patches[i]->Deviates.at(block, slot) = PercentileScore(ranks[i], last);
}

namespace {

// Values from which NthValues reads bits; below it a selection is as quick.
constexpr std::size_t kValuesForBits = std::size_t(1) << 16;

// The value of an order_key.
double from_key(uint64_t key) {
    uint64_t const bits = key & (uint64_t(1) << 63) ? key & ~(uint64_t(1) << 63) : ~key;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

bool NthValues(std::vector<double> const& values, std::size_t k, double* below, double& at,
               double* least, double* most) {
    std::size_t const n = values.size();
    if (n < kValuesForBits || k >= n || (below && k == 0))
        return false;
    // The top 16 bits of each key first: sign, exponent and four bits of the fraction.
    std::vector<uint32_t> counts(std::size_t(1) << 16, 0);
    double smallest = values.front(), largest = values.front();
    for (double v : values) {
        if (v != v)
            return false;
        // The first of equal smallest values, the last of equal largest ones.
        smallest = v < smallest ? v : smallest;
        largest = v < largest ? largest : v;
        ++counts[order_key(v) >> 48];
    }
    if (least)
        *least = smallest;
    if (most)
        *most = largest;
    std::size_t bucket = 0, before = 0;
    while (before + counts[bucket] <= k)
        before += counts[bucket++];
    // The (k-1)-th lies in the same bucket or is the largest of the last one below it.
    std::size_t low = bucket;
    std::size_t from = before;
    if (below && k - 1 < before) {
        low = bucket - 1;
        while (counts[low] == 0)
            --low;
        from = before - counts[low];
    }
    std::size_t const held = before + counts[bucket] - from;
    if (held <= std::max(n / 8, kValuesForBits)) {
        // Few enough to copy: a selection among them.
        // Whether a value lies in the buckets is a toss-up: each is written, and counted
        // when it does (one place past the last for the final write).
        std::vector<uint64_t> keys(held + 1);
        std::size_t kept = 0;
        for (double v : values) {
            uint64_t const key = order_key(v);
            std::size_t const top = static_cast<std::size_t>(key >> 48);
            keys[kept] = key;
            kept += static_cast<std::size_t>((top == bucket) | (top == low));
        }
        keys.resize(kept);
        auto const kth = keys.begin() + static_cast<std::ptrdiff_t>(k - from);
        std::nth_element(keys.begin(), kth, keys.end());
        at = from_key(*kth);
        if (below)
            *below = from_key(*std::max_element(keys.begin(), kth));
        return true;
    }
    // Many values share the bucket (a landscape of equal patches): the next digits are
    // counted over them in further passes, without a copy.
    uint64_t const digit = 0xFFFF;
    uint64_t prefix = static_cast<uint64_t>(bucket) << 48, mask = digit << 48;
    std::size_t rank = k - before;
    bool apart = below && low != bucket;
    uint64_t below_prefix = static_cast<uint64_t>(low) << 48, below_mask = mask;
    for (int shift = 32; shift >= 0; shift -= 16) {
        std::fill(counts.begin(), counts.end(), 0u);
        uint64_t lowest = ~uint64_t(0), highest = 0;
        for (double v : values) {
            uint64_t const key = order_key(v);
            if ((key & mask) != prefix)
                continue;
            ++counts[static_cast<std::size_t>((key >> shift) & digit)];
            lowest = std::min(lowest, key);
            highest = std::max(highest, key);
        }
        if (lowest == highest) {
            prefix = lowest;
            break;
        }
        std::size_t b = 0, under = 0;
        while (under + counts[b] <= rank)
            under += counts[b++];
        if (below && !apart && rank == under) {
            std::size_t b2 = b - 1;
            while (counts[b2] == 0)
                --b2;
            below_prefix = prefix | static_cast<uint64_t>(b2) << shift;
            below_mask = mask | digit << shift;
            apart = true;
        }
        rank -= under;
        prefix |= static_cast<uint64_t>(b) << shift;
        mask |= digit << shift;
    }
    at = from_key(prefix);
    if (below) {
        if (!apart) {
            *below = at;
        } else {
            uint64_t highest = 0;
            for (double v : values) {
                uint64_t const key = order_key(v);
                if ((key & below_mask) == below_prefix)
                    highest = std::max(highest, key);
            }
            *below = from_key(highest);
        }
    }
    return true;
}

void PrepareMedians(std::vector<CMedianTask> tasks) {
    using Calculator = CQTR_MedianCalculator<CPatchList>;
    std::size_t patches = 0;
    for (CMedianTask const& t : tasks)
        patches += t.first->m_Items->size();
    // Longest lists first, so that no long one starts last.
    std::stable_sort(tasks.begin(), tasks.end(), [](CMedianTask const& a, CMedianTask const& b) {
        return a.first->m_Items->size() > b.first->m_Items->size();
    });
    bool const few = patches < kPatchesForThreads;
    unsigned const threads = few ? 1u : get_ThreadCount();
    std::vector<Calculator::Result> results(tasks.size());
    if (few) {
        for (std::size_t i = 0; i < tasks.size(); ++i)
            results[i] = tasks[i].first->compute(tasks[i].second);
    } else {
        // Each task of a group holds a copy of its values: a few at a time keep that small.
        // On one thread as on many, the values are drawn in pieces of the lists on every thread,
        // each piece reading its records once for every task of the group on the same list, then
        // each group's medians formed side by side.
        struct Piece {
            std::size_t first_task, tasks, from, to; // tasks [first_task, +tasks) of the group
        };
        std::vector<std::vector<double>> values(kMediansAtOnce);
        std::vector<Piece> pieces;
        // The group's tasks on one list, next to each other.
        std::vector<std::size_t> on_list;
        for (std::size_t first = 0; first < tasks.size(); first += kMediansAtOnce) {
            std::size_t const count = std::min<std::size_t>(kMediansAtOnce, tasks.size() - first);
            pieces.clear();
            on_list.clear();
            std::vector<char> placed(count, 0);
            // A buffer keeps its pages from the group before, as fresh pages are dear.
            for (std::size_t k = 0; k < count; ++k)
                values[k].clear();
            for (std::size_t k = 0; k < count; ++k) {
                CMedianTask const& t = tasks[first + k];
                if (placed[k] || !Calculator::draws(t.second))
                    continue;
                std::size_t const start = on_list.size();
                for (std::size_t j = k; j < count; ++j) {
                    CMedianTask const& u = tasks[first + j];
                    if (!placed[j] && Calculator::draws(u.second) &&
                        u.first->m_Items == t.first->m_Items) {
                        placed[j] = 1;
                        on_list.push_back(j);
                    }
                }
                std::size_t const n = t.first->m_Items->size();
                for (std::size_t j = start; j < on_list.size(); ++j)
                    values[on_list[j]].resize(n);
                for (std::size_t from = 0; from < n; from += kMedianPiece)
                    pieces.push_back(
                        {start, on_list.size() - start, from, std::min(n, from + kMedianPiece)});
            }
            // Those this group does not fill go.
            for (std::size_t k = 0; k < kMediansAtOnce; ++k)
                if (k >= count || !placed[k])
                    std::vector<double>().swap(values[k]);
            parallel_for(pieces.size(), 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
                SortType sorts[kMediansAtOnce];
                double* outs[kMediansAtOnce];
                for (std::size_t i = b; i < e; ++i) {
                    Piece const& p = pieces[i];
                    for (std::size_t j = 0; j < p.tasks; ++j) {
                        std::size_t const k = on_list[p.first_task + j];
                        sorts[j] = tasks[first + k].second;
                        outs[j] = values[k].data() + p.from;
                    }
                    tasks[first + on_list[p.first_task]].first->draw_Many(sorts, p.tasks, p.from,
                                                                          p.to, outs);
                }
            });
            parallel_for(count, 1, std::min<unsigned>(threads, static_cast<unsigned>(count)),
                         [&](std::size_t b, std::size_t e, unsigned) {
                             for (std::size_t k = b; k < e; ++k) {
                                 Calculator::keep_Valued(tasks[first + k].second, values[k]);
                                 results[first + k] = Calculator::select(values[k]);
                             }
                         });
        }
    }
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i].first->keep(tasks[i].second, results[i]);
}

CClass::CClass(int32_t idx, std::shared_ptr<CClassInfo const> distro)
    : m_ClassIDX(idx), m_ClassInfo(std::move(distro)), m_Median(&m_Patches) {}

int32_t CClass::reg_Patch(CPatch* patch, double cell_count) {
    int32_t count = to_int32(static_cast<double>(m_Patches.size()), "patch count out of range");
    int32_t cells = to_int32(cell_count, "patch cell count out of range");
    if (m_Patches.empty()) {
        m_PatchSizeMIN = cells;
        m_PatchSizeMAX = cells;
    } else {
        m_PatchSizeMIN = std::min(m_PatchSizeMIN, cells);
        m_PatchSizeMAX = std::max(m_PatchSizeMAX, cells);
    }
    m_Patches.push_back(patch);
    return count + 1;
}

void CClass::Consolidate(CGridView const& layer) {
    CClassDATA& s = m_Sums;
    s.Reset();
    if (m_ClassInfo && static_cast<std::size_t>(m_ClassInfo->idx_end()) > s.m_Adjacency.size())
        s.m_Adjacency.resize(static_cast<std::size_t>(m_ClassInfo->idx_end()));
    double const cs = layer.cell_size;
    WalkInOrder(m_Patches, [&](CPatch const& patch) {
        CPatch const* p = &patch;
        double const A = p->CellCount;
        double const P = static_cast<double>(p->PerimeterSurfaceCount);
        s.m_sumPerimeterSurfaceCount += P;
        s.m_sumPERIMxSqrtAREA += P * std::sqrt(A);
        s.m_PatchCount += 1.0;
        s.m_sumCORE += p->CORE;
        s.m_sumSIMI += p->SIMI;
        s.m_sumNCORE += static_cast<double>(p->CoreAreas.size());
        s.m_sumECON += p->ECON;
        s.m_sumECI += p->ECON / P * 100.0;
        s.m_sumCAI += p->CORE / A * 100.0;
        s.m_sumPROX += p->PROX;
        s.m_sumENN += p->ENN;
        s.m_sumAREA += A;
        s.m_ssqAREA += A * A;
        s.m_sumFRAC += p->FRAC;
        s.m_ssqFRAC += p->FRAC * p->FRAC;
        s.m_amnFRAC += p->FRAC * A;
        s.m_sumSHAPE += p->SHAPE;
        s.m_ssqSHAPE += p->SHAPE * p->SHAPE;
        s.m_amnSHAPE += p->SHAPE * A;
        s.m_sumPARA += p->PARA;
        s.m_ssqPARA += p->PARA * p->PARA;
        s.m_amnPARA += p->PARA * A;
        double const g = cs * p->RofG;
        s.m_sumGYRATE += g;
        s.m_ssqGYRATE += g * g;
        s.m_amnGYRATE += g * A;
        s.m_sumCIRCUM += p->CIRCUM;
        s.m_ssqCIRCUM += p->CIRCUM * p->CIRCUM;
        s.m_sumCONTIG += p->CONTIG;
        s.m_ssqCONTIG += p->CONTIG * p->CONTIG;
        s.m_sumIntLikeAdj += p->intLikeAdj;
        s.m_sumIntTrueAdj += p->intTrueAdj;
        s.m_sumIntBackAdj += p->intBackAdj;
        s.m_sumExtLikeAdj += p->extLikeAdj;
        s.m_sumExtTrueAdj += p->extTrueAdj;
        s.m_sumExtBackAdj += p->extBackAdj;
    });
    CountAdjacency(layer);
}

void CClass::CountAdjacency(CGridView const& layer) {
    // Sides that count nothing (the class itself, background) flagged once by census index;
    // an index past the table is no background.
    std::size_t const known = m_ClassInfo ? m_ClassInfo->background.size() : 0;
    std::size_t const own = m_ClassIDX >= 0 ? static_cast<std::size_t>(m_ClassIDX) + 1 : 0;
    std::size_t const width = std::max(known, own);
    std::vector<unsigned char> skip(width, 0);
    for (std::size_t k = 0; k < known; ++k)
        skip[k] = m_ClassInfo->background[k] != 0;
    if (m_ClassIDX >= 0)
        skip[static_cast<std::size_t>(m_ClassIDX)] = 1;
    // Inside and outside counts of every census index, side by side, as each patch counts
    // its sides.
    auto count = [&](std::size_t begin, std::size_t end, std::vector<int64_t>& part) {
        for (std::size_t j = begin; j < end; ++j)
            m_Patches[j]->CountSides(layer, part);
    };
    std::size_t const n = m_Patches.size();
    unsigned const threads = n < kPatchesForThreads ? 1u : get_ThreadCount();
    std::vector<std::vector<int64_t>> counts(threads);
    if (m_SidesKnown && m_SidesLayer == layer.cells)
        // Counted by phase I.
        counts.assign(1, m_Sides);
    else if (threads <= 1)
        count(0, n, counts[0]);
    else
        // Whole counts: their sums do not depend on the order the chunks finish in.
        parallel_for(n, kAdjacencyChunk, threads,
                     [&](std::size_t begin, std::size_t end, unsigned worker) {
                         count(begin, end, counts[worker]);
                     });
    // Every side was counted: those that count nothing are dropped here.
    for (std::vector<int64_t>& part : counts)
        for (std::size_t k = 0; k < width && 2 * k < part.size(); ++k)
            if (skip[k])
                part[2 * k] = part[2 * k + 1] = 0;
    std::vector<CAdj>& total = m_Sums.m_Adjacency;
    for (std::vector<int64_t> const& part : counts)
        for (std::size_t k = 0; 2 * k < part.size(); ++k) {
            if (part[2 * k] == 0 && part[2 * k + 1] == 0)
                continue;
            // The list reaches the last index counted.
            if (k >= total.size())
                total.resize(k + 1);
            total[k].m_IntAdj += part[2 * k];
            total[k].m_ExtAdj += part[2 * k + 1];
        }
}

void CClass::ComputeCIRCUM() {
    CHullScratch scratch;
    for (CPatch* p : m_Patches)
        p->ComputeCIRCUM(&scratch);
}

int64_t CClass::JoinBound(double threshold) const {
    // Two distinct patches are at least one cell apart, so no pair joins below that.
    if (m_Patches.size() < 2 || !(threshold >= 1.0))
        return -1;
    CPatchExtent const box = ExtentOf(m_Patches);
    // No two cells of the class lie farther apart than its extent's diagonal: a larger
    // threshold joins the same pairs.
    double const w = static_cast<double>(box.MaxX) - box.MinX;
    double const h = static_cast<double>(box.MaxY) - box.MinY;
    double const d = std::min(threshold, std::sqrt(w * w + h * h) + 1.0);
    return static_cast<int64_t>(std::floor(d * d));
}

void CClass::ComputeCONNECT(double threshold) {
    if (m_JoinedKnown && m_JoinedThreshold == threshold) {
        m_Sums.m_sumCONNECT += m_JoinedCount;
        return;
    }
    std::size_t const n = m_Patches.size();
    int64_t const bound = JoinBound(threshold);
    if (bound < 0)
        return;

    CEdgeIndex index(m_Patches, 0, n);
    std::vector<int32_t> joined(n, -1);
    int32_t const last = static_cast<int32_t>(n - 1);
    double count = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        int32_t const self = static_cast<int32_t>(i);
        for (Coordinates const& e : m_Patches[i]->EdgeCells) {
            index.within(e.row, e.col, bound, self, self + 1, last, [&](int32_t j, int64_t) {
                if (joined[static_cast<std::size_t>(j)] != self) {
                    joined[static_cast<std::size_t>(j)] = self;
                    count += 1.0;
                }
            });
        }
    }
    m_Sums.m_sumCONNECT += count;
}

void CClass::ComputeCSD(int32_t metric) {
    CPatchDATA::Slot slot;
    if (CompanionSlot(metric, CPatchDATA::blockCSD, slot))
        StandardDeviates(m_Patches, CPatchDATA::blockCSD, slot);
}

void CClass::ComputeCPS(int32_t metric) {
    CPatchDATA::Slot slot;
    if (CompanionSlot(metric, CPatchDATA::blockCPS, slot))
        PercentileScores(m_Patches, CPatchDATA::blockCPS, slot);
}

} // namespace qtr
