/*
 * Turns the sums gathered for a landscape into its landscape-level metrics and sends the selected
 * ones to the result sink. The medians are prepared first in one batch, then each metric is
 * derived from m_Sums and the cell counts and written through a small writer that drops unselected
 * ones. The patch records are walked only for figures the sums don't hold, such as the
 * area-weighted circle and contiguity means and the core area distribution. A metric whose formula
 * has no answer is either written as 0 or sent as an empty result, depending on the metric.
 */
#include "core/analysis/analyst.h"

#include "core/analysis/consolidation.h"
#include "core/analysis/landscape.h"
#include "core/analysis/ordered_sums.h"
#include "core/analysis/result_sink.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace qtr {

namespace {

constexpr int kLandLevel = 4;

int32_t to_int32(double v) {
    // The test is negated so that NaN, which fails both comparisons, throws as well. Fractions are
    // cut toward zero.
    if (!(v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          v <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw std::range_error("count out of range");
    return static_cast<int32_t>(v);
}

// The families with a median and a range, by their first metric.
const std::pair<int, SortType> kLandMedians[] = {
    {lAREA_MN, stAREA}, {lGYRATE_MN, stGYRATE}, {lPARA_MN, stPARA},     {lSHAPE_MN, stSHAPE},
    {lFRAC_MN, stFRAC}, {lCIRCLE_MN, stCIRCLE}, {lCONTIG_MN, stCONTIG}, {lCORE_MN, stCORE},
    {lCAI_MN, stCAI},   {lPROX_MN, stPROX},     {lSIMI_MN, stSIMI},     {lENN_MN, stENN},
    {lECON_MN, stECON}};

// Holds references only, so it must not outlive the sink, model, selection and landscape it was
// built from.
class LandWriter {
public:
    LandWriter(IResultSink& sink, IModel_CAT& model, CQTR_Analyst::CSelection& selection,
               CLandscape& land)
        : m_Sink(sink), m_Model(model), m_Selection(selection), m_Land(land) {}

    bool selected(int metric) const { return m_Selection.selected(m_Model, metric, kLandLevel); }
    void put(int metric, double value) const {
        if (selected(metric))
            m_Sink.add_res_dbl(-1, -1, metric, value);
    }
    void empty(int metric) const {
        if (selected(metric))
            m_Sink.add_res_nop(-1, -1, metric);
    }

    // MN, AM, MD, RA, SD and CV of one family. The CV is 0 when the mean is not above 0
    // where `zero_guarded` says so.
    void family(int base, double mn, double am, SortType sort, double factor, double sd,
                bool zero_guarded) const {
        // The six metric ids of a family must be consecutive in this order, as they are reached by
        // adding 0 to 5 to the base.
        put(base, mn);
        put(base + 1, am);
        if (selected(base + 2) || selected(base + 3)) {
            double const md = m_Land.get_MedianOf(sort);
            // The median, minimum and maximum are shared state that describes the last sort
            // served. If that isn't this family's sort, both values are written as 0 rather than
            // taken from another family.
            bool const found = m_Land.m_Median.m_LastSort == sort;
            put(base + 2, found ? md * factor : 0.0);
            put(base + 3, found ? (m_Land.m_Median.m_Max - m_Land.m_Median.m_Min) * factor : 0.0);
        }
        put(base + 4, sd);
        // A mean of 4 with a deviation of 1 gives 25. Unguarded families divide by the mean
        // whatever it is.
        put(base + 5, zero_guarded && !(mn > 0.0) ? 0.0 : sd / mn * 100.0);
    }

    IResultSink& m_Sink;
    IModel_CAT& m_Model;
    CQTR_Analyst::CSelection& m_Selection;
    CLandscape& m_Land;
};

double guarded_sd(double dsq, double count) {
    // Also gives 0 for a NaN sum or a count of 0, so no root or division goes wrong.
    return dsq > 0.0 && count > 0.0 ? std::sqrt(dsq / count) : 0.0;
}

} // namespace

void CQTR_Analyst::process_LandsData(int source) {
    gen_LandOutput(source);
}

void CQTR_Analyst::gen_LandOutput(int source) {
    CLandscape& land = *m_Land;
    CLandscapeDATA const& L = land.m_Sums;
    LandWriter const w(*m_Sink, *m_Model, m_LandSelection, land);
    // Every median at once; the families below take them in their order.
    struct Forget {
        // The destructor drops the median state on every way out, including an exception from
        // to_int32 or the sink.
        CLandscape& land;
        ~Forget() { land.m_Median.forget(); }
    } const forget{land};
    // The test for a task matches the one in family(): median or range selected. The two have to
    // change together.
    std::vector<CMedianTask> medians;
    for (auto const& family : kLandMedians)
        if (w.selected(family.first + 2) || w.selected(family.first + 3))
            medians.emplace_back(&land.m_Median, family.second);
    PrepareMedians(std::move(medians));
    // The property is a percentage: 50 counts half of each background edge.
    double const b = m_Model->get_DoubleProperty(clBGND_PART_EDGE_VAL, 0) / 100.0;
    m_Sink->add_res_str(-1, -1, lLID, source);

    auto cs = [this] { return m_Layer->get_CellSize(); };
    double const h = L.m_CellAreaHA;
    double const N = land.m_DISTRO->get_CellCountBG_YES();
    double const Np = land.m_DISTRO->get_CellCountBG_NOT();
    double const n = L.m_PatchCount;
    double const m = land.get_LandClassCount();
    double const m_all = land.get_FullClassCount(false);
    auto const& patches = land.m_PatchRecords;

    // Three edge totals that differ in what they count. E weighs all background edges by b and
    // leaves out m_sumExtLikeAdj; E_boundary weighs only the inner background edges and takes the
    // outer boundary whole; E_all takes everything whole.
    double const E = L.m_sumIntTrueAdj + b * L.m_sumIntBackAdj + L.m_sumExtTrueAdj +
                     b * L.m_sumExtBackAdj + b * L.m_BackBorderLength;
    double const E_boundary = L.m_sumIntTrueAdj + b * L.m_sumIntBackAdj + L.m_sumExtTrueAdj +
                              L.m_sumExtBackAdj + L.m_sumExtLikeAdj + L.m_BackBorderLength;
    double const E_all = L.m_sumIntTrueAdj + L.m_sumIntBackAdj + L.m_sumExtTrueAdj +
                         L.m_sumExtBackAdj + L.m_sumExtLikeAdj + L.m_BackBorderLength;

    w.put(lTA, N * h);
    // The conversion runs before put() looks at the selection, so too many patches throw even when
    // lNP isn't wanted.
    w.put(lNP, static_cast<double>(to_int32(static_cast<double>(patches.size()))));
    w.put(lPD, 100.0 * n / (N * h));
    w.put(lTE, E * cs());
    w.put(lED, E * cs() / (N * h));
    w.put(lLSI, E_boundary / MinPerimeter(N));
    w.put(lLPI, L.m_LargestPatch / N * 100.0);

    w.family(lAREA_MN, L.m_mnAREA, L.m_ssqAREA / Np * h, stAREA, h, guarded_sd(L.m_dsqAREA, n),
             false);
    w.family(lGYRATE_MN, L.m_mnGYRATE, L.m_amnGYRATE / Np, stGYRATE, cs(),
             guarded_sd(L.m_dsqGYRATE, n), true);

    if (w.selected(lPAFRAC)) {
        // num / den is the least-squares slope of ln area on ln perimeter. It needs at least ten
        // patches and a positive slope; a slope of 1.6 gives 2 / 1.6 = 1.25.
        double const num = n * L.m_sumLnPxLnA - L.m_sumLnPERIM * L.m_sumLnAREA;
        double const den = n * L.m_ssqLnPERIM - L.m_sumLnPERIM * L.m_sumLnPERIM;
        if (!(n > 9.0) || !(num > 0.0) || !(den > 0.0))
            w.empty(lPAFRAC);
        else
            w.put(lPAFRAC, 2.0 / (num / den));
    }

    w.family(lPARA_MN, L.m_mnPARA, L.m_amnPARA / Np, stPARA, 1.0, std::sqrt(L.m_dsqPARA / n),
             false);
    w.family(lSHAPE_MN, L.m_mnSHAPE, L.m_amnSHAPE / Np, stSHAPE, 1.0, std::sqrt(L.m_dsqSHAPE / n),
             false);
    w.family(lFRAC_MN, L.m_mnFRAC, L.m_amnFRAC / Np, stFRAC, 1.0, std::sqrt(L.m_dsqFRAC / n),
             false);
    // Area-weighted sums in the patches' order, their terms formed on the pool; the area of
    // the patches with a neighbour of their class too.
    double am_circle = 0.0, am_contig = 0.0, enn_area = 0.0;
    {
        std::vector<std::remove_reference_t<decltype(patches)> const*> const lists{&patches};
        // Floating-point addition depends on order, so only forming the terms is shared out;
        // adding them in patch order keeps the totals the same for any thread count.
        SumInOrder<4>(
            lists, OrderedThreads(patches.size()),
            [Np](CPatch const& p, double* t) {
                t[0] = p.CellCount / Np * p.CIRCUM;
                t[1] = p.CellCount / Np * p.CONTIG;
                t[2] = p.CellCount;
                // A flag carried as a double beside the other terms; an ENN of 0 or below leaves
                // the patch's area out.
                t[3] = p.ENN > 0.0 ? 1.0 : 0.0;
            },
            [&](double const* t) {
                am_circle += t[0];
                am_contig += t[1];
                if (t[3] != 0.0)
                    enn_area += t[2];
            });
    }
    {
        auto sd_of = [n](double ssq, double sum) {
            // Variance from running sums: 0.2 and 0.4 give (0.20 - 0.36 / 2) / 2 = 0.01, a
            // deviation of 0.1. Rounding can push equal values slightly below 0, hence the test
            // before the root.
            double const v = (ssq - sum * sum / n) / n;
            return v > 0.0 ? std::sqrt(v) : 0.0;
        };
        // A landscape of single cells has a CONTIG mean of 0: its CV is 0, not 0 / 0.
        w.family(lCIRCLE_MN, L.m_sumCIRCUM / n, am_circle, stCIRCLE, 1.0,
                 sd_of(L.m_ssqCIRCUM, L.m_sumCIRCUM), true);
        w.family(lCONTIG_MN, L.m_sumCONTIG / n, am_contig, stCONTIG, 1.0,
                 sd_of(L.m_ssqCONTIG, L.m_sumCONTIG), true);
    }

    w.put(lTCA, L.m_sumCORE * h);
    w.put(lNDCA, L.m_sumNCORE);
    w.put(lDCAD, 100.0 * L.m_sumNCORE / (N * h));
    w.family(lCORE_MN, L.m_mnCORE, L.m_amnCORE / Np * h, stCORE, h, guarded_sd(L.m_dsqCORE, n),
             true);

    {
        double const k = L.m_sumNCORE;
        double const T = L.m_sumCORE;
        w.put(lDCORE_MN, k == 0.0 ? 0.0 : T / k * h);
        if (w.selected(lDCORE_AM) || w.selected(lDCORE_MD) || w.selected(lDCORE_RA) ||
            w.selected(lDCORE_SD) || w.selected(lDCORE_CV)) {
            std::vector<double> D;
            // The core areas' count, when it is one, spares the list's growth.
            if (k > 0.0 && k < 1e12)
                D.reserve(static_cast<std::size_t>(k));
            WalkInOrder(patches, [&](CPatch const& p) {
                D.insert(D.end(), p.CoreAreas.begin(), p.CoreAreas.end());
            });
            // Each core area is weighted by its share of the total core: 2 and 6 give 0.5 + 4.5 =
            // 5, where the plain mean is 4.
            double am = 0.0;
            if (!D.empty() && k > 0.0)
                for (double c : D)
                    am += c * (c / T);
            w.put(lDCORE_AM, am * h);
            if (w.selected(lDCORE_MD) || w.selected(lDCORE_RA)) {
                double md = 0.0, ra = 0.0;
                if (!D.empty()) {
                    std::sort(D.begin(), D.end());
                    // The count comes from the sums, not from the list, so at() throws if the
                    // index falls outside it. Core areas of 1, 3, 8 and 10 give a median of 5.5
                    // and a range of 9.
                    std::size_t const count = static_cast<std::size_t>(to_int32(k));
                    std::size_t const half = count / 2;
                    md = count % 2 == 1 ? D.at(half) : (D.at(half - 1) + D.at(half)) / 2.0;
                    ra = D.back() - D.front();
                }
                w.put(lDCORE_MD, md * h);
                w.put(lDCORE_RA, ra * h);
            }
            double sd = 0.0;
            if (!D.empty() && k > 0.0) {
                double s = 0.0;
                // The scaling by h sits inside the square, so the deviation is written below
                // without a further factor.
                for (double c : D)
                    s += ((c - T / k) * h) * ((c - T / k) * h);
                sd = s != 0.0 ? std::sqrt(s / k) : 0.0;
            }
            w.put(lDCORE_SD, sd);
            w.put(lDCORE_CV, k == 0.0 ? 0.0 : sd / (T / k * h) * 100.0);
        }
    }

    // Weighting each patch's core share by its area cancels the patch area, which leaves total
    // core over total cells.
    w.family(lCAI_MN, L.m_mnCAI, L.m_sumCORE / Np * 100.0, stCAI, 100.0, guarded_sd(L.m_dsqCAI, n),
             true);
    w.family(lPROX_MN, L.m_mnPROX, L.m_amnPROX / Np, stPROX, 1.0, guarded_sd(L.m_dsqPROX, n), true);
    w.family(lSIMI_MN, L.m_mnSIMI, L.m_amnSIMI / Np, stSIMI, 1.0, guarded_sd(L.m_dsqSIMI, n), true);
    {
        // The area-weighted mean covers the patches with a neighbour of their class; it is
        // weighted by their own area.
        double const area = enn_area;
        double const am = area > 0.0 ? L.m_amnENN / area * cs() : 0.0;
        // The deviation divides by m_cntENN, not by the patch count n used for the other families.
        w.family(lENN_MN, L.m_mnENN, am, stENN, cs(), guarded_sd(L.m_dsqENN, L.m_cntENN), true);
    }

    w.put(lCWED, L.m_sumECON * cs() / (N * h));
    w.put(lTECI, L.m_sumECON / E_all * 100.0);
    w.family(lECON_MN, L.m_mnECON, L.m_amnECON / Np, stECON, 100.0, std::sqrt(L.m_dsqECON / n),
             true);

    // With one class the logarithm is 0 and would be divided by. Four classes and a sum of -ln 4
    // give (1 - 0.5) * 100 = 50.
    w.put(lCONTAG, m_all > 1.0 ? (1.0 + L.m_sumCONTAG / (2.0 * std::log(m_all))) * 100.0 : 0.0);
    if (4.0 * Np <= 4.0)
        w.empty(lPLADJ);
    else
        w.put(lPLADJ, (L.m_sumIntLikeAdj + L.m_sumExtLikeAdj) / (4.0 * Np) * 100.0);
    // Two classes form a single pair, and ln 1 = 0 can't be a divisor, so three are needed.
    if (m_all <= 2.0)
        w.empty(lIJI);
    else
        w.put(lIJI, -L.m_sumIJI / std::log(m_all * (m_all - 1.0) / 2.0) * 100.0);
    w.put(lCONNECT, L.m_CONNECT);
    // For a single cell the divisor 1 - 1 / sqrt(1) is 0.
    w.put(lCOHESION, Np == 1.0 ? 0.0
                               : (1.0 - L.m_sumPerimeterSurfaceCount / L.m_sumPERIMxSqrtAREA) /
                                     (1.0 - 1.0 / std::sqrt(Np)) * 100.0);
    w.put(lPR, m);
    w.put(lPRD, 100.0 * m / (N * h));
    if (w.selected(lRPR)) {
        double const x = m_Model->get_DoubleProperty(lMAX_CLASS_NUMBER, 0);
        w.put(lRPR, x == 0.0 ? 0.0 : m / x * 100.0);
    }
    w.put(lSHDI, -L.m_sumPlnP);
    w.put(lSIDI, 1.0 - L.m_sumPP);
    w.put(lMSIDI, L.m_sumPP == 0.0 ? 0.0 : -std::log(L.m_sumPP));
    // The evenness metrics divide by a term that is 0 for one class. Four equal classes have
    // m_sumPP = 0.25, so lSIEI is 0.75 / 0.75 = 1.
    w.put(lSHEI, m > 1.0 ? -L.m_sumPlnP / std::log(m) : 0.0);
    w.put(lSIEI, m > 1.0 ? (1.0 - L.m_sumPP) / (1.0 - 1.0 / m) : 0.0);
    w.put(lMSIEI, L.m_sumPP == 0.0 || m <= 1.0 ? 0.0 : -std::log(L.m_sumPP) / std::log(m));
    // Patches of 30 and 10 cells filling N = 40 have a square sum of 1000: division 0.375, split
    // 1.6, mesh 25 cells times h.
    w.put(lDIVISION, 1.0 - L.m_ssqAREA / (N * N));
    w.put(lSPLIT, N * N / L.m_ssqAREA);
    w.put(lMESH, L.m_ssqAREA / N * h);
    // As many classes as cells means one cell each, so no cell can adjoin its own class and a 0
    // here is no result. Any other 0 is written as a value.
    if (L.m_sumAI == 0.0 && m == Np)
        w.empty(lAI);
    else
        w.put(lAI, L.m_sumAI);
}

} // namespace qtr
