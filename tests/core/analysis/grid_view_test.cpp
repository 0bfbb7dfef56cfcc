/*
 * Scans random class layers through a view of the layer's own cells and through a copy of them,
 * and expects the same landscape from both. The helpers feed one another: a described and filled
 * layer goes to a prepared model, and the comparison then runs for two neighbourhood rules and two
 * thread counts. The other tests hold the terms of lending: a landscape keeps its layer alive,
 * changes throw while a view is out, and a layer that gives out no cell pointer is copied, or
 * written cell by cell.
 */
#include "scan_compare.h"

#include "core/analysis/model_glue.h"
#include "core/analysis/scanner.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/check_map.h"
#include "core/services/class_distro.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/layer_pid.h"
#include "core/services/stencil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qtr_test;

namespace {

using Layer = std::shared_ptr<ILayer_INT32>;

std::shared_ptr<ILayer_INFO<int>> make_info(int rows, int cols) {
    auto info = Mk_LayerInfoINT32(nullptr, true);
    info->set_NameEXTERNAL(L"/data/landscape.asc");
    info->set_CellSize(10.0);
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    return info;
}

// Classes 1 to 5 in runs along the rows, so that patches span several rows and bands.
Layer make_layer(int rows, int cols, int frame, unsigned seed) {
    Layer layer = std::make_shared<CLayer_INT32MEM>(make_info(rows, cols), frame, 0);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> cls(1, 5);
    std::bernoulli_distribution change(0.3);
    std::vector<int> row(static_cast<std::size_t>(cols)), above(row.size(), 1);
    for (int r = 0; r < rows; ++r) {
        // A cell draws a new class with chance 0.3, else takes its left neighbour's with 0.7 * 0.3
        // = 0.21, else the one above with 0.49. In column 0 there is no left neighbour and no
        // second draw. The row above the first counts as class 1.
        for (std::size_t c = 0; c < row.size(); ++c)
            row[c] = change(gen) ? cls(gen) : (c > 0 && change(gen) ? row[c - 1] : above[c]);
        // Data rows start at usr_row_bgn(), not at 0, so the same loop serves every frame width.
        layer->import_Row(layer->usr_row_bgn() + r, row.data());
        above = row;
    }
    return layer;
}

Scanned scan_grid(CGridView const& view, CClassInfo const& info, int rule, unsigned threads) {
    Threads th(threads);
    Scanned s;
    // The scanner gets a bare pointer, so the ids must have room for the whole view beforehand.
    // Both factors are widened before they are multiplied, so the product is not formed in a
    // narrower type.
    s.ids.assign(static_cast<std::size_t>(view.rows) * static_cast<std::size_t>(view.cols), 0);
    CGridScanner scanner;
    // Each scan gets its own copy of the class info, so one scan cannot change what the next one
    // starts from.
    s.land = scanner.Scan(view, std::make_shared<CClassInfo>(info), rule, s.ids.data());
    return s;
}

// The layer's own cells and a copy of them scan to the same landscape, on every road.
void expect_view_scans_as_copy(Layer const& layer, std::shared_ptr<IModel_CAT> const& model) {
    auto const distro = Mk_ClassDISTRO(layer->get_Census(), model->ClassDescriptors());
    auto const info = MakeClassInfo(*distro);
    auto const copy = MakeGridCopy(*layer);
    auto const view = MakeGridView(layer);
    // Without this the test could compare two copies and still pass.
    ASSERT_TRUE(view->cells.empty()) << "the layer's cells were copied";
    EXPECT_EQ(view->lender, layer);
    EXPECT_EQ(view->view.rows, copy->view.rows);
    EXPECT_EQ(view->view.cols, copy->view.cols);
    EXPECT_EQ(view->view.row_bgn, copy->view.row_bgn);
    EXPECT_EQ(view->view.col_end, copy->view.col_end);
    for (int rule : {4, 8})
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(testing::Message() << "rule " << rule << ", " << threads << " threads");
            Scanned const a = scan_grid(copy->view, *info, rule, threads);
            ASSERT_TRUE(a.land);
            // A floor on the patch count, so that two nearly empty landscapes cannot pass for a
            // match.
            ASSERT_GE(a.land->m_PatchRecords.size(), 10u);
            expect_same_scan(a, scan_grid(view->view, *info, rule, threads));
            // A fatal assertion in expect_same_scan leaves only that function, so the loop has to
            // ask for it before going on.
            if (testing::Test::HasFatalFailure())
                return;
        }
}

