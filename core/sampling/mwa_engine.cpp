#include "core/sampling/mwa_engine.h"

#include "core/analysis/analyst.h"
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
#include "core/sampling/mwa_tally.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/parallel.h"
#include "core/services/progress_reporter.h"
#include "core/services/qtr_exception.h"
#include "core/services/row_gate.h"
#include "core/services/save_guard.h"
#include "core/services/stencil.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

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
// is among them, `tally` whether the cell counts by class alone give them all, `adjacency`
// whether one needs the sides between each two classes.
bool counts_Suffice(IModel_CAT& model, bool cls, bool land, bool& ai, bool& tally,
                    bool& adjacency) {
    ai = false;
    tally = true;
    adjacency = false;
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
        tally &= is_TallyMetric(metric->get_ID());
        int const index = CMetrics::Index(metric->get_ID());
        ai |= index == CMetrics::Index(cAI);
        adjacency |= index == CMetrics::Index(cIJI) || index == CMetrics::Index(lIJI) ||
                     index == CMetrics::Index(lCONTAG);
    }
    return true;
}

} // namespace

CEngine_XMWA::CEngine_XMWA(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_BASE(std::move(model), run_id, Mk_ProgressReporter(false)) {}

namespace {

// Where one thread's analyst writes: the values of its own window, routed into the
// shared rasters. The threads' windows have distinct centres, so their cells do too.
class CWindowSink final : public IResultSink {
public:
    explicit CWindowSink(IResultsetMWA const& results) : m_Results(results) {}
    void set_TargetCell(int row, int col) {
        m_Row = row;
        m_Col = col;
    }
    void add_res_nop(int, int, int) override {}
    void add_res_str(int, int, int, std::wstring const&) override {}
    void add_res_str(int, int, int, int) override {}
    void add_res_dbl(int cls, int, int metric, double value) override {
        m_Results.put_Value(m_Row, m_Col, cls, metric, value);
    }
    void add_res_int(int, int, int, int) override {}
    int reg_String(std::wstring const&) override { return 0; }

private:
    IResultsetMWA const& m_Results;
    int m_Row = 0;
    int m_Col = 0;
};

// The scratch of one thread of the sweep.
struct CSweeper {
    std::unique_ptr<CStencil> stencil;
    std::shared_ptr<ILayer_INT32> window;
    std::shared_ptr<IScanner> scanner;
    std::shared_ptr<CWindowSink> sink;
    std::shared_ptr<IQTR_Analyst> analyst;
    std::unique_ptr<CWindowCounts> counts;
    std::unique_ptr<CWindowTally> tally;
};

// The landscape's framed cells, lent by the layer or copied once when it cannot lend.
class CLentCells {
public:
    explicit CLentCells(ILayer_INT32 const& layer) : m_Layer(layer), m_Cells(layer.lend_Cells()) {
        if (m_Cells)
            return;
        int const rows = layer.get_RowCount();
        int const cols = layer.get_ColCount();
        m_Copy.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                m_Copy[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                       static_cast<std::size_t>(c)] = layer.get_Cell(r, c);
    }
    ~CLentCells() {
        if (m_Cells)
            m_Layer.return_Cells();
    }
    CLentCells(CLentCells const&) = delete;
    CLentCells& operator=(CLentCells const&) = delete;
    std::int32_t const* get() const { return m_Cells ? m_Cells : m_Copy.data(); }

private:
    ILayer_INT32 const& m_Layer;
    std::int32_t const* m_Cells;
    std::vector<std::int32_t> m_Copy;
};

} // namespace

int CEngine_XMWA::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    m_TookFast = false;
    m_TookTally = false;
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
    double const border = m_Model->get_DoubleProperty(BORDER_PERCENT_XMWA, 0);

    bool ai = false, tally = false, adjacency = true;
    m_TookFast = m_FastRoad && fits && counts_Suffice(*m_Model, cls, land, ai, tally, adjacency);
    std::unique_ptr<CLentCells> cells;
    std::unique_ptr<CTallyGrid> tally_grid;
    // Square windows on the counts road count their sides by landscape column.
    std::unique_ptr<CTallyGrid> sides_grid;
    CCountTargets count_targets;
    if (m_TookFast) {
        cells = std::make_unique<CLentCells>(*layer);
        std::unique_ptr<CStencil> const stencil =
            std::make_unique<CStencil>(STENCIL_RADIUS, static_cast<enumKernelShape>(shape), s, 1);
        if (tally)
            tally_grid = std::make_unique<CTallyGrid>(*m_Model, *layer, cells->get(), *stencil);
        if (tally_grid && !tally_grid->usable())
            tally_grid.reset();
        if (tally_grid)
            count_targets.assign(results->get_Outputs(), tally_grid->end());
        if (!tally && shape == 0) {
            sides_grid = std::make_unique<CTallyGrid>(*m_Model, *layer, cells->get(), *stencil);
            if (!sides_grid->usable())
                sides_grid.reset();
            else if (!CWindowCounts::strips_Fit(sides_grid->end(),
                                                static_cast<std::size_t>(layer->get_ColCount()),
                                                adjacency))
                sides_grid->keep_RunsDown();
        }
    }
    m_TookTally = tally_grid != nullptr;
    int const neighbours = m_Model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0);

    // Windows are independent: bands of rows go to the threads, each with its own scratch.
    // One thread takes every row in one band and reports each row itself.
    std::size_t const rows = static_cast<std::size_t>(std::max(row_end - row_first, 0));
    unsigned const threads = static_cast<unsigned>(
        std::min<std::size_t>(get_ThreadCount(), std::max<std::size_t>(rows, 1)));
    std::size_t const band = threads == 1 ? std::max<std::size_t>(rows, 1)
                                          : std::max<std::size_t>(rows / (8 * threads), 1);
    std::size_t const bands = (rows + band - 1) / band;

    std::vector<CSweeper> sweepers(fits ? threads : 0);
    for (CSweeper& w : sweepers) {
        w.stencil =
            std::make_unique<CStencil>(STENCIL_RADIUS, static_cast<enumKernelShape>(shape), s, 1);
        std::shared_ptr<ILayer_INFO<int>> window_info(info->get_CloneINT32());
        window_info->set_RowCount(static_cast<int>(side));
        window_info->set_ColCount(static_cast<int>(side));
        w.window = Mk_LayerINT32(window_info);
        if (!w.window)
            throw std::bad_alloc();
        w.scanner = Mk_Scanner(m_Model, nullptr);
        w.sink = std::make_shared<CWindowSink>(*results);
        w.analyst = Mk_QTRAnalyst(L"", nullptr, w.sink, m_Model, nullptr);
        if (tally_grid)
            w.tally = std::make_unique<CWindowTally>(*tally_grid);
        else if (m_TookFast)
            w.counts = std::make_unique<CWindowCounts>(m_Model, layer, cells->get(), *w.stencil,
                                                       neighbours, sides_grid.get(), adjacency);
    }
    if (!sweepers.empty() && sweepers.front().counts)
        count_targets.assign(results->get_Outputs(), sweepers.front().counts->end());

    auto const process = [&](CSweeper& w, int origin_row, int origin_col) {
        w.stencil->place(origin_row + s + 1, origin_col + s + 1);
        double const share = w.window->copy_WND(layer.get(), w.stencil.get(), border > 0) * 100.0;
        // Also skips a share that is not a number.
        if (!(share <= border && share < 100.0))
            return;
        w.sink->set_TargetCell(w.stencil->centre_row, w.stencil->centre_col);
        auto const record = w.scanner->Scan(w.window, nullptr);
        if (!record)
            return;
        record->Prepare(w.window);
        record->Consolidate(w.window, get_RunID());
        w.analyst->Reset(L"", w.window.get(), w.sink.get(), m_Model.get(), record.get());
        w.analyst->Proceed(false, cls, land);
    };
    auto const process_Counted = [&](CSweeper& w, int origin_row, int origin_col) {
        double const share = w.counts->count(origin_row, origin_col) * 100.0;
        if (!(share <= border && share < 100.0) || w.counts->cells_BgNot() < 1.0)
            return;
        if (ai && w.counts->needs_Patches()) {
            process(w, origin_row, origin_col);
            return;
        }
        w.counts->write(count_targets, origin_row + s + 1, origin_col + s + 1);
    };

    auto const process_Tallied = [&](CSweeper& w, int origin_row, int origin_col) {
        double const share = w.tally->count(origin_row, origin_col) * 100.0;
        if (!(share <= border && share < 100.0) || w.tally->cells_BgNot() < 1.0)
            return;
        w.tally->write(count_targets, origin_row + s + 1, origin_col + s + 1);
    };

    // Set once a cancel request is seen, so that every thread stops at its next window.
    std::atomic<bool> cancelled{false};
    // The rows of the pass's rasters that the sweep has filled, for the writes that follow
    // it; the rows no window writes are done from the start.
    std::shared_ptr<CRowGate> gate;
    int const target_first = row_first + s + 1;
    int const target_end = row_end + s + 1;
    auto const sweep = [&](std::size_t b, std::size_t e, unsigned worker) {
        // A window's phases stay on its thread: sized for the machine, every window would
        // make scratch for every thread.
        CLocalThreadCount const alone(1);
        CSweeper& w = sweepers[worker];
        for (std::size_t k = b; k < e; ++k) {
            int const r0 = row_first + static_cast<int>(k * band);
            int const r1 = static_cast<int>(std::min<std::int64_t>(
                row_end, static_cast<std::int64_t>(r0) + static_cast<std::int64_t>(band)));
            for (int r = r0; r < r1; ++r) {
                if (threads == 1)
                    m_Reporter->set_Position(r);
                // A signal noted by the writes beside the sweep ends it as a cancel does.
                if (gate && save_SignalNoted() != 0)
                    return;
                for (int c = col_first; c < col_end; ++c) {
                    if (cancelled.load(std::memory_order_relaxed))
                        return;
                    // One thread reports by rows; a long row is not waited for.
                    if (threads == 1 && (c - col_first) % 16 == 15 &&
                        m_Reporter->get_Status() == ENGINE_CANCEL_REQUESTED)
                        m_Reporter->set_Position(r);
                    if (w.tally)
                        process_Tallied(w, r, c);
                    else if (w.counts)
                        process_Counted(w, r, c);
                    else
                        process(w, r, c);
                }
            }
            if (gate)
                gate->done(r0 + s + 1, r1 + s + 1);
        }
    };
    std::function<void(std::size_t)> progress;
    if (threads > 1)
        progress = [&](std::size_t done) {
            try {
                m_Reporter->set_Position(row_first + static_cast<int>(std::min(rows, done * band)));
            } catch (...) {
                cancelled.store(true);
                throw;
            }
        };

    bool all_written = true;
    while (results->start_Batch()) {
        m_Reporter->set_Range(row_first, row_end);
        std::wstring const message = L"Processing " + std::to_wstring(windows) +
                                     L" windows (pass " + std::to_wstring(results->get_PassNOW()) +
                                     L" of " + std::to_wstring(results->get_PassCNT()) + L").";
        m_Reporter->set_Message(message.c_str());
        // On several threads the rasters whose saves read their rows in turn are written
        // beside the sweep, each row once its band is done.
        gate.reset();
        if (threads > 1 && windows > 0) {
            gate = std::make_shared<CRowGate>(layer->get_RowCount());
            gate->done(0, target_first);
            gate->done(target_end, layer->get_RowCount());
            results->start_Writes(gate, target_first);
        }
        try {
            parallel_for(bands, 1, threads, sweep, progress);
        } catch (...) {
            if (gate) {
                gate->abandon();
                results->abandon_Writes();
            }
            throw;
        }
        if (gate) {
            if (save_SignalNoted() != 0)
                gate->abandon();
            else
                gate->finish();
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
