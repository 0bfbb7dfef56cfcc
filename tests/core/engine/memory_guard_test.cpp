#include "core/engine/batch_sizer.h"
#include "core/engine/engine_nstd.h"
#include "core/engine/memory_guard.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

#include "../analysis/grid_fixture.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <new>

using namespace qtr;
using qtr_test::EngineWorld;

namespace {

using qtr_test::FakeMemory;

constexpr std::uint64_t MiB = 1ull << 20;

// 300 x 300 cells of four classes where no two neighbours, not even diagonal ones, share
// a class: 90,000 one-cell patches under either rule.
std::vector<std::vector<int>> fine_grain() {
    std::vector<std::vector<int>> rows(300, std::vector<int>(300));
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 300; ++c)
            rows[r][c] = (r % 2) * 2 + c % 2 + 1;
    return rows;
}

} // namespace

TEST(MemoryGuard, RefusesTheLandscapeBeforePhaseOneNamingBothFigures) {
    struct Case {
        char const* what;
        std::uint64_t available;
        std::wstring needs; // empty: the run completes
        bool during_scan;
    } const cases[] = {
        {"plenty", 1ull << 30, L"", false},
        // 65,700 patches after the row that passes 65,536: 12.5 MiB for their later steps.
        {"short already for the patches found so far", 10 * MiB,
         L"The analysis of this landscape needs about 13 MB of memory more; 10 MB are "
         L"available.",
         true},
        // The scan passes at 12.5 MiB; the 90,000 patches with their box, the edge index
        // of one class (22,500 cells) and the pair grid of their extent then need 18 MiB.
        {"short for the whole landscape", 16 * MiB,
         L"The analysis of this landscape needs about 18 MB of memory more; 16 MB are "
         L"available.",
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EngineWorld w;
        w.io->rows = fine_grain();
        w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, 8);
        w.batch({L"fine.tif"});
        FakeMemory mem(c.available);
        CEngine_NSTD engine(w.model, w.run_counter);
        auto const sets = engine.Proceed();
        SRunOutcome const outcome = engine.get_RunOutcome();
        std::wstring const halted =
            L"Quiltra cannot allocate memory for analysis. Model execution halted.";
        std::wstring const scan_failed = L"Cannot allocate memory for landscape components.";
        if (c.needs.empty()) {
            EXPECT_TRUE(outcome.completed);
            EXPECT_FALSE(outcome.out_of_memory);
            EXPECT_EQ(sets.size(), 1u);
            EXPECT_FALSE(w.logs.log->has(halted));
            continue;
        }
        EXPECT_TRUE(outcome.halted);
        EXPECT_TRUE(outcome.out_of_memory);
        EXPECT_EQ(outcome.grids_analysed, 0);
        EXPECT_TRUE(sets.empty());
        EXPECT_TRUE(w.logs.log->has(SEV_ERROR, c.needs));
        EXPECT_TRUE(w.logs.log->has(SEV_ERROR, halted));
        EXPECT_EQ(w.logs.log->has(SEV_ERROR, scan_failed), c.during_scan);
    }
}

TEST(MemoryGuard, NeedGrowsWithPatchesEdgeCellsTheWidestBoxAndTheExtent) {
    SLandscapeSize const base{1000, 5000, 400, 90000};
    std::uint64_t const need = estimate_AnalysisNeed(base);
    EXPECT_GT(need, 0u);
    for (SLandscapeSize more :
         {SLandscapeSize{2000, 5000, 400, 90000}, SLandscapeSize{1000, 6000, 400, 90000},
          SLandscapeSize{1000, 5000, 800, 90000}, SLandscapeSize{1000, 5000, 400, 1000000}})
        EXPECT_GT(estimate_AnalysisNeed(more), need);
    // A country-wide landscape drawn per cell: about 64 million one-cell patches.
    EXPECT_GT(estimate_AnalysisNeed({64000000, 64000000, 1}), 8ull << 30);
}

