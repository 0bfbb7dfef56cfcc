// The patch rows of a result set: stores rows as the analyst does (source and class name
// as texts, the id, then real values in ascending metric order) and writes them through
// the result files, timing both.
//
//   patch_rows_bench [PATCHES] [VALUES]   (default 1,000,000 patches of 20 real values)

#include "core/engine/out_files.h"
#include "core/engine/resultset_std.h"
#include "core/metrics/metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    int const patches = argc > 1 ? std::atoi(argv[1]) : 1000000;
    int const values = argc > 2 ? std::atoi(argv[2]) : 20;
    // A word that is not a number becomes 0 in atoi, so it ends here as well, before anything is
    // stored.
    if (patches < 1 || values < 1 || values > 90) {
        std::fprintf(stderr, "usage: patch_rows_bench [PATCHES] [VALUES (1 to 90)]\n");
        return 1;
    }
    auto set = qtr::Mk_ResultsetSTD(1, L"bench");
    // The fixed seed gives every run of one build the same values, so its times can be compared.
    std::mt19937_64 gen(5);
    std::uniform_real_distribution<double> real(0.0, 5000.0);
    auto t0 = Clock::now();
    int const source = set->reg_String(L"/tmp/landscape.tif");
    int const names[3] = {set->reg_String(L"forest"), set->reg_String(L"meadow"),
                          set->reg_String(L"water")};
    // Class cls takes the ids cls, cls + 3 and so on: of 7 patches, class 1 gets 1, 4 and 7, class
    // 2 gets 2 and 5, class 3 gets 3 and 6. Each id is stored once, but the rows arrive grouped by
    // class, not in id order.
    for (int cls = 1; cls <= 3; ++cls)
        for (int id = cls; id <= patches; id += 3) {
            set->add_res_str(cls, id, qtr::pLID, source);
            set->add_res_int(cls, id, qtr::pPID, id);
            set->add_res_str(cls, id, qtr::pTYPE, names[cls - 1]);
            for (int k = 0; k < values; ++k)
                set->add_res_dbl(cls, id, qtr::pAREA + k, real(gen));
        }
    double const t_store = seconds_since(t0);

    // The process id keeps the files of two runs at the same time apart.
    std::string const base = "/tmp/patch_rows_bench_" + std::to_string(::getpid());
    t0 = Clock::now();
    bool ok = false;
    {
        qtr::COutFiles files(std::wstring(base.begin(), base.end()), false, true, false, false,
                             false);
        ok = set->export_ToTEXT(files, false, true);
        // The close and the end of this block come before the clock is read, so finishing the file
        // counts as write time.
        files.m_Patch->close();
    }
    double const t_write = seconds_since(t0);
    std::remove((base + ".patch").c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The three added to the values are the source, the id and the class name: 20 real values
    // print as 23.
    std::printf("%d patches of %d values: store %.2f s, write %.2f s%s, peak %.0f MB\n", patches,
                values + 3, t_store, t_write, ok ? "" : " (write failed)",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return ok ? 0 : 2;
}
