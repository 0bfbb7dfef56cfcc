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

// The companion scores of the selected companion metrics, in output order: those within
// the landscape for the whole pass, those within a class for the class being written.
struct CCompanionScores {
    struct Column {
        int metric;
        CPatchDATA::Block block;
        CPatchDATA::Slot slot;
        CDeviateScale scale;        // deviates
        std::vector<int32_t> ranks; // percentiles, by position in the class or the landscape
        double K = 0.0;             // landscape percentiles: the count the scores divide by
    };
    std::vector<Column> columns;
    std::size_t class_size = 0;
    std::size_t offset = 0; // of the class's first patch among the landscape's positions

    // Rankings hold 16 bytes a patch while they run: a few at a time keep that small.
    static constexpr unsigned kColumnsAtOnce = 4;
    static constexpr std::size_t kPatchesForThreads = 4096;

    // Runs `fill` for every column given, on several threads for many patches.
    template <class Fill>
    static void fill_columns(std::vector<Column*> const& todo, std::size_t patches,
                             Fill const& fill) {
        unsigned const threads =
            patches < kPatchesForThreads ? 1u : std::min(get_ThreadCount(), kColumnsAtOnce);
        parallel_for(todo.size(), 1, threads, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t i = begin; i < end; ++i)
                fill(*todo[i]);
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
};

void CQTR_Analyst::process_PatchData(int source) {
    auto taking_part = [](CClass const& c) {
        return c.m_Descriptor && c.m_Descriptor->is_Enabled() && c.m_IsLandscape;
    };
    std::shared_ptr<ITable_ClassDescriptors> table = m_Model->ClassDescriptors();
    struct Selection {
        std::vector<char>& flags;
        ~Selection() { flags.clear(); }
    } const selection{m_PatchSelected};
    m_PatchSelected.clear();
    for (int id = pLID; id <= pECON_LPS; ++id)
        m_PatchSelected.push_back(m_Model->get_MetricStatus(id, kPatchLevel) ? 1 : 0);

    CCompanionScores scores;
    struct Kind {
        int32_t const (*metrics)[2];
        CPatchDATA::Block block;
    } const kinds[] = {{metrics_csd, CPatchDATA::blockCSD},
                       {metrics_cps, CPatchDATA::blockCPS},
                       {metrics_lsd, CPatchDATA::blockLSD},
                       {metrics_lps, CPatchDATA::blockLPS}};
    for (Kind const& k : kinds) {
        for (int row = 0; row < 15; ++row) {
            CCompanionScores::Column column{
                k.metrics[row][0], k.block, CPatchDATA::slotAREA, {}, {}, 0.0};
            if (patch_selected(column.metric) &&
                CompanionSlot(k.metrics[row][1], k.block, column.slot))
                scores.columns.push_back(std::move(column));
        }
    }
    // Percentile columns first: they take longest.
    std::vector<CCompanionScores::Column*> class_columns, land_columns;
    for (bool percentile : {true, false})
        for (CCompanionScores::Column& k : scores.columns) {
            bool const land = k.block == CPatchDATA::blockLSD || k.block == CPatchDATA::blockLPS;
            if (percentile == (k.block == CPatchDATA::blockCPS || k.block == CPatchDATA::blockLPS))
                (land ? land_columns : class_columns).push_back(&k);
        }
    CCompanionScores::fill_columns(land_columns, m_Land->m_PatchRecords.size(),
                                   [&](CCompanionScores::Column& k) {
                                       if (k.block == CPatchDATA::blockLSD)
                                           k.scale = m_Land->LandDeviateScale(k.slot);
                                       else
                                           k.K = m_Land->LandPercentileRanks(k.slot, k.ranks);
                                   });

    std::vector<uint32_t> order;
    for (auto const& c : m_Land->m_Classes) {
        CPatchList const& patches = c->m_Patches;
        scores.class_size = patches.size();
        if (!taking_part(*c)) {
            scores.offset += patches.size();
            continue;
        }
        CCompanionScores::fill_columns(class_columns, patches.size(),
                                       [&](CCompanionScores::Column& k) {
                                           if (k.block == CPatchDATA::blockCSD) {
                                               k.scale = DeviateScale(patches, k.slot);
                                           } else if (patches.size() > 1) {
                                               k.ranks.resize(patches.size());
                                               PercentileRanks(patches, k.slot, k.ranks.data());
                                           }
                                       });
        int const class_name = m_Sink->reg_String((*table)[c->m_ClassIDX]->get_Name());
        // By ascending id, the order of the result files: the sink then keeps its rows
        // without an index. Medians may have reordered the class's own list.
        order.resize(patches.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint32_t>(i);
        auto by_id = [&](uint32_t a, uint32_t b) {
            return patches[a]->PatchID < patches[b]->PatchID;
        };
        if (!std::is_sorted(order.begin(), order.end(), by_id))
            std::sort(order.begin(), order.end(), by_id);
        for (uint32_t i : order) {
            CPatch* p = patches[i];
            if ((*table)[p->get_ClassID()]->is_Enabled())
                gen_PatchOutput(p, source, class_name, scores, i);
        }
        scores.offset += patches.size();
    }
}

bool CQTR_Analyst::patch_selected(int metric) const {
    std::size_t const i = static_cast<std::size_t>(metric - pLID);
    if (metric >= pLID && i < m_PatchSelected.size())
        return m_PatchSelected[i] != 0;
    return m_Model->get_MetricStatus(metric, kPatchLevel);
}

void CQTR_Analyst::gen_PatchOutput(CPatch* patch, int source, int class_name,
                                   CCompanionScores const& scores, std::size_t at) {
    CPatch const& p = *patch;
    int const cls = p.get_ClassID();
    int const id = p.PatchID;
    double const ha = m_Land->m_Sums.m_CellAreaHA;
    m_Sink->add_res_str(cls, id, pLID, source);
    m_Sink->add_res_int(cls, id, pPID, id);
    m_Sink->add_res_str(cls, id, pTYPE, class_name);

    auto put = [&](int metric, double value) {
        if (patch_selected(metric))
            m_Sink->add_res_dbl(cls, id, metric, value);
    };
    double const psc = static_cast<double>(p.PerimeterSurfaceCount);
    put(pAREA, p.CellCount * ha);
    put(pPERIM, (p.intTrueAdj + p.intBackAdj + p.extTrueAdj + p.extBackAdj + p.extLikeAdj) *
                    m_Layer->get_CellSize());
    put(pGYRATE, p.RofG * m_Layer->get_CellSize());
    put(pPARA, p.PARA);
    put(pSHAPE, p.SHAPE);
    put(pFRAC, p.FRAC);
    put(pCIRCLE, p.CIRCUM);
    put(pCONTIG, p.CONTIG);
    put(pCORE, p.CORE * ha);
    put(pNCORE, static_cast<double>(p.CoreAreas.size()));
    put(pCAI, p.CORE / p.CellCount * 100.0);
    put(pPROX, p.PROX);
    if (patch_selected(pENN)) {
        if (p.ENN >= 0.0)
            m_Sink->add_res_dbl(cls, id, pENN, p.ENN * m_Layer->get_CellSize());
        else
            m_Sink->add_res_nop(cls, id, pENN);
    }
    put(pSIMI, p.SIMI);
    put(pECON, p.ECON / psc * 100.0);

    // A deviate of -1000000 or a percentile below 0 marks a score without a value; a
    // value that is not a number fails the test as well.
    for (CCompanionScores::Column const& k : scores.columns) {
        double const v = scores.value(k, p, at);
        bool const percentile = k.block == CPatchDATA::blockCPS || k.block == CPatchDATA::blockLPS;
        bool const valued = percentile ? v >= 0.0 : v > -1000000.0;
        if (valued)
            m_Sink->add_res_dbl(cls, id, k.metric, v);
        else
            m_Sink->add_res_nop(cls, id, k.metric);
    }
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
