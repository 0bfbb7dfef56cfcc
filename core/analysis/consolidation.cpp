/*
 * Rolls the sums of single classes up into the figures of a whole landscape, then scores each
 * patch against that landscape. Consolidate runs in three steps: each class forms its own sums,
 * those are added up and turned into means, and a second walk over the patches takes squared
 * deviations from the means. A last loop over the classes adds contagion, interspersion, diversity
 * and aggregation terms for the metrics selected in the model. ComputeLSD and ComputeLPS write
 * deviates and percentile scores into the patches; for ENN they rely on the m_cntENN that
 * Consolidate leaves, so they come after it.
 */
#include "core/analysis/consolidation.h"

#include "core/analysis/landscape.h"
#include "core/analysis/model_glue.h"
#include "core/analysis/ordered_sums.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {

// `level` is 2 for patch, 3 for class and 4 for landscape metrics, as the calls below pair it with
// the identifiers.
bool any_selected(IModel_CAT& model, std::initializer_list<int> ids, int level) {
    for (int id : ids)
        if (model.get_MetricStatus(id, level))
            return true;
    return false;
}

// The range test is negated so that a NaN, for which both comparisons are false, throws as well.
int32_t to_int32(double v) {
    if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          v <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw std::range_error("patch count out of range");
    return static_cast<int32_t>(v);
}

// q ln q with its limit 0 at q = 0, where log would give minus infinity and the product NaN.
double ln_term(double q) {
    return q != 0.0 ? q * std::log(q) : 0.0;
}

// Landscapes of fewer patches form their sums on the calling thread.
constexpr std::size_t kPatchesForThreads = 4096;

} // namespace

// The largest whole number whose square does not exceed `a`. The two loops correct a square root
// that rounding put on the wrong side of a whole number, so 24 gives 4 and 25 gives 5.
double WholeRoot(double a) {
    double n = std::floor(std::sqrt(a));
    while (n * n > a)
        n -= 1.0;
    while ((n + 1.0) * (n + 1.0) <= a)
        n += 1.0;
    return n;
}

// The smallest perimeter, in cell sides, of a shape of n cells: a k by k square, with the r cells
// left over laid along one side, or along two when r exceeds k. For n = 6, k = 2 and r = 2 give
// 10, the 2 by 3 block; for n = 7, r = 3 gives 12.
double MinPerimeter(double n) {
    double const k = WholeRoot(n);
    double const r = n - k * k;
    if (r == 0.0)
        return 4.0 * k;
    return r <= k ? 4.0 * k + 2.0 : 4.0 * k + 4.0;
}

CConsolidationSettings ReadConsolidationSettings(IModel_CAT& model) {
    CConsolidationSettings s;
    // The circle's patch companions need the measure as much as the metric itself.
    s.circle =
        any_selected(model, {pCIRCLE, pCIRCLE_CSD, pCIRCLE_CPS, pCIRCLE_LSD, pCIRCLE_LPS}, 2) ||
        any_selected(model,
                     {cCIRCLE_MN, cCIRCLE_AM, cCIRCLE_MD, cCIRCLE_RA, cCIRCLE_SD, cCIRCLE_CV}, 3) ||
        any_selected(model,
                     {lCIRCLE_MN, lCIRCLE_AM, lCIRCLE_MD, lCIRCLE_RA, lCIRCLE_SD, lCIRCLE_CV}, 4);
    // The landscape metric also needs the pairs counted per class, since ComputeConnect adds up
    // the classes' m_sumCONNECT. lCONNECT therefore switches on both this and land_connect.
    s.joined_pairs = model.get_MetricStatus(cCONNECT, 3) || model.get_MetricStatus(lCONNECT, 4);
    s.contagion = model.get_MetricStatus(lCONTAG, 4);
    s.interspersion = model.get_MetricStatus(lIJI, 4);
    s.shannon = any_selected(model, {lSHDI, lSHEI}, 4);
    s.simpson = any_selected(model, {lSIDI, lSIEI, lMSIDI, lMSIEI}, 4);
    s.aggregation =
        any_selected(model, {cAI, cCLUMPY, cLSI, cNLSI}, 3) || model.get_MetricStatus(lAI, 4);
    s.land_connect = model.get_MetricStatus(lCONNECT, 4);
    s.threshold = model.get_DoubleProperty(clTHRESHOLD_DISTANCE, 0);
    return s;
}

