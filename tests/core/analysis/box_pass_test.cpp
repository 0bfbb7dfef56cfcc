// The per-box pass (gyration, core areas, circumscribing circle) against the routines as
// first written: a fill by single cells, the sorted list of bordering cells eroded one by
// one, and the hull of every corner of every edge cell. Every value must agree bit for bit.

#include "grid_fixture.h"

#include "core/analysis/edge_index.h"
#include "core/analysis/point_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace qtr_test;

namespace {

struct FirstBox {
    int32_t x0, y0;
    int64_t w, h;
    std::vector<uint8_t> bits;

    explicit FirstBox(CPatch const& p)
        : x0(p.MinX), y0(p.MinY), w(int64_t(p.MaxX) - p.MinX + 1), h(int64_t(p.MaxY) - p.MinY + 1),
          bits(static_cast<std::size_t>(w * h), 0) {}
    bool inside(int32_t r, int32_t c) const {
        return c - x0 >= 0 && c - x0 < w && r - y0 >= 0 && r - y0 < h;
    }
    uint8_t& at(int32_t r, int32_t c) {
        return bits[static_cast<std::size_t>((int64_t(r) - y0) * w + (int64_t(c) - x0))];
    }
};

constexpr uint8_t kIn = 1, kQueued = 2;

void first_fill(CPatch const& p, CGridView const& layer, int32_t k, FirstBox& map,
                std::vector<int64_t>* cols, std::vector<int64_t>* rows) {
    CPointStack stack(0);
    Coordinates const seed = p.EdgeCells.front();
    map.at(seed.row, seed.col) |= kQueued;
    stack.Push(seed.col, seed.row);
    int32_t c = 0, r = 0;
    while (stack.Pop(c, r)) {
        uint8_t& cell = map.at(r, c);
        if (cell & kIn)
            continue;
        cell |= kIn;
        if (cols) {
            ++(*cols)[static_cast<std::size_t>(c - map.x0)];
            ++(*rows)[static_cast<std::size_t>(r - map.y0)];
        }
        for (int32_t i = 0; i < k; ++i) {
            int32_t nr = r + neighborRow[i], nc = c + neighborCol[i];
            if (!map.inside(nr, nc) || layer.get_Cell(nr, nc) != p.m_Class)
                continue;
            uint8_t& n = map.at(nr, nc);
            if (n & (kIn | kQueued))
                continue;
            n |= kQueued;
            stack.Push(nc, nr);
        }
    }
}

double first_median(std::vector<int64_t> const& counts, double half) {
    double sum = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        double cnt = static_cast<double>(counts[i]);
        if (sum + cnt >= half)
            return static_cast<double>(i) + (half - sum) / cnt;
        sum += cnt;
    }
    return static_cast<double>(counts.size());
}

double first_gyrate(CPatch const& p, CGridView const& layer, int32_t k) {
    double const n = p.CellCount;
    if (n < 1.9)
        return 0.5;
    FirstBox map(p);
    std::vector<int64_t> cols(static_cast<std::size_t>(map.w)),
        rows(static_cast<std::size_t>(map.h));
    first_fill(p, layer, k, map, &cols, &rows);
    double const x = first_median(cols, n * 0.5), y = first_median(rows, n * 0.5);
    double sum = 0.0;
    for (int64_t j = 0; j < map.h; ++j)
        for (int64_t i = 0; i < map.w; ++i) {
            if (!(map.bits[static_cast<std::size_t>(j * map.w + i)] & kIn))
                continue;
            double dx = static_cast<double>(i) + 0.5 - x;
            double dy = static_cast<double>(j) + 0.5 - y;
            double d2 = dx * dx + dy * dy;
            if (d2 >= 0.0001)
                sum += std::sqrt(d2);
        }
    return sum / n;
}

std::vector<int64_t> first_spans(double r) {
    std::vector<int64_t> spans;
    if (!(r >= 0.4))
        return spans;
    int64_t f = static_cast<int64_t>(std::floor(r));
    spans.assign(static_cast<std::size_t>(2 * f + 1), -1);
    for (int64_t dy = -f; dy <= f; ++dy) {
        int64_t w = -1;
        while (w + 1 <= f &&
               std::sqrt(double(w + 1) * double(w + 1) + double(dy) * double(dy)) <= r)
            ++w;
        spans[static_cast<std::size_t>(dy + f)] = w;
    }
    return spans;
}

