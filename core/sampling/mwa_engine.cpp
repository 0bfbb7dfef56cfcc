#include "core/sampling/mwa_engine.h"

#include "core/analysis/analyst.h"
#include "core/analysis/consolidation.h"
#include "core/analysis/landscape.h"
#include "core/analysis/scanner.h"
#include "core/engine/batch_sizer.h"
#include "core/engine/progress_reporter.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/numerics.h"
#include "core/model/scenario.h"
#include "core/sampling/mwa_counts.h"
#include "core/sampling/mwa_resultset.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/qtr_exception.h"
#include "core/services/stencil.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string>

namespace qtr {

namespace {

// The window's radius in cells, after refusing what has no window.
int window_Radius(IModel_CAT& model, double cell_size, int& shape) {
    shape = model.get_IntegerProperty(KERNEL_SHAPE_XMWA, 0);
    if (shape != 0 && shape != 1)
        throw qtr_exception(L"Parameter error: ",
                            L"unsupported window shape (KERNEL_SHAPE_XMWA = " +
                                std::to_wstring(shape) + L").");
    int const id = shape == 0 ? KERNEL_SQUARE_SIDE_XMWA : KERNEL_CIRCLE_RADIUS_XMWA;
    wchar_t const* const name =
        shape == 0 ? L"KERNEL_SQUARE_SIDE_XMWA" : L"KERNEL_CIRCLE_RADIUS_XMWA";
    int const size = model.get_IntegerProperty(id, 0);
    if (size < 0)
        throw qtr_exception(L"Parameter error: ",
                            L"window size (" + std::wstring(name) + L") is negative.");
    double const radius = shape == 0 ? (size / 2) / cell_size : size / cell_size;
    return numeric_to_int(radius);
}

// Whether every metric the run writes can be formed from counts; `ai` tells whether cAI
// is among them.
bool counts_Suffice(IModel_CAT& model, bool cls, bool land, bool& ai) {
    ai = false;
    auto const metrics = model.get_ActiveScenario()->Metrics();
    for (int id = metrics->idx_bgn(); id < metrics->idx_end(); ++id) {
        auto const metric = metrics->get_ByIDX(id);
        if (!metric || !metric->MustOutput() || !metric->does_MWA())
            continue;
        bool const written = (metric->get_Level() == ML_CLASS && cls) ||
                             (metric->get_Level() == ML_LANDSCAPE && land);
        if (!written)
            continue;
        if (!is_CountMetric(metric->get_ID()))
            return false;
        ai |= CMetrics::Index(metric->get_ID()) == CMetrics::Index(cAI);
    }
    return true;
}

} // namespace

CEngine_XMWA::CEngine_XMWA(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_BASE(std::move(model), run_id, Mk_ProgressReporter(false)) {}

int CEngine_XMWA::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    m_TookFast = false;
    auto const info = layer->get_LayerINFO();
    int shape = 0;
    int const s = window_Radius(*m_Model, layer->get_CellSize(), shape);

    // In 64 bits: a huge radius must neither overflow nor build a window larger than the
    // landscape, which could not hold a single position anyway.
    std::int64_t const side = 2 * static_cast<std::int64_t>(s) + 1;
    std::int64_t const user_rows = layer->usr_row_end() - layer->usr_row_bgn();
    std::int64_t const user_cols = layer->usr_col_end() - layer->usr_col_bgn();
    bool const fits = side <= user_rows && side <= user_cols;
    // The sizer logs the sizes the user knows: the grid's and the window's, unframed.
    int const sizer_side = static_cast<int>(std::min<std::int64_t>(side, INT_MAX));

    std::unique_ptr<CStencil> stencil;
    std::shared_ptr<ILayer_INT32> window;
    if (fits) {
        stencil =
            std::make_unique<CStencil>(STENCIL_RADIUS, static_cast<enumKernelShape>(shape), s, 1);
        std::shared_ptr<ILayer_INFO<int>> window_info(info->get_CloneINT32());
        window_info->set_RowCount(static_cast<int>(side));
        window_info->set_ColCount(static_cast<int>(side));
        window = Mk_LayerINT32(window_info);
        if (!window)
            throw std::bad_alloc();
    }

    bool const cls = Class_ON();
    bool const land = Lands_ON();
    auto const results = Mk_ResultsetMWA(m_Model);
    results->prime_Batch(layer,
                         CBatchSizer(static_cast<int>(user_rows), static_cast<int>(user_cols),
                                     sizer_side, sizer_side),
                         cls, land);
    log_Add(SEV_INFO, L"Target folder for MWA output file: " + results->get_BaseFolder());

    std::int64_t const windows = fits ? (user_rows - 2 * s) * (user_cols - 2 * s) : 0;
    int const row_first = layer->usr_row_bgn() - 1;
    int const row_end = fits ? layer->usr_row_end() - 2 * s - 1 : row_first;
    int const col_first = layer->usr_col_bgn() - 1;
    int const col_end = fits ? layer->usr_col_end() - 2 * s - 1 : col_first;

    auto const scanner = Mk_Scanner(m_Model, Mk_ProgressReporter(false));
    auto const analyst = Mk_QTRAnalyst(L"", nullptr, results, m_Model, nullptr);
    double const border = m_Model->get_DoubleProperty(BORDER_PERCENT_XMWA, 0);

    auto const process = [&](int origin_row, int origin_col) {
        stencil->place(origin_row + s + 1, origin_col + s + 1);
        double const share = window->copy_WND(layer.get(), stencil.get(), border > 0) * 100.0;
        // Also skips a share that is not a number.
        if (!(share <= border && share < 100.0))
            return;
        results->set_TargetCell(stencil->centre_row, stencil->centre_col);
        auto const record = scanner->Scan(window, nullptr);
        if (!record)
            return;
        record->Prepare(window);
        record->Consolidate(window, get_RunID());
        analyst->Reset(L"", window.get(), results.get(), m_Model.get(), record.get());
        analyst->Proceed(false, cls, land);
    };

    bool ai = false;
    m_TookFast = m_FastRoad && fits && counts_Suffice(*m_Model, cls, land, ai);
    std::unique_ptr<CWindowCounts> counts;
    CConsolidationSettings settings;
    if (m_TookFast) {
        counts = std::make_unique<CWindowCounts>(
            m_Model, layer, *stencil, m_Model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0));
        settings = ReadConsolidationSettings(*m_Model);
    }
    auto const process_Counted = [&](int origin_row, int origin_col) {
        double const share = counts->count(origin_row, origin_col) * 100.0;
        if (!(share <= border && share < 100.0) || counts->cells_BgNot() < 1.0)
            return;
        if (ai && counts->needs_Patches()) {
            process(origin_row, origin_col);
            return;
        }
        results->set_TargetCell(origin_row + s + 1, origin_col + s + 1);
        auto const record = counts->make_Record(settings);
        analyst->Reset(L"", layer.get(), results.get(), m_Model.get(), record.get());
        analyst->Proceed(false, cls, land);
    };

    bool all_written = true;
    while (results->start_Batch()) {
        m_Reporter->set_Range(row_first, row_end);
        std::wstring const message = L"Processing " + std::to_wstring(windows) +
                                     L" windows (pass " + std::to_wstring(results->get_PassNOW()) +
                                     L" of " + std::to_wstring(results->get_PassCNT()) + L").";
        m_Reporter->set_Message(message.c_str());
        for (int r = row_first; r < row_end; ++r) {
            m_Reporter->set_Position(r);
            for (int c = col_first; c < col_end; ++c)
                if (counts)
                    process_Counted(r, c);
                else
                    process(r, c);
        }
        results->flush_Batch();
        int const unwritten = results->get_BatchUnwritten();
        m_Outcome.rasters_unwritten += unwritten;
        if (unwritten != 0)
            all_written = false;
    }
    return all_written ? 1 : 10;
}

} // namespace qtr

std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_XMWA::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    return std::make_shared<qtr::CEngine_XMWA>(std::move(model), run_id);
}