// One class's edge index is held at a time: the class with the most edge cells counts, not
// the edge cells of all classes, nor the class of the largest patch.
TEST(MemoryGuard, CountsTheEdgeIndexOfTheClassWithTheMostEdgeCells) {
    qtr_test::TestGrid g({"333.4.4.4.4", "..........."});
    auto land = g.scan(8);
    ASSERT_EQ(land->m_PatchRecords.size(), 5u);
    EXPECT_EQ(measure_Landscape(*land).class_edge_cells, 4u);
}

// Measured in parts on several threads, a landscape of many patches gives what one pass
// over its patches gives.
TEST(MemoryGuard, MeasuresInPartsAsInOnePass) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> cls(3, 7);
    std::vector<std::vector<int32_t>> cells(500, std::vector<int32_t>(400));
    for (auto& row : cells)
        for (auto& v : row)
            v = cls(gen);
    for (int r = 100; r < 180; ++r) // two wide patches far apart
        cells[r][30] = cells[r + 300][370] = 8;
    qtr_test::TestGrid g(1.0, cells);
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        qtr_test::Threads th(threads);
        auto land = g.scan(4);
        ASSERT_GT(land->m_PatchRecords.size(), 100000u);
        SLandscapeSize expected;
        std::map<int32_t, std::uint64_t> edge;
        std::vector<std::uint64_t> boxes;
        int32_t r0 = 1 << 30, r1 = -1, c0 = 1 << 30, c1 = -1;
        for (auto const& p : land->m_PatchRecords) {
            edge[p->get_ClassID()] += p->EdgeCells.size();
            boxes.push_back(std::uint64_t(p->MaxX - p->MinX + 1) * (p->MaxY - p->MinY + 1));
            r0 = std::min(r0, p->MinY), r1 = std::max(r1, p->MaxY);
            c0 = std::min(c0, p->MinX), c1 = std::max(c1, p->MaxX);
        }
        std::sort(boxes.rbegin(), boxes.rend());
        for (unsigned k = 0; k < threads; ++k)
            expected.largest_box += boxes[k];
        for (auto const& [c, n] : edge)
            expected.class_edge_cells = std::max(expected.class_edge_cells, n);
        // Read from the store's blocks, and through the class-sorted list when the
        // landscape keeps no store (the records hold it).
        for (bool by_store : {true, false}) {
            SCOPED_TRACE(by_store ? "by the store" : "by the list");
            std::shared_ptr<CPatchStore> held;
            if (!by_store)
                held = std::move(land->m_PatchStore);
            SLandscapeSize const size = measure_Landscape(*land);
            if (held)
                land->m_PatchStore = std::move(held);
            EXPECT_EQ(size.patches, land->m_PatchRecords.size());
            EXPECT_EQ(size.class_edge_cells, expected.class_edge_cells);
            EXPECT_EQ(size.largest_box, expected.largest_box);
            EXPECT_EQ(size.extent, std::uint64_t(r1 - r0 + 1) * std::uint64_t(c1 - c0 + 1));
        }
    }
}

TEST(MemoryGuard, SystemReportsAvailableMemoryWithinTheTotal) {
    auto const mem = read_MemAvailable();
    ASSERT_GT(mem.first, 0u);
    EXPECT_GT(mem.second, 0u);
    EXPECT_LE(mem.second, mem.first);
}

TEST(MemoryGuard, AnAddressSpaceLimitBoundsTheAvailableMemory) {
    // In a child, as the limit binds the whole process: 64 MB of room left under it.
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        std::uint64_t const used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        rlimit const limit{used + (64u << 20), used + (64u << 20)};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        auto const mem = read_MemAvailable();
        if (mem.second > (64u << 20))
            _exit(1);
        try {
            require_Memory(128u << 20);
            _exit(2);
        } catch (std::bad_alloc const&) {
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: more room than the limit leaves, 2: not refused";
}
