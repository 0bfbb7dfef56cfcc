/*
 * Turns small drawn or generated maps into framed grids for the scanner and works out slow, simple
 * answers to hold faster code against. A test builds a TestGrid, calls scan for a landscape, takes
 * the patch pointers with sorted_patches and hands them to a reference function. The landscape
 * owns the patches, so it has to outlive those pointers. reference_pairs writes its results into
 * the patches, while the circle and connection references only return a number.
 */
#pragma once

// Small framed grids drawn as text, and the reference (straightforward) pair searches.

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/grid_scanner.h"
#include "core/analysis/landscape.h"
#include "core/services/parallel.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qtr_test {

using namespace qtr;

// '0'-'9': a cell of that census index inside the landscape; '.': background (index 2)
// inside; '#': background outside; 'A'-'J': classes 3-12 outside the landscape.
inline int32_t cell_of(char ch) {
    if (ch == '.')
        return 2;
    if (ch == '#')
        return -2;
    // 'A' gives -3 and 'C' gives -5: the sign marks a cell outside, the absolute value is its
    // class.
    if (ch >= 'A' && ch <= 'J')
        return -(3 + (ch - 'A'));
    return ch - '0';
}

// The view points into this object's own cells, so a copy would go on reading the source's buffer.
// Tests change the bounds and the background table in place and then call recount.
struct TestGrid {
    std::vector<int32_t> cells;
    CGridView view;
    std::shared_ptr<CClassInfo> info;

    // Needs at least one row, rows as long as the first, and idx_end above 2, because entry 2 of
    // the background table is set here.
    TestGrid(double cell_size, std::vector<std::vector<int32_t>> const& user,
             int32_t idx_end = 16) {
        int32_t h = static_cast<int32_t>(user.size());
        int32_t w = static_cast<int32_t>(user.front().size());
        // One frame cell on each side lets a scan read all eight neighbours of a border cell
        // without bounds checks. Five user rows give seven view rows, scanned from 1 up to but not
        // including 6.
        view.rows = h + 2;
        view.cols = w + 2;
        view.row_bgn = 1;
        view.row_end = h + 1;
        view.col_bgn = 1;
        view.col_end = w + 1;
        view.cell_size = cell_size;
        cells.assign(static_cast<std::size_t>(view.rows) * static_cast<std::size_t>(view.cols), -2);
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                cells[static_cast<std::size_t>(r + 1) * static_cast<std::size_t>(view.cols) +
                      static_cast<std::size_t>(c + 1)] =
                    user[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        // Taken only after the assign, which may allocate the buffer anew.
        view.cells = cells.data();
        info = std::make_shared<CClassInfo>();
        info->background.assign(static_cast<std::size_t>(idx_end), 0);
        info->background[2] = 1;
        recount();
    }

    static std::vector<std::vector<int32_t>> parse(std::vector<std::string> const& rows) {
        std::vector<std::vector<int32_t>> out;
        for (auto const& s : rows) {
            out.emplace_back();
            for (char ch : s)
                out.back().push_back(cell_of(ch));
        }
        return out;
    }

    explicit TestGrid(std::vector<std::string> const& rows, double cell_size = 1.0)
        : TestGrid(cell_size, parse(rows)) {}

    // Counts the class cells within the scanned bounds by absolute value, so -3 counts like 3,
    // while indices 0 and 1 are left out. It has to run again after a change of the bounds or the
    // background table, or cells_bg_not is stale.
    void recount() {
        double n = 0;
        for (int32_t r = view.row_bgn; r < view.row_end; ++r)
            for (int32_t c = view.col_bgn; c < view.col_end; ++c) {
                int32_t v = view.get_Cell(r, c);
                int32_t k = v < 0 ? -v : v;
                if (k >= 2 && !info->is_Background(k))
                    n += 1;
            }
        info->cells_bg_not = n;
    }

    std::shared_ptr<CLandscape> scan(int32_t rule, int32_t* pid = nullptr) const {
        CGridScanner scanner;
        return scanner.Scan(view, info, rule, pid);
    }
};

// Sets the process's thread count for one scope.
struct Threads {
    // The destructor sets 0, not the count found before, so an inner scope does not bring back an
    // outer one's count.
    explicit Threads(unsigned n) { set_ThreadCount(n); }
    ~Threads() { set_ThreadCount(0); }
};

// Comparing bits demands the exact same double, and even tells 0.0 from -0.0.
inline uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Clustered random landscape: classes 3..(2 + classes), some background inside and a few
// cells outside; each cell copies a neighbour with probability `cluster`.
inline std::vector<std::vector<int32_t>> random_landscape(int32_t h, int32_t w, int classes,
                                                          double cluster, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> cls(3, 2 + classes);
    std::vector<std::vector<int32_t>> g(static_cast<std::size_t>(h),
                                        std::vector<int32_t>(static_cast<std::size_t>(w)));
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            int32_t v;
            // One draw picks the branch. With cluster 0.7, a value below 0.7 copies a neighbour,
            // up to 0.73 gives background, up to 0.74 an outside cell, and the rest a class. The
            // first cell has no neighbour, so there a draw below 0.7 falls through to background.
            double x = u(gen);
            if (x < cluster && (r > 0 || c > 0)) {
                // Row 0 can only copy from the left and column 0 only from above; elsewhere a
                // second draw decides.
                bool up = r > 0 && (c == 0 || u(gen) < 0.5);
                v = up ? g[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)]
                       : g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)];
            } else if (x < cluster + 0.03) {
                v = 2;
            } else if (x < cluster + 0.04) {
                v = -cls(gen);
            } else {
                v = cls(gen);
            }
            g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = v;
        }
    return g;
}

