/*
 * Holds the scanner's records against those of a simple stack fill, down to the numbering of
 * patches and the order of their edge cells. The test makes a random grid, adjusts its background
 * table or bounds, and passes it to expect_as_plain, which runs both scans on the same view and
 * compares them field by field. The plain fill takes its neighbour offsets from neighborRow and
 * neighborCol, so the expected order follows those tables.
 */
#include "grid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace qtr_test;

namespace {

// One patch as a plain stack fill finds it: cells popped one at a time, the neighbours
// pushed in the order N, E, S, W, NE, SE, SW, NW, each side classified on its own.
struct PlainPatch {
    int32_t cls = 0, min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    // Counts of cell sides, apart from cells and contig. A side between two cells of the patch is
    // met from both, so a pair of cells has like = 2. contig adds 1 for the cell, 2 for each like
    // side neighbour and 1 for each like corner, at most 13 a cell.
    int64_t cells = 0, like = 0, int_true = 0, int_back = 0, ext_like = 0, ext_true = 0,
            ext_back = 0, contig = 0;
    std::vector<Coordinates> edges;
};

// The patch with id n is patches[n - 1]. ids covers the whole view, frame included, and holds 0
// where no patch lies.
struct PlainScan {
    std::vector<PlainPatch> patches;
    std::vector<int32_t> ids;
};

// Starts a fill at each unvisited class cell of the scanned bounds, row by row, which fixes the
// ids. The fill itself ignores those bounds and stops only at a different value, so the grid needs
// a frame that no patch can enter; TestGrid's -2 serves, since patches start from values of 0 or
// more.
PlainScan plain_scan(CGridView const& g, CClassInfo const& info, int rule) {
    PlainScan out;
    out.ids.assign(static_cast<std::size_t>(g.rows) * static_cast<std::size_t>(g.cols), 0);
    auto id_at = [&](int32_t r, int32_t c) -> int32_t& {
        return out.ids[static_cast<std::size_t>(r) * static_cast<std::size_t>(g.cols) +
                       static_cast<std::size_t>(c)];
    };
    // Set when a cell is pushed, not when it is popped, so that a cell reached from several
    // neighbours is stacked and counted once.
    std::vector<char> queued(out.ids.size(), 0);
    auto queued_at = [&](int32_t r, int32_t c) -> char& {
        return queued[static_cast<std::size_t>(r) * static_cast<std::size_t>(g.cols) +
                      static_cast<std::size_t>(c)];
    };
    for (int32_t r0 = g.row_bgn; r0 < g.row_end; ++r0)
        for (int32_t c0 = g.col_bgn; c0 < g.col_end; ++c0) {
            int32_t const d = g.get_Cell(r0, c0);
            if (queued_at(r0, c0) || d < 0 || info.is_Background(d))
                continue;
            PlainPatch p;
            p.cls = d;
            p.min_x = p.max_x = c0;
            p.min_y = p.max_y = r0;
            // Read before the patch is appended, so the first id is 1 and 0 stays free for no
            // patch.
            int32_t const id = static_cast<int32_t>(out.patches.size()) + 1;
            std::vector<std::pair<int32_t, int32_t>> stack{{r0, c0}};
            queued_at(r0, c0) = 1;
            while (!stack.empty()) {
                // The neighbour pushed last is visited first. The order of the edge cells depends
                // on this, so a queue would give the same counts but a different list.
                auto const [r, c] = stack.back();
                stack.pop_back();
                id_at(r, c) = id;
                ++p.cells;
                p.min_x = std::min(p.min_x, c);
                p.max_x = std::max(p.max_x, c);
                p.min_y = std::min(p.min_y, r);
                p.max_y = std::max(p.max_y, r);
                bool edge = false;
                p.contig += 1;
                for (int k = 0; k < 8; ++k) {
                    int32_t const rr = r + neighborRow[k], cc = c + neighborCol[k];
                    int32_t const w = g.get_Cell(rr, cc);
                    if (w == d) {
                        // Corners count here under rule 4 as well; the rule only limits which
                        // neighbours the fill goes on to.
                        p.contig += k < 4 ? 2 : 1;
                        p.like += k < 4 ? 1 : 0;
                        if (k < rule && !queued_at(rr, cc)) {
                            queued_at(rr, cc) = 1;
                            stack.push_back({rr, cc});
                        }
                    } else if (k < 4) {
                        // Only a differing side makes an edge cell; a differing corner does not.
                        edge = true;
                        bool const back = info.is_Background(w);
                        // The order of the tests matters: index 1 counts as outside only if it is
                        // background, and is otherwise an ordinary class inside. For a patch of
                        // class 3, a neighbour 4 adds to int_true, 2 to int_back, -3 to ext_like
                        // and -4 to ext_true.
                        if ((w < 0 || w == 1) && back)
                            ++p.ext_back;
                        else if (w >= 0)
                            ++(back ? p.int_back : p.int_true);
                        else
                            ++(w == -d ? p.ext_like : p.ext_true);
                    }
                }
                // Stored once, however many of its sides differ.
                if (edge)
                    p.edges.push_back(Coordinates{r, c});
            }
            out.patches.push_back(std::move(p));
        }
    return out;
}

// The asserts return from this function alone, so the caller has to ask HasFatalFailure before
// going on.
void expect_as_plain(CGridView const& g, std::shared_ptr<CClassInfo> const& info, int rule) {
    PlainScan const want = plain_scan(g, *info, rule);
    // Zero like the expected ids, so cells that the scanner leaves unwritten compare as no patch.
    std::vector<int32_t> ids(want.ids.size(), 0);
    CGridScanner scanner;
    auto land = scanner.Scan(g, info, rule, ids.data());
    ASSERT_TRUE(land);
    EXPECT_EQ(ids, want.ids);
    // The records are kept by class; ids are the fill's order.
    std::vector<CPatch const*> by_id(want.patches.size(), nullptr);
    for (auto const& rec : land->m_PatchRecords) {
        // The range is asserted before the id is used as an index.
        ASSERT_GE(rec->PatchID, 1);
        ASSERT_LE(static_cast<std::size_t>(rec->PatchID), by_id.size());
        by_id[static_cast<std::size_t>(rec->PatchID - 1)] = rec.get();
    }
    // Equal counts together with the check below that every slot is filled rule out a repeated id.
    ASSERT_EQ(land->m_PatchRecords.size(), want.patches.size());
    for (std::size_t i = 0; i < want.patches.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "patch " << i + 1);
        ASSERT_TRUE(by_id[i]);
        CPatch const& got = *by_id[i];
        PlainPatch const& p = want.patches[i];
        EXPECT_EQ(got.m_Class, p.cls);
        EXPECT_EQ(got.MinX, p.min_x);
        EXPECT_EQ(got.MaxX, p.max_x);
        EXPECT_EQ(got.MinY, p.min_y);
        EXPECT_EQ(got.MaxY, p.max_y);
        EXPECT_EQ(got.CellCount, static_cast<double>(p.cells));
        EXPECT_EQ(got.intLikeAdj, static_cast<double>(p.like));
        EXPECT_EQ(got.intTrueAdj, static_cast<double>(p.int_true));
        EXPECT_EQ(got.intBackAdj, static_cast<double>(p.int_back));
        EXPECT_EQ(got.extLikeAdj, static_cast<double>(p.ext_like));
        EXPECT_EQ(got.extTrueAdj, static_cast<double>(p.ext_true));
        EXPECT_EQ(got.extBackAdj, static_cast<double>(p.ext_back));
        // Sides between two cells of the patch are not part of the perimeter, so like is left out
        // of the sum.
        EXPECT_EQ(got.PerimeterSurfaceCount,
                  p.int_true + p.int_back + p.ext_like + p.ext_true + p.ext_back);
        double const n = static_cast<double>(p.cells);
        // The bits must agree, so the order of operations counts. Two cells side by side have
        // contig 6, and (6 / 2 - 1) / 12 is about 0.167.
        EXPECT_EQ(bits_of(got.CONTIG), bits_of((static_cast<double>(p.contig) / n - 1.0) / 12.0));
        // Asserted first because the loop indexes the scanner's list by the plain list's length.
        ASSERT_EQ(got.EdgeCells.size(), p.edges.size());
        for (std::size_t k = 0; k < p.edges.size(); ++k) {
            ASSERT_EQ(got.EdgeCells[k].row, p.edges[k].row) << "edge cell " << k;
            ASSERT_EQ(got.EdgeCells[k].col, p.edges[k].col) << "edge cell " << k;
        }
    }
}