std::shared_ptr<IModel_CAT> prepared_model(Layer const& layer) {
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    model->set_OptionStatus(DO_NSTD_PATCH_LEVEL_STATS, true);
    model->set_MetricStatus(pAREA, true);
    // ASSERT_TRUE returns without a value and so cannot stand in a function that returns the
    // model.
    EXPECT_TRUE(model->Prepare(layer));
    return model;
}

} // namespace

TEST(GridView, ScansAsACopyOfAFramedLayer) {
    for (int frame : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        Layer layer = make_layer(150, 70, frame, 11u + static_cast<unsigned>(frame));
        expect_view_scans_as_copy(layer, prepared_model(layer));
    }
}

// A circular sampling window: its rim holds classes outside the landscape and its
// corners the no-data index.
TEST(GridView, ScansAsACopyOfASamplingWindow) {
    Layer source = make_layer(200, 200, 1, 5u);
    // The model is prepared on the whole source, and its class descriptors then serve the window
    // cut from it.
    auto model = prepared_model(source);
    CStencil stencil(STENCIL_RADIUS, KERNEL_CIRCLE, 70, 1);
    Layer window = Mk_LayerINT32(make_info(stencil.rows - 2, stencil.cols - 2));
    ASSERT_TRUE(window);
    // The stencil is placed before the copy, which takes its cells from where the stencil stands.
    stencil.place(100, 101);
    window->copy_WND(source.get(), &stencil, true);
    expect_view_scans_as_copy(window, model);
}

// The scanner's landscape keeps a view, never a copy, and keeps the layer alive.
TEST(GridView, ScannerLandscapeReadsTheLayerInPlace) {
    Layer layer = make_layer(40, 30, 1, 3u);
    auto model = prepared_model(layer);
    auto land = Mk_Scanner(model, nullptr)->Scan(layer, nullptr);
    ASSERT_TRUE(land);
    auto const copy = MakeGridCopy(*layer);
    // A weak pointer watches the owner count without adding to it.
    std::weak_ptr<ILayer_INT32> alive = layer;
    layer.reset();
    // The count is taken as found, since others than the landscape may own the layer too. What
    // matters is that dropping the landscape lowers it by exactly one.
    long const owners = alive.use_count();
    ASSERT_GE(owners, 1);
    ASSERT_TRUE(land->m_Grid->cells.empty());
    CGridView const& v = land->m_Grid->view;
    // Read after the test has given up its own pointer, so the cells exist only through the
    // remaining owners. The view carries no length of its own here, so the copy's is used.
    EXPECT_EQ(std::vector<int32_t>(v.cells, v.cells + copy->cells.size()), copy->cells);
    land.reset();
    EXPECT_EQ(alive.use_count(), owners - 1);
}