// Keeps the order of the landscape's records; nothing is sorted here.
inline std::vector<CPatch*> sorted_patches(CLandscape const& land) {
    std::vector<CPatch*> out;
    for (auto const& p : land.m_PatchRecords)
        out.push_back(p.get());
    return out;
}

// The pair search as first written: every pair, pruned by widened boxes.
inline void reference_pairs(std::vector<CPatch*> const& P, double R, bool prox, bool simi, bool enn,
                            CPairTable const* sim) {
    // Rounded up past R, so the box tests never drop a pair within reach: R = 2.5 gives 3, and a
    // gap of more than 3 columns is beyond 2.5.
    int64_t const m = static_cast<int64_t>(R + 1.0);
    for (std::size_t i = 0; i < P.size(); ++i) {
        CPatch& p = *P[i];
        for (std::size_t j = i + 1; j < P.size(); ++j) {
            CPatch& q = *P[j];
            bool const same = q.get_ClassID() == p.get_ClassID();
            // The nearest neighbour of the same class may lie at any distance, so these pairs skip
            // the box tests.
            bool const full = same && enn;
            if (!full && (q.MaxX < p.MinX - m || q.MinX > p.MaxX + m || q.MaxY < p.MinY - m ||
                          q.MinY > p.MaxY + m))
                continue;
            // Stays at the maximum when every cell of q is filtered out, which makes d too large
            // for any usual R.
            int64_t best = std::numeric_limits<int64_t>::max();
            for (auto const& a : q.EdgeCells) {
                if (!full && (a.col < p.MinX - m || a.col > p.MaxX + m || a.row < p.MinY - m ||
                              a.row > p.MaxY + m))
                    continue;
                for (auto const& e : p.EdgeCells) {
                    int64_t dr = static_cast<int64_t>(a.row) - e.row;
                    int64_t dc = static_cast<int64_t>(a.col) - e.col;
                    best = std::min(best, dr * dr + dc * dc);
                    // Two patches share no cell, so 1 is the smallest possible squared distance
                    // and the search can stop.
                    if (best == 1)
                        break;
                }
                if (best == 1)
                    break;
            }
            double const d = std::sqrt(static_cast<double>(best));
            if (full) {
                // A negative ENN means not set yet; otherwise the smaller distance is kept.
                if (p.ENN < 0 || p.ENN > d)
                    p.ENN = d;
                if (q.ENN < 0 || q.ENN > d)
                    q.ENN = d;
            }
            if (d <= R) {
                if (prox && same) {
                    // Each pair is met once, so both sides are updated here. The sums are added
                    // to, so PROX and SIMI must be reset before another run.
                    p.PROX += ProximityTerm(q, best);
                    q.PROX += ProximityTerm(p, best);
                }
                // The table is read only here, so sim may be null when simi is false.
                if (simi) {
                    double s = sim->GetValue(p.get_ClassID(), q.get_ClassID());
                    p.SIMI += SimilarityTerm(q, s, best);
                    q.SIMI += SimilarityTerm(p, s, best);
                }
            }
        }
    }
}

// One minus the patch's area over that of a circle whose diameter is the longest span between edge
// cells. Two cells side by side span 1 by 2, so best is 5 and the result is 1 - 8 / 15.7075, about
// 0.49.
inline double reference_circum(CPatch const& p) {
    if (p.EdgeCells.size() < 2)
        return 0.0;
    int64_t best = 0;
    for (std::size_t i = 0; i < p.EdgeCells.size(); ++i)
        for (std::size_t j = i + 1; j < p.EdgeCells.size(); ++j) {
            // The added 1 measures from outer side to outer side of the cells rather than between
            // their centres.
            int64_t dr =
                std::llabs(static_cast<long long>(p.EdgeCells[i].row) - p.EdgeCells[j].row) + 1;
            int64_t dc =
                std::llabs(static_cast<long long>(p.EdgeCells[i].col) - p.EdgeCells[j].col) + 1;
            best = std::max(best, dr * dr + dc * dc);
        }
    return 1.0 - p.CellCount * 4.0 / (static_cast<double>(best) * 3.1415);
}

// Counts the pairs of patches with edge cells at most d apart, each pair once. Classes are not
// compared, so the caller's choice of P decides what may join.
inline double reference_connect(std::vector<CPatch*> const& P, double d) {
    double count = 0;
    for (std::size_t i = 0; i < P.size(); ++i) {
        CPatch const& p = *P[i];
        // Truncation loses no pair: with d = 2.5, columns 4 to 6 widen to 1 to 8, and column 9 is
        // already 3 away.
        int64_t lo_c = static_cast<int64_t>(p.MinX - d), hi_c = static_cast<int64_t>(p.MaxX + d);
        int64_t lo_r = static_cast<int64_t>(p.MinY - d), hi_r = static_cast<int64_t>(p.MaxY + d);
        for (std::size_t j = i + 1; j < P.size(); ++j) {
            CPatch const& q = *P[j];
            if (q.MaxX < lo_c || q.MinX > hi_c || q.MaxY < lo_r || q.MinY > hi_r)
                continue;
            bool joined = false;
            for (auto const& e : p.EdgeCells) {
                for (auto const& a : q.EdgeCells) {
                    double dr = static_cast<double>(e.row) - a.row;
                    double dc = static_cast<double>(e.col) - a.col;
                    // Squares are compared and the limit is included, so offsets 3 and 4 join at d
                    // = 5.
                    if (dr * dr + dc * dc <= d * d) {
                        joined = true;
                        break;
                    }
                }
                if (joined)
                    break;
            }
            if (joined)
                count += 1;
        }
    }
    return count;
}

} // namespace qtr_test
