/*
 * Turns the counts held for one window into class and landscape metric values and stores each in
 * one raster cell. The counts must already stand in the object, since the code only reads the
 * cells, sides and adjacency tables and refills its record list and aggregation scratch. A single
 * pass over the classes present builds the landscape's sums and writes the class values on the
 * way; the landscape values follow from those sums and from the side totals. A value that is
 * undefined for the window is either left unwritten or set to zero, depending on the metric.
 */
#include "core/analysis/consolidation.h"
#include "core/sampling/mwa_counts.h"
#include "core/sampling/mwa_output.h"

#include <algorithm>
#include <cmath>

namespace qtr {

namespace {

// Gives q ln q its limit of 0 at q = 0, where the plain product would be zero times minus
// infinity, not a number.
double ln_term(double q) {
    return q != 0.0 ? q * std::log(q) : 0.0;
}

} // namespace

// The values as the landscape's consolidation and the analyst form them from the record a
// scan makes: the background record first, then the classes as the scan meets them; the
// sums over classes take their terms in that order.
void CWindowCounts::write(CCountTargets const& t, int row, int col) {
    std::vector<std::int32_t> const& order = sorted_Classes();
    std::int64_t const* const cells = m_CellsInAt;
    std::size_t const n = static_cast<std::size_t>(m_End);
    double const cs = m_CellSize;
    double const hf = (cs / 100.0) * (cs / 100.0);
    // X counts the window's cells with background and C those without. The two are not
    // interchangeable: with X = 100, C = 80 and a class of 20 cells, PLAND is 20 percent but the
    // proportion P in the diversity sums is 0.25.
    double const X = m_CellsBgYes;
    double const C = m_CellsBgNot;
    double const b = m_BackEdge;

    // The records: the background's first, then each class once; a class inside the
    // window is in the landscape.
    constexpr std::int32_t kBackground = 2;
    // The list is a member kept between windows, so the last window's records must go first.
    m_Records.clear();
    m_Records.push_back(kBackground);
    bool background_met = false;
    for (std::int32_t k : order) {
        if (k == kBackground)
            background_met = true;
        else
            m_Records.push_back(k);
    }
    std::size_t const count = m_Records.size();
    // The background record is always listed, so it counts as present only if the class was really
    // met; the flag is tested before its cell count is read.
    auto is_Land = [&](std::int32_t k) {
        return (k != kBackground || background_met) && cells[k] > 0;
    };
    double m = 0.0;
    for (std::int32_t k : m_Records)
        if (is_Land(k))
            m += 1.0;
    // Unlike m, which counts classes with cells in the landscape, this counts every record but the
    // background's, including classes met only outside. CONTAG and IJI scale by m_all, the
    // diversity metrics by m.
    double const m_all = static_cast<double>(count) - 1.0;
    bool const adjacency = m_Info.idx_end() > 0;

    // The landscape's side sums: whole numbers, the same in any order. Background cells
    // give no side of their own, other cells four each.
    std::int64_t total[SIDES] = {};
    bool const land_sides = t.land[CCountTargets::land_TE] || t.land[CCountTargets::land_ED] ||
                            t.land[CCountTargets::land_LSI] || t.land[CCountTargets::land_PLADJ] ||
                            t.land[CCountTargets::land_IJI];
    if (land_sides) {
        std::int64_t const* const counters = m_Counters.data();
        std::int64_t classed = 0;
        for (std::size_t k = 0; k < n; ++k) {
            for (int f = 0; f < SIDES; ++f)
                total[f] += counters[k * SIDES + static_cast<std::size_t>(f)];
            if (m_Tally && !is_Bg(static_cast<int>(k)))
                classed += cells[k];
        }
        // In this mode the like sides follow from the four sides of each classed cell, replacing
        // whatever the loop summed: 10 cells with 12 other sides leave 40 - 12 = 28.
        if (m_Tally)
            total[INT_LIKE] = 4 * classed - (total[INT_TRUE] + total[INT_BACK] + total[EXT_LIKE] +
                                             total[EXT_TRUE] + total[EXT_BACK]);
    }
    // A side between two classes inside is counted from both its cells, hence the half; one across
    // the landscape's edge is counted once. The totals are filled whenever this is used, because
    // land_IJI also switches land_sides on.
    double const E_iji =
        0.5 * static_cast<double>(total[INT_TRUE]) + static_cast<double>(total[EXT_TRUE]);

    bool const contag = t.land[CCountTargets::land_CONTAG] != nullptr;
    bool const iji = t.land[CCountTargets::land_IJI] != nullptr;
    bool const aggregation =
        t.any_Class[CCountTargets::cls_AI] || t.any_Class[CCountTargets::cls_CLUMPY] ||
        t.any_Class[CCountTargets::cls_LSI] || t.land[CCountTargets::land_AI] != nullptr;
    bool const shannon = t.land[CCountTargets::land_SHDI] || t.land[CCountTargets::land_SHEI];
    bool const simpson = t.land[CCountTargets::land_SIDI] || t.land[CCountTargets::land_SIEI] ||
                         t.land[CCountTargets::land_MSIDI] || t.land[CCountTargets::land_MSIEI];
    double sum_CONTAG = 0.0, sum_IJI = 0.0, sum_PlnP = 0.0, sum_PP = 0.0, sum_AI = 0.0;

    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t const ki = m_Records[i];
        // From here on A and P are above zero, so no later division or logarithm meets an empty
        // class.
        if (!is_Land(ki))
            continue;
        std::size_t const k = static_cast<std::size_t>(ki);
        double const A = static_cast<double>(cells[k]);
        double const P = A / C;
        double const iLike = static_cast<double>(side(k, INT_LIKE));
        double const iTrue = static_cast<double>(side(k, INT_TRUE));
        double const iBack = static_cast<double>(side(k, INT_BACK));
        double const xLike = static_cast<double>(side(k, EXT_LIKE));
        double const xTrue = static_cast<double>(side(k, EXT_TRUE));
        double const xBack = static_cast<double>(side(k, EXT_BACK));
        std::int64_t const* const adj_int = &m_Counters[m_AdjIntAt + k * n];
        std::int64_t const* const adj_ext = &m_Counters[m_AdjExtAt + k * n];

        if (contag && adjacency) {
            // Sides to background are left out of the base, so the shares describe classed
            // neighbours only. With P = 0.5 and 30 like sides out of 40, the first term is q ln q
            // for q = 0.375.
            double const sum = iLike + iTrue + xTrue + xLike;
            if (sum != 0.0) {
                sum_CONTAG += ln_term((xLike + iLike) / sum * P);
                for (std::size_t o = 0; o < n; ++o) {
                    double const e = static_cast<double>(adj_int[o] + adj_ext[o]);
                    if (e != 0.0)
                        sum_CONTAG += ln_term(e / sum * P);
                }
            }
        }
        if (iji && adjacency && E_iji > 0.0) {
            // Every unordered pair of records once: the later ones, and those met only
            // outside the landscape wherever they stand.
            for (std::size_t j = 0; j < count; ++j) {
                std::int32_t const ko = m_Records[j];
                // An earlier class that is present already took this pair in its own turn. An
                // earlier one that is absent was skipped by the outer loop, so its pair must be
                // taken here.
                if (j == i || (is_Land(ko) && j < i))
                    continue;
                std::size_t const o = static_cast<std::size_t>(ko);
                double e = 0.0;
                // Inside sides come from k's row alone, as o's row would repeat them; outside
                // sides are added from both rows. This matches the halving in E_iji.
                e += static_cast<double>(adj_int[o] + adj_ext[o]);
                e += static_cast<double>(m_Counters[m_AdjExtAt + o * n + k]);
                if (e > 0.0)
                    sum_IJI += ln_term(e / E_iji);
            }
        }
        if (shannon)
            sum_PlnP += m_Terms.term(cells[k], C);
        if (simpson)
            sum_PP += P * P;
        double e_min = 0.0;
        // Cleared for each class present, even with aggregation off, since the array outlives the
        // window.
        m_SumAI[k] = 0.0;
        if (aggregation) {
            double const nr = WholeRoot(A);
            double const r = A - nr * nr;
            // Least perimeter of A cells packed as near to a square as they go. For A = 6, nr = 2
            // and 6 <= 2 * 3, giving 10; for A = 7 it is 12. LSI and CLUMPY use it too, so both
            // must stay in the aggregation flag.
            e_min = r == 0.0 ? 4.0 * nr : (A <= nr * (nr + 1.0) ? 4.0 * nr + 2.0 : 4.0 * nr + 4.0);
            // A single cell can share no side, so e_max would be 0 and the division undefined.
            if (A != 1.0) {
                double const e_max = r == 0.0  ? 2.0 * nr * (nr - 1.0)
                                     : r <= nr ? 2.0 * nr * (nr - 1.0) + 2.0 * r - 1.0
                                               : 2.0 * nr * (nr - 1.0) + 2.0 * r - 2.0;
                // Like sides are counted from both cells, hence the half. For A = 7, e_max is 4 +
                // 6 - 2 = 8, so 12 like sides give 6 / 8, or 75 percent.
                m_SumAI[k] += 0.5 * iLike / e_max * 100.0;
                sum_AI += P * m_SumAI[k];
            }
        }

        // This test must stay below the landscape sums: a class without output of its own still
        // counts towards them.
        if (!m_TakesPart[k])
            continue;
        // Each value only where its raster is: a division costs more than the rest.
        auto target = [&](int which) -> IOutputMWA* { return t.cls[which][k]; };
        auto set = [&](IOutputMWA* o, double value) {
            o->set_Cell(row, col, static_cast<float>(value));
        };
        if (IOutputMWA* const o = target(CCountTargets::cls_CA))
            set(o, hf * A);
        if (IOutputMWA* const o = target(CCountTargets::cls_PLAND))
            set(o, A / X * 100.0);
        IOutputMWA* const te = target(CCountTargets::cls_TE);
        IOutputMWA* const ed = target(CCountTargets::cls_ED);
        if (te || ed) {
            // Only the share b of each side to background counts as edge, and like sides across
            // the landscape's edge count not at all. LSI below takes both in full.
            double const TE = (iBack * b + iTrue + xTrue + xBack * b) * cs;
            if (te)
                set(te, TE);
            if (ed)
                set(ed, TE * 10000.0 / (X * cs * cs));
        }
        if (IOutputMWA* const o = target(CCountTargets::cls_LSI))
            set(o, (iBack + iTrue + xTrue + xLike + xBack) / e_min);
        if (IOutputMWA* const o = target(CCountTargets::cls_CLUMPY)) {
            // The share of the cells with background, as the analyst takes it here.
            double const Q = A / X;
            // Q = 1 would divide by zero below, and a single cell has 4 sides less a least
            // perimeter of 4, leaving nothing under G. The raster cell then stays unwritten.
            if (!(Q == 1.0 || A == 1.0 || X - A == 1.0)) {
                double const G = iLike / (iLike + iTrue + xTrue + xLike + iBack + xBack - e_min);
                // Below a random spread the deviation is scaled by Q, otherwise by 1 - Q. For Q =
                // 0.4, G = 0.3 gives -0.25 and G = 0.7 gives 0.5.
                double const v = (G < Q && Q < 0.5) ? (G - Q) / Q : (G - Q) / (1.0 - Q);
                set(o, std::min(1.0, std::max(-1.0, v)));
            }
        }
        if (IOutputMWA* const o = target(CCountTargets::cls_PLADJ)) {
            double const all = iLike + iTrue + xTrue + xLike + iBack + xBack;
            // Four sides mean one cell, which has no like neighbour to measure, so nothing is
            // written.
            if (all > 4.0)
                set(o, (iLike + xLike) / all * 100.0);
        }
        if (IOutputMWA* const o = target(CCountTargets::cls_IJI)) {
            // With two classes the divisor would be ln 1 = 0. With three, and sides split evenly
            // between the other two, the sum is -ln 2 and the result 100.
            if (adjacency && m_all > 2.0) {
                double const T = iTrue + xTrue;
                double sum = 0.0;
                if (T > 0.0)
                    for (std::size_t o2 = 0; o2 < n; ++o2) {
                        double const e2 = static_cast<double>(adj_int[o2] + adj_ext[o2]);
                        if (e2 != 0.0)
                            sum += (e2 / T) * std::log(e2 / T);
                    }
                set(o, -(sum / std::log(m_all - 1.0)) * 100.0);
            }
        }
        if (IOutputMWA* const o = target(CCountTargets::cls_AI))
            if (!(m_SumAI[k] == 0.0 && cells[k] == 1))
                set(o, m_SumAI[k]);
    }

