/*
 * Turns the accumulated sums and the patch list of each class into class-level metric values and
 * hands the selected ones to the result sink. process_ClassData prepares the medians of the
 * classes together and then calls gen_ClassOutput class by class. There, totals come from the
 * class record, while sums that need another look at the patches are registered with FusedSums and
 * formed in two passes, one before the values are written and one after the nearest-neighbour
 * median. ClassWriter checks the selection before each value. The order matters because the median
 * can reorder the patch list and floating-point sums depend on their order.
 */
#include "core/analysis/analyst.h"

#include "core/analysis/landscape.h"
#include "core/analysis/ordered_sums.h"
#include "core/analysis/result_sink.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/class_descriptor.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"
#include "core/tables/table_class_descriptors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qtr {

namespace {

constexpr int kClassLevel = 3;

// The families with a median and a range, by their first metric.
const std::pair<int, SortType> kClassMedians[] = {
    {cAREA_MN, stAREA}, {cGYRATE_MN, stGYRATE}, {cPARA_MN, stPARA},     {cSHAPE_MN, stSHAPE},
    {cFRAC_MN, stFRAC}, {cCIRCLE_MN, stCIRCLE}, {cCONTIG_MN, stCONTIG}, {cCORE_MN, stCORE},
    {cCAI_MN, stCAI},   {cPROX_MN, stPROX},     {cSIMI_MN, stSIMI},     {cENN_MN, stENN},
    {cECON_MN, stECON}};

// The negated test also rejects NaN, for which both comparisons are false. A fraction is cut off,
// so 7.9 gives 7.
int32_t to_int32(double v) {
    if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          v <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw std::range_error("count out of range");
    return static_cast<int32_t>(v);
}

// Writes the values of one class, each only when its metric is selected.
class ClassWriter {
public:
    ClassWriter(IResultSink& sink, IModel_CAT& model, CQTR_Analyst::CSelection& selection,
                CClass& record)
        : m_Sink(sink), m_Model(model), m_Selection(selection), m_Class(record),
          m_Key(record.m_ClassIDX) {}

    bool selected(int metric) const { return m_Selection.selected(m_Model, metric, kClassLevel); }
    void put(int metric, double value) const {
        if (selected(metric))
            m_Sink.add_res_dbl(m_Key, -1, metric, value);
    }
    // Records that a selected metric has no value for this class, as opposed to a value of 0.
    void empty(int metric) const {
        if (selected(metric))
            m_Sink.add_res_nop(m_Key, -1, metric);
    }

    // Median and range of a patch attribute, times the family's factor; 0 when no patch
    // has a value for the selector.
    void median_range(int base, SortType sort, double factor) const {
        // Within a family the identifiers follow a fixed pattern: base + 2 is the median and base
        // + 3 the range. Leaving here avoids the median work, and any reordering that comes with
        // it, when neither is wanted.
        if (!selected(base + 2) && !selected(base + 3))
            return;
        // The call has to come before m_LastSort, m_Min and m_Max are read, as they describe the
        // last median formed. If m_LastSort differs from the selector, no patch had a value.
        double const md = m_Class.get_MedianOf(sort);
        bool const found = m_Class.m_Median.m_LastSort == sort;
        put(base + 2, found ? md * factor : 0.0);
        put(base + 3, found ? (m_Class.m_Median.m_Max - m_Class.m_Median.m_Min) * factor : 0.0);
    }

    // A statistics family whose SD comes from the sum and the sum of squares of x.
    void family(int base, double mn, double am, SortType sort, double factor, double sum,
                double ssq, bool zero_guarded) const {
        // Offsets from base are 0 mean, 1 area-weighted mean, 2 median, 3 range, 4 SD and 5 CV.
        // The SD divides by n, not n - 1: values 2 and 4 give sum 6 and ssq 20, so v = (20 - 18) /
        // 2 = 1. Rounding can push v slightly below 0 for equal values, which counts as 0. The
        // caller must pass sum, ssq and mn in the same unit.
        double const n = m_Class.m_Sums.m_PatchCount;
        put(base, mn);
        put(base + 1, am);
        median_range(base, sort, factor);
        double const v = (ssq - sum * sum / n) / n;
        double const sd = v > 0.0 ? std::sqrt(v) : 0.0;
        put(base + 4, sd);
        // With the guard a family whose sum is 0 gets a CV of 0 instead of 0 / 0.
        put(base + 5, zero_guarded && sum == 0.0 ? 0.0 : sd / mn * 100.0);
    }

