#include "core/analysis/analyst.h"

#include "core/analysis/landscape.h"
#include "core/analysis/result_sink.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/services/class_descriptor.h"
#include "core/services/layer_int32.h"
#include "core/services/parallel.h"
#include "core/tables/table_class_descriptors.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

namespace qtr {

namespace {

constexpr int kPatchLevel = 2;

} // namespace

#define QTR_COMPANIONS(k)                                                                          \
    {                                                                                              \
        {pAREA_##k, pAREA_##k}, {pPERIM_##k, pPERIM_##k}, {pGYRATE_##k, pGYRATE_##k},              \
            {pPARA_##k, pPARA_##k}, {pSHAPE_##k, pSHAPE_##k}, {pFRAC_##k, pFRAC_##k},              \
            {pCIRCLE_##k, pCIRCLE_##k}, {pCONTIG_##k, pCONTIG_##k}, {pCORE_##k, pCORE_##k},        \
            {pNCORE_##k, pNCORE_##k}, {pCAI_##k, pCAI_##k}, {pPROX_##k, pPROX_##k},                \
            {pSIMI_##k, pSIMI_##k}, {pENN_##k, pENN_##k}, {                                        \
            pECON_##k, pECON_##k                                                                   \
        }                                                                                          \
    }
const int32_t CQTR_Analyst::metrics_csd[15][2] = QTR_COMPANIONS(CSD);
const int32_t CQTR_Analyst::metrics_cps[15][2] = QTR_COMPANIONS(CPS);
const int32_t CQTR_Analyst::metrics_lsd[15][2] = QTR_COMPANIONS(LSD);
const int32_t CQTR_Analyst::metrics_lps[15][2] = QTR_COMPANIONS(LPS);
#undef QTR_COMPANIONS

CQTR_Analyst::CQTR_Analyst(std::wstring source, ILayer_INT32* layer, IResultSink* sink,
                           IModel_CAT* model, CLandscape* landscape)
    : m_Source(std::move(source)), m_Layer(layer), m_Sink(sink), m_Model(model), m_Land(landscape) {
}

void CQTR_Analyst::Reset(std::wstring const& source, ILayer_INT32* layer, IResultSink* sink,
                         IModel_CAT* model, CLandscape* landscape) {
    m_Source = source;
    m_Layer = layer;
    m_Sink = sink;
    if (model != m_Model) {
        m_ClassSelection.clear();
        m_LandSelection.clear();
    }
    m_Model = model;
    m_Land = landscape;
}

bool CQTR_Analyst::CSelection::ask(IModel_CAT& model, int metric, int level) {
    int const i = metric - 10000;
    if (i < 0 || i > 9999)
        return model.get_MetricStatus(metric, level);
    std::size_t const k = static_cast<std::size_t>(i);
    if (k >= m_Known.size())
        m_Known.resize(k + 1, -1);
    if (m_Known[k] < 0)
        m_Known[k] = model.get_MetricStatus(metric, level) ? 1 : 0;
    return m_Known[k] != 0;
}

bool CQTR_Analyst::Proceed(bool patch_level, bool class_level, bool land_level) {
    int const source = m_Sink->reg_String(m_Source);
    if (patch_level)
        process_PatchData(source);
    if (class_level)
        process_ClassData(source);
    if (land_level)
        process_LandsData(source);
    return true;
}

// The columns of the patch rows: the selected metrics in output order, with the companion
// scores of the selected companion metrics (those within the landscape for the whole
// pass, those within a class for the class being written).
struct CPatchColumns {
    struct Column {
        int metric;
        CPatchDATA::Block block;
        CPatchDATA::Slot slot;
        CDeviateScale scale;        // deviates
        std::vector<int32_t> ranks; // percentiles, by position in the class or the landscape
        double K = 0.0;             // landscape percentiles: the count the scores divide by
    };
    std::vector<int> metrics; // of a row, in the order they are written
    std::vector<int> plain;   // the selected patch metrics without the identity values
    std::vector<Column> columns;
    double cell_size = 0.0;
    double cell_ha = 0.0;
    std::size_t class_size = 0;
    std::size_t offset = 0; // of the class's first patch among the landscape's positions

    // Rankings hold their buffers while they run: a few over the whole landscape at a
    // time, and as many over shorter lists as take no more room than those.
    static constexpr unsigned kColumnsAtOnce = 4;
    static constexpr std::size_t kPatchesForThreads = 4096;

    // Runs `fill` for every column given over lists of `patches`, on several threads for
    // many patches; `landscape`: the patches of the whole landscape.
    template <class Fill>
    static void fill_columns(std::vector<Column*> const& todo, std::size_t patches,
                             std::size_t landscape, Fill const& fill) {
        std::size_t const fit = kColumnsAtOnce * landscape / std::max<std::size_t>(1, patches);
        unsigned const at_once = static_cast<unsigned>(
            std::max<std::size_t>(kColumnsAtOnce, std::min<std::size_t>(fit, todo.size())));
        unsigned const threads =
            patches < kPatchesForThreads ? 1u : std::min(get_ThreadCount(), at_once);
        parallel_for(todo.size(), 1, threads,
                     [&](std::size_t begin, std::size_t end, unsigned worker) {
                         for (std::size_t i = begin; i < end; ++i)
                             fill(*todo[i], worker);
                     });
    }

    double value(Column const& k, CPatch const& p, std::size_t at) const {
        bool const enn = k.slot == CPatchDATA::slotENN;
        switch (k.block) {
        case CPatchDATA::blockCSD:
            return k.scale.deviate(CompanionValue(p, k.slot, false));
        case CPatchDATA::blockCPS:
            if (class_size == 1)
                return enn ? -1.0 : 0.0;
            return PercentileScore(k.ranks[at], static_cast<double>(class_size - 1));
        case CPatchDATA::blockLSD:
            if (enn && class_size == 1)
                return -1000000.0;
            return k.scale.deviate(CompanionValue(p, k.slot, false));
        case CPatchDATA::blockLPS:
            return k.ranks.empty() ? -1.0 : LandPercentileScore(k.ranks[offset + at], k.K);
        }
        return 0.0;
    }

    // The values of one patch's row, one per metric, into `v` and their kinds into `kind`.
    void form_Row(CPatch const& p, int source, int class_name, std::size_t at, double* v,
                  unsigned char* kind) const {
        std::size_t n = 0;
        auto put = [&](double value, ResultKind what) {
            v[n] = value;
            kind[n] = what;
            ++n;
        };
        put(static_cast<double>(source), kindText);
        put(static_cast<double>(p.PatchID), kindInteger);
        put(static_cast<double>(class_name), kindText);
        double const ha = cell_ha;
        double const psc = static_cast<double>(p.PerimeterSurfaceCount);
        for (int metric : plain) {
            switch (metric) {
            case pAREA:
                put(p.CellCount * ha, kindReal);
                break;
            case pPERIM:
                put((p.intTrueAdj + p.intBackAdj + p.extTrueAdj + p.extBackAdj + p.extLikeAdj) *
                        cell_size,
                    kindReal);
                break;
            case pGYRATE:
                put(p.RofG * cell_size, kindReal);
                break;
            case pPARA:
                put(p.PARA, kindReal);
                break;
            case pSHAPE:
                put(p.SHAPE, kindReal);
                break;
            case pFRAC:
                put(p.FRAC, kindReal);
                break;
            case pCIRCLE:
                put(p.CIRCUM, kindReal);
                break;
            case pCONTIG:
                put(p.CONTIG, kindReal);
                break;
            case pCORE:
                put(p.CORE * ha, kindReal);
                break;
            case pNCORE:
                put(static_cast<double>(p.CoreAreas.size()), kindReal);
                break;
            case pCAI:
                put(p.CORE / p.CellCount * 100.0, kindReal);
                break;
            case pPROX:
                put(p.PROX, kindReal);
                break;
            case pENN:
                if (p.ENN >= 0.0)
                    put(p.ENN * cell_size, kindReal);
                else
                    put(0.0, kindNone);
                break;
            case pSIMI:
                put(p.SIMI, kindReal);
                break;
            case pECON:
                put(p.ECON / psc * 100.0, kindReal);
                break;
            }
        }
        // A deviate of -1000000 or a percentile below 0 marks a score without a value; a
        // value that is not a number fails the test as well.
        for (Column const& k : columns) {
            double const x = value(k, p, at);
            bool const percentile =
                k.block == CPatchDATA::blockCPS || k.block == CPatchDATA::blockLPS;
            bool const valued = percentile ? x >= 0.0 : x > -1000000.0;
            if (valued)
                put(x, kindReal);
            else
                put(0.0, kindNone);
        }
    }
};

namespace {

// The patch metrics in the order a row holds them, after the three identity values.
constexpr int kPlainMetrics[] = {pAREA, pPERIM, pGYRATE, pPARA, pSHAPE, pFRAC, pCIRCLE, pCONTIG,
                                 pCORE, pNCORE, pCAI,    pPROX, pENN,   pSIMI, pECON};

// Rows a worker forms into one block for the sink. The blocks are formed a window at a time
// and handed over in order while the workers form the next window; a window holds about
// kWindowValues values and at least a block a thread, which bounds what waits in memory.
constexpr std::size_t kRowsPerBlock = 512;
constexpr std::size_t kBlocksPerThread = 1;
constexpr std::size_t kWindowValues = std::size_t(1) << 19;
std::atomic<std::size_t> g_WindowValues{0};

} // namespace

void CQTR_Analyst::process_PatchData(int source) {
    auto taking_part = [](CClass const& c) {
        return c.m_Descriptor && c.m_Descriptor->is_Enabled() && c.m_IsLandscape;
    };
    std::shared_ptr<ITable_ClassDescriptors> const& table = m_Model->ClassDescriptors();
    struct Selection {
        std::vector<char>& flags;
        ~Selection() { flags.clear(); }
    } const selection{m_PatchSelected};
    m_PatchSelected.clear();
    for (int id = pLID; id <= pECON_LPS; ++id)
        m_PatchSelected.push_back(m_Model->get_MetricStatus(id, kPatchLevel) ? 1 : 0);

    CPatchColumns cols;
    cols.cell_size = m_Layer->get_CellSize();
    cols.cell_ha = m_Land->m_Sums.m_CellAreaHA;
    cols.metrics = {pLID, pPID, pTYPE};
    for (int metric : kPlainMetrics)
        if (patch_selected(metric)) {
            cols.plain.push_back(metric);
            cols.metrics.push_back(metric);
        }
    struct Kind {
        int32_t const (*metrics)[2];
        CPatchDATA::Block block;
    } const kinds[] = {{metrics_csd, CPatchDATA::blockCSD},
                       {metrics_cps, CPatchDATA::blockCPS},
                       {metrics_lsd, CPatchDATA::blockLSD},
                       {metrics_lps, CPatchDATA::blockLPS}};
    for (Kind const& k : kinds) {
        for (int row = 0; row < 15; ++row) {
            CPatchColumns::Column column{
                k.metrics[row][0], k.block, CPatchDATA::slotAREA, {}, {}, 0.0};
            if (patch_selected(column.metric) &&
                CompanionSlot(k.metrics[row][1], k.block, column.slot)) {
                cols.metrics.push_back(column.metric);
                cols.columns.push_back(std::move(column));
            }
        }
    }
    // Percentile columns first: they take longest.
    std::vector<CPatchColumns::Column*> class_columns, land_columns;
    for (bool percentile : {true, false})
        for (CPatchColumns::Column& k : cols.columns) {
            bool const land = k.block == CPatchDATA::blockLSD || k.block == CPatchDATA::blockLPS;
            if (percentile == (k.block == CPatchDATA::blockCPS || k.block == CPatchDATA::blockLPS))
                (land ? land_columns : class_columns).push_back(&k);
        }
    // Each worker's ranking buffers, used again from column to column and class to class.
    std::vector<CRankScratch> scratch(std::max(1u, get_ThreadCount()));
    CPatchColumns::fill_columns(
        land_columns, m_Land->m_PatchRecords.size(), m_Land->m_PatchRecords.size(),
        [&](CPatchColumns::Column& k, unsigned worker) {
            if (k.block == CPatchDATA::blockLSD)
                k.scale = m_Land->LandDeviateScale(k.slot);
            else
                k.K = m_Land->LandPercentileRanks(k.slot, k.ranks, &scratch[worker]);
        });
    // Buffers the size of the landscape are not kept for the classes' shorter lists.
    for (CRankScratch& s : scratch)
        s = CRankScratch();
    // Patches whose ids and class keys a worker reads at a time.
    constexpr std::size_t kReadPart = std::size_t(1) << 14;
    std::vector<uint32_t> order;
    // Rows of one class key, at most a block's worth: [begin, end) of `order`.
    struct Piece {
        std::size_t begin, end;
        int cls;
    };
    std::vector<Piece> pieces;
    std::vector<CResultRows> blocks[2];
    std::vector<int32_t> ids, keys;
    std::size_t const width = cols.metrics.size();
    std::size_t const window_values = g_WindowValues.load() ? g_WindowValues.load() : kWindowValues;
    for (auto const& c : m_Land->m_Classes) {
        CPatchList const& patches = c->m_Patches;
        cols.class_size = patches.size();
        if (!taking_part(*c)) {
            cols.offset += patches.size();
            continue;
        }
        CPatchColumns::fill_columns(class_columns, patches.size(), m_Land->m_PatchRecords.size(),
                                    [&](CPatchColumns::Column& k, unsigned worker) {
                                        if (k.block == CPatchDATA::blockCSD) {
                                            k.scale = DeviateScale(patches, k.slot);
                                        } else if (patches.size() > 1) {
                                            k.ranks.resize(patches.size());
                                            PercentileRanks(patches, k.slot, k.ranks.data(),
                                                            &scratch[worker]);
                                        }
                                    });
        int const class_name = m_Sink->reg_String((*table)[c->m_ClassIDX]->get_Name());
        // By ascending id, the order of the result files: the sink then keeps its rows
        // without an index. Medians may have reordered the class's own list. The ids and
        // class keys are read on the pool, as the records lie all over memory.
        unsigned const threads =
            patches.size() < CPatchColumns::kPatchesForThreads ? 1u : get_ThreadCount();
        ids.resize(patches.size());
        keys.resize(patches.size());
        parallel_for((patches.size() + kReadPart - 1) / kReadPart, 1, threads,
                     [&](std::size_t b, std::size_t e, unsigned) {
                         for (std::size_t i = b * kReadPart;
                              i < std::min(patches.size(), e * kReadPart); ++i) {
                             ids[i] = patches[i]->PatchID;
                             keys[i] = patches[i]->get_ClassID();
                         }
                     });
        order.resize(patches.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint32_t>(i);
        if (!std::is_sorted(ids.begin(), ids.end()))
            std::sort(order.begin(), order.end(),
                      [&](uint32_t a, uint32_t b) { return ids[a] < ids[b]; });
        // The rows of the enabled patches, cut where the class key changes.
        pieces.clear();
        {
            std::size_t kept = 0;
            int known = 0;
            bool known_enabled = false, any = false;
            for (uint32_t i : order) {
                int const id = keys[i];
                if (!any || id != known) {
                    known = id;
                    known_enabled = (*table)[id]->is_Enabled();
                    any = true;
                }
                if (!known_enabled)
                    continue;
                if (pieces.empty() || pieces.back().cls != id ||
                    pieces.back().end - pieces.back().begin == kRowsPerBlock)
                    pieces.push_back({kept, kept, id});
                order[kept++] = i;
                ++pieces.back().end;
            }
            order.resize(kept);
        }
        std::size_t const window =
            threads == 1 ? 1
                         : std::max<std::size_t>(std::size_t(threads) * kBlocksPerThread,
                                                 window_values / (kRowsPerBlock * width + 1));
        auto form = [&](std::size_t from, std::vector<CResultRows>& into) {
            std::size_t const count = std::min(window, pieces.size() - from);
            into.resize(count);
            parallel_for(count, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
                for (std::size_t k = b; k < e; ++k) {
                    Piece const& piece = pieces[from + k];
                    CResultRows& rows = into[k];
                    rows.cls = piece.cls;
                    rows.metrics = cols.metrics;
                    std::size_t const n = piece.end - piece.begin;
                    rows.patches.resize(n);
                    rows.values.resize(n * width);
                    rows.kinds.resize(n * width);
                    for (std::size_t r = 0; r < n; ++r) {
                        uint32_t const at = order[piece.begin + r];
                        CPatch const& p = *patches[at];
                        rows.patches[r] = p.PatchID;
                        cols.form_Row(p, source, class_name, at, rows.values.data() + r * width,
                                      rows.kinds.data() + r * width);
                    }
                }
            });
        };
        // The sink takes one window while the workers form the next.
        std::size_t from = 0;
        if (!pieces.empty())
            form(0, blocks[0]);
        for (std::size_t w = 0; from < pieces.size(); ++w, from += window) {
            std::vector<CResultRows>& now = blocks[w % 2];
            std::size_t const next = from + window;
            std::future<void> ahead;
            if (next < pieces.size()) {
                if (threads > 1) {
                    try {
                        ahead = std::async(std::launch::async, form, next,
                                           std::ref(blocks[(w + 1) % 2]));
                    } catch (std::system_error const&) {
                    }
                }
            }
            for (CResultRows const& rows : now)
                m_Sink->add_res_rows(rows);
            if (ahead.valid())
                ahead.get();
            else if (next < pieces.size())
                form(next, blocks[(w + 1) % 2]);
        }
        cols.offset += patches.size();
    }
}

bool CQTR_Analyst::patch_selected(int metric) const {
    std::size_t const i = static_cast<std::size_t>(metric - pLID);
    if (metric >= pLID && i < m_PatchSelected.size())
        return m_PatchSelected[i] != 0;
    return m_Model->get_MetricStatus(metric, kPatchLevel);
}

void CQTR_Analyst::gen_PatchOutput(CPatch* patch, int source, int class_name,
                                   CPatchColumns const& cols, std::size_t at) {
    CResultRows rows;
    rows.cls = patch->get_ClassID();
    rows.metrics = cols.metrics;
    rows.patches.push_back(patch->PatchID);
    rows.values.resize(cols.metrics.size());
    rows.kinds.resize(cols.metrics.size());
    cols.form_Row(*patch, source, class_name, at, rows.values.data(), rows.kinds.data());
    m_Sink->add_res_rows(rows);
}

void set_PatchRowWindow(std::size_t values) {
    g_WindowValues.store(values);
}

std::shared_ptr<IQTR_Analyst> Mk_QTRAnalyst(std::wstring const& source,
                                            std::shared_ptr<ILayer_INT32> const& layer,
                                            std::shared_ptr<IResultSink> const& sink,
                                            std::shared_ptr<IModel_CAT> const& model,
                                            std::shared_ptr<CLandscape> const& landscape) {
    return std::make_shared<CQTR_Analyst>(source, layer.get(), sink.get(), model.get(),
                                          landscape.get());
}

} // namespace qtr
