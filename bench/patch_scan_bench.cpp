// Scan, phase I and the class records' circle and connectance on generated clustered
// landscapes. Prints the time of each step and the peak memory of each size.
//
//   patch_scan_bench            2,500², 5,000² and 10,000² cells, each in its own process
//   patch_scan_bench <side>...  the given sizes

#include "bench_grid.h"
#include "core/analysis/grid_scanner.h"
#include "core/analysis/landscape.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void run(int32_t side) {
    auto t0 = Clock::now();
    qtr_bench::ClusteredGrid const grid(side);
    qtr::CGridView const& view = grid.view;
    auto const& info = grid.info;
    double const t_gen = seconds_since(t0);

    t0 = Clock::now();
    qtr::CGridScanner scanner;
    auto land = scanner.Scan(view, info, 8);
    double const t_scan = seconds_since(t0);

    // The settings struct below keeps only the addresses of these three tables, so they have to
    // live until Prepare has returned.
    qtr::CPairTable contrast(13, 0.5), similarity(13, 0.5);
    qtr::CPairTable depth = qtr::CPairTable::Fixed(30.0);
    qtr::CPhaseOneSettings s;
    s.neighbours = 8;
    s.search_radius = 100.0;
    s.default_contrast = 0.5;
    s.core = s.contrast = s.gyration = s.proximity = s.similarity = s.nearest = true;
    qtr::CPhaseOneTables t;
    t.edge_depth = &depth;
    t.contrast = &contrast;
    t.similarity = &similarity;
    t0 = Clock::now();
    land->Prepare(view, s, t);
    double const t_phase = seconds_since(t0);

    t0 = Clock::now();
    double joined = 0;
    for (auto const& cls : land->m_Classes) {
        cls->ComputeCIRCUM();
        // The distance is passed in cells: 100 map units at a cell size of 25 make 4 cells.
        cls->ComputeCONNECT(100.0 / view.cell_size);
        joined += cls->m_Sums.m_sumCONNECT;
    }
    double const t_class = seconds_since(t0);

    // The edge cells are counted after the last clock reading, so this walk adds to no time.
    std::size_t edge = 0;
    for (auto const& p : land->m_PatchRecords)
        edge += p->EdgeCells.size();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%6d² cells  %9zu patches  %10zu edge cells  generate %6.2f s  scan %6.2f s  "
                "phase I %7.2f s  circle+connect %6.2f s  total %7.2f s  peak %7.1f MB  "
                "(joined pairs %.0f)\n",
                side, land->m_PatchRecords.size(), edge, t_gen, t_scan, t_phase, t_class,
                t_scan + t_phase + t_class, static_cast<double>(ru.ru_maxrss) / 1024.0, joined);
    // The child leaves through _Exit, which does not flush stdio on Linux. Without this flush the
    // line would be lost whenever the output goes to a pipe or a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int32_t> sides;
    // A word that is not a number becomes 0 and is refused only when its turn comes, so the sizes
    // before it have already run and printed.
    for (int i = 1; i < argc; ++i)
        sides.push_back(static_cast<int32_t>(std::atoi(argv[i])));
    if (sides.empty())
        sides = {2500, 5000, 10000};
    for (int32_t side : sides) {
        if (side < 1) {
            std::fprintf(stderr, "side must be a positive number of cells\n");
            return 2;
        }
        // Each size in its own process, so that its peak memory is its own.
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return 1;
        }
        if (pid == 0) {
            run(side);
            // Ends the child without the exit handlers and static destructors it inherited, and
            // keeps it from going on with the parent's loop.
            std::_Exit(0);
        }
        int status = 0;
        // Waiting before the next fork runs the sizes one after another, so they do not compete
        // for memory and processor time.
        waitpid(pid, &status, 0);
        // The exit code has a meaning only after a normal exit, hence the order of the tests. A
        // child killed by a signal, for example for lack of memory, fails the first one, and the
        // remaining sizes are not run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run of %d² cells failed\n", side);
            return 1;
        }
    }
    return 0;
}
