#pragma once

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/patch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qtr {

class IClassDescriptor;
class IClassDISTRO;

// Sides of a class's patches that face one other class, inside and outside the landscape.
struct CAdj {
    int64_t m_IntAdj = 0;
    int64_t m_ExtAdj = 0;
};

// The sums of one class over its patches.
class CClassDATA {
public:
    virtual ~CClassDATA() = default;

    double m_sumPerimeterSurfaceCount = 0.0;
    double m_sumPERIMxSqrtAREA = 0.0;
    double m_PatchCount = 0.0;
    double m_sumCONNECT = 0.0;
    double m_sumIntLikeAdj = 0.0;
    double m_sumIntTrueAdj = 0.0;
    double m_sumIntBackAdj = 0.0;
    double m_sumExtLikeAdj = 0.0;
    double m_sumExtTrueAdj = 0.0;
    double m_sumExtBackAdj = 0.0;
    double m_sumCONTIG = 0.0, m_ssqCONTIG = 0.0;
    double m_sumCIRCUM = 0.0, m_ssqCIRCUM = 0.0;
    double m_sumGYRATE = 0.0, m_ssqGYRATE = 0.0, m_amnGYRATE = 0.0;
    double m_sumSHAPE = 0.0, m_ssqSHAPE = 0.0, m_amnSHAPE = 0.0;
    double m_sumNCORE = 0.0;
    double m_sumAREA = 0.0, m_ssqAREA = 0.0;
    double m_sumFRAC = 0.0, m_ssqFRAC = 0.0, m_amnFRAC = 0.0;
    double m_sumPARA = 0.0, m_ssqPARA = 0.0, m_amnPARA = 0.0;
    double m_sumPROX = 0.0;
    double m_sumECON = 0.0;
    double m_sumCORE = 0.0;
    double m_sumSIMI = 0.0;
    double m_sumECI = 0.0;
    double m_sumCAI = 0.0;
    double m_sumENN = 0.0;
    double m_sumAI = 0.0;
    std::vector<CAdj> m_Adjacency; // by census index
    double m_CellAreaHA = 0.0;
    double m_MinPerimSIDE = 0.0;
    double m_MinPerimREST = 0.0;
    double m_MinPERIM = 0.0;
    double m_sumLnPERIM = 0.0, m_sumLnAREA = 0.0, m_ssqLnPERIM = 0.0, m_sumLnPxLnA = 0.0;

    // Clears the perimeter-area regression sums only.
    void Reset();
};

enum SortType {
    stAREA = 1,
    stGYRATE = 2,
    stSHAPE = 3,
    stFRAC = 4,
    stPARA = 5,
    stCORE = 6,
    stCAI = 7,
    stPROX = 8,
    stENN = 9,
    stSIMI = 10,
    stECON = 11,
    stCIRCLE = 12,
    stCONTIG = 13,
    stNONE = 14
};

// The k-th smallest of `values` in `at` and, when `below` is given, the (k-1)-th there, by
// the order of <, for many values: by their bits, which costs a few passes where a selection
// costs many. False, with nothing set, for few values or any NaN, which have no such order.
// Zeros of either sign may stand for each other.
// `least` and `most`, when given, receive the first smallest and the last largest value, as
// std::minmax_element finds them, from the same pass.
bool NthValues(std::vector<double> const& values, std::size_t k, double* below, double& at,
               double* least = nullptr, double* most = nullptr);

// Median, smallest and largest value of one patch attribute over a patch list; the last
// result is cached, as the patches no longer change once medians are asked for.
template <class Container> class CQTR_MedianCalculator {
public:
    explicit CQTR_MedianCalculator(Container* items) : m_Items(items) {}

    // The values of one attribute; `found` is false when no patch has one.
    struct Result {
        bool known = false;
        bool found = false;
        double median = 0.0;
        double min = 0.0;
        double max = 0.0;
    };

    double get(SortType sort) {
        if (m_Items->empty())
            return 0.0;
        if (sort == m_LastSort)
            return m_LastMedian;
        Result r = sort >= stAREA && sort <= stCONTIG ? m_Ready[sort] : Result{};
        if (!r.known)
            r = compute(sort);
        if (sort == stENN) {
            // Later sums over the list run in the order this leaves. A list already in two
            // parts is left as it is, and only a changed order drops the results formed.
            auto const found = [](CPatch const* p) { return p->ENN > 0.0; };
            if (!std::is_partitioned(m_Items->begin(), m_Items->end(), found)) {
                std::partition(m_Items->begin(), m_Items->end(), found);
                forget();
            }
        }
        if (!r.found)
            return 0.0;
        m_LastSort = sort;
        m_Min = r.min;
        m_Max = r.max;
        m_LastMedian = r.median;
        return m_LastMedian;
    }

    // The result of `sort` over the list in its present order, as get would form it.
    Result compute(SortType sort) const {
        std::vector<double> values;
        if (draws(sort)) {
            values.resize(m_Items->size());
            draw(sort, 0, values.size(), values.data());
            keep_Valued(sort, values);
        }
        return select(values);
    }

    // Whether `sort` has values to draw from the items.
    static bool draws(SortType sort) {
        return sort == stENN || (sort >= stAREA && sort <= stCONTIG);
    }
    // The values of `sort` of the items [from, to), in list order, into `out`.
    void draw(SortType sort, std::size_t from, std::size_t to, double* out) const {
        draw_Many(&sort, 1, from, to, &out);
    }
    // The values of `count` attributes of the items [from, to), each into its own array
    // from its start, reading each item once.
    void draw_Many(SortType const* sorts, std::size_t count, std::size_t from, std::size_t to,
                   double* const* outs) const {
        // A few hundred records at a time, each attribute in a loop of its own over them:
        // the records stay in the cache for the next attribute, and the choice of attribute
        // is made once a loop, not once a value (where a predictor cannot follow it).
        constexpr std::size_t kBlock = 256;
        for (std::size_t b = from; b < to; b += kBlock) {
            std::size_t const e = std::min(to, b + kBlock);
            for (std::size_t k = 0; k < count; ++k)
                draw_Block(sorts[k], b, e, outs[k] + (b - from), to);
        }
    }
    // Keeps the values drawn that a median is formed of, in their order: of ENN those above
    // 0, which hold neither zeros nor NaN, so that their median and extremes do not depend
    // on the order.
    static void keep_Valued(SortType sort, std::vector<double>& values) {
        if (sort == stENN)
            values.erase(
                std::remove_if(values.begin(), values.end(), [](double v) { return !(v > 0.0); }),
                values.end());
    }
    // The median and extremes of the values in their order, which it changes.
    static Result select(std::vector<double>& values) {
        Result r;
        r.known = true;
        if (values.empty())
            return r;
        // Selection instead of a sort: the same middle values, extremes and median.
        std::size_t n = values.size();
        double middle = 0.0;
        double lower = 0.0;
        if (!NthValues(values, n / 2, n % 2 == 0 ? &lower : nullptr, middle, &r.min, &r.max)) {
            auto const extremes = std::minmax_element(values.begin(), values.end());
            r.min = *extremes.first;
            r.max = *extremes.second;
            auto const upper = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
            std::nth_element(values.begin(), upper, values.end());
            middle = *upper;
            if (n % 2 == 0)
                lower = *std::max_element(values.begin(), upper);
        }
        if (n % 2 == 0)
            middle = (lower + middle) / 2.0;
        r.found = true;
        r.median = std::max(0.0, middle);
        return r;
    }

    // Keeps a result formed ahead for get; one that an ENN median's reordering of the list
    // could change is dropped then.
    void keep(SortType sort, Result const& r) { m_Ready[sort] = r; }
    void forget() { m_Ready = {}; }

    Container* m_Items;
    SortType m_LastSort = stNONE;
    double m_Min = 0.0;
    double m_Max = 0.0;
    double m_LastMedian = 0.0;

private:
    std::array<Result, stNONE> m_Ready{};

    template <class Value>
    void draw_Values(std::size_t b, std::size_t e, double* out, std::size_t to, Value value) const {
        Container const& items = *m_Items;
        for (std::size_t i = b; i < e; ++i) {
            // The records lie all over memory: ask for those a few ahead.
            PrefetchAhead(items, i, to);
            out[i - b] = value(*items[i]);
        }
    }
    // The values of `sort` of the items [b, e) into out[0, e - b).
    void draw_Block(SortType sort, std::size_t b, std::size_t e, double* out,
                    std::size_t to) const {
        switch (sort) {
        case stENN:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.ENN; });
        case stAREA:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.CellCount; });
        case stGYRATE:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.RofG; });
        case stSHAPE:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.SHAPE; });
        case stFRAC:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.FRAC; });
        case stPARA:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.PARA; });
        case stCORE:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.CORE; });
        case stCAI:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.get_CAI(); });
        case stPROX:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.PROX; });
        case stSIMI:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.SIMI; });
        case stECON:
            return draw_Values(b, e, out, to, [](CPatch const& p) {
                return p.ECON / static_cast<double>(p.PerimeterSurfaceCount);
            });
        case stCIRCLE:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.CIRCUM; });
        case stCONTIG:
            return draw_Values(b, e, out, to, [](CPatch const& p) { return p.CONTIG; });
        default:
            std::fill(out, out + (e - b), 0.0);
        }
    }
};