// Adds one consolidated class to the landscape. The m_mn fields receive plain sums here and become
// means only when Consolidate divides them by the patch count, so they must not be read as means
// before that.
void CLandscape::do_SimpleSUMS(CClass const& record) {
    CLandscapeDATA& l = m_Sums;
    CClassDATA const& c = record.m_Sums;
    l.m_sumNCORE += c.m_sumNCORE;
    l.m_ssqAREA += c.m_ssqAREA;
    l.m_mnGYRATE += c.m_sumGYRATE;
    l.m_amnGYRATE += c.m_amnGYRATE;
    l.m_mnSHAPE += c.m_sumSHAPE;
    l.m_amnSHAPE += c.m_amnSHAPE;
    l.m_mnFRAC += c.m_sumFRAC;
    l.m_amnFRAC += c.m_amnFRAC;
    l.m_mnPARA += c.m_sumPARA;
    l.m_amnPARA += c.m_amnPARA;
    l.m_sumCORE += c.m_sumCORE;
    l.m_mnCAI += c.m_sumCAI;
    l.m_mnPROX += c.m_sumPROX;
    l.m_mnSIMI += c.m_sumSIMI;
    l.m_sumECON += c.m_sumECON;
    l.m_mnECON += c.m_sumECI;
    l.m_sumPerimeterSurfaceCount += c.m_sumPerimeterSurfaceCount;
    l.m_sumPERIMxSqrtAREA += c.m_sumPERIMxSqrtAREA;
    l.m_sumCIRCUM += c.m_sumCIRCUM;
    l.m_sumCONTIG += c.m_sumCONTIG;
    l.m_ssqCIRCUM += c.m_ssqCIRCUM;
    l.m_ssqCONTIG += c.m_ssqCONTIG;
    l.m_sumIntLikeAdj += c.m_sumIntLikeAdj;
    l.m_sumIntTrueAdj += c.m_sumIntTrueAdj;
    l.m_sumIntBackAdj += c.m_sumIntBackAdj;
    l.m_sumExtLikeAdj += c.m_sumExtLikeAdj;
    l.m_sumExtTrueAdj += c.m_sumExtTrueAdj;
    l.m_sumExtBackAdj += c.m_sumExtBackAdj;
}

// Joined pairs as a percentage of the possible pairs within classes. Classes of 3 and 2 patches
// have 3 + 1 = 4 possible pairs, so one joined pair gives 25. When no class has two patches there
// are no pairs, and the result is 0.
void CLandscape::ComputeConnect() {
    double J = 0.0, D = 0.0;
    for (auto const& c : m_Classes) {
        J += c->m_Sums.m_sumCONNECT;
        D += c->m_Sums.m_PatchCount * (c->m_Sums.m_PatchCount - 1.0) * 0.5;
    }
    m_Sums.m_CONNECT = D != 0.0 ? J / D * 100.0 : 0.0;
}

void CLandscape::Consolidate(std::shared_ptr<ILayer_INT32> const& layer, int32_t /*run*/) {
    if (!m_Model)
        throw std::logic_error("consolidation needs the model of the landscape");
    // The grid view is kept between calls and rebuilt only when a different layer object is
    // passed.
    if (!m_Grid || m_Grid->source != layer.get())
        m_Grid = MakeGridView(layer);
    Consolidate(m_Grid->view, ReadConsolidationSettings(*m_Model));
}