struct FirstCore {
    double core = 0.0;
    std::vector<double> areas;
};

FirstCore first_core(CPatch const& p, CGridView const& layer, int32_t k, CPairTable const& depth) {
    FirstCore out;
    FirstBox map(p);
    first_fill(p, layer, k, map, nullptr, nullptr);
    std::vector<CCell> list;
    p.BuildNeighborList(layer, list);
    double const reach =
        std::sqrt(double(map.w) * double(map.w) + double(map.h) * double(map.h)) + 1.0;
    int32_t m = 0;
    std::vector<int64_t> spans;
    for (std::size_t n = 0; n < list.size(); ++n) {
        int32_t v = static_cast<int32_t>(list[n].get_Val());
        if (n == 0 || v != m) {
            m = v;
            double radius = depth.GetValue(p.m_Class, m) / layer.cell_size;
            if (radius >= reach)
                return out;
            spans = first_spans(radius);
        }
        int64_t f = static_cast<int64_t>(spans.size() / 2);
        for (int64_t dy = -f; !spans.empty() && dy <= f; ++dy) {
            int64_t w = spans[static_cast<std::size_t>(dy + f)];
            for (int64_t dx = -w; dx <= w; ++dx) {
                int32_t r = list[n].get_Row() + static_cast<int32_t>(dy);
                int32_t c = list[n].get_Col() + static_cast<int32_t>(dx);
                if (map.inside(r, c))
                    map.at(r, c) = static_cast<uint8_t>(map.at(r, c) & ~kIn);
            }
        }
    }
    for (int64_t j = 0; j < map.h; ++j)
        for (int64_t i = 0; i < map.w; ++i) {
            if (!(map.bits[static_cast<std::size_t>(j * map.w + i)] & kIn))
                continue;
            double count = 0.0;
            std::vector<std::pair<int32_t, int32_t>> todo{
                {static_cast<int32_t>(j + map.y0), static_cast<int32_t>(i + map.x0)}};
            map.at(todo[0].first, todo[0].second) &= static_cast<uint8_t>(~kIn);
            while (!todo.empty()) {
                auto [r, c] = todo.back();
                todo.pop_back();
                count += 1.0;
                for (int32_t n = 0; n < k; ++n) {
                    int32_t nr = r + neighborRow[n], nc = c + neighborCol[n];
                    if (map.inside(nr, nc) && (map.at(nr, nc) & kIn)) {
                        map.at(nr, nc) &= static_cast<uint8_t>(~kIn);
                        todo.push_back({nr, nc});
                    }
                }
            }
            out.areas.push_back(count);
            out.core += count;
        }
    return out;
}

// Checks every patch of the landscape, the pass's own buffers shared from patch to patch
// as phase I shares them (gyration first, then the core pass on the same fill), and the
// core pass alone on a fresh fill.
void expect_first_values(TestGrid const& g, int32_t rule, CPairTable const& depth,
                         std::string const& what) {
    auto land = g.scan(rule);
    CBoxScratch shared;
    CHullScratch hull;
    for (auto const& rec : land->m_PatchRecords) {
        CPatch& p = *rec;
        std::string const at =
            what + " rule " + std::to_string(rule) + " patch " + std::to_string(p.PatchID);
        ASSERT_EQ(bits_of(p.ComputeRofG(g.view, rule, &shared)),
                  bits_of(first_gyrate(p, g.view, rule)))
            << at;
        FirstCore const want = first_core(p, g.view, rule, depth);
        ASSERT_TRUE(p.ComputeCORE(g.view, rule, depth, &shared));
        ASSERT_EQ(p.CORE, want.core) << at;
        ASSERT_EQ(p.CoreAreas, want.areas) << at;
        ASSERT_TRUE(p.ComputeCORE(g.view, rule, depth));
        ASSERT_EQ(p.CoreAreas, want.areas) << at << " (own fill)";
        double const circum = reference_circum(p);
        // From the rows of the fill the scratch holds, then from the edge cells alone.
        p.ComputeCIRCUM(shared);
        ASSERT_EQ(bits_of(p.CIRCUM), bits_of(circum)) << at << " (rows of the fill)";
        p.ComputeCIRCUM(&hull);
        ASSERT_EQ(bits_of(p.CIRCUM), bits_of(circum)) << at;
    }
}

