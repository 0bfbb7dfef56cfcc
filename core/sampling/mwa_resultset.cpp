/*
 * Collects the values of a moving-window run in float rasters and writes them to disk batch by
 * batch. prime_Batch registers one output per metric (and class) but makes rasters for the first
 * batch only; start_Batch then passes those rasters from batch to batch. Values reach their output
 * through m_Routes, and one whose output holds no raster in this pass is dropped. Each pass runs
 * start_Batch, the computation and flush_Batch, with start_Writes as an option that lets a second
 * thread save rows as they are finished. That thread shares the outputs and the gate, so it is
 * joined before either is changed.
 */
#include "core/sampling/mwa_resultset.h"

#include "core/engine/batch_sizer.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/scenario.h"
#include "core/sampling/base_folder.h"
#include "core/sampling/mwa_output.h"
#include "core/services/class_descriptor.h"
#include "core/services/io_services.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/parallel.h"
#include "core/services/row_gate.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"
#include "core/tables/table_class_descriptors.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qtr {

CResultsetMWA::CResultsetMWA(std::shared_ptr<IModel_CAT> model) : m_Model(std::move(model)) {}

// A std::thread destroyed while joinable terminates the program, so a writer still running is
// joined here. The gate is given up first, because the writer may be waiting for rows that will
// not come.
CResultsetMWA::~CResultsetMWA() {
    if (m_Writer.joinable()) {
        m_Gate->abandon();
        m_Writer.join();
    }
    if (m_BaseFolder.empty())
        return;
    set_RunFolder(std::wstring());
    remove_FolderIfEmpty(m_BaseFolder);
}

void CResultsetMWA::add_res_dbl(int cls, int, int metric, double value) {
    put_Value(m_TargetRow, m_TargetCol, cls, metric, value);
}

// Looks the maps up with find, which inserts nothing, so threads can share them. Landscape values
// come with class -1, the key that reg_OutputMWA gives to outputs without a descriptor.
void CResultsetMWA::put_Value(int row, int col, int cls, int metric, double value) const {
    auto const by_metric = m_Routes.find(CMetrics::Index(metric));
    if (by_metric == m_Routes.end())
        return;
    auto const output = by_metric->second.find(cls);
    if (output == by_metric->second.end())
        return;
    output->second->set_Cell(row, col, static_cast<float>(value));
}

bool CResultsetMWA::prep_BaseFolder(std::wstring const& base) {
    std::filesystem::path const grid = to_path(base);
    std::wstring const name = from_path(grid.filename());
    // Grid "lake" with number 3 gives "lake_mw3".
    auto const name_of = [&](int i) { return name + L"_mw" + std::to_wstring(i); };
    std::filesystem::path const made = make_NumberedFolder(grid.parent_path(), name_of, 9999);
    if (made.empty())
        return false;
    m_BaseFolder = from_path(made);
    set_RunFolder(m_BaseFolder);
    return true;
}

void CResultsetMWA::reg_OutputMWA(std::shared_ptr<IOutputMWA> output) {
    // The list gets its own copy of the pointer before the last line moves it into the routes. The
    // position in this list is the index that batches count by. A second output of the same metric
    // and class would take over the route.
    m_Outputs.push_back(output);
    auto const descriptor = output->get_ClassDescriptor();
    int const key = descriptor ? descriptor->get_IDX() : -1;
    m_Routes[output->get_MetricID()][key] = std::move(output);
}

void CResultsetMWA::prime_Batch(std::shared_ptr<ILayer_INT32> landscape, CBatchSizer sizer,
                                bool class_level, bool land_level) {
    auto const descriptors = m_Model->ClassDescriptors();
    auto const info = landscape->get_LayerINFO();
    if (!prep_BaseFolder(info->get_NameEXTERNAL()))
        throw "cannot_create_output_folder()";
    auto const metrics = m_Model->get_ActiveScenario()->Metrics();
    for (int id = metrics->idx_bgn(); id < metrics->idx_end(); ++id) {
        auto const metric = metrics->get_ByIDX(id);
        if (!metric || !metric->MustOutput() || !metric->does_MWA())
            continue;
        int const index = CMetrics::Index(metric->get_ID());
        if (metric->get_Level() == ML_CLASS && class_level) {
            for (int k = descriptors->idx_bgn(); k < descriptors->idx_end(); ++k) {
                auto const d = descriptors->by_idx(k);
                if (d && d->is_Enabled() && !d->is_Background())
                    reg_OutputMWA(Mk_OutputMWA(d, index, metric->get_Caption()));
            }
            m_ClassOutputs = true;
        } else if (metric->get_Level() == ML_LANDSCAPE && land_level) {
            reg_OutputMWA(Mk_OutputMWA(nullptr, index, metric->get_Caption()));
            m_LandOutputs = true;
        }
    }
    int const count = static_cast<int>(m_Outputs.size());
    // The sizer must return at least 1, even for no outputs, because the pass count divides by it.
    int const n = sizer(count);
    m_PassNow = 0;
    m_BatchSize = n;
    m_BatchEnd = std::min(m_BatchBegin + n, count);
    // Rounds up: 10 outputs in batches of 4 make (10 + 3) / 4 = 3 passes, of 4, 4 and 2 outputs.
    m_PassCount = (count + n - 1) / n;
    for (int k = m_BatchBegin; k < m_BatchEnd; ++k) {
        auto raster = get_Session()->IO_Services()->Mk_LayerFLT32(
            static_cast<ILayer_INFO<int> const*>(info.get()));
        if (!raster)
            throw std::bad_alloc();
        // The cells no window describes keep the negated background; the file says so.
        raster->get_LayerINFO()->set_NoDataValue(
            -static_cast<float>(raster->get_LayerINFO()->get_BackgroundValue()));
        m_Outputs[static_cast<std::size_t>(k)]->aquire(std::move(raster), m_BaseFolder);
    }
}