// Cells of classes 0..(classes - 1) mapped through `values`, clustered by copying the
// cell to the left or above.
std::vector<std::vector<int32_t>> mixed(int32_t h, int32_t w, std::vector<int32_t> const& values,
                                        double cluster, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Every entry is equally likely, so repeating a value in the list would make it more common.
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    std::vector<std::vector<int32_t>> g(static_cast<std::size_t>(h),
                                        std::vector<int32_t>(static_cast<std::size_t>(w)));
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            int32_t& v = g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // The first cell has nothing to copy and always draws from values. Outside and
            // background values are copied too, so they form clusters of their own.
            if (u(gen) < cluster && (r > 0 || c > 0))
                v = (c > 0 && (r == 0 || u(gen) < 0.5))
                        ? g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c - 1)]
                        : g[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c)];
            else
                v = values[pick(gen)];
        }
    return g;
}

} // namespace

// The one-thread scan against a plain fill on grids that reach the ends of its tables and
// words: widths about the 8 cells read at once and the 64 bits of a word of marks, class
// indices beyond the class table, the no-data index inside the landscape, background and
// the patches' own classes outside, and patches that run outside the scanned part.
TEST(GridScannerFill, SameRecordsAndOrderAsAPlainFill) {
    struct Case {
        std::string what;
        int32_t h, w;
        std::vector<int32_t> values;
        // Length of the background table: with 6, classes 9 and 12 have no entry in it.
        int32_t idx_end;
        bool no_data_background;
        bool shrink; // scan all but a ring of the user area, whose patches then run outside
    };
    std::vector<int32_t> const usual = {3, 4, 5, 2, -3, -4, -2};
    // Holds for the whole test and is set back to 0 when it ends.
    Threads one(1);
    std::vector<Case> const cases = {
        {"one column", 40, 1, usual, 16, false, false},
        {"seven columns", 30, 7, usual, 16, false, false},
        {"nine columns", 30, 9, usual, 16, false, false},
        {"63 columns", 20, 63, usual, 16, false, false},
        {"65 columns", 20, 65, usual, 16, false, false},
        {"129 columns", 25, 129, usual, 16, false, false},
        {"classes beyond the table", 40, 70, {3, 4, 9, 12, 2, -9, -12, -2}, 6, false, false},
        {"no-data inside, a class", 40, 70, {3, 4, 1, 2, -3, -2}, 16, false, false},
        {"no-data inside, background", 40, 70, {3, 4, 1, 2, -3, -2, -1}, 16, true, false},
        {"background only outside", 33, 50, {3, 4, 5, -2, -5}, 16, false, false},
        {"index 0 a class", 30, 40, {0, 3, 2, -3}, 16, false, false},
        {"patches run outside the scanned part", 40, 70, usual, 16, false, true},
    };
    for (Case const& c : cases)
        for (double cluster : {0.3, 0.8})
            for (int rule : {4, 8}) {
                SCOPED_TRACE(testing::Message()
                             << c.what << ", clustering " << cluster << ", rule " << rule);
                // The seed depends on the width alone, so both rules see the same grid.
                TestGrid g(1.0, mixed(c.h, c.w, c.values, cluster, 7u + static_cast<unsigned>(c.w)),
                           c.idx_end);
                // Set before recount and the scans, since all of them read this table.
                g.info->background[1] = c.no_data_background ? 1 : 0;
                // A 40 by 70 area is then scanned over rows 2 to 39 and columns 2 to 69, while the
                // ring around it keeps its values for patches to run into.
                if (c.shrink) {
                    ++g.view.row_bgn;
                    --g.view.row_end;
                    ++g.view.col_bgn;
                    --g.view.col_end;
                }
                // Both the bounds and the table may have changed since the constructor counted.
                g.recount();
                // Skips a grid in which recount found no class cell.
                if (g.info->cells_bg_not < 1.0)
                    continue;
                expect_as_plain(g.view, g.info, rule);
                // Ends the test at the first grid with a fatal mismatch, so its trace is not
                // buried under later ones.
                if (HasFatalFailure())
                    return;
            }
}