void CLandscape::Consolidate(CGridView const& layer, CConsolidationSettings const& st) {
    CLandscapeDATA& L = m_Sums;
    L.Reset(false);
    double const cs = layer.cell_size;
    // Hectares per cell for a cell size in metres: 30 gives 0.3 * 0.3 = 0.09.
    double const hf = (cs / 100.0) * (cs / 100.0);
    double const C = m_ClassInfo->cells_bg_not;
    double const N = static_cast<double>(to_int32(static_cast<double>(m_PatchRecords.size())));
    L.m_CellAreaHA = hf;
    L.m_PatchCount = N;
    L.m_mnAREA = C / N * hf;
    L.m_LargestPatch = 0.0;

    int64_t const records = static_cast<int64_t>(m_Classes.size());
    m_Progress.range(0, records);
    m_Progress.message(L"Processing landscape: phase II (class level analysis).");
    unsigned const pool = m_PatchRecords.size() >= kPatchesForThreads ? get_ThreadCount() : 1u;
    // Each class's own sums read only its patches and write only the class: the classes
    // are spread over the pool, and the landscape takes their sums in their order after.
    auto class_pass = [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t k = b; k < e; ++k) {
            CClass& c = *m_Classes[k];
            // The circle measure has to be on the patches before the class sums over them; it is
            // skipped when already known.
            if (st.circle && !m_CircumKnown)
                c.ComputeCIRCUM();
            c.Consolidate(layer);
            c.m_Sums.m_CellAreaHA = hf;
            // ComputeCONNECT takes cells, so the distance is divided by the cell size: 90 with
            // cells of 30 becomes 3.
            if (st.joined_pairs && !c.m_Patches.empty())
                c.ComputeCONNECT(st.threshold / cs);
        }
    };
    parallel_for(m_Classes.size(), 1, pool, class_pass,
                 [this](std::size_t done) { m_Progress.position(static_cast<int64_t>(done)); });
    for (auto const& rec : m_Classes)
        do_SimpleSUMS(*rec);

    // The landscape's sums over the patches, over the classes in their order.
    std::vector<CPatchList const*> every, in_landscape;
    for (auto const& rec : m_Classes) {
        every.push_back(&rec->m_Patches);
        if (rec->m_IsLandscape)
            in_landscape.push_back(&rec->m_Patches);
    }
    // The first function works out the terms of one patch and the second adds them to the
    // landscape. The first may read only landscape values that are already final, here m_mnAREA,
    // and none that the second changes.
    SumInOrder<8>(
        every, pool,
        [&L, hf](CPatch const& p, double* t) {
            double const A = p.CellCount;
            double const d = A * hf - L.m_mnAREA;
            t[0] = A;
            t[1] = d * d;
            t[2] = p.CORE * A;
            t[3] = p.PROX * A;
            t[4] = p.SIMI * A;
            t[5] = p.ENN;
            t[6] = p.ENN * A;
            t[7] = A * (p.ECON / static_cast<double>(p.PerimeterSurfaceCount) * 100.0);
        },
        [&L](double const* t) {
            // t[0] carries the cell count for a maximum, not for a sum.
            if (t[0] > L.m_LargestPatch)
                L.m_LargestPatch = t[0];
            L.m_dsqAREA += t[1];
            L.m_amnCORE += t[2];
            L.m_amnPROX += t[3];
            L.m_amnSIMI += t[4];
            // Patches without a neighbour distance stay out of the count as well as the sums, so
            // m_cntENN is the right divisor for the mean.
            if (t[5] > 0.0) {
                L.m_cntENN += 1.0;
                L.m_mnENN += t[5];
                L.m_amnENN += t[6];
            }
            L.m_amnECON += t[7];
        });

    // From here the sums become means. This must be finished before the next walk over the
    // patches, which subtracts these means.
    L.m_mnGYRATE /= N;
    L.m_mnSHAPE /= N;
    L.m_mnFRAC /= N;
    L.m_mnPARA /= N;
    L.m_mnCORE = L.m_sumCORE / N * hf;
    L.m_mnCAI /= N;
    L.m_mnPROX /= N;
    if (L.m_cntENN > 0.0)
        L.m_mnENN /= L.m_cntENN;
    // ENN is held in cells on the patches; the mean is brought to map units here, and the
    // deviations below scale each patch's ENN in the same way.
    L.m_mnENN *= cs;
    L.m_mnSIMI /= N;
    // m_TotalContrastBorder goes in before the halving and the background part after it, so the
    // latter counts in full: (10 + 4) * 0.5 + 0.5 * 6 = 10.
    L.m_sumECON =
        (L.m_sumECON + m_TotalContrastBorder) * 0.5 + L.m_BackContrast * L.m_BackBorderLength;
    L.m_mnECON /= N;

    m_Progress.range(0, records);
    m_Progress.message(L"Processing landscape: phase III (landscape level analysis).");
    // Edges between two distinct classes, each side counted once; the internal sum still
    // holds both sides here.
    double const E = 0.5 * L.m_sumIntTrueAdj + L.m_sumExtTrueAdj;
    {
        // The sums over the patches of the landscape's classes, each in their order.
        auto sq = [](double x) { return x * x; };
        SumInOrder<15>(
            in_landscape, pool,
            [&L, cs, hf, sq](CPatch const& p, double* t) {
                double const A = p.CellCount;
                // Logarithms of perimeter and area in map units, for the perimeter-area
                // regression; their products and squares follow.
                double const lp = std::log(static_cast<double>(p.PerimeterSurfaceCount) * cs);
                double const la = std::log(A * cs * cs);
                t[0] = lp;
                t[1] = la;
                t[2] = lp * la;
                t[3] = lp * lp;
                t[4] = sq(cs * p.RofG - L.m_mnGYRATE);
                t[5] = sq(p.SHAPE - L.m_mnSHAPE);
                t[6] = sq(p.FRAC - L.m_mnFRAC);
                t[7] = sq(p.PARA - L.m_mnPARA);
                t[8] = sq(hf * p.CORE - L.m_mnCORE);
                t[9] = sq(p.CORE / A * 100.0 - L.m_mnCAI);
                t[10] = sq(p.PROX - L.m_mnPROX);
                t[11] = p.ENN >= 0.0 ? 1.0 : 0.0;
                t[12] = sq(cs * p.ENN - L.m_mnENN);
                t[13] = sq(p.SIMI - L.m_mnSIMI);
                t[14] =
                    sq(p.ECON / static_cast<double>(p.PerimeterSurfaceCount) * 100.0 - L.m_mnECON);
            },
            [&L](double const* t) {
                L.m_sumLnPERIM += t[0];
                L.m_sumLnAREA += t[1];
                L.m_sumLnPxLnA += t[2];
                L.m_ssqLnPERIM += t[3];
                L.m_dsqGYRATE += t[4];
                L.m_dsqSHAPE += t[5];
                L.m_dsqFRAC += t[6];
                L.m_dsqPARA += t[7];
                L.m_dsqCORE += t[8];
                L.m_dsqCAI += t[9];
                L.m_dsqPROX += t[10];
                if (t[11] != 0.0)
                    L.m_dsqENN += t[12];
                L.m_dsqSIMI += t[13];
                L.m_dsqECON += t[14];
            });
    }
    int64_t done = 0;
    for (std::size_t i = 0; i < m_Classes.size(); ++i) {
        CClass& c = *m_Classes[i];
        if (!c.m_IsLandscape)
            continue;
        CClassDATA& s = c.m_Sums;
        // The class's share of the cells that are not background.
        double const P = s.m_sumAREA / C;
        if (st.contagion && !s.m_Adjacency.empty()) {
            // All sides of the class's cells except those facing background, which do not enter
            // contagion.
            double const sum =
                s.m_sumIntLikeAdj + s.m_sumIntTrueAdj + s.m_sumExtTrueAdj + s.m_sumExtLikeAdj;
            if (sum != 0.0) {
                // Like sides form the class's term with itself, and the loop adds one term for
                // each class it touches. With P = 0.5 and 6 like sides out of 10, the term is 0.3
                // ln 0.3.
                L.m_sumCONTAG += ln_term((s.m_sumExtLikeAdj + s.m_sumIntLikeAdj) / sum * P);
                for (CAdj const& a : s.m_Adjacency) {
                    double const k = static_cast<double>(a.m_IntAdj + a.m_ExtAdj);
                    if (k != 0.0)
                        L.m_sumCONTAG += ln_term(k / sum * P);
                }
            }
        }
        if (st.interspersion && !s.m_Adjacency.empty() && E > 0.0) {
            // Every unordered pair of distinct records with at least one landscape class
            // once: the later records, and the records met only outside the landscape
            // wherever the sweep met them.
            for (std::size_t k = 0; k < m_Classes.size(); ++k) {
                CClass const& o = *m_Classes[k];
                // With landscape classes 0 and 2 and class 1 found only outside, i = 0 takes 1 and
                // 2, while i = 2 takes only 1, as the pair with 0 is done.
                if (k == i || (o.m_IsLandscape && k < i))
                    continue;
                // An internal edge shows up in the adjacency of both classes, so only the external
                // sides are taken from the other one. If c has 5 internal and 1 external sides
                // facing o, and o has 5 and 2 facing c, e is 8. E counts edges the same way. The
                // size checks cover adjacency lists that are empty or shorter than the index.
                double e = 0.0;
                std::size_t const ko = static_cast<std::size_t>(o.m_ClassIDX);
                std::size_t const ki = static_cast<std::size_t>(c.m_ClassIDX);
                if (ko < s.m_Adjacency.size())
                    e += static_cast<double>(s.m_Adjacency[ko].m_IntAdj +
                                             s.m_Adjacency[ko].m_ExtAdj);
                if (ki < o.m_Sums.m_Adjacency.size())
                    e += static_cast<double>(o.m_Sums.m_Adjacency[ki].m_ExtAdj);
                if (e > 0.0)
                    L.m_sumIJI += ln_term(e / E);
            }
        }
        if (st.shannon)
            L.m_sumPlnP += P * std::log(P);
        if (st.simpson)
            L.m_sumPP += P * P;
        if (st.aggregation) {
            double const A = s.m_sumAREA;
            double const n = WholeRoot(A);
            double const r = A - n * n;
            s.m_MinPerimSIDE = n;
            s.m_MinPerimREST = r;
            s.m_MinPERIM =
                r == 0.0 ? 4.0 * n : (A <= n * (n + 1.0) ? 4.0 * n + 2.0 : 4.0 * n + 4.0);
            // A single cell has no inner sides, so e_max would be 0 and the index a division by
            // zero.
            if (A == 1.0)
                continue;
            // The most inner sides that A cells can share, from the same square with leftover
            // cells as the minimum perimeter. For A = 7, n = 2 and r = 3 give 4 + 6 - 2 = 8.
            double const e_max = r == 0.0 ? 2.0 * n * (n - 1.0)
                                 : r <= n ? 2.0 * n * (n - 1.0) + 2.0 * r - 1.0
                                          : 2.0 * n * (n - 1.0) + 2.0 * r - 2.0;
            // For such a dominant class, side and rest are taken from the whole landscape's area;
            // m_MinPERIM and e_max keep the values from the class's own area.
            if (P > 0.5 && P > (0.5 * L.m_BorderPatchCount + 0.5 * C) / C) {
                double const nc = WholeRoot(C);
                s.m_MinPerimSIDE = nc;
                s.m_MinPerimREST = C - nc * nc;
            }
            s.m_sumAI += 0.5 * s.m_sumIntLikeAdj / e_max * 100.0;
            L.m_sumAI += P * s.m_sumAI;
        }
        m_Progress.position(++done);
    }
    // Halved only now, because E above applies its own half to the doubled sum.
    L.m_sumIntTrueAdj *= 0.5;
    if (st.land_connect)
        ComputeConnect();
}

