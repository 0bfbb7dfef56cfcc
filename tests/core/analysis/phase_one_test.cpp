/*
 * Runs CLandscape::Prepare and checks what it leaves in the patch records, first on small grids
 * with values worked out by hand, then on generated landscapes. Settings choose the measures and
 * the search radius, and the tables are passed as pointers, so the caller must keep them alive
 * during the call. Radii and thresholds go in as metres, while distances and areas come out in
 * cells. The equivalence tests scan one grid twice, run Prepare on one landscape and a plain
 * search on the other, and compare the records index by index, which works because both scans
 * number the patches alike.
 */
#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qtr_test;

namespace {

// Sets the fields of the pair search and leaves the others at their defaults. The rule has to be
// the one the landscape was scanned with.
CPhaseOneSettings pairs_only(double radius_m, bool prox, bool simi, bool enn, int rule = 8) {
    CPhaseOneSettings s;
    s.neighbours = rule;
    s.search_radius = radius_m;
    s.proximity = prox;
    s.similarity = simi;
    s.nearest = enn;
    return s;
}

TEST(PhaseOne, NearestNeighbourAndProximityRadius) {
    // Nearest edge cells five columns apart, cell size 10 m.
    TestGrid g({"3....3", "3....3"}, 10.0);
    // PROX adds the neighbour's area over the squared distance, here 2 / 5² = 2 / 25. A radius of
    // 50 m is exactly five cells and still counts the neighbour, 49 m does not. ENN is 5 in every
    // case because the radius does not limit the nearest neighbour.
    struct {
        double radius_m;
        double prox;
    } const cases[] = {{30.0, 0.0}, {49.0, 0.0}, {50.0, 2.0 / 25.0}, {60.0, 2.0 / 25.0}};
    for (auto const& c : cases) {
        auto land = g.scan(8);
        CPairTable sim(16, 1.0);
        CPhaseOneTables t;
        t.similarity = &sim;
        land->Prepare(g.view, pairs_only(c.radius_m, true, false, true), t);
        for (auto const& p : land->m_PatchRecords) {
            EXPECT_EQ(p->ENN, 5.0);
            EXPECT_DOUBLE_EQ(p->PROX, c.prox) << c.radius_m;
        }
    }
}

TEST(PhaseOne, SinglePatchClassKeepsNoNeighbour) {
    // The two patches touch but differ in class, and both measures look at patches of the same
    // class, so ENN keeps its -1 and PROX its 0.
    TestGrid g({"34"});
    auto land = g.scan(8);
    land->Prepare(g.view, pairs_only(100.0, true, false, true), CPhaseOneTables());
    for (auto const& p : land->m_PatchRecords) {
        EXPECT_EQ(p->ENN, -1.0);
        EXPECT_EQ(p->PROX, 0.0);
    }
}

TEST(PhaseOne, LoneOrNoPatchWithEveryPairMeasure) {
    CPairTable sim(16, 1.0);
    CPhaseOneTables t;
    t.similarity = &sim;
    // The background cell in "3." gets no patch record, so both grids hold a single patch and no
    // pair search has a partner to find.
    for (auto const& rows : {std::vector<std::string>{"33"}, std::vector<std::string>{"3."}}) {
        TestGrid g(rows);
        auto land = g.scan(4);
        CPhaseOneSettings s = pairs_only(100.0, true, true, true, 4);
        s.joined_pairs = true;
        s.threshold = 100.0;
        land->Prepare(g.view, s, t);
        ASSERT_EQ(land->m_PatchRecords.size(), 1u);
        CPatch const& p = *land->m_PatchRecords[0];
        EXPECT_EQ(p.ENN, -1.0);
        EXPECT_EQ(p.PROX, 0.0);
        EXPECT_EQ(p.SIMI, 0.0);
    }
}

TEST(PhaseOne, DiagonalPatchesUnderFourNeighbours) {
    TestGrid g({"3.", ".3"});
    auto land = g.scan(4);
    ASSERT_EQ(land->m_PatchRecords.size(), 2u);
    // The distance runs between cell centres, so diagonal neighbours are sqrt(2) apart. They are
    // found although the radius is 0.
    land->Prepare(g.view, pairs_only(0.0, false, false, true, 4), CPhaseOneTables());
    for (auto const& p : land->m_PatchRecords)
        EXPECT_DOUBLE_EQ(p->ENN, std::sqrt(2.0));
}

TEST(PhaseOne, SimilarityOfTouchingPatchesUsesTheOrderedPair) {
    TestGrid g({"334"});
    auto land = g.scan(8);
    // Both patches are weighted with the entry for (3, 4). The first gets 1 cell * 0.5 and the
    // second 2 cells * 0.5, each over a distance of 1, and a result of 0.25 or 0.5 would show that
    // (4, 3) had been read.
    CPairTable sim(16, 0.0);
    sim.SetValue(3, 4, 0.5);  // earlier patch's class first
    sim.SetValue(4, 3, 0.25); // never read
    CPhaseOneTables t;
    t.similarity = &sim;
    land->Prepare(g.view, pairs_only(1.0, false, true, false), t);
    CPatch const& a = *land->m_PatchRecords[0];
    CPatch const& b = *land->m_PatchRecords[1];
    EXPECT_DOUBLE_EQ(a.SIMI, 1.0 * 0.5 / 1.0);
    EXPECT_DOUBLE_EQ(b.SIMI, 2.0 * 0.5 / 1.0);
}

TEST(PhaseOne, NothingRequestedOnlyReportsProgress) {
    TestGrid g({"343", "434"});
    auto land = g.scan(4);
    std::vector<int64_t> positions;
    land->m_Progress.set_Position = [&](int64_t p) { positions.push_back(p); };
    // A leftover value is planted here to see that Prepare resets the total even when no contrast
    // is requested.
    land->m_TotalContrastBorder = 5.0;
    EXPECT_EQ(land->Prepare(g.view, CPhaseOneSettings(), CPhaseOneTables()), 1);
    // Two passes over the six patches: their own measures, then those between patches.
    EXPECT_EQ(positions, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(land->m_TotalContrastBorder, 0.0);
    for (auto const& p : land->m_PatchRecords) {
        EXPECT_EQ(p->ENN, -1.0);
        EXPECT_EQ(p->RofG, 0.0);
    }
}

TEST(PhaseOne, PatchMeasuresAndBackgroundContrast) {
    TestGrid g({"333.", "333.", "3334"}, 10.0);
    auto land = g.scan(8);
    CPairTable contrast(16, 0.5);
    // The entry for the pair (2, 2) is what m_BackContrast must report, not default_contrast. The
    // depth of 10 m is one cell, so of the 3 x 3 patch the centre cell remains as core.
    contrast.SetValue(2, 2, 0.8);
    CPairTable depth = CPairTable::Fixed(10.0);
    CPhaseOneSettings s;
    s.core = s.contrast = s.gyration = true;
    s.default_contrast = 0.3;
    CPhaseOneTables t;
    t.contrast = &contrast;
    t.edge_depth = &depth;
    land->Prepare(g.view, s, t);
    CPatch const& p = *land->m_PatchRecords[0];
    EXPECT_EQ(p.CORE, 1.0);
    EXPECT_GT(p.RofG, 0.0);
    EXPECT_EQ(land->m_Sums.m_BackContrast, 0.8);
    EXPECT_GT(land->m_TotalContrastBorder, 0.0);
}

// The core needs a depth for each pair of classes. Requesting it without that table must throw
// before the null pointer is used.
TEST(PhaseOne, MissingTableIsAnErrorNotACrash) {
    TestGrid g({"3"});
    auto land = g.scan(8);
    CPhaseOneSettings s;
    s.core = true;
    EXPECT_THROW(land->Prepare(g.view, s, CPhaseOneTables()), std::logic_error);
}

TEST(PhaseOne, RadiusIsClampedToTheRaster) {
    TestGrid g({"3.3"});
    // The square of 1e300 is beyond the range of a double, so the radius is cut to the raster's
    // diagonal before it is used. The neighbour then counts as usual, with one cell at distance 2
    // giving 1 / 4.
    EXPECT_DOUBLE_EQ(CLandscape::SearchRadiusCells(g.view, 1e300), g.view.diagonal());
    auto land = g.scan(8);
    land->Prepare(g.view, pairs_only(1e300, true, false, false), CPhaseOneTables());
    EXPECT_DOUBLE_EQ(land->m_PatchRecords[0]->PROX, 1.0 / 4.0);
}

// The indexed searches against the straightforward pair loop, bit for bit.
TEST(PhaseOneEquivalence, RandomLandscapesAndRadii) {
    std::mt19937 gen(11);
    for (int round = 0; round < 8; ++round) {
        // The rule changes every round and the cell size after four, so both rules meet both
        // sizes. A size of 10 / 3 has no exact binary form, which puts rounding into the
        // conversion from metres to cells.
        int const rule = round % 2 ? 4 : 8;
        double const cs = round < 4 ? 1.0 : 10.0 / 3.0;
        TestGrid g(cs, random_landscape(110, 130, 6, 0.5 + 0.04 * round, 200 + round));
        CPairTable sim(16, 0.0);
        std::uniform_real_distribution<double> w(0.0, 1.0);
        // The entries for (a, b) and (b, a) are drawn separately, so a search that took a pair in
        // the wrong order would give another SIMI.
        for (int a = 0; a < 16; ++a)
            for (int b = 0; b < 16; ++b)
                sim.SetValue(a, b, w(gen));
        // Random radii, and radii on lattice distances (sqrt of an integer, in metres).
        std::uniform_real_distribution<double> u(0.0, 15.0);
        std::uniform_int_distribution<int> k(1, 120);
        // A radius on a lattice distance has cell pairs lying exactly on its edge, such as 5 and 5
        // or 1 and 7 for sqrt(50). There the last bit decides whether a pair counts, so the
        // reference takes its radius from SearchRadiusCells too.
        double radii[] = {u(gen) * cs, std::sqrt(static_cast<double>(k(gen))) * cs, 5.0 * cs,
                          std::sqrt(50.0) * cs};
        for (double radius : radii) {
            // Each measure is also requested alone and must come out the same as when the others
            // are computed with it.
            struct {
                bool prox, simi, enn;
            } const modes[] = {{true, true, true},
                               {true, false, false},
                               {false, true, false},
                               {false, false, true}};
            for (auto const& m : modes) {
                auto indexed = g.scan(rule);
                auto straight = g.scan(rule);
                // Guards the comparison against a landscape with too few patches to mean anything.
                ASSERT_GT(indexed->m_PatchRecords.size(), 1000u);
                CPhaseOneTables t;
                t.similarity = &sim;
                indexed->Prepare(g.view, pairs_only(radius, m.prox, m.simi, m.enn, rule), t);
                reference_pairs(sorted_patches(*straight),
                                CLandscape::SearchRadiusCells(g.view, radius), m.prox, m.simi,
                                m.enn, &sim);
                for (std::size_t i = 0; i < indexed->m_PatchRecords.size(); ++i) {
                    CPatch const& a = *indexed->m_PatchRecords[i];
                    CPatch const& b = *straight->m_PatchRecords[i];
                    ASSERT_EQ(a.PatchID, b.PatchID);
                    // No tolerance is allowed. Floating-point sums depend on the order of their
                    // terms, so the search has to add up the neighbours in the order the reference
                    // does.
                    ASSERT_EQ(a.ENN, b.ENN) << "radius " << radius << " patch " << i;
                    ASSERT_EQ(a.PROX, b.PROX) << "radius " << radius << " patch " << i;
                    ASSERT_EQ(a.SIMI, b.SIMI) << "radius " << radius << " patch " << i;
                }
            }
        }
    }
}

// Landscapes many times wider than high, searched in parts of their width, on one thread
// and on several, against the straightforward pair loop.
TEST(PhaseOneEquivalence, WideLandscapes) {
    CPairTable sim(16, 0.0);
    // The formula is not symmetric: (3, 4) gives 33 % 11 = 0 and (4, 3) gives 37 % 11 = 4, so 0.0
    // against 0.4.
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            sim.SetValue(a, b, (a * 7 + b * 3) % 11 / 10.0);
    for (int round = 0; round < 2; ++round) {
        int const rule = round ? 4 : 8;
        TestGrid g(1.0, random_landscape(12, 1300, 5, 0.5, 500 + round));
        for (double radius : {std::sqrt(50.0)})
            for (unsigned threads : {1u, 4u}) {
                // The object has a name so that it lives to the end of the loop body and spans the
                // scans and Prepare. One and four threads are held to the same reference, and so
                // to each other.
                Threads const use(threads);
                auto indexed = g.scan(rule);
                auto straight = g.scan(rule);
                CPhaseOneTables t;
                t.similarity = &sim;
                indexed->Prepare(g.view, pairs_only(radius, true, true, true, rule), t);
                reference_pairs(sorted_patches(*straight),
                                CLandscape::SearchRadiusCells(g.view, radius), true, true, true,
                                &sim);
                ASSERT_GT(indexed->m_PatchRecords.size(), 1000u);
                for (std::size_t i = 0; i < indexed->m_PatchRecords.size(); ++i) {
                    CPatch const& a = *indexed->m_PatchRecords[i];
                    CPatch const& b = *straight->m_PatchRecords[i];
                    ASSERT_EQ(a.PatchID, b.PatchID);
                    ASSERT_EQ(bits_of(a.ENN), bits_of(b.ENN)) << radius << " patch " << i;
                    ASSERT_EQ(bits_of(a.PROX), bits_of(b.PROX)) << radius << " patch " << i;
                    ASSERT_EQ(bits_of(a.SIMI), bits_of(b.SIMI)) << radius << " patch " << i;
                }
            }
    }
}

// Joined pairs counted in phase I's pair search against the class's own search, for
// thresholds below, at and beyond the search radius, with and without the pair measures.
TEST(PhaseOneEquivalence, JoinedPairsOfTheConnectance) {
    for (int round = 0; round < 4; ++round) {
        int const rule = round % 2 ? 4 : 8;
        double const cs = round < 2 ? 1.0 : 10.0 / 3.0;
        TestGrid g(cs, random_landscape(90, 100, 5, 0.55 + 0.05 * round, 300 + round));
        CPairTable sim(16, 0.5);
        // The pairs cover a threshold equal to the radius, above it and below it, a count with no
        // pair measure requested, and 500 cells, which is beyond the diagonal of about 135 cells.
        struct {
            double radius, threshold; // cells
            bool prox, simi, enn;
        } const cases[] = {
            {3.0, 3.0, true, true, true},     {2.0, 7.5, true, false, false},
            {6.0, 2.0, false, true, false},   {0.0, 4.0, false, false, false},
            {5.0, 0.5, true, true, true},     {0.5, 1.5, true, false, true},
            {4.0, 500.0, false, false, true}, {std::sqrt(18.0), std::sqrt(18.0), true, true, false},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(testing::Message() << "round " << round << " threshold " << c.threshold
                                            << " radius " << c.radius);
            auto counted = g.scan(rule);
            auto straight = g.scan(rule);
            CPhaseOneSettings s = pairs_only(c.radius * cs, c.prox, c.simi, c.enn, rule);
            s.joined_pairs = true;
            s.threshold = c.threshold * cs;
            CPhaseOneTables t;
            t.similarity = &sim;
            counted->Prepare(g.view, s, t);
            // The threshold is converted back from metres instead of taken from c.threshold. With
            // a cell size of 10 / 3 the two can differ in the last bit, and phase I's count serves
            // only the threshold it was made for.
            double const threshold = s.threshold / cs;
            double total = 0.0;
            for (std::size_t i = 0; i < counted->m_Classes.size(); ++i) {
                CClass& a = *counted->m_Classes[i];
                CClass& b = *straight->m_Classes[i];
                // The first class can take up the count made by Prepare, while the second comes
                // from a landscape that never ran Prepare and has to search for itself.
                a.ComputeCONNECT(threshold);
                b.ComputeCONNECT(threshold);
                EXPECT_EQ(a.m_Sums.m_sumCONNECT, b.m_Sums.m_sumCONNECT) << a.m_ClassIDX;
                total += b.m_Sums.m_sumCONNECT;
            }
            // Under eight neighbours two patches of one class are at least two cells apart, since
            // closer ones would be a single patch. Smaller thresholds may therefore join nothing,
            // and from 2 on a total of zero would make the comparison empty.
            if (c.threshold >= 2.0) {
                EXPECT_GT(total, 0.0);
            }
            // A consolidation with another threshold does not take up phase I's count.
            auto other = g.scan(rule);
            for (std::size_t i = 0; i < counted->m_Classes.size(); ++i) {
                CClass& a = *counted->m_Classes[i];
                CClass& b = *other->m_Classes[i];
                // The sum still holds the result of the first call, so it is cleared to start
                // level with the untouched class.
                a.m_Sums.m_sumCONNECT = 0.0;
                a.ComputeCONNECT(threshold + 1.0);
                b.ComputeCONNECT(threshold + 1.0);
                EXPECT_EQ(a.m_Sums.m_sumCONNECT, b.m_Sums.m_sumCONNECT) << a.m_ClassIDX;
            }
        }
    }
}

// Scattered small patches on background: most nearest neighbours lie beyond the pair
// radius, and many patches have none within it.
std::vector<std::vector<int32_t>> sparse_landscape(int32_t h, int32_t w, double density,
                                                   unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> cls(3, 5);
    std::vector<std::vector<int32_t>> g(static_cast<std::size_t>(h),
                                        std::vector<int32_t>(static_cast<std::size_t>(w), 2));
    // Cells are filled row by row, so the left and upper neighbours are already settled when a
    // cell looks at them. Outside the grid both read as background, class 2.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            int32_t& v = g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            int32_t const left =
                c > 0 ? g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)] : 2;
            int32_t const up =
                r > 0 ? g[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)] : 2;
            double const x = u(gen);
            if (x < 0.3 && left != 2)
                v = left;
            else if (x < 0.6 && up != 2)
                v = up;
            else if (x < 0.6 + density)
                v = cls(gen);
        }
    return g;
}