    IResultSink& m_Sink;
    IModel_CAT& m_Model;
    CQTR_Analyst::CSelection& m_Selection;
    CClass& m_Class;
    int m_Key;
};

// Sums over a class's patch list that one pass forms together: the pool reads the records a
// part of the list at a time, and each sum takes its terms in the list's order, as a loop of
// its own would. The terms are formed in one function, as calls through a function object
// for every sum and patch cost more than the sums themselves.
class FusedSums {
public:
    // The values index the term, flag and accumulator arrays, so kTerms must stay last.
    enum Term {
        kCircleAM,
        kContigAM,
        kCoreAM,
        kCoreSq,
        kCaiSq,
        kProxAM,
        kProxSq,
        kSimiAM,
        kSimiSq,
        kEnnAM, // of the patches with a nearest neighbour
        kEnnSq, // likewise
        kEconAM,
        kEconSq,
        kLnPerim, // the perimeter-area regression: its four sums go together
        kLnArea,
        kLnPxLnA,
        kLnPerimSq,
        kTerms
    };

    // A: the class's area in cells; cA: a cell's area; cell: the cell size.
    FusedSums(double A, double cA, double cell) : m_A(A), m_cA(cA), m_Cell(cell) {}

    // Keeps only the address, so the target must live until run writes to it. Registering a term
    // again replaces its target.
    void add(Term term, double* to) { m_To[term] = to; }
    // Forms the registered sums in one walk and overwrites their targets; nothing is written
    // before the walk ends. With nothing registered the patches are not read at all.
    void run(CPatchList const& patches) {
        std::size_t active[kTerms];
        std::size_t count = 0;
        for (std::size_t k = 0; k < kTerms; ++k)
            if (m_To[k])
                active[count++] = k;
        if (count == 0)
            return;
        bool on[kTerms];
        for (std::size_t k = 0; k < kTerms; ++k)
            on[k] = m_To[k] != nullptr;
        double const A = m_A, cA = m_cA, cell = m_Cell;
        unsigned const threads = OrderedThreads(patches.size());
        double acc[kTerms] = {};
        std::vector<CPatchList const*> const lists{&patches};
        SumInOrder<kTerms>(
            lists, threads,
            [&on, A, cA, cell](CPatch const& p, double* t) {
                // The patch's part of the class area: 30 of 120 cells give 0.25. Adding x * share
                // over the patches yields the area-weighted mean directly.
                double const share = p.CellCount / A;
                if (on[kCircleAM])
                    t[kCircleAM] = p.CIRCUM * share;
                if (on[kContigAM])
                    t[kContigAM] = p.CONTIG * share;
                double const core = p.CORE * cA;
                if (on[kCoreAM])
                    t[kCoreAM] = core * share;
                if (on[kCoreSq])
                    t[kCoreSq] = core * core;
                // The core share is squared as a percentage: 30 core cells of 120 give 25, so the
                // term is 625.
                if (on[kCaiSq]) {
                    double const x = p.CORE / p.CellCount * 100.0;
                    t[kCaiSq] = x * x;
                }
                if (on[kProxAM])
                    t[kProxAM] = p.PROX * share;
                if (on[kProxSq])
                    t[kProxSq] = p.PROX * p.PROX;
                if (on[kSimiAM])
                    t[kSimiAM] = p.SIMI * share;
                if (on[kSimiSq])
                    t[kSimiSq] = p.SIMI * p.SIMI;
                // A patch without a nearest neighbour adds +0.0, which leaves a sum of
                // positive terms (never -0.0) as it is.
                bool const nearest = p.ENN > 0.0;
                // This term stays in cells and is scaled by the cell size when cENN_AM is written,
                // whereas the squares below are scaled here.
                if (on[kEnnAM])
                    t[kEnnAM] = nearest ? share * p.ENN : 0.0;
                if (on[kEnnSq])
                    t[kEnnSq] = nearest ? (p.ENN * cell) * (p.ENN * cell) : 0.0;
                // Both terms are written even if one is wanted; the adding step passes over the
                // other.
                if (on[kEconAM] || on[kEconSq]) {
                    double const x = p.ECON / static_cast<double>(p.PerimeterSurfaceCount) * 100.0;
                    t[kEconAM] = x * share;
                    t[kEconSq] = x * x;
                }
                // Only the first of the four is tested, so the regression sums have to be
                // registered together.
                if (on[kLnPerim]) {
                    double const lp = std::log(static_cast<double>(p.PerimeterSurfaceCount) * cell);
                    double const la = std::log(p.CellCount * cell * cell);
                    t[kLnPerim] = lp;
                    t[kLnArea] = la;
                    t[kLnPxLnA] = lp * la;
                    t[kLnPerimSq] = lp * lp;
                }
            },
            [&acc, &active, count](double const* t) {
                // Reads the active terms alone, because the entries of t for the others may not
                // have been written.
                for (std::size_t k = 0; k < count; ++k)
                    acc[active[k]] += t[active[k]];
            },
            kPart, kAtOnce);
        for (std::size_t k = 0; k < count; ++k)
            *m_To[active[k]] = acc[active[k]];
        // Clearing the registrations lets the same object serve a second pass without repeating
        // the first one's sums.
        std::fill(std::begin(m_To), std::end(m_To), nullptr);
    }

private:
    // Windows of 8 MB: a class after another reuses the heap's memory, where the landscape's
    // larger window would take fresh pages for every class.
    static constexpr std::size_t kPart = std::size_t(1) << 12;
    // 65,536 patches of 17 doubles take 8,912,896 bytes, so a new term enlarges the window.
    static constexpr std::size_t kAtOnce = std::size_t(1) << 16;
    double m_A, m_cA, m_Cell;
    double* m_To[kTerms] = {};
};

} // namespace