// Mean and population standard deviation from the sum S and the sum of squares Q. The values 2, 4
// and 6 give S = 12, Q = 56 and a variance of (56 * 3 - 144) / 9 = 2.67. For ENN, classes of one
// patch are left out, and without any ENN the scale is marked `none`.
CDeviateScale CLandscape::LandDeviateScale(CPatchDATA::Slot slot) const {
    bool const enn = slot == CPatchDATA::slotENN;
    double const N = static_cast<double>(to_int32(static_cast<double>(m_PatchRecords.size())));
    double S = 0.0, Q = 0.0;
    for (auto const& c : m_Classes) {
        if (enn && c->m_Patches.size() <= 1)
            continue;
        WalkInOrder(c->m_Patches, [&](CPatch const& p) {
            double const v = CompanionValue(p, slot, false);
            S += v;
            Q += v * v;
        });
    }
    double const n = enn ? m_Sums.m_cntENN : N;
    CDeviateScale scale;
    scale.none = enn && n == 0.0;
    if (!scale.none) {
        double const variance = (Q * n - S * S) / (n * n);
        scale.mean = S / n;
        // Identical values may leave a variance just below 0 by rounding: their deviates
        // are 0, as within a class.
        scale.sd = variance > 0.0 ? std::sqrt(variance) : 1.0;
    }
    return scale;
}