// The first call keeps the batch that prime_Batch filled with rasters; later calls move on by
// m_BatchSize. With 10 outputs and a size of 4 the batches are [0, 4), [4, 8) and [8, 10); the
// next call finds begin and end both at 10 and returns false.
bool CResultsetMWA::start_Batch() {
    int const count = static_cast<int>(m_Outputs.size());
    if (m_FirstBatch) {
        m_BatchBegin = std::min(m_BatchBegin, count);
        m_BatchEnd = std::min(m_BatchBegin + m_BatchSize, count);
    } else {
        int const old_begin = m_BatchBegin;
        int const old_end = m_BatchEnd;
        m_BatchBegin = std::min(old_begin + m_BatchSize, count);
        m_BatchEnd = std::min(m_BatchBegin + m_BatchSize, count);
        if (m_BatchBegin < m_BatchEnd && old_begin < old_end) {
            // The rasters move on to the next batch instead of being made anew.
            for (int k = 0; k < old_end - old_begin; ++k) {
                // Each raster is released even when the next batch is shorter. Going from [4, 8)
                // to [8, 10), the first two are handed on and the other two are let go here.
                // Handing on clears a raster, so the old batch must have been flushed before.
                auto raster = m_Outputs[static_cast<std::size_t>(old_begin + k)]->release();
                if (m_BatchBegin + k < m_BatchEnd)
                    m_Outputs[static_cast<std::size_t>(m_BatchBegin + k)]->aquire(std::move(raster),
                                                                                  m_BaseFolder);
            }
        }
    }
    m_FirstBatch = false;
    if (m_BatchBegin < m_BatchEnd)
        ++m_PassNow;
    return m_BatchBegin < m_BatchEnd;
}

// What the write of one raster logs, held until every raster of the batch is written.
class CHeldLog final : public ILog {
public:
    void Add(enumSeverityLevel level, std::wstring const& text) override {
        m_Lines.push_back({level, text});
    }
    void Add(enumSeverityLevel level, TextList const& texts) override {
        Add(level, texts.begin(), texts.end());
    }
    void Add(enumSeverityLevel level, TextList::const_iterator first,
             TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
    // The lines stay in place and keep the order in which they were added.
    void replay(ILog& log) const {
        for (auto const& line : m_Lines)
            log.Add(line.first, line.second);
    }

private:
    std::vector<std::pair<enumSeverityLevel, std::wstring>> m_Lines;
};

// held[i] belongs to which[i], so both lists must have the same length and order.
void CResultsetMWA::write_Outputs(std::vector<int> const& which,
                                  std::vector<std::shared_ptr<CHeldLog>> const& held) const {
    // A signal between two rasters ends the saves as one during a raster does.
    CSaveSignals const signals(get_RasterSignalsNoted());
    std::size_t const n = which.size();
    if (n == 0)
        return;
    // No more threads run than there are rasters. With 8 threads and 3 rasters, 3 run with a share
    // of 2 each; with 2 threads and 5 rasters the division below gives 0, and the share is raised
    // to 1.
    unsigned const threads = static_cast<unsigned>(std::min<std::size_t>(get_ThreadCount(), n));
    // Each write may spread its own work over its share of the threads.
    unsigned const share = std::max(1u, get_ThreadCount() / static_cast<unsigned>(n));
    try {
        parallel_for(n, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
            // Takes the held log off the thread on every way out, early return and exception
            // included, so that later work on this thread does not log into it.
            struct Reset {
                ~Reset() { set_ThreadLog(nullptr); }
            } const reset;
            CLocalThreadCount const own(share);
            for (std::size_t i = b; i < e; ++i) {
                if (signals.caught() != 0 || get_RasterSaveInterrupt() != 0)
                    return;
                set_ThreadLog(held[i]);
                m_Outputs[static_cast<std::size_t>(which[i])]->flush();
            }
        });
    } catch (...) {
        // The signal is noted before the error goes on, so flush_Batch can tell an interrupted
        // write from a failed one.
        if (int const sig = signals.caught())
            set_RasterSaveInterrupt(sig);
        throw;
    }
    if (int const sig = signals.caught())
        set_RasterSaveInterrupt(sig);
}