// Depths per pair of classes, frame and outside classes included: zero, below the 0.4 cell
// that erodes nothing, fractional cells, and some beyond any box; or a cell and more only.
CPairTable random_depths(unsigned seed, double cell, bool from_one_cell = false) {
    std::mt19937 gen(seed);
    double const choices[] = {0.0, 0.3, 0.5, 1.0, 1.5, 2.0, 2.9, 4.0, 1e6};
    std::uniform_int_distribution<int> pick(from_one_cell ? 3 : 0, from_one_cell ? 6 : 8);
    CPairTable t(16, 0.0);
    for (int32_t a = 0; a < 16; ++a)
        for (int32_t b = 0; b < 16; ++b)
            t.SetValue(a, b, choices[pick(gen)] * cell);
    return t;
}

// Depths that differ by class but all erode a cell and its four sides only, the last just
// below the diagonal; one pair reaches the diagonal when `diagonal` is set.
CPairTable one_cell_depths(unsigned seed, double cell, bool diagonal = false) {
    std::mt19937 gen(seed);
    double const choices[] = {1.0, 1.2, std::nextafter(std::sqrt(2.0), 0.0)};
    std::uniform_int_distribution<int> pick(0, 2);
    CPairTable t(16, 0.0);
    for (int32_t a = 0; a < 16; ++a)
        for (int32_t b = 0; b < 16; ++b)
            t.SetValue(a, b, choices[pick(gen)] * cell);
    if (diagonal)
        t.SetValue(3, 4, std::sqrt(2.0) * cell);
    return t;
}

TEST(BoxPass, RandomLandscapesAsFirstWritten) {
    for (unsigned round = 0; round < 6; ++round) {
        double const cell = round % 3 == 0 ? 30.0 : 1.0;
        // Loose clusters leave holes, islands and diagonal-only contacts.
        TestGrid g(cell, random_landscape(70, 90, 4, 0.45 + 0.08 * round, 31 + round));
        for (int32_t rule : {4, 8}) {
            expect_first_values(g, rule, CPairTable::Fixed(cell * (0.5 + round)), "fixed");
            expect_first_values(g, rule, CPairTable(16, cell * (0.5 + round)), "one value");
            expect_first_values(g, rule, CPairTable(100, cell * (0.5 + round)), "many classes");
            expect_first_values(g, rule, random_depths(7 + round, cell), "by class");
            expect_first_values(g, rule, random_depths(17 + round, cell, true), "a cell or more");
            // A cell and its four sides, whatever the class: the erosion takes the edge cells.
            expect_first_values(g, rule, CPairTable::Fixed(cell), "one cell");
            expect_first_values(g, rule, one_cell_depths(27 + round, cell, round % 2 == 1),
                                "one cell by class");
        }
    }
}

TEST(BoxPass, DiagonalLinksAndHolesAsFirstWritten) {
    // A ring with a hole and an island, and a staircase joined at corners only: under rule 8
    // one patch, under rule 4 many.
    TestGrid g({"3333333.3.", "3.....3..3", "3.444.3.3.", "3.4.4.33..", "3.444.3.3.", "3.....3..3",
                "3333333.3."},
               10.0);
    CPairTable depth(16, 10.0);
    depth.SetValue(3, 4, 0.0);
    depth.SetValue(4, 3, 25.0);
    for (int32_t rule : {4, 8}) {
        expect_first_values(g, rule, depth, "ring");
        expect_first_values(g, rule, CPairTable::Fixed(10.0), "ring fixed");
        expect_first_values(g, rule, one_cell_depths(4, 10.0, true), "ring, one to the diagonal");
    }
}