using CPatchList = std::vector<CPatch*>;

// One median to form ahead: the list's calculator and the attribute.
using CMedianTask = std::pair<CQTR_MedianCalculator<CPatchList>*, SortType>;
// Forms the medians of the tasks over their lists' present order, on several threads for
// many patches, and keeps each for its calculator's get.
void PrepareMedians(std::vector<CMedianTask> tasks);

// One class of one landscape: its patches and their sums.
class CClass {
public:
    CClass(int32_t idx, std::shared_ptr<CClassInfo const> distro);
    virtual ~CClass() = default;
    CClass(CClass const&) = delete;
    CClass& operator=(CClass const&) = delete;

    CClassDATA m_Sums;
    int32_t m_ClassIDX;
    CPatchList m_Patches; // not owned: the landscape record owns the patches
    bool m_IsLandscape = false;
    std::shared_ptr<IClassDescriptor> m_Descriptor;
    int32_t m_PatchSizeMIN = 0;
    int32_t m_PatchSizeMAX = 0;
    std::shared_ptr<CClassInfo const> m_ClassInfo;
    std::shared_ptr<IClassDISTRO> m_DISTRO; // set when the landscape comes from a model
    CQTR_MedianCalculator<CPatchList> m_Median;

    int32_t reg_Patch(CPatch* patch) { return reg_Patch(patch, patch->CellCount); }
    // The same, with the patch's cell count read beforehand.
    int32_t reg_Patch(CPatch* patch, double cell_count);
    // Phase II sums over the class's patches.
    void Consolidate(CGridView const& layer);
    // Adds the sides of the class's edge cells facing each other class to m_Adjacency.
    void CountAdjacency(CGridView const& layer);
    // CIRCUM of every patch.
    void ComputeCIRCUM();
    // Adds the number of patch pairs joined within `threshold` cells to m_sumCONNECT;
    // the count of phase I's pair search when it was made for the same threshold.
    void ComputeCONNECT(double threshold);
    // Sides of the class's edge cells counted by phase I on the cells of `m_SidesLayer`,
    // laid out as CPatch::CountSides lays them, for CountAdjacency.
    bool m_SidesKnown = false;
    int32_t const* m_SidesLayer = nullptr;
    std::vector<int64_t> m_Sides;
    // Joined pairs counted by phase I, for ComputeCONNECT.
    bool m_JoinedKnown = false;
    double m_JoinedThreshold = 0.0; // cells
    double m_JoinedCount = 0.0;
    // The squared-distance bound in cells below which two patches of the class join,
    // or -1 when none can (fewer than two patches, a threshold below one cell).
    int64_t JoinBound(double threshold) const;
    // Within-class deviates and percentile scores for a patch companion metric, written to
    // each patch's deviate record.
    void ComputeCSD(int32_t metric);
    void ComputeCPS(int32_t metric);
    double get_MedianOf(SortType sort) { return m_Median.get(sort); }
};