// The pair measures and the joined pairs of the grid search against every pair of edge
// cells, on landscapes that stress its shortcuts: per-cell classes (every cell an edge
// cell, diagonal patches of one class under four neighbours), scattered patches (nearest
// neighbours far beyond the disc) and clustered ones; radii and thresholds of one, three
// and nine cells, below and above each other and beyond the landscape.
TEST(PhaseOneEquivalence, PairsAndJoinsOnSaltSparseAndClusteredLandscapes) {
    std::mt19937 gen(5);
    CPairTable sim(16, 0.0);
    std::uniform_real_distribution<double> w(0.0, 1.0);
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            sim.SetValue(a, b, w(gen));
    struct Land {
        char const* name;
        std::vector<std::vector<int32_t>> cells;
    } const lands[] = {
        {"salt", random_landscape(40, 47, 4, 0.0, 7)},
        {"sparse", sparse_landscape(70, 61, 0.006, 8)},
        {"clustered", random_landscape(60, 55, 3, 0.8, 9)},
    };
    // The last case, 1e6 cells, exceeds the longest diagonal among the three landscapes, about 93
    // cells, so every pair of patches lies within both the radius and the threshold.
    struct {
        double radius, threshold; // cells
    } const cases[] = {{1.0, 1.0}, {3.0, 3.0}, {9.0, 9.0}, {1.0, 9.0}, {9.0, 3.0}, {1e6, 1e6}};
    for (auto const& land : lands)
        for (int rule : {4, 8})
            for (auto const& c : cases) {
                SCOPED_TRACE(testing::Message() << land.name << " rule " << rule << " radius "
                                                << c.radius << " threshold " << c.threshold);
                double const cs = 10.0;
                TestGrid g(cs, land.cells);
                auto searched = g.scan(rule);
                auto straight = g.scan(rule);
                CPhaseOneSettings s = pairs_only(c.radius * cs, true, true, true, rule);
                s.joined_pairs = true;
                s.threshold = c.threshold * cs;
                CPhaseOneTables t;
                t.similarity = &sim;
                searched->Prepare(g.view, s, t);
                reference_pairs(sorted_patches(*straight),
                                CLandscape::SearchRadiusCells(g.view, s.search_radius), true, true,
                                true, &sim);
                std::size_t const n = searched->m_PatchRecords.size();
                ASSERT_GT(n, 40u);
                for (std::size_t i = 0; i < n; ++i) {
                    CPatch const& a = *searched->m_PatchRecords[i];
                    CPatch const& b = *straight->m_PatchRecords[i];
                    ASSERT_EQ(a.ENN, b.ENN) << "patch " << i;
                    ASSERT_EQ(a.PROX, b.PROX) << "patch " << i;
                    ASSERT_EQ(a.SIMI, b.SIMI) << "patch " << i;
                }
                double const threshold = s.threshold / cs;
                // The count is held against reference_connect here, not against the class's own
                // search as in the test before, so a mistake shared by both of those would show.
                for (auto const& cls : searched->m_Classes) {
                    cls->ComputeCONNECT(threshold);
                    EXPECT_EQ(cls->m_Sums.m_sumCONNECT,
                              reference_connect(cls->m_Patches, threshold))
                        << cls->m_ClassIDX;
                }
            }
}

} // namespace