TEST(BoxPass, HugeBoxAsFirstWritten) {
    // A thin diagonal band across a large box, with random cells around it: most of the box
    // is not the patch.
    int32_t const n = 700;
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> cls(4, 6);
    std::vector<std::vector<int32_t>> cells(n, std::vector<int32_t>(n));
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c)
            cells[r][c] = std::abs(r - c) <= 2 || (r + c) % 97 == 0 ? 3 : cls(gen);
    TestGrid g(1.0, cells);
    CPairTable depth = random_depths(3, 1.0);
    depth.SetValue(3, 5, 120.0);
    expect_first_values(g, 8, depth, "band");
    expect_first_values(g, 4, CPairTable::Fixed(1.0), "band fixed");
}

// Contrast weights summed over the edge cells in their order, sides north, east, south and
// west; the sides facing another class counted by census index, inside and outside.
TEST(BoxPass, ContrastAndSidesAsFirstWritten) {
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    CPairTable contrast(16, 0.0);
    for (int32_t a = 0; a < 16; ++a)
        for (int32_t b = 0; b < 16; ++b)
            contrast.SetValue(a, b, u(gen) / 3.0);
    for (unsigned round = 0; round < 4; ++round) {
        TestGrid g(1.0, random_landscape(60, 80, 5, 0.4 + 0.1 * round, 51 + round));
        g.info->background[4] = 1;
        for (int32_t rule : {4, 8}) {
            auto land = g.scan(rule);
            for (auto const& rec : land->m_PatchRecords) {
                CPatch& p = *rec;
                double econ = 0.0, border = 0.0;
                std::vector<int64_t> want(40, 0);
                for (Coordinates const& e : p.EdgeCells)
                    for (int32_t i = 0; i < 4; ++i) {
                        int32_t const v =
                            g.view.get_Cell(e.row + neighborRow[i], e.col + neighborCol[i]);
                        if (v == p.m_Class)
                            continue;
                        double const w = contrast.GetValue(p.m_Class, v);
                        econ += w;
                        if (v < 0 || g.info->is_Background(v))
                            border += w;
                        ++want[static_cast<std::size_t>(2 * std::abs(v) + (v < 0))];
                    }
                std::string const at =
                    "rule " + std::to_string(rule) + " patch " + std::to_string(p.PatchID);
                // Through the table and through the class's row alike.
                CContrastRow const row(p.m_Class, contrast, *g.info);
                for (CContrastRow const* by : {static_cast<CContrastRow const*>(nullptr), &row}) {
                    std::vector<int64_t> sides, counted;
                    ASSERT_EQ(bits_of(p.ComputeECON(g.view, contrast, 0.7, *g.info, &sides, by)),
                              bits_of(border))
                        << at << (by ? " by row" : "");
                    ASSERT_EQ(bits_of(p.ECON), bits_of(econ)) << at;
                    p.CountSides(g.view, counted);
                    counted.resize(std::max(counted.size(), sides.size()), 0);
                    sides.resize(counted.size(), 0);
                    ASSERT_EQ(counted, sides) << at;
                    sides.resize(want.size(), 0);
                    ASSERT_EQ(sides, want) << at;
                }
            }
        }
    }
}

// A record made by hand without edge cells is marked by a fill from its first cell.
TEST(BoxPass, RecordWithoutEdgeCellsIsFilledFromItsFirstCell) {
    // One patch under either rule, with a hole and a notch.
    TestGrid g({"..3.", ".333", "33.3", ".3.3"});
    for (int32_t rule : {4, 8}) {
        auto land = g.scan(rule);
        std::vector<CPatch const*> threes;
        for (auto const& rec : land->m_PatchRecords)
            if (rec->m_Class == 3)
                threes.push_back(rec.get());
        ASSERT_EQ(threes.size(), 1u);
        CPatch const& p = *threes.front();
        CPatch bare(p.m_Class, p.PatchID, p.StartRow, p.StartCol);
        for (int32_t r = p.MinY; r <= p.MaxY; ++r)
            for (int32_t c = p.MinX; c <= p.MaxX; ++c)
                if (g.view.get_Cell(r, c) == p.m_Class)
                    bare.register_Cell(r, c, false);
        ASSERT_TRUE(bare.EdgeCells.empty());
        EXPECT_EQ(bits_of(bare.ComputeRofG(g.view, rule)), bits_of(first_gyrate(p, g.view, rule)))
            << "rule " << rule;
    }
}

} // namespace