// Two loops over the classes: the first gathers the medians that the rows will ask for, the second
// writes the rows in the list's order.
void CQTR_Analyst::process_ClassData(int source) {
    std::shared_ptr<ITable_ClassDescriptors> const& table = m_Model->ClassDescriptors();
    // A class gets rows only if it has a descriptor, is enabled and belongs to the landscape.
    auto taking_part = [](CClass const& c) {
        return c.m_Descriptor && c.m_Descriptor->is_Enabled() && c.m_IsLandscape;
    };
    // The medians of every class at once; the rows then take them in their order.
    struct Forget {
        CLandscape& land;
        // Runs on each way out, exceptions included, so that prepared medians do not outlive this
        // pass.
        ~Forget() {
            for (auto const& c : land.m_Classes)
                c->m_Median.forget();
        }
    } const forget{*m_Land};
    std::vector<CMedianTask> medians;
    for (auto const& c : m_Land->m_Classes) {
        if (!taking_part(*c))
            continue;
        // The conditions mirror those under which gen_ClassOutput asks for a median. A class of
        // one patch has no nearest-neighbour value, so that family is left out for it.
        for (auto const& family : kClassMedians)
            if ((family.second != stENN || c->m_Patches.size() > 1) &&
                (m_ClassSelection.selected(*m_Model, family.first + 2, kClassLevel) ||
                 m_ClassSelection.selected(*m_Model, family.first + 3, kClassLevel)))
                medians.emplace_back(&c->m_Median, family.second);
    }
    PrepareMedians(std::move(medians));

    for (auto const& c : m_Land->m_Classes) {
        // A class without a descriptor gets an empty name. The name is registered before the test,
        // so classes that write no rows register theirs too.
        IClassDescriptor* const d = table->peek_idx(c->m_ClassIDX);
        int const class_name = m_Sink->reg_String(d ? std::wstring(d->get_Name()) : L"");
        if (taking_part(*c))
            gen_ClassOutput(c, source, class_name);
    }
}