// Fills `ranks` with one entry per patch, counted through all classes in order, and returns the
// list length K that LandPercentileScore needs. Patches left out of the ranking keep -1. When K is
// below 1, `ranks` comes back empty, which callers have to check before indexing.
double CLandscape::LandPercentileRanks(CPatchDATA::Slot slot, std::vector<int32_t>& ranks,
                                       CRankScratch* scratch) const {
    bool const enn = slot == CPatchDATA::slotENN;
    double const K =
        enn ? std::trunc(m_Sums.m_cntENN)
            : static_cast<double>(to_int32(static_cast<double>(m_PatchRecords.size())));
    ranks.clear();
    if (K < 1.0)
        return K;
    std::size_t total = 0;
    for (auto const& c : m_Classes)
        total += c->m_Patches.size();
    ranks.assign(total, -1);
    // The list holds the first K patches of the classes in order; ENN leaves out lone ones.
    std::size_t const limit = static_cast<std::size_t>(K);
    CRankScratch own;
    CRankScratch& s = scratch ? *scratch : own;
    std::vector<CPercentileRanking::Entry>& entries = s.entries;
    entries.clear();
    entries.reserve(std::min(limit, total));
    std::size_t at = 0;
    bool full = false;
    for (auto const& c : m_Classes) {
        CPatchList const& list = c->m_Patches;
        if (!(enn && list.size() <= 1))
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (entries.size() >= limit) {
                    // The break ends only this class's list; the outer loop goes on so that `at`
                    // still moves past every class.
                    full = true;
                    break;
                }
                entries.emplace_back(CompanionValue(*list[i], slot, true),
                                     static_cast<uint32_t>(at + i));
            }
        at += list.size();
    }
    // The ranking keeps pointers to the entries and to `ranks`, so both must stay in place until
    // the last RankOf. The writes below are harmless to it, since they go to positions that no
    // entry holds.
    CPercentileRanking ranking;
    ranking.Rank(entries, ranks.data(), &s);
    if (full) {
        // Patches past the list take the rank of an equal value in it.
        std::size_t listed = 0;
        at = 0;
        // Walks the patches exactly as above, with the same classes skipped, so that `listed` and
        // `at + i` meet the same patches.
        for (auto const& c : m_Classes) {
            CPatchList const& list = c->m_Patches;
            if (!(enn && list.size() <= 1))
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (++listed > limit)
                        ranks[at + i] = ranking.RankOf(CompanionValue(*list[i], slot, true));
            at += list.size();
        }
    }
    return K;
}