void CResultsetMWA::start_Writes(std::shared_ptr<CRowGate> gate, int first) {
    m_Streamed.clear();
    m_StreamedLogs.clear();
    m_WriterError = nullptr;
    auto const session = get_Session();
    if (!session)
        return;
    IIO_Services* const io = session->IO_Services();
    for (int k = m_BatchBegin; k < m_BatchEnd; ++k) {
        ILayer_FLT32* const raster = m_Outputs[static_cast<std::size_t>(k)]->get_Raster();
        // Rasters of other drivers are left for flush_Batch. The indices go in ascending, which
        // flush_Batch relies on when it merges the two lists.
        if (raster && io->Saves_RowsInTurn(raster->get_LayerINFO()->get_DriverID())) {
            raster->set_RowGate(gate);
            m_Streamed.push_back(k);
            m_StreamedLogs.push_back(std::make_shared<CHeldLog>());
        }
    }
    if (m_Streamed.empty())
        return;
    // Set before the thread starts, since the thread waits on m_Gate.
    m_Gate = std::move(gate);
    m_Writer = std::thread([this, first] {
        try {
            // No file is made before the computation has given its first row: until
            // then an interrupt ends the run as during the computation.
            if (m_Gate->wait(first + 1))
                write_Outputs(m_Streamed, m_StreamedLogs);
        } catch (...) {
            // An exception leaving a thread's function would terminate the program. It is kept
            // here for flush_Batch to rethrow on the calling thread.
            m_WriterError = std::current_exception();
        }
    });
}

// The join comes first because the writer uses both the rasters' gates and m_Gate until it ends.
// Afterwards the gates are taken off, so the rasters go on to their next use without one.
void CResultsetMWA::join_Writer() {
    if (m_Writer.joinable())
        m_Writer.join();
    for (int k : m_Streamed)
        if (ILayer_FLT32* const raster = m_Outputs[static_cast<std::size_t>(k)]->get_Raster())
            raster->set_RowGate(nullptr);
    m_Gate.reset();
}

// The gate must have been given up before the call, or the join could wait for rows that nobody
// computes.
void CResultsetMWA::abandon_Writes() {
    join_Writer();
    m_Streamed.clear();
    m_StreamedLogs.clear();
    m_WriterError = nullptr;
}

void CResultsetMWA::flush_Batch() {
    join_Writer();
    // Read only after the join, which makes the writer's last store visible to this thread.
    std::exception_ptr const error = m_WriterError;
    m_WriterError = nullptr;
    // The rasters not written yet, and what every write logs in the batch's order, as from
    // one thread writing them in turn.
    std::vector<int> rest;
    std::vector<std::shared_ptr<CHeldLog>> held(
        static_cast<std::size_t>(std::max(m_BatchEnd - m_BatchBegin, 0)));
    std::size_t streamed = 0;
    // One cursor is enough to merge, as m_Streamed is ascending. For the batch [4, 8) with 5 and 7
    // streamed, held[1] and held[3] take the writer's logs, while 4 and 6 get new ones and go into
    // rest.
    for (int k = m_BatchBegin; k < m_BatchEnd; ++k) {
        std::size_t const i = static_cast<std::size_t>(k - m_BatchBegin);
        if (streamed < m_Streamed.size() && m_Streamed[streamed] == k) {
            held[i] = m_StreamedLogs[streamed++];
        } else {
            held[i] = std::make_shared<CHeldLog>();
            rest.push_back(k);
        }
    }
    m_Streamed.clear();
    m_StreamedLogs.clear();
    // A write that stopped on an interrupt is the interrupt's to report.
    if (error && get_RasterSaveInterrupt() == 0)
        std::rethrow_exception(error);
    if (get_RasterSaveInterrupt() == 0) {
        std::vector<std::shared_ptr<CHeldLog>> rest_held;
        for (int k : rest)
            rest_held.push_back(held[static_cast<std::size_t>(k - m_BatchBegin)]);
        write_Outputs(rest, rest_held);
    }
    if (auto const log = get_Log())
        for (auto const& h : held)
            h->replay(*log);
    // Comes last, so that the lines held so far reach the log even when the run was interrupted.
    check_RasterSaveInterrupt();
}

int CResultsetMWA::get_BatchUnwritten() const {
    int n = 0;
    for (int k = m_BatchBegin; k < m_BatchEnd; ++k)
        if (!m_Outputs[static_cast<std::size_t>(k)]->is_Done())
            ++n;
    return n;
}

std::shared_ptr<IResultsetMWA> Mk_ResultsetMWA(std::shared_ptr<IModel_CAT> model) {
    return std::make_shared<CResultsetMWA>(std::move(model));
}

} // namespace qtr
