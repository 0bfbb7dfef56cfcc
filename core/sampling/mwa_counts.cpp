#include "core/sampling/mwa_counts.h"

#include "core/analysis/consolidation.h"
#include "core/analysis/landscape.h"
#include "core/analysis/model_glue.h"
#include "core/analysis/patch.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"
#include "core/services/stencil.h"
#include "core/tables/table_class_descriptors.h"

#include <algorithm>
#include <cstdlib>

namespace qtr {

namespace {

// The record's class distribution: the landscape's classes, the window's cell counts.
class CWindowDISTRO final : public IClassDISTRO {
public:
    CWindowDISTRO(std::shared_ptr<IClassDISTRO> land, double bg_yes, double bg_not)
        : m_Land(std::move(land)), m_BgYes(bg_yes), m_BgNot(bg_not) {}
    int get_ClassID(int v) override { return m_Land->get_ClassID(v); }
    std::wstring get_ClassName(int v) override { return m_Land->get_ClassName(v); }
    bool is_Inside(int v) override { return m_Land->is_Inside(v); }
    bool is_Outside(int v) override { return m_Land->is_Outside(v); }
    bool is_Class(int v) override { return m_Land->is_Class(v); }
    bool is_NoData(int v) override { return m_Land->is_NoData(v); }
    bool is_Background(int v) override { return m_Land->is_Background(v); }
    double get_ClassCountBG_YES() const override { return m_Land->get_ClassCountBG_YES(); }
    double get_ClassCountBG_NOT() const override { return m_Land->get_ClassCountBG_NOT(); }
    double get_CellCountBG_YES() const override { return m_BgYes; }
    double get_CellCountBG_NOT() const override { return m_BgNot; }
    int idx_bgn() override { return m_Land->idx_bgn(); }
    int idx_end() override { return m_Land->idx_end(); }

private:
    std::shared_ptr<IClassDISTRO> m_Land;
    double m_BgYes;
    double m_BgNot;
};

int const kRow[4] = {-1, 0, 1, 0};
int const kCol[4] = {0, 1, 0, -1};

} // namespace

bool is_CountMetric(int metric) {
    static int const ids[] = {cCA,  cPLAND, cTE,   cED,    cLSI,   cCLUMPY, cPLADJ, cIJI, cAI,
                              lTA,  lTE,    lED,   lLSI,   lPLADJ, lCONTAG, lIJI,   lPR,  lPRD,
                              lRPR, lSHDI,  lSIDI, lMSIDI, lSHEI,  lSIEI,   lMSIEI, lAI};
    int const index = CMetrics::Index(metric);
    for (int id : ids)
        if (CMetrics::Index(id) == index)
            return true;
    return false;
}

CWindowCounts::CWindowCounts(std::shared_ptr<IModel_CAT> model,
                             std::shared_ptr<ILayer_INT32> landscape, CStencil const& stencil,
                             int neighbours)
    : m_Model(std::move(model)), m_Landscape(std::move(landscape)), m_Stencil(stencil),
      m_Neighbours(neighbours), m_Side(stencil.rows) {
    auto const census = m_Landscape->get_Census();
    m_LandDistro = Mk_ClassDISTRO(census, m_Model->ClassDescriptors());
    m_Info = *MakeClassInfo(*m_LandDistro);
    m_CensusBgn = census->idx_bgn(false);
    m_End = std::max(census->idx_end(), m_Info.idx_end());
    std::size_t const n = static_cast<std::size_t>(m_End);
    m_Window.assign(static_cast<std::size_t>(m_Side) * static_cast<std::size_t>(m_Side), -2);
    m_CellsIn.assign(n, 0);
    m_Sides.assign(n, Sides());
    m_AdjInt.assign(n * n, 0);
    m_AdjExt.assign(n * n, 0);
    m_Inside.assign(n, 0);
    m_Seen.assign(n, 0);
    m_OnePatch = std::make_unique<CPatch>(0, 0, 0, 0);
}

CWindowCounts::~CWindowCounts() = default;

double CWindowCounts::count(int origin_row, int origin_col) {
    ++m_Stamp;
    std::fill(m_CellsIn.begin(), m_CellsIn.end(), 0);
    std::fill(m_Sides.begin(), m_Sides.end(), Sides());
    std::fill(m_AdjInt.begin(), m_AdjInt.end(), 0);
    std::fill(m_AdjExt.begin(), m_AdjExt.end(), 0);
    m_Order.clear();
    m_BackBorder = 0.0;
    m_NeedsPatches = false;

    // The cells as the window copy codes them.
    std::int64_t inside = 0;
    std::int64_t outside = 0;
    for (int i = 0; i < m_Side; ++i)
        for (int j = 0; j < m_Side; ++j) {
            int const v = m_Landscape->get_Cell(origin_row + i, origin_col + j);
            int w = -2;
            switch (m_Stencil.code(i, j)) {
            case 0:
                ++inside;
                if (v < 0)
                    ++outside;
                w = v;
                break;
            case 1:
                w = v < 0 ? v : -v;
                break;
            default:
                break;
            }
            m_Window[static_cast<std::size_t>(i * m_Side + j)] = w;
        }

    // The sweep over the window's user area, margin excluded.
    std::size_t const n = static_cast<std::size_t>(m_End);
    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 1; j + 1 < m_Side; ++j) {
            int const w = value(i, j);
            int const k = std::abs(w);
            if (w >= 0)
                ++m_CellsIn[static_cast<std::size_t>(k)];
            if (m_Info.is_Background(w)) {
                if (w >= 0)
                    for (int q = 0; q < 4; ++q)
                        if (value(i + kRow[q], j + kCol[q]) < 0)
                            m_BackBorder += 1.0;
                continue;
            }
            std::size_t const ks = static_cast<std::size_t>(k);
            if (m_Seen[ks] != m_Stamp) {
                m_Seen[ks] = m_Stamp;
                m_Inside[ks] = 0;
                m_Order.push_back(k);
            }
            if (w < 0)
                continue;
            m_Inside[ks] = 1;
            Sides& s = m_Sides[ks];
            for (int q = 0; q < 4; ++q) {
                int const v = value(i + kRow[q], j + kCol[q]);
                bool const bg = m_Info.is_Background(v);
                if (CClassInfo::is_Outside(v) && bg)
                    ++s.ext_back;
                else if (v == w)
                    ++s.int_like;
                else if (v >= 0 && bg)
                    ++s.int_back;
                else if (v >= 0)
                    ++s.int_true;
                else if (v == -w)
                    ++s.ext_like;
                else
                    ++s.ext_true;
                int const kv = std::abs(v);
                if (kv != k && !bg) {
                    std::size_t const at = ks * n + static_cast<std::size_t>(kv);
                    if (v >= 0)
                        ++m_AdjInt[at];
                    else
                        ++m_AdjExt[at];
                }
            }
        }