    // Each value formed only where its raster is.
    auto put = [&](int which, auto value) {
        if (IOutputMWA* const o = t.land[which])
            o->set_Cell(row, col, static_cast<float>(value()));
    };
    double const N = X;
    double const Np = C;
    double const h = hf;
    double const iLike = static_cast<double>(total[INT_LIKE]);
    // Halved so that each inside edge is one length. The like sides stay counted from both cells,
    // because PLADJ divides them by four sides per cell.
    double const iTrue = 0.5 * static_cast<double>(total[INT_TRUE]);
    double const iBack = static_cast<double>(total[INT_BACK]);
    double const xLike = static_cast<double>(total[EXT_LIKE]);
    double const xTrue = static_cast<double>(total[EXT_TRUE]);
    double const xBack = static_cast<double>(total[EXT_BACK]);
    double const border = static_cast<double>(m_Counters[m_BorderAt]);
    double const E = iTrue + b * iBack + xTrue + b * xBack + b * border;
    // The boundary for LSI takes background and border sides in full, not weighted by b, and adds
    // the outer like sides.
    double const E_boundary = iTrue + b * iBack + xTrue + xBack + xLike + border;
    put(CCountTargets::land_TA, [&] { return N * h; });
    put(CCountTargets::land_TE, [&] { return E * cs; });
    put(CCountTargets::land_ED, [&] { return E * cs / (N * h); });
    put(CCountTargets::land_LSI, [&] { return E_boundary / MinPerimeter(N); });
    if (!(4.0 * Np <= 4.0))
        put(CCountTargets::land_PLADJ, [&] { return (iLike + xLike) / (4.0 * Np) * 100.0; });
    // One class would make the divisor zero, so the value is 0. With two classes and a sum of -ln
    // 2, the result is 50.
    put(CCountTargets::land_CONTAG,
        [&] { return m_all > 1.0 ? (1.0 + sum_CONTAG / (2.0 * std::log(m_all))) * 100.0 : 0.0; });
    // m_all (m_all - 1) / 2 is the number of class pairs: 3 for three classes, but 1 for two,
    // whose logarithm is 0.
    if (m_all > 2.0)
        put(CCountTargets::land_IJI,
            [&] { return -sum_IJI / std::log(m_all * (m_all - 1.0) / 2.0) * 100.0; });
    double const x = m_MaxClasses;
    put(CCountTargets::land_PR, [&] { return m; });
    put(CCountTargets::land_PRD, [&] { return 100.0 * m / (N * h); });
    put(CCountTargets::land_RPR, [&] { return x == 0.0 ? 0.0 : m / x * 100.0; });
    put(CCountTargets::land_SHDI, [&] { return -sum_PlnP; });
    put(CCountTargets::land_SIDI, [&] { return 1.0 - sum_PP; });
    put(CCountTargets::land_MSIDI, [&] { return sum_PP == 0.0 ? 0.0 : -std::log(sum_PP); });
    put(CCountTargets::land_SHEI, [&] { return m > 1.0 ? -sum_PlnP / std::log(m) : 0.0; });
    // 1 - 1 / m is the largest Simpson diversity m classes can reach: four equal shares give 0.75
    // / 0.75 = 1. A single class would divide by zero.
    put(CCountTargets::land_SIEI, [&] { return m > 1.0 ? (1.0 - sum_PP) / (1.0 - 1.0 / m) : 0.0; });
    put(CCountTargets::land_MSIEI,
        [&] { return sum_PP == 0.0 || m <= 1.0 ? 0.0 : -std::log(sum_PP) / std::log(m); });
    // As many classes as cells means every class is a single cell, so no aggregation exists to
    // report; otherwise a sum of 0 is written as a value.
    if (!(sum_AI == 0.0 && m == Np))
        put(CCountTargets::land_AI, [&] { return sum_AI; });
}

} // namespace qtr