// Expects the class sums and the patch list to be complete. Areas and lengths are held in cells
// and cell sides and scaled as they are written, except where a sum was already scaled.
void CQTR_Analyst::gen_ClassOutput(std::shared_ptr<CClass> record, int source, int class_name) {
    CClass& c = *record;
    CClassDATA& s = c.m_Sums;
    ClassWriter const w(*m_Sink, *m_Model, m_ClassSelection, c);
    int const key = c.m_ClassIDX;
    m_Sink->add_res_str(key, -1, cLID, source);
    m_Sink->add_res_str(key, -1, cTYPE, class_name);

    double const n = s.m_PatchCount;
    // A is the class area in cells and Q the sum of the squared patch areas: patches of 2 and 6
    // cells give A = 8 and Q = 40. cA turns cells into hectares.
    double const A = s.m_sumAREA;
    double const Q = s.m_ssqAREA;
    double const cA = s.m_CellAreaHA;
    // X counts the landscape's cells with background and Z without it; most shares below are of X,
    // and only the cohesion uses Z.
    double const X = m_Land->m_DISTRO->get_CellCountBG_YES();
    double const Z = m_Land->m_DISTRO->get_CellCountBG_NOT();
    // The property is a percentage: 50 becomes 0.5, and background edges then count half in the
    // total edge.
    double const b = m_Model->get_DoubleProperty(clBGND_PART_EDGE_VAL, 0) / 100.0;
    double const iLike = s.m_sumIntLikeAdj, iTrue = s.m_sumIntTrueAdj, iBack = s.m_sumIntBackAdj;
    double const xLike = s.m_sumExtLikeAdj, xTrue = s.m_sumExtTrueAdj, xBack = s.m_sumExtBackAdj;
    // All sides of the class except those between its own cells inside the landscape, with
    // background in full. Divided by the smallest possible edge it gives the shape index: 24 / 16
    // = 1.5.
    double const e = iBack + iTrue + xTrue + xLike + xBack;
    double const e_min = s.m_MinPERIM;
    auto cs = [this] { return m_Layer->get_CellSize(); };
    double const cell = cs();
    CPatchList const& patches = c.m_Patches;
    // Sums over the patch records, formed only when a metric of the family needs them:
    // the squares of x for the SD and CV, the area-weighted x for the AM. They are formed
    // ahead of the values, side by side: first those over the list as it stands, then
    // those over the order the nearest-neighbour median leaves.
    FusedSums fused(A, cA, cell);
    // The target is set to 0 first so that family receives a defined value even when neither SD
    // nor CV is selected and no sum is formed.
    auto squares = [&w, &fused](int base, double& to, FusedSums::Term term) {
        to = 0.0;
        if (w.selected(base + 4) || w.selected(base + 5))
            fused.add(term, &to);
    };
    auto weighted = [&w, &fused](int base, double& to, FusedSums::Term term) {
        to = 0.0;
        if (w.selected(base + 1))
            fused.add(term, &to);
    };
    double am_circle, am_contig, am_core, ssq_core, ssq_cai, am_prox, ssq_prox, am_simi, ssq_simi;
    weighted(cCIRCLE_MN, am_circle, FusedSums::kCircleAM);
    weighted(cCONTIG_MN, am_contig, FusedSums::kContigAM);
    weighted(cCORE_MN, am_core, FusedSums::kCoreAM);
    squares(cCORE_MN, ssq_core, FusedSums::kCoreSq);
    squares(cCAI_MN, ssq_cai, FusedSums::kCaiSq);
    weighted(cPROX_MN, am_prox, FusedSums::kProxAM);
    squares(cPROX_MN, ssq_prox, FusedSums::kProxSq);
    weighted(cSIMI_MN, am_simi, FusedSums::kSimiAM);
    squares(cSIMI_MN, ssq_simi, FusedSums::kSimiSq);
    double am_enn = 0.0;
    if (n > 1.0 && w.selected(cENN_AM))
        fused.add(FusedSums::kEnnAM, &am_enn);
    // The perimeter-area regression, into the class's sums.
    bool const pafrac = w.selected(cPAFRAC) && to_int32(static_cast<double>(patches.size())) >= 10;
    // Needs at least 10 patches. The sums land in the class record, where the cPAFRAC step below
    // reads them after the pass.
    if (pafrac) {
        s.Reset();
        fused.add(FusedSums::kLnPerim, &s.m_sumLnPERIM);
        fused.add(FusedSums::kLnArea, &s.m_sumLnAREA);
        fused.add(FusedSums::kLnPxLnA, &s.m_sumLnPxLnA);
        fused.add(FusedSums::kLnPerimSq, &s.m_ssqLnPERIM);
    }
    // Disjunct core areas: their list in the patches' order.
    struct {
        double am = 0.0, md = 0.0, ra = 0.0, sd = 0.0;
    } dcore;
    bool const dcore_any = w.selected(cDCORE_AM) || w.selected(cDCORE_MD) ||
                           w.selected(cDCORE_RA) || w.selected(cDCORE_SD) || w.selected(cDCORE_CV);
    bool const dcore_median = w.selected(cDCORE_MD) || w.selected(cDCORE_RA);
    if (dcore_any) {
        double const k = s.m_sumNCORE;
        double const S = cA * s.m_sumCORE;
        std::vector<double> list;
        WalkInOrder(patches, [&](CPatch const& p) {
            list.insert(list.end(), p.CoreAreas.begin(), p.CoreAreas.end());
        });
        // The bound keeps the loops inside the list if the recorded count is larger than the
        // number of areas collected.
        std::size_t const first_k =
            k > 0.0 ? std::min(list.size(), static_cast<std::size_t>(k)) : 0;
        // Runs before the sort, so the terms are added in the patches' order. Areas 2 and 6 with a
        // total of 8 give 2 * 0.25 + 6 * 0.75 = 5.
        if (!list.empty() && k > 0.0)
            for (std::size_t i = 0; i < first_k; ++i)
                dcore.am += list[i] * (list[i] / s.m_sumCORE);
        if (dcore_median && !list.empty()) {
            std::sort(list.begin(), list.end());
            // For the sorted areas 1, 2, 4, 9 half is 2, the median (2 + 4) / 2 = 3 and the range
            // 9 - 1 = 8. The checked access throws if the count does not fit the list.
            int32_t const kk = to_int32(k);
            std::size_t const half = static_cast<std::size_t>(kk / 2);
            dcore.md = kk % 2 == 1 ? list.at(half) : (list.at(half - 1) + list.at(half)) / 2.0;
            std::size_t const last = static_cast<std::size_t>(to_int32(k - 1.0));
            dcore.ra = list.at(last) - list.front();
        }
        if (k > 0.0 && !list.empty()) {
            double sq = 0.0;
            // The areas are scaled by cA before squaring to match S, so the SD is written as it
            // is, while the mean, median and range are scaled on output.
            for (std::size_t i = 0; i < first_k; ++i)
                sq += (list[i] * cA) * (list[i] * cA);
            double const v = (sq - S * S / k) / k;
            dcore.sd = v > 0.0 ? std::sqrt(v) : 0.0;
        }
    }
    // Until this call the registered sums hold only their starting values, so no metric that uses
    // them may be written earlier.
    fused.run(patches);

    w.put(cCA, cA * A);
    w.put(cPLAND, A / X * 100.0);
    w.put(cNP, static_cast<double>(to_int32(n)));
    // Patches per 100 hectares: 5 patches on 10,000 cells of 0.01 ha give 5.
    w.put(cPD, 100.0 / X * n / cA);
    // Background edges are weighted by b, and outer sides that count as like adjacencies are left
    // out, unlike in e.
    double const TE = (iBack * b + iTrue + xTrue + xBack * b) * cs();
    w.put(cTE, TE);
    // Metres of edge per hectare: 600 m on 10,000 cells of 10 m give 600 * 10000 / 1000000 = 6.
    w.put(cED, TE * 10000.0 / (X * cs() * cs()));
    w.put(cLSI, e / e_min);
    if (w.selected(cNLSI)) {
        CLandscapeDATA const& L = m_Land->m_Sums;
        double const P = A / X;
        double e_max;
        // The largest possible edge depends on the class's share P. Up to one half each cell can
        // stand apart with 4 sides, so 10 cells give 40. In the middle range 3X - 2A applies, with
        // 3 added for an odd X, and above it the remaining cells and the landscape's border set
        // the limit.
        if (P <= 0.5) {
            e_max = 4.0 * A;
        } else if (P <= (0.5 * X + 0.5 * L.m_BorderPatchCount) / X) {
            e_max = 3.0 * X - 2.0 * A;
            if (static_cast<int64_t>(X) % 2 != 0)
                e_max += 3.0;
        } else {
            e_max = 4.0 * (X - A) + (L.m_sumExtBackAdj + L.m_sumExtLikeAdj + L.m_sumExtTrueAdj +
                                     L.m_BackBorderLength);
        }
        // Equal extremes leave nothing to normalise by, so no value is given.
        if (e_max - e_min == 0.0)
            w.empty(cNLSI);
        else
            w.put(cNLSI, (e - e_min) / (e_max - e_min));
    }
    w.put(cLPI, c.m_PatchSizeMAX / X * 100.0);

    // The area-weighted mean is Q / A: for patches of 2 and 6 cells 40 / 8 = 5 cells, against a
    // plain mean of 4. The squares need cA twice.
    w.family(cAREA_MN, A / n * cA, Q / A * cA, stAREA, cA, A * cA, Q * cA * cA, false);
    w.family(cGYRATE_MN, s.m_sumGYRATE / n, s.m_amnGYRATE / A, stGYRATE, cs(), s.m_sumGYRATE,
             s.m_ssqGYRATE, true);

    if (w.selected(cPAFRAC)) {
        if (!pafrac) {
            w.empty(cPAFRAC);
        } else {
            // num / den is the slope of ln area on ln perimeter. For squares the area grows with
            // the perimeter squared, so the slope is 2 and the result 1. Equal perimeters make den
            // 0, which ends in no value, as does a negative slope.
            double const num = n * s.m_sumLnPxLnA - s.m_sumLnPERIM * s.m_sumLnAREA;
            double const den = n * s.m_ssqLnPERIM - s.m_sumLnPERIM * s.m_sumLnPERIM;
            double const v = (num == 0.0 || den == 0.0) ? 0.0 : 2.0 / (num / den);
            if (v > 0.0)
                w.put(cPAFRAC, v);
            else
                w.empty(cPAFRAC);
        }
    }

    w.family(cPARA_MN, s.m_sumPARA / n, s.m_amnPARA / A, stPARA, 1.0, s.m_sumPARA, s.m_ssqPARA,
             false);
    w.family(cSHAPE_MN, s.m_sumSHAPE / n, s.m_amnSHAPE / A, stSHAPE, 1.0, s.m_sumSHAPE,
             s.m_ssqSHAPE, false);
    w.family(cFRAC_MN, s.m_sumFRAC / n, s.m_amnFRAC / A, stFRAC, 1.0, s.m_sumFRAC, s.m_ssqFRAC,
             false);
    w.family(cCIRCLE_MN, s.m_sumCIRCUM / n, am_circle, stCIRCLE, 1.0, s.m_sumCIRCUM, s.m_ssqCIRCUM,
             true);
    w.family(cCONTIG_MN, s.m_sumCONTIG / n, am_contig, stCONTIG, 1.0, s.m_sumCONTIG, s.m_ssqCONTIG,
             true);

    w.put(cTCA, cA * s.m_sumCORE);
    w.put(cCPLAND, s.m_sumCORE / X * 100.0);
    w.put(cNDCA, s.m_sumNCORE);
    // (100 / cell size) squared is the number of cells in a hectare, 100 for 10 m cells; the
    // result is core areas per 100 hectares.
    w.put(cDCAD, (100.0 / cs()) * (100.0 / cs()) * (100.0 * s.m_sumNCORE / X));

    // The sum is formed from the class total; the squares patch by patch.
    w.family(cCORE_MN, s.m_sumCORE / n * cA, am_core, stCORE, cA, cA * s.m_sumCORE, ssq_core, true);

    // Disjunct core areas.
    {
        double const k = s.m_sumNCORE;
        double const S = cA * s.m_sumCORE;
        w.put(cDCORE_MN, k == 0.0 ? 0.0 : s.m_sumCORE / k * cA);
        if (dcore_any) {
            w.put(cDCORE_AM, dcore.am * cA);
            if (dcore_median) {
                w.put(cDCORE_MD, dcore.md * cA);
                w.put(cDCORE_RA, dcore.ra * cA);
            }
            w.put(cDCORE_SD, dcore.sd);
            w.put(cDCORE_CV, k == 0.0 ? 0.0 : dcore.sd / (S / k) * 100.0);
        }
    }

    w.family(cCAI_MN, s.m_sumCAI / n, s.m_sumCORE / A * 100.0, stCAI, 100.0, s.m_sumCAI, ssq_cai,
             true);
    w.family(cPROX_MN, s.m_sumPROX / n, am_prox, stPROX, 1.0, s.m_sumPROX, ssq_prox, true);
    w.family(cSIMI_MN, s.m_sumSIMI / n, am_simi, stSIMI, 1.0, s.m_sumSIMI, ssq_simi, true);

    // Nearest-neighbour distances: no value for a class of one patch.
    bool const enn_sd = n > 1.0 && (w.selected(cENN_SD) || w.selected(cENN_CV));
    // The loop relies on the six identifiers of the family being consecutive.
    if (n <= 1.0) {
        for (int id = cENN_MN; id <= cENN_CV; ++id)
            w.empty(id);
    } else {
        w.put(cENN_MN, std::max(0.0, s.m_sumENN) / n * cs());
        if (w.selected(cENN_AM))
            w.put(cENN_AM, am_enn * cs());
        // Has to stay ahead of the second pass, whose sums are added in the order this call
        // leaves.
        w.median_range(cENN_MN, stENN, cs());
    }
    // The sums over the order the median left.
    double s2 = 0.0, ssq_econ, am_econ;
    if (enn_sd)
        fused.add(FusedSums::kEnnSq, &s2);
    squares(cECON_MN, ssq_econ, FusedSums::kEconSq);
    weighted(cECON_MN, am_econ, FusedSums::kEconAM);
    fused.run(patches);
    if (enn_sd) {
        double sd = 0.0;
        // A sum of 0 means that no patch has a neighbour. Patches without one add nothing to the
        // sums but still count in n.
        if (s2 != 0.0) {
            double const t = s.m_sumENN * cs();
            double const v = (s2 - t * t / n) / n;
            sd = v > 0.0 ? std::sqrt(v) : 0.0;
        }
        w.put(cENN_SD, sd);
        w.put(cENN_CV, s.m_sumENN == 0.0 ? 0.0 : sd / (s.m_sumENN * cs() / n) * 100.0);
    }

    w.put(cCWED, s.m_sumECON * cs() / (X * cA));
    w.put(cTECI, s.m_sumECON / s.m_sumPerimeterSurfaceCount * 100.0);
    {
        w.put(cECON_MN, s.m_sumECI / n);
        w.put(cECON_AM, am_econ);
        w.median_range(cECON_MN, stECON, 100.0);
        // The same variance as in family, multiplied out: values 2 and 4 give (2 * 20 - 36) / 4 =
        // 1.
        double const v = (n * ssq_econ - s.m_sumECI * s.m_sumECI) / (n * n);
        double const sd = v > 0.0 ? std::sqrt(v) : 0.0;
        w.put(cECON_SD, sd);
        w.put(cECON_CV, s.m_sumECI == 0.0 ? 0.0 : sd / (s.m_sumECI / n) * 100.0);
    }

    if (w.selected(cCLUMPY)) {
        double const P = A / X;
        // No value when the class fills the landscape, has a single cell or leaves a single cell
        // to the others.
        if (P == 1.0 || A == 1.0 || m_Land->m_DISTRO->get_CellCountBG_YES() - A == 1.0) {
            w.empty(cCLUMPY);
        } else {
            double const G = iLike / (iLike + iTrue + xTrue + xLike + iBack + xBack - e_min);
            // Measures G against P, the share expected by chance, where the result is 0. With P =
            // 0.4, G = 0.1 gives -0.3 / 0.4 = -0.75 and G = 0.7 gives 0.3 / 0.6 = 0.5.
            double v = (G < P && P < 0.5) ? (G - P) / P : (G - P) / (1.0 - P);
            w.put(cCLUMPY, std::min(1.0, std::max(-1.0, v)));
        }
    }
    {
        // A single cell has only its 4 sides, too few for a percentage of like adjacencies.
        double const t = iLike + iTrue + xTrue + xLike + iBack + xBack;
        if (t <= 4.0)
            w.empty(cPLADJ);
        else
            w.put(cPLADJ, (iLike + xLike) / t * 100.0);
    }
    if (w.selected(cIJI)) {
        // At least 3 classes are needed: with 2 the divisor log(m - 1) would be 0.
        double const m = m_Land->get_FullClassCount(false);
        if (s.m_Adjacency.empty() || m <= 2.0) {
            w.empty(cIJI);
        } else {
            double const T = iTrue + xTrue;
            double sum = 0.0;
            // Sums p * ln p over the neighbouring classes. With m = 3 and 10 sides to each of two
            // neighbours, the sum is -ln 2 and the result 100, the even mix. Zero counts are
            // skipped because their logarithm is not finite.
            if (T > 0.0)
                for (CAdj const& a : s.m_Adjacency) {
                    double const k = static_cast<double>(a.m_IntAdj + a.m_ExtAdj);
                    if (k != 0.0)
                        sum += (k / T) * std::log(k / T);
                }
            w.put(cIJI, -(sum / std::log(m - 1.0)) * 100.0);
        }
    }
    {
        // The number of patch pairs, 6 for 4 patches; a single patch has none and gets 0.
        double const d = (n - 1.0) * n * 0.5;
        w.put(cCONNECT, d == 0.0 ? 0.0 : s.m_sumCONNECT / d * 100.0);
    }
    {
        // A landscape with one non-background cell makes 1 - 1 / r zero, so it gets 0 instead of a
        // division.
        double const r = std::sqrt(Z);
        w.put(cCOHESION,
              r == 1.0 ? 0.0
                       : 100.0 * (1.0 - s.m_sumPerimeterSurfaceCount / s.m_sumPERIMxSqrtAREA) /
                             (1.0 - 1.0 / r));
    }
    // The three share Q and X: patches of 2 and 6 cells in 10 give a division of 1 - 0.4 = 0.6, a
    // split of 100 / 40 = 2.5 and a mesh of 4 cells.
    w.put(cDIVISION, 1.0 - Q / (X * X));
    w.put(cSPLIT, X * X / Q);
    w.put(cMESH, Q / X * cA);
    // A 0 from a single patch counts as no value; with more patches it is written as 0.
    if (s.m_sumAI == 0.0 && to_int32(static_cast<double>(patches.size())) == 1)
        w.empty(cAI);
    else
        w.put(cAI, s.m_sumAI);
}

} // namespace qtr