    m_CellsBgYes = 0.0;
    m_CellsBgNot = 0.0;
    for (int k = m_CensusBgn; k < m_End; ++k) {
        double const cells = static_cast<double>(m_CellsIn[static_cast<std::size_t>(k)]);
        m_CellsBgYes += cells;
        if (!m_Info.is_Background(k))
            m_CellsBgNot += cells;
    }
    if (m_Neighbours == 8)
        for (int k : m_Order) {
            std::size_t const ks = static_cast<std::size_t>(k);
            if (m_Inside[ks] && m_CellsIn[ks] > 1 && m_Sides[ks].int_like == 0)
                m_NeedsPatches = true;
        }
    return static_cast<double>(outside) / static_cast<double>(inside);
}

std::shared_ptr<CLandscape> CWindowCounts::make_Record(CConsolidationSettings const& settings) {
    auto info = std::make_shared<CClassInfo>(m_Info);
    info->cells_bg_not = m_CellsBgNot;
    auto const distro = std::make_shared<CWindowDISTRO>(m_LandDistro, m_CellsBgYes, m_CellsBgNot);
    auto land = std::make_shared<CLandscape>(info, CProgressHooks());
    land->m_Model = m_Model;
    land->m_DISTRO = distro;
    land->reg_Class(2, false);
    for (int k : m_Order)
        land->reg_Class(k, m_Inside[static_cast<std::size_t>(k)] != 0);
    auto const table = m_Model->ClassDescriptors();
    land->LinkDescriptors(table.get());

    std::size_t const n = static_cast<std::size_t>(m_End);
    for (auto& c : land->m_Classes) {
        c->m_DISTRO = distro;
        std::size_t const k = static_cast<std::size_t>(c->m_ClassIDX);
        if (k >= n)
            continue;
        CClassDATA& s = c->m_Sums;
        Sides const& sides = m_Sides[k];
        s.m_sumAREA = static_cast<double>(m_CellsIn[k]);
        s.m_sumIntLikeAdj = static_cast<double>(sides.int_like);
        s.m_sumIntTrueAdj = static_cast<double>(sides.int_true);
        s.m_sumIntBackAdj = static_cast<double>(sides.int_back);
        s.m_sumExtLikeAdj = static_cast<double>(sides.ext_like);
        s.m_sumExtTrueAdj = static_cast<double>(sides.ext_true);
        s.m_sumExtBackAdj = static_cast<double>(sides.ext_back);
        s.m_Adjacency.assign(static_cast<std::size_t>(info->idx_end()), CAdj());
        for (std::size_t o = 0; o < n; ++o) {
            std::int64_t const a = m_AdjInt[k * n + o];
            std::int64_t const b = m_AdjExt[k * n + o];
            if (a == 0 && b == 0)
                continue;
            if (o >= s.m_Adjacency.size())
                s.m_Adjacency.resize(o + 1);
            s.m_Adjacency[o].m_IntAdj = a;
            s.m_Adjacency[o].m_ExtAdj = b;
        }
        if (c->m_IsLandscape && m_CellsIn[k] == 1)
            c->m_Patches.push_back(m_OnePatch.get());
    }
    land->m_Sums.m_BackBorderLength = m_BackBorder;
    CGridView view;
    view.cell_size = m_Landscape->get_CellSize();
    land->Consolidate(view, settings);
    return land;
}

} // namespace qtr
