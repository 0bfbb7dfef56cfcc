// The per-box pass of phase I (gyration and core areas, edge depth of one cell), the
// circumscribing circle of every patch and the edge contrast with the class sides, on a
// generated clustered landscape; the scan is not timed. QTR_THREADS=1 for one thread.
//
//   box_pass_bench [side [fresh]]   (default 2,500 cells; a cell draws its class afresh
//                                   `fresh` times in a thousand, 15 by default)

#include "bench_grid.h"
#include "core/analysis/grid_scanner.h"
#include "core/analysis/landscape.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    int32_t const side = argc > 1 ? static_cast<int32_t>(std::atoi(argv[1])) : 2500;
    if (side < 1) {
        std::fprintf(stderr, "side must be a positive number of cells\n");
        return 2;
    }
    unsigned const fresh = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 15u;
    qtr_bench::ClusteredGrid const grid(side, fresh);
    qtr::CGridView const& view = grid.view;
    auto const& info = grid.info;
    qtr::CGridScanner scanner;
    auto land = scanner.Scan(view, info, 8);

    qtr::CPairTable depth = qtr::CPairTable::Fixed(10.0);
    qtr::CPhaseOneSettings s;
    s.neighbours = 8;
    s.core = s.gyration = true;
    qtr::CPhaseOneTables t;
    t.edge_depth = &depth;
    auto t0 = Clock::now();
    land->Prepare(view, s, t);
    double const t_box = std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    for (auto const& cls : land->m_Classes)
        cls->ComputeCIRCUM();
    double const t_circle = std::chrono::duration<double>(Clock::now() - t0).count();
    // Contrast alone: the edge contrast and the class sides, without a marking.
    qtr::CPairTable contrast(info->idx_end(), 0.3);
    qtr::CPhaseOneSettings sc;
    sc.neighbours = 8;
    sc.contrast = true;
    qtr::CPhaseOneTables tc;
    tc.contrast = &contrast;
    t0 = Clock::now();
    land->Prepare(view, sc, tc);
    double const t_contrast = std::chrono::duration<double>(Clock::now() - t0).count();
    double core = 0.0, gyrate = 0.0, circle = 0.0, econ = 0.0;
    for (auto const& p : land->m_PatchRecords) {
        core += p->CORE;
        gyrate += p->RofG;
        circle += p->CIRCUM;
        econ += p->ECON;
    }
    std::printf("%6d² cells  %9zu patches  gyration+core %6.3f s  circle %6.3f s  "
                "contrast %6.3f s  (sums %.6f %.6f %.6f %.6f)\n",
                side, land->m_PatchRecords.size(), t_box, t_circle, t_contrast, core, gyrate,
                circle, econ);
    return 0;
}
