#include "core/analysis/analyst.h"

#include "core/analysis/landscape.h"
#include "core/analysis/result_sink.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/services/class_descriptor.h"
#include "core/services/layer_int32.h"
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

void CQTR_Analyst::process_PatchData(int source) {
    auto taking_part = [](CClass const& c) {
        return c.m_Descriptor && c.m_Descriptor->is_Enabled() && c.m_IsLandscape;
    };
    for (auto const& c : m_Land->m_Classes) {
        if (!taking_part(*c))
            continue;
        for (int row = 0; row < 15; ++row) {
            if (m_Model->get_MetricStatus(metrics_csd[row][0], kPatchLevel))
                c->ComputeCSD(metrics_csd[row][1]);
            if (m_Model->get_MetricStatus(metrics_cps[row][0], kPatchLevel))
                c->ComputeCPS(metrics_cps[row][1]);
        }
    }
    for (int row = 0; row < 15; ++row) {
        if (m_Model->get_MetricStatus(metrics_lsd[row][0], kPatchLevel))
            m_Land->ComputeLSD(metrics_lsd[row][1]);
        if (m_Model->get_MetricStatus(metrics_lps[row][0], kPatchLevel))
            m_Land->ComputeLPS(metrics_lps[row][1]);
    }
    std::shared_ptr<ITable_ClassDescriptors> table = m_Model->ClassDescriptors();
    struct Selection {
        std::vector<char>& flags;
        ~Selection() { flags.clear(); }
    } const selection{m_PatchSelected};
    m_PatchSelected.clear();
    for (int id = pLID; id <= pECON_LPS; ++id)
        m_PatchSelected.push_back(m_Model->get_MetricStatus(id, kPatchLevel) ? 1 : 0);
    for (auto const& c : m_Land->m_Classes) {
        if (!taking_part(*c))
            continue;
        int const class_name = m_Sink->reg_String((*table)[c->m_ClassIDX]->get_Name());
        // By ascending id, the order of the result files: the sink then keeps its rows
        // without an index. Medians may have reordered the class's own list.
        auto by_id = [](CPatch const* a, CPatch const* b) { return a->PatchID < b->PatchID; };
        std::vector<CPatch*> sorted;
        std::vector<CPatch*> const* patches = &c->m_Patches;
        if (!std::is_sorted(patches->begin(), patches->end(), by_id)) {
            sorted = c->m_Patches;
            std::sort(sorted.begin(), sorted.end(), by_id);
            patches = &sorted;
        }
        for (CPatch* p : *patches)
            if ((*table)[p->get_ClassID()]->is_Enabled())
                gen_PatchOutput(p, source, class_name);
    }
}

bool CQTR_Analyst::patch_selected(int metric) const {
    std::size_t const i = static_cast<std::size_t>(metric - pLID);
    if (metric >= pLID && i < m_PatchSelected.size())
        return m_PatchSelected[i] != 0;
    return m_Model->get_MetricStatus(metric, kPatchLevel);
}

void CQTR_Analyst::gen_PatchOutput(CPatch* patch, int source, int class_name) {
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
    struct Kind {
        int32_t const (*table)[2];
        CPatchDATA::Block block;
        bool percentile;
    } const kinds[] = {{metrics_csd, CPatchDATA::blockCSD, false},
                       {metrics_cps, CPatchDATA::blockCPS, true},
                       {metrics_lsd, CPatchDATA::blockLSD, false},
                       {metrics_lps, CPatchDATA::blockLPS, true}};
    for (Kind const& k : kinds) {
        for (int row = 0; row < 15; ++row) {
            int const metric = k.table[row][0];
            if (!patch_selected(metric))
                continue;
            CPatchDATA::Slot slot;
            if (!CompanionSlot(metric, k.block, slot))
                continue;
            double const v = p.Deviates.at(k.block, slot);
            bool const valued = k.percentile ? v >= 0.0 : v > -1000000.0;
            if (valued)
                m_Sink->add_res_dbl(cls, id, metric, v);
            else
                m_Sink->add_res_nop(cls, id, metric);
        }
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
