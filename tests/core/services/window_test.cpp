/*
 * Checks the moving window: a stencil gives each cell of a square grid a code, and the copy uses
 * those codes to move part of a class layer into a window layer. Code 0 is inside, 1 is the rim
 * and 2 is beyond the shape. Layer cells hold a class index whose sign tells inside (positive)
 * from outside (negative). The copy returns the share of inside stencil cells that are outside in
 * the source, and the window's census must match the copied cells.
 */
#include "core/services/layer_int32.h"
#include "core/services/stencil.h"
#include "layer_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

using qtr::CStencil;
using qtr_test::int_info;
using qtr_test::int_layer;
using Rows = std::vector<std::vector<int>>;

// Turns the grid into one string per row, one digit per cell, so a mask can be compared with a
// literal. This relies on codes staying between 0 and 9.
std::vector<std::string> codes(CStencil const& s) {
    std::vector<std::string> out;
    for (int r = 0; r < s.rows; ++r) {
        out.emplace_back();
        for (int c = 0; c < s.cols; ++c)
            out.back() += static_cast<char>('0' + s.code(r, c));
    }
    return out;
}

TEST(Stencil, MasksOfTheSquareAndCircleShapes) {
    using qtr::STENCIL_RADIUS;
    using qtr::STENCIL_SIDE;
    // The grid side is the shape's side plus twice the margin, and a radius r gives a shape side
    // of 2r + 1. Radius 2 with margin 1 is thus 5 + 2 = 7, and side 2 with margin 2 is 2 + 4 = 6.
    // In the circles, a cell is inside when its squared distance from the centre is at most r
    // squared, and the rim is the cells that share an edge with an inside one.
    const struct {
        const char* name;
        qtr::enumStencilType type;
        enumKernelShape shape;
        int size, margin;
        std::vector<std::string> want;
    } cases[] = {
        {"radius 0 square", STENCIL_RADIUS, KERNEL_SQUARE, 0, 1, {"222", "202", "222"}},
        {"radius 0 circle", STENCIL_RADIUS, KERNEL_CIRCLE, 0, 1, {"212", "101", "212"}},
        {"radius 1 square",
         STENCIL_RADIUS,
         KERNEL_SQUARE,
         1,
         1,
         {"22222", "20002", "20002", "20002", "22222"}},
        {"side 3 square",
         STENCIL_SIDE,
         KERNEL_SQUARE,
         3,
         1,
         {"22222", "20002", "20002", "20002", "22222"}},
        {"side 2 square, margin 2",
         STENCIL_SIDE,
         KERNEL_SQUARE,
         2,
         2,
         {"222222", "222222", "220022", "220022", "222222", "222222"}},
        {"radius 2 circle",
         STENCIL_RADIUS,
         KERNEL_CIRCLE,
         2,
         1,
         {"2221222", "2210122", "2100012", "1000001", "2100012", "2210122", "2221222"}},
        {"radius 3 circle",
         STENCIL_RADIUS,
         KERNEL_CIRCLE,
         3,
         1,
         {"222212222", "221101122", "210000012", "210000012", "100000001", "210000012", "210000012",
          "221101122", "222212222"}},
        // The rim needs a margin: a circle asked for without one is built with one.
        {"radius 1 circle, margin 0",
         STENCIL_RADIUS,
         KERNEL_CIRCLE,
         1,
         0,
         {"22122", "21012", "10001", "21012", "22122"}},
        {"hexagon",
         STENCIL_RADIUS,
         KERNEL_HEXAGON,
         1,
         1,
         {"22222", "22222", "22222", "22222", "22222"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        CStencil s(c.type, c.shape, c.size, c.margin);
        EXPECT_EQ(s.rows, s.cols);
        EXPECT_EQ(codes(s), c.want);
        EXPECT_EQ(s.origin_row, 0);
        EXPECT_EQ(s.centre_col, 0);
    }
}

TEST(Stencil, SidesBeyondThirtyTwoBitsOrNegativeThrowBadAlloc) {
    // With margin 1 the first case has side 46339 + 2 = 46341, whose square is 2147488281. Both
    // negative cases give a side of -3, whose square is a harmless-looking 9, so the side itself
    // has to be checked and not only the cell count.
    const struct {
        const char* name;
        qtr::enumStencilType type;
        int size;
    } cases[] = {
        {"side 46341 squared passes 2^31 - 1", qtr::STENCIL_SIDE, 46339},
        {"radius near 2^30 overflows a 32-bit side", qtr::STENCIL_RADIUS, 1 << 30},
        {"largest radius", qtr::STENCIL_RADIUS, 2147483647},
        {"negative side", qtr::STENCIL_SIDE, -5},
        {"negative radius", qtr::STENCIL_RADIUS, -3},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(CStencil(c.type, KERNEL_SQUARE, c.size, 1), std::bad_alloc);
    }
}

// A 4 x 4 source: class values 5 (index 3) and -7 (index -4).
std::shared_ptr<qtr::ILayer_INT32> source() {
    // 5 is met first and gets index 3, then -7 gets index 4, stored as -4 because the class is
    // negative. Three of the 16 cells are outside, which leaves 13 inside.
    return int_layer({{5, 5, -7, 5}, {5, -7, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, -7}});
}

TEST(CopyWindow, SquareWindowCopiesCellsAndCountsOutsideShare) {
    auto src = source();
    // Radius 1, margin 1: a 5 x 5 stencil with a 3 x 3 inside.
    CStencil s(qtr::STENCIL_RADIUS, KERNEL_SQUARE, 1, 1);
    // Origin 0, 0 refers to the source with its frame, so stencil cell (1, 1) falls on the first
    // user cell.
    s.origin_row = 0;
    s.origin_col = 0;
    auto wnd = qtr::Mk_LayerINT32(int_info(5, 5));
    double const share = wnd->copy_WND(src.get(), &s, true);
    // Inside = source framed rows 1..3, columns 1..3: two of nine cells are outside.
    EXPECT_DOUBLE_EQ(share, 2.0 / 9.0);
    EXPECT_EQ(wnd->get_Cell(1, 1), 3);
    EXPECT_EQ(wnd->get_Cell(2, 2), -4);
    EXPECT_EQ(wnd->get_Cell(1, 3), -4);
    EXPECT_EQ(wnd->get_Cell(0, 0), -2);
    EXPECT_EQ(wnd->get_Cell(4, 4), -2);
    // The census holds the source's classes, recounted over the window layer's user area.
    auto census = wnd->get_Census();
    EXPECT_NE(census, src->get_Census());
    EXPECT_EQ(census->idx_end(), src->get_Census()->idx_end());
    EXPECT_EQ(census->cell_count(), 25u);
    // The 25 cells split into 7 inside cells of class 5, 2 outside cells of class -7, and 16 cells
    // beyond the stencil's square that hold -2.
    EXPECT_EQ((*census)[3].cells_in, 7);
    EXPECT_EQ((*census)[4].cells_out, 2);
    EXPECT_EQ((*census)[2].cells_out, 16);
    // The source's census is untouched.
    EXPECT_EQ((*src->get_Census())[3].cells_in, 13);
}

TEST(CopyWindow, OutsideCellInsideTheWindowStopsWhenNotAllowed) {
    // Here -7 comes first and takes index 3, which moves class 5 to index 4.
    auto src = int_layer({{-7, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}, {5, 5, 5, 5}});
    CStencil s(qtr::STENCIL_RADIUS, KERNEL_SQUARE, 1, 1);
    auto wnd = qtr::Mk_LayerINT32(int_info(5, 5));
    // At origin 0, 0 the first inside stencil cell already meets the -7, and the refused copy
    // reports 1.0. The same window layer is then used again for a copy that succeeds.
    EXPECT_EQ(wnd->copy_WND(src.get(), &s, false), 1.0);
    // A window that lies on inside cells only is copied in full.
    s.origin_row = 1;
    s.origin_col = 1;
    EXPECT_EQ(wnd->copy_WND(src.get(), &s, false), 0.0);
    EXPECT_EQ(wnd->get_Cell(3, 3), 4); // class 5, met after -7
    EXPECT_EQ(wnd->get_Census()->cell_count(), 25u);
}

TEST(CopyWindow, CircleRimKeepsTheClassOutside) {
    // 2 of the 5 inside cells of a radius-1 circle are outside in the source.
    auto src = int_layer(
        {{5, 5, 5, 5, 5}, {5, 5, -7, 5, 5}, {5, 5, 5, -7, 5}, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}});
    CStencil s(qtr::STENCIL_RADIUS, KERNEL_CIRCLE, 1, 1); // 5 x 5: inside plus, rim around it
    s.origin_row = 1;
    s.origin_col = 1;
    auto wnd = qtr::Mk_LayerINT32(int_info(5, 5));
    // The inside plus is centred on the source's middle cell; its upper and right arms hold -7,
    // which gives 2 of 5.
    EXPECT_DOUBLE_EQ(wnd->copy_WND(src.get(), &s, true), 2.0 / 5.0);
    EXPECT_EQ(wnd->get_Cell(1, 2), -4); // inside, keeps its sign
    EXPECT_EQ(wnd->get_Cell(2, 3), -4);
    EXPECT_EQ(wnd->get_Cell(2, 2), 3);
    EXPECT_EQ(wnd->get_Cell(0, 2), -3); // rim: class 5 moved outside
    EXPECT_EQ(wnd->get_Cell(0, 0), -2); // corner outside the circle
}

TEST(CopyWindow, WindowWithoutInsideCellsIsNotANumber) {
    auto src = source();
    CStencil hex(qtr::STENCIL_RADIUS, KERNEL_HEXAGON, 1, 1);
    auto wnd = qtr::Mk_LayerINT32(int_info(5, 5));
    // There is no inside cell to take a share of, so callers have to expect NaN. It needs isnan,
    // since NaN never compares equal.
    EXPECT_TRUE(std::isnan(wnd->copy_WND(src.get(), &hex, true)));
}

} // namespace