// While a view is out the layer refuses every change, so that no landscape reads cells
// it was not built from; once the view is gone each change goes through.
TEST(GridView, LayerRefusesChangesWhileAViewIsOut) {
    Layer source = make_layer(30, 30, 1, 9u);
    CStencil stencil(STENCIL_RADIUS, KERNEL_SQUARE, 5, 1);
    stencil.place(10, 10);
    std::vector<int> values(30, 2);
    // 30 rows or columns and a frame of one cell on both sides make 32.
    CCheckMap map(32, 32, 0, 0);
    struct Change {
        std::string what;
        std::function<void(ILayer_INT32&)> apply;
    };
    // The lambdas hold references to the locals above, so the list must not outlive this test.
    std::vector<Change> const changes{
        {"import_Row", [&](ILayer_INT32& l) { l.import_Row(1, values.data()); }},
        {"transform", [](ILayer_INT32& l) { l.transform(CReclassBackground({3}, 2)); }},
        {"copy_WND", [&](ILayer_INT32& l) { l.copy_WND(source.get(), &stencil, true); }},
        {"copy_RECT", [&](ILayer_INT32& l) { l.copy_RECT(source.get(), 0, 0); }},
        {"ApplyMASK", [&](ILayer_INT32& l) { l.ApplyMASK(map, true); }},
    };
    for (auto const& change : changes) {
        SCOPED_TRACE(change.what);
        // A fresh layer for each change, because the last call in the loop really alters it.
        Layer layer = make_layer(30, 30, 1, 9u);
        auto const before = MakeGridCopy(*layer);
        auto view = MakeGridView(layer);
        // Two views at once show that lending is counted: giving back the first must not open the
        // layer while the second is out.
        auto second = MakeGridView(layer);
        EXPECT_THROW(change.apply(*layer), std::logic_error);
        // A refused change must throw before it writes its first cell, not halfway through.
        EXPECT_EQ(MakeGridCopy(*layer)->cells, before->cells);
        view.reset();
        EXPECT_THROW(change.apply(*layer), std::logic_error) << "a second view is still out";
        second.reset();
        EXPECT_NO_THROW(change.apply(*layer));
    }
}

// A layer that cannot lend its cells is copied.
TEST(GridView, LayerWithoutStorageToLendIsCopied) {
    struct Unlending : CLayer_INT32MEM {
        using CLayer_INT32MEM::CLayer_INT32MEM;
        // Null tells MakeGridView that there is nothing to lend, so the grid has to own its cells
        // and name no lender.
        std::int32_t const* lend_Cells() const override { return nullptr; }
    };
    auto layer = std::make_shared<Unlending>(make_info(12, 9), 1, 0);
    std::vector<int> row(9, 4);
    for (int r = 1; r <= 12; ++r)
        layer->import_Row(r, row.data());
    auto const view = MakeGridView(layer);
    EXPECT_FALSE(view->lender);
    EXPECT_EQ(view->cells, MakeGridCopy(*layer)->cells);
    EXPECT_EQ(view->view.cells, view->cells.data());
    // Nothing is lent, so the layer takes a change even while the grid is still held.
    EXPECT_NO_THROW(layer->import_Row(1, row.data()));
}

// The scan writes patch ids straight into a patch-id layer; one that cannot take them
// so receives them cell by cell, to the same raster.
TEST(GridView, PatchIdsWrittenInPlaceAsCellByCell) {
    struct CellByCell : CLayer_PIDMEM {
        using CLayer_PIDMEM::CLayer_PIDMEM;
        // Null here sends the scan down the cell by cell road, while the rest of the layer behaves
        // as its base does.
        std::int32_t* get_WritableCells() override { return nullptr; }
    };
    Layer layer = make_layer(140, 60, 1, 21u);
    auto model = prepared_model(layer);
    for (int rule : {4, 8}) {
        model->set_IntegerProperty(NEIGHBORHOOD_RULE, rule);
        Layer direct = Mk_LayerPID(make_info(140, 60));
        Layer by_cell = std::make_shared<CellByCell>(make_info(140, 60), 1);
        // If the plain layer gave null as well, both scans would take the same road and the
        // comparison would prove nothing.
        ASSERT_NE(direct->get_WritableCells(), nullptr);
        auto land = Mk_Scanner(model, nullptr)->Scan(layer, direct);
        ASSERT_TRUE(land);
        ASSERT_TRUE(Mk_Scanner(model, nullptr)->Scan(layer, by_cell));
        EXPECT_EQ(MakeGridCopy(*direct)->cells, MakeGridCopy(*by_cell)->cells) << "rule " << rule;
        // Two equal rasters could both be wrong, so one patch is also checked against the
        // landscape: its start cell must hold its id.
        auto const& last = *land->m_PatchList.back();
        EXPECT_EQ(direct->get_Cell(last.StartRow, last.StartCol), last.PatchID);
    }
}