namespace {

// Distances beyond 46,341 cells overflow 32-bit squares.
TEST(PhaseOne, FarApartPatchesGetTheirTrueDistance) {
    // The two cells are 50,001 columns apart, and the square, 2,500,100,001, is above the signed
    // 32-bit limit of 2,147,483,647.
    std::vector<int32_t> row(50002, 2);
    row[0] = 3;
    row[50001] = 3;
    TestGrid g(1.0, std::vector<std::vector<int32_t>>{row});
    auto land = g.scan(8);
    ASSERT_EQ(land->m_PatchRecords.size(), 2u);
    land->Prepare(g.view, pairs_only(10.0, true, false, true), CPhaseOneTables());
    for (auto const& p : land->m_PatchRecords)
        EXPECT_EQ(p->ENN, 50001.0);
    CClass& cls = *land->find_Class(3);
    // The threshold equals the distance, so the pair counts as joined, and it counts once rather
    // than once for each patch.
    cls.ComputeCONNECT(50001.0);
    EXPECT_EQ(cls.m_Sums.m_sumCONNECT, 1.0);
}

TEST(PhaseOne, CircleOfALongStrip) {
    TestGrid g(1.0, std::vector<std::vector<int32_t>>{std::vector<int32_t>(50000, 3)});
    auto land = g.scan(8);
    land->find_Class(3)->ComputeCIRCUM();
    // The circle's diameter is the diagonal of the 1 x n box, so its squared diameter is 1 + n².
    // The constant 3.1415 has to match the one used by the measure: a more exact pi would move the
    // result by about 7.5e-10, far more than EXPECT_DOUBLE_EQ allows.
    double const n = 50000.0;
    EXPECT_DOUBLE_EQ(land->m_PatchRecords[0]->CIRCUM, 1.0 - n * 4.0 / ((1.0 + n * n) * 3.1415));
}

} // namespace

