/*
 * Runs the scan and the first phase of patch metrics twice, once driven by a model and its layers
 * and once on a plain grid with settings filled in by hand, and expects equal results patch by
 * patch. The model must be prepared on the layer before its scanner is used; the second test shows
 * the exception thrown otherwise. A layer with no cell inside the landscape gives a null landscape
 * instead of an exception.
 */
#include "core/analysis/model_glue.h"
#include "core/analysis/scanner.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/class_distro.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/qtr_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Layer = std::shared_ptr<qtr::ILayer_INT32>;

std::shared_ptr<qtr::ILayer_INFO<int>> make_info(int rows, int cols, double cell_size) {
    auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
    info->set_NameEXTERNAL(L"/data/landscape.asc");
    info->set_CellSize(cell_size);
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    return info;
}

// Classes 1 to 4 at random, so that the census gives them indices 3 and up.
Layer make_layer(int rows, int cols, double cell_size, unsigned seed) {
    auto layer = qtr::Mk_LayerINT32(make_info(rows, cols, cell_size));
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> cls(1, 4);
    std::vector<int> row(static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        for (int& v : row)
            v = cls(gen);
        layer->import_Row(layer->usr_row_bgn() + r, row.data());
    }
    return layer;
}

TEST(ModelGlue, ScanAndPhaseOneThroughTheModel) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, true);
    model->set_MetricStatus(qtr::pENN, true);
    model->set_MetricStatus(qtr::pPROX, true);
    model->set_MetricStatus(qtr::pGYRATE, true);
    // The radius is in the units of the cell size, so 40.0 with cells of 10.0 reaches four cells.
    model->set_DoubleProperty(qtr::pclSEARCH_RADIUS, 40.0);
    Layer layer = make_layer(30, 40, 10.0, 5);
    ASSERT_TRUE(model->Prepare(layer));
    Layer pid = qtr::Mk_LayerINT32(make_info(30, 40, 10.0));
    ASSERT_TRUE(pid);

    auto scanner = qtr::Mk_Scanner(model, nullptr);
    auto land = scanner->Scan(layer, pid);
    ASSERT_TRUE(land);
    ASSERT_GT(land->m_PatchRecords.size(), 50u);
    EXPECT_EQ(land->Prepare(layer), 1);
    for (auto const& c : land->m_Classes)
        EXPECT_TRUE(c->m_Descriptor);

    // The same computations on the plain inputs.
    auto grid = qtr::MakeGridCopy(*layer);
    // Class info is derived from the same census and descriptors, so that the plain scan sees the
    // classes the model sees.
    auto distro = qtr::Mk_ClassDISTRO(layer->get_Census(), model->ClassDescriptors());
    qtr::CGridScanner plain;
    int const rule = model->get_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 0);
    auto ref = plain.Scan(grid->view, qtr::MakeClassInfo(*distro), rule);
    qtr::CPhaseOneSettings s;
    // These settings repeat by hand what was set on the model above. A metric or radius changed in
    // one place must be changed in the other, or the two runs compute different things.
    s.neighbours = rule;
    s.search_radius = 40.0;
    s.gyration = s.proximity = s.nearest = true;
    ref->Prepare(grid->view, s, qtr::CPhaseOneTables());
    ASSERT_EQ(ref->m_PatchRecords.size(), land->m_PatchRecords.size());
    for (std::size_t i = 0; i < ref->m_PatchRecords.size(); ++i) {
        // Pairing by index works because both scans must register their patches in the same order,
        // which the id comparison confirms. The metrics are compared exactly, without a tolerance,
        // since both roads should do the same arithmetic.
        qtr::CPatch const& a = *land->m_PatchRecords[i];
        qtr::CPatch const& b = *ref->m_PatchRecords[i];
        EXPECT_EQ(a.PatchID, b.PatchID);
        EXPECT_EQ(a.ENN, b.ENN);
        EXPECT_EQ(a.PROX, b.PROX);
        EXPECT_EQ(a.RofG, b.RofG);
        EXPECT_EQ(pid->get_Cell(a.StartRow, a.StartCol), a.PatchID);
    }
}

TEST(ModelGlue, LayerWithoutLandscape) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto layer = qtr::Mk_LayerINT32(make_info(3, 3, 1.0)); // never imported: all outside
    auto scanner = qtr::Mk_Scanner(model, nullptr);
    EXPECT_THROW(scanner->Scan(layer, nullptr), qtr::qtr_exception); // model not prepared
    // The same scanner is used again after this, so it has to notice that the model has since been
    // prepared.
    model->Prepare(layer);
    EXPECT_FALSE(scanner->Scan(layer, nullptr));
}

} // namespace