// The measure slot and the value that a class or landscape companion metric standardises
// (deviate: false, percentile: true); false when the identifier is not a companion of the
// block.
bool CompanionSlot(int32_t metric, CPatchDATA::Block block, CPatchDATA::Slot& slot);
// Inline: the passes over the patches run it for every patch and measure.
inline double CompanionValue(CPatch const& p, CPatchDATA::Slot slot, bool percentile) {
    switch (slot) {
    case CPatchDATA::slotAREA:
        return p.CellCount;
    case CPatchDATA::slotPERIM:
        return static_cast<double>(p.PerimeterSurfaceCount);
    case CPatchDATA::slotGYRATE:
        return p.RofG;
    case CPatchDATA::slotPARA:
        return p.PARA;
    case CPatchDATA::slotSHAPE:
        return p.SHAPE;
    case CPatchDATA::slotFRAC:
        return p.FRAC;
    case CPatchDATA::slotCIRCUM:
        return p.CIRCUM;
    case CPatchDATA::slotCONTIG:
        return p.CONTIG;
    case CPatchDATA::slotCORE:
        return p.CORE;
    case CPatchDATA::slotNCORE:
        return static_cast<double>(p.CoreAreas.size());
    case CPatchDATA::slotCAI:
        return percentile ? p.CORE / p.CellCount : p.CORE / p.CellCount * 100.0;
    case CPatchDATA::slotPROX:
        return p.PROX;
    case CPatchDATA::slotSIMI:
        return p.SIMI;
    case CPatchDATA::slotENN:
        return p.ENN;
    case CPatchDATA::slotECON:
        return p.ECON / static_cast<double>(p.PerimeterSurfaceCount);
    default:
        return 0.0;
    }
}