// Spreads the ranks 0 to K - 1 over 0 to 100: rank 2 of K = 5 scores 50. A list of one would
// divide by 0 and scores 0, and a missing rank gives -1.
double LandPercentileScore(int32_t rank, double K) {
    if (rank < 0)
        return -1.0;
    return K == 1.0 ? 0.0 : static_cast<double>(rank) / (K - 1.0) * 100.0;
}

void CLandscape::ComputeLSD(int32_t metric) {
    CPatchDATA::Slot slot;
    if (!CompanionSlot(metric, CPatchDATA::blockLSD, slot))
        return;
    bool const enn = slot == CPatchDATA::slotENN;
    CDeviateScale const scale = LandDeviateScale(slot);
    for (auto const& c : m_Classes) {
        // The only patch of its class has no ENN and took no part in the scale, so it gets the
        // same marker that deviate returns for `none`.
        bool const lone = enn && c->m_Patches.size() == 1;
        for (CPatch* p : c->m_Patches)
            p->Deviates.at(CPatchDATA::blockLSD, slot) =
                lone ? -1000000.0 : scale.deviate(CompanionValue(*p, slot, false));
    }
}

void CLandscape::ComputeLPS(int32_t metric) {
    CPatchDATA::Slot slot;
    if (!CompanionSlot(metric, CPatchDATA::blockLPS, slot))
        return;
    std::vector<int32_t> ranks;
    double const K = LandPercentileRanks(slot, ranks);
    // `at` must step through the patches in the order LandPercentileRanks numbered them. It
    // advances only when `ranks` has entries, so an empty array is not indexed.
    std::size_t at = 0;
    for (auto const& c : m_Classes)
        for (CPatch* p : c->m_Patches)
            p->Deviates.at(CPatchDATA::blockLPS, slot) =
                ranks.empty() ? -1.0 : LandPercentileScore(ranks[at++], K);
}

} // namespace qtr
