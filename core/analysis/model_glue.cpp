#include "core/analysis/model_glue.h"

#include "core/analysis/consolidation.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/model/tasks.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"
#include "core/services/progress_reporter.h"
#include "core/tables/typed_tables.h"

#include <algorithm>
#include <stdexcept>

namespace qtr {

namespace {

// Leaves the cell pointer to the caller, since it may point to lent cells or to a copy.
void set_Frame(CGridView& v, ILayer_INT32 const& layer) {
    v.rows = layer.get_RowCount();
    v.cols = layer.get_ColCount();
    v.row_bgn = layer.usr_row_bgn();
    v.row_end = layer.usr_row_end();
    v.col_bgn = layer.usr_col_bgn();
    v.col_end = layer.usr_col_end();
    v.cell_size = layer.get_CellSize();
}

} // namespace

CGridCopy::~CGridCopy() {
    // Only a successful loan sets the lender, so a plain copy has nothing to give back.
    if (lender)
        lender->return_Cells();
}

std::shared_ptr<CGridCopy const> MakeGridCopy(ILayer_INT32 const& layer) {
    auto copy = std::make_shared<CGridCopy>();
    copy->source = &layer;
    set_Frame(copy->view, layer);
    int32_t const rows = copy->view.rows;
    int32_t const cols = copy->view.cols;
    // Widened before multiplying: 50000 by 50000 cells is 2.5 billion, more than an int32_t holds.
    copy->cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    std::size_t i = 0;
    // Row by row, so cell (r, c) lands at r * cols + c: with 10 columns, (2, 3) is at 23.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            copy->cells[i++] = layer.get_Cell(r, c);
    copy->view.cells = copy->cells.data();
    return copy;
}

std::shared_ptr<CGridCopy const> MakeGridView(std::shared_ptr<ILayer_INT32 const> layer) {
    // Allocated before the cells are borrowed, so a failed allocation cannot leave a loan open.
    auto view = std::make_shared<CGridCopy>();
    int32_t const* cells = layer->lend_Cells();
    if (!cells)
        return MakeGridCopy(*layer);
    // Taken before the move below empties `layer`; the frame is then read through the lender.
    view->source = layer.get();
    view->lender = std::move(layer);
    view->view.cells = cells;
    set_Frame(view->view, *view->lender);
    return view;
}

std::shared_ptr<CClassInfo const> MakeClassInfo(IClassDISTRO& distro) {
    auto info = std::make_shared<CClassInfo>();
    int32_t const end = distro.idx_end();
    // A negative end gives an empty list.
    info->background.assign(static_cast<std::size_t>(end > 0 ? end : 0), 0);
    // Indices below the distribution's first one (no descriptor) are never background.
    for (int32_t k = std::max(distro.idx_bgn(), 0); k < end; ++k)
        info->background[static_cast<std::size_t>(k)] = distro.is_Background(k) ? 1 : 0;
    info->cells_bg_not = distro.get_CellCountBG_NOT();
    return info;
}

// Indices the source table lacks keep 0.0: with idx_end 6 and a table ending at 4, rows and
// columns 4 and 5 stay zero.
CPairTable CopyTable(ITable_SquareQTR& table, int32_t idx_end) {
    CPairTable copy(idx_end, 0.0);
    int32_t const end = std::min(idx_end, static_cast<int32_t>(table.idx_end()));
    for (int32_t a = 0; a < end; ++a)
        for (int32_t b = 0; b < end; ++b)
            copy.SetValue(a, b, table.GetValue(a, b));
    return copy;
}

CProgressHooks MakeProgressHooks(std::shared_ptr<IProgressReporter> const& progress) {
    CProgressHooks hooks;
    if (!progress)
        return hooks;
    // Each hook holds its own share of the reporter, which therefore lives as long as the hooks
    // do.
    hooks.set_Range = [progress](int64_t first, int64_t end) {
        progress->set_Range(static_cast<int>(first), static_cast<int>(end));
    };
    hooks.set_Position = [progress](int64_t pos) { progress->set_Position(static_cast<int>(pos)); };
    hooks.set_Message = [progress](std::wstring const& text) {
        progress->set_Message(text.c_str());
    };
    return hooks;
}

CPhaseOneSettings ReadPhaseOneSettings(IModel_CAT& model) {
    CPhaseOneSettings s;
    s.neighbours = model.get_IntegerProperty(NEIGHBORHOOD_RULE, 0);
    // A percentage in the model, a share here: 50 becomes 0.5.
    s.default_contrast = model.get_DoubleProperty(clBGND_PART_EDGE_VAL, 0) / 100.0;
    s.search_radius = model.get_DoubleProperty(pclSEARCH_RADIUS, 0);
    CTasks tasks(&model);
    s.core = tasks.m_Core;
    s.contrast = tasks.m_Edge;
    s.gyration = tasks.m_Gyrate;
    s.proximity = tasks.m_Prox;
    s.similarity = tasks.m_Sim;
    s.nearest = tasks.m_NNE;
    // Either the class or the landscape metric is enough to need the pairs.
    s.joined_pairs = model.get_MetricStatus(cCONNECT, 3) || model.get_MetricStatus(lCONNECT, 4);
    s.threshold = model.get_DoubleProperty(clTHRESHOLD_DISTANCE, 0);
    // Read from the consolidation's own settings, so both phases agree on whether circles are
    // needed.
    s.circle = ReadConsolidationSettings(model).circle;
    return s;
}

int CLandscape::Prepare(std::shared_ptr<ILayer_INT32> const& layer) {
    if (!m_Model)
        throw std::logic_error("phase I needs the model of the landscape");
    // The layer is recognised by address, so a repeated call with the same one keeps the grid
    // already made.
    if (!m_Grid || m_Grid->source != layer.get())
        m_Grid = MakeGridView(layer);
    CPhaseOneSettings const settings = ReadPhaseOneSettings(*m_Model);
    int32_t const idx_end = m_ClassInfo->idx_end();
    // Declared outside the branches because `tables` points to them until the final call returns;
    // a pointer stays null when its computation is off or the model gives no table.
    CPairTable depth, contrast, similarity;
    CPhaseOneTables tables;
    if (settings.core) {
        if (ITable_SquareQTR* t = m_Model->EdgeDepth(0)) {
            depth = CopyTable(*t, idx_end);
            tables.edge_depth = &depth;
        }
    }
    if (settings.contrast) {
        if (ITable_SquareQTR* t = m_Model->EdgeContrast()) {
            contrast = CopyTable(*t, idx_end);
            tables.contrast = &contrast;
        }
    }
    if (settings.similarity) {
        if (ITable_SquareQTR* t = m_Model->Similarity()) {
            similarity = CopyTable(*t, idx_end);
            tables.similarity = &similarity;
        }
    }
    return Prepare(m_Grid->view, settings, tables);
}

} // namespace qtr