// Mean and standard deviation that the deviates of one measure over a list divide by;
// `none` when no deviate of the list has a value.
struct CDeviateScale {
    double mean = 0.0;
    double sd = 1.0;
    bool none = false;

    double deviate(double v) const { return none ? -1000000.0 : (v - mean) / sd; }
};
// The scale of one measure over a patch list, summed in the list's order; an empty list
// gives the default.
CDeviateScale DeviateScale(CPatchList const& patches, CPatchDATA::Slot slot);

// Percentile ranks of a list of values. A value's rank is that of its first equal in the
// sorted list, where each entry has its position in that list unless it lies within 0.0001
// of the entry before: then it has that entry's rank.
struct CRankScratch;

class CPercentileRanking {
public:
    using Entry = std::pair<double, uint32_t>; // value, position in the rank array

    // Ranks the entries, in list order, into ranks[position]; the entries are reordered.
    // The ranking keeps the entries and `ranks` for RankOf. `scratch`: buffers to use.
    void Rank(std::vector<Entry>& entries, int32_t* ranks, CRankScratch* scratch = nullptr);
    // The rank of a value that may not be in the list: that of its equal, or -1.
    int32_t RankOf(double v) const;

private:
    std::vector<Entry>* m_Entries = nullptr; // sorted
    int32_t const* m_Ranks = nullptr;
    // A list with a value that is not a number is ranked as the plain sort leaves it.
    std::vector<double> m_Values;
    std::vector<double> m_ValueRanks;
};

// The score of a rank within a list of n values (n >= 2); -1 for a value without a rank.
inline double PercentileScore(int32_t rank, double last) {
    return rank < 0 ? -1.0 : static_cast<double>(rank) / last * 100.0;
}

// Buffers of rankings that one list after another can use again: fresh ones for every
// list cost the memory's first touch each time.
struct CRankScratch {
    std::vector<CPercentileRanking::Entry> entries;
    std::vector<CPercentileRanking::Entry> other;
    std::vector<std::size_t> counts;
};

// Percentile ranks of one measure over a patch list, by position in the list; the score
// of a list of one patch does not depend on it (ENN: -1, else 0).
void PercentileRanks(CPatchList const& patches, CPatchDATA::Slot slot, int32_t* ranks,
                     CRankScratch* scratch = nullptr);

// Deviates and percentile scores of one measure over a patch list, written to a block.
void StandardDeviates(CPatchList const& patches, CPatchDATA::Block block, CPatchDATA::Slot slot);
void PercentileScores(CPatchList const& patches, CPatchDATA::Block block, CPatchDATA::Slot slot);

} // namespace qtr