namespace {

// The same block near the origin and past row 32,767 or column 32,767 gets the same
// measures.
TEST(PhaseOne, BlockBeyondSixteenBitsKeepsItsMeasures) {
    // Builds a background raster with a block of 3 rows by 4 columns at (r0, c0). Its top left
    // cell is class 4 and the other 11 are class 3, so two patches with a shared border result.
    auto block_at = [](int32_t rows, int32_t cols, int32_t r0, int32_t c0) {
        std::vector<std::vector<int32_t>> g(
            static_cast<std::size_t>(rows),
            std::vector<int32_t>(static_cast<std::size_t>(cols), 2));
        for (int32_t r = r0; r < r0 + 3; ++r)
            for (int32_t c = c0; c < c0 + 4; ++c)
                g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 3;
        g[static_cast<std::size_t>(r0)][static_cast<std::size_t>(c0)] = 4;
        return g;
    };
    CPairTable contrast(16, 0.5);
    CPairTable depth = CPairTable::Fixed(1.0);
    CPhaseOneSettings s;
    s.core = s.contrast = s.gyration = true;
    s.default_contrast = 0.3;
    CPhaseOneTables t;
    t.contrast = &contrast;
    t.edge_depth = &depth;
    TestGrid near(1.0, block_at(6, 7, 1, 1));
    auto a = near.scan(8);
    a->Prepare(near.view, s, t);
    // CIRCUM is filled by a call on each class, separate from the settings given to Prepare, so
    // both landscapes need this loop.
    for (auto const& c : a->m_Classes)
        c->ComputeCIRCUM();
    // At a depth of one cell the two inner cells of the block survive, because the class 4 corner
    // touches one of them only diagonally. Without a core the later comparison of CORE would be
    // zero against zero.
    ASSERT_GT(a->find_Class(3)->m_Patches.front()->CORE, 0.0) << "the fixture has a core";
    struct {
        int32_t rows, cols, r0, c0;
    } const places[] = {{33000, 7, 32990, 1}, {6, 33006, 1, 33001}};
    for (auto const& at : places) {
        SCOPED_TRACE(at.r0);
        TestGrid far(1.0, block_at(at.rows, at.cols, at.r0, at.c0));
        auto b = far.scan(8);
        b->Prepare(far.view, s, t);
        for (auto const& c : b->m_Classes)
            c->ComputeCIRCUM();
        // The loop below indexes both lists together, so their sizes have to agree before it
        // starts.
        ASSERT_EQ(a->m_PatchRecords.size(), b->m_PatchRecords.size());
        for (std::size_t i = 0; i < a->m_PatchRecords.size(); ++i) {
            CPatch const& p = *a->m_PatchRecords[i];
            CPatch const& q = *b->m_PatchRecords[i];
            SCOPED_TRACE(p.get_ClassID());
            // The near block starts at (1, 1), so the start cells must differ by exactly the shift
            // of the block. The measures after that must not differ at all, which leaves no room
            // for rounding or overflow that depends on the position.
            EXPECT_EQ(q.StartRow - p.StartRow, at.r0 - 1);
            EXPECT_EQ(q.StartCol - p.StartCol, at.c0 - 1);
            EXPECT_EQ(q.CellCount, p.CellCount);
            EXPECT_EQ(q.PerimeterSurfaceCount, p.PerimeterSurfaceCount);
            EXPECT_EQ(q.SHAPE, p.SHAPE);
            EXPECT_EQ(q.CONTIG, p.CONTIG);
            EXPECT_EQ(q.RofG, p.RofG);
            EXPECT_EQ(q.CORE, p.CORE);
            EXPECT_EQ(q.CoreAreas, p.CoreAreas);
            EXPECT_EQ(q.ECON, p.ECON);
            EXPECT_EQ(q.CIRCUM, p.CIRCUM);
        }
    }
}

} // namespace
