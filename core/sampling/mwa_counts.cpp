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

// A landscape cell as the window copy codes it under stencil code `code`.
inline int coded(int code, int v) {
    return code == 2 ? -2 : (code == 0 || v < 0 ? v : -v);
}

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
                             std::shared_ptr<ILayer_INT32> landscape, std::int32_t const* cells,
                             CStencil const& stencil, int neighbours)
    : m_Model(std::move(model)), m_Landscape(std::move(landscape)), m_Stencil(stencil),
      m_Neighbours(neighbours), m_Side(stencil.rows), m_Cells(cells) {
    auto const census = m_Landscape->get_Census();
    m_LandDistro = Mk_ClassDISTRO(census, m_Model->ClassDescriptors());
    m_Info = *MakeClassInfo(*m_LandDistro);
    m_CensusBgn = census->idx_bgn(false);
    m_End = std::max(census->idx_end(), m_Info.idx_end());
    std::size_t const n = static_cast<std::size_t>(m_End);
    m_CellsIn.assign(n, 0);
    m_Met.assign(n, 0);
    m_MetRow.assign(n * static_cast<std::size_t>(m_Side), 0);
    m_Sides.assign(n, Sides());
    m_AdjInt.assign(n * n, 0);
    m_AdjExt.assign(n * n, 0);
    m_OnePatch = std::make_unique<CPatch>(0, 0, 0, 0);
    m_BackgroundOf.assign(2 * n, 0);
    for (int v = -m_End; v < m_End; ++v)
        m_BackgroundOf[static_cast<std::size_t>(v + m_End)] = m_Info.is_Background(v) ? 1 : 0;
    int const cols = m_Landscape->get_ColCount();
    m_Cols = static_cast<std::size_t>(cols);
    m_Codes.resize(static_cast<std::size_t>(m_Side) * static_cast<std::size_t>(m_Side));
    for (int i = 0; i < m_Side; ++i)
        for (int j = 0; j < m_Side; ++j)
            m_Codes[static_cast<std::size_t>(i * m_Side + j)] = stencil.code(i, j);
    m_CodesAt = m_Codes.data();

    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 1; j + 1 < m_Side; ++j)
            m_Inside += stencil.code(i, j) == 0;

    std::ptrdiff_t const c = static_cast<std::ptrdiff_t>(m_Cols);
    std::ptrdiff_t const steps[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    for (int d = 0; d < 4; ++d) {
        m_CodeStep[d] = steps[d][0] * m_Side + steps[d][1];
        m_CellStep[d] = steps[d][0] * c + steps[d][1];
    }

    // After a shift to the right a cell at position j was at j + 1. Its coding changes
    // where the two codes differ. What the cell gives by itself changes with its coding or
    // where it enters or leaves the swept cells; what one of its sides gives, also where
    // the neighbour across that side changes coding. Only these parts are redone.
    int const none = -1;
    auto code_at = [&](int i, int j) {
        return i < 0 || j < 0 || i >= m_Side || j >= m_Side ? none : stencil.code(i, j);
    };
    auto changes = [&](int i, int j) { return code_at(i, j) != code_at(i, j + 1); };
    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 0; j + 1 < m_Side; ++j) {
            bool const swept_before = j + 1 <= m_Side - 2;
            bool const swept_now = j >= 1;
            int parts = 0;
            if (swept_before != swept_now || changes(i, j))
                parts = ALL;
            for (int d = 0; d < 4; ++d)
                if (changes(i + static_cast<int>(steps[d][0]), j + static_cast<int>(steps[d][1])))
                    parts |= 1 << d;
            if (parts == 0)
                continue;
            if (swept_before && stencil.code(i, j + 1) != 2)
                m_Leaving.push_back(make_Change(i, j + 1, parts));
            if (swept_now && stencil.code(i, j) != 2)
                m_Entering.push_back(make_Change(i, j, parts));
        }
}

CWindowCounts::~CWindowCounts() = default;

std::int32_t const* CWindowCounts::cells_At() const {
    return &m_Cells[static_cast<std::size_t>(m_OriginRow) * m_Cols +
                    static_cast<std::size_t>(m_OriginCol)];
}

int CWindowCounts::value(int i, int j) const {
    return coded(m_Codes[static_cast<std::size_t>(i * m_Side + j)],
                 m_Cells[static_cast<std::size_t>(m_OriginRow + i) * m_Cols +
                         static_cast<std::size_t>(m_OriginCol + j)]);
}

inline void CWindowCounts::add_Side(int w, int v, int sign) {
    if (is_Bg(w)) {
        if (w >= 0 && v < 0)
            m_BackBorder += sign;
        return;
    }
    if (w < 0)
        return;
    int const k = w;
    std::size_t const ks = static_cast<std::size_t>(k);
    Sides& s = m_Sides[ks];
    bool const bg = is_Bg(v);
    if (CClassInfo::is_Outside(v) && bg)
        s.ext_back += sign;
    else if (v == w)
        s.int_like += sign;
    else if (v >= 0 && bg)
        s.int_back += sign;
    else if (v >= 0)
        s.int_true += sign;
    else if (v == -w)
        s.ext_like += sign;
    else
        s.ext_true += sign;
    int const kv = std::abs(v);
    if (kv != k && !bg) {
        std::size_t const at = ks * static_cast<std::size_t>(m_End) + static_cast<std::size_t>(kv);
        if (v >= 0)
            m_AdjInt[at] += sign;
        else
            m_AdjExt[at] += sign;
    }
}

inline void CWindowCounts::add_Parts(Change const& c, int sign) {
    std::int32_t const* const cell = m_CellsAt + c.cell_at;
    int const w = coded(c.code, cell[0]);
    if (c.parts & SELF) {
        std::size_t const ks = static_cast<std::size_t>(std::abs(w));
        if (c.code == 0 && w < 0)
            m_Outside += sign;
        if (w >= 0)
            m_CellsIn[ks] += sign;
        if (!is_Bg(w)) {
            m_Met[ks] += sign;
            m_MetRow[ks * static_cast<std::size_t>(m_Side) + static_cast<std::size_t>(c.row)] +=
                sign;
        }
    }
    // A cell coded outside gives its sides nothing.
    if (w < 0)
        return;
    for (int d = 0; d < 4; ++d)
        if (c.parts & (1 << d))
            add_Side(w, coded(c.around[d], cell[m_CellStep[d]]), sign);
}

void CWindowCounts::add_Cell(int i, int j, int sign) {
    add_Parts(make_Change(i, j, ALL), sign);
}

CWindowCounts::Change CWindowCounts::make_Change(int i, int j, int parts) const {
    Change c;
    c.cell_at = i * static_cast<std::ptrdiff_t>(m_Cols) + j;
    c.row = i;
    c.parts = parts;
    std::ptrdiff_t const at = static_cast<std::ptrdiff_t>(i) * m_Side + j;
    c.code = m_CodesAt[at];
    for (int d = 0; d < 4; ++d)
        c.around[d] = m_CodesAt[at + m_CodeStep[d]];
    return c;
}

void CWindowCounts::apply(std::vector<Change> const& changes, int sign) {
    for (Change const& c : changes)
        add_Parts(c, sign);
}

void CWindowCounts::count_All() {
    std::fill(m_CellsIn.begin(), m_CellsIn.end(), 0);
    std::fill(m_Met.begin(), m_Met.end(), 0);
    std::fill(m_MetRow.begin(), m_MetRow.end(), 0);
    std::fill(m_Sides.begin(), m_Sides.end(), Sides());
    std::fill(m_AdjInt.begin(), m_AdjInt.end(), 0);
    std::fill(m_AdjExt.begin(), m_AdjExt.end(), 0);
    m_Outside = 0;
    m_BackBorder = 0;
    m_CellsAt = cells_At();
    for (int i = 1; i + 1 < m_Side; ++i)
        for (int j = 1; j + 1 < m_Side; ++j)
            add_Cell(i, j, 1);
}

void CWindowCounts::shift_Right() {
    apply(m_Leaving, -1);
    ++m_OriginCol;
    m_CellsAt = cells_At();
    apply(m_Entering, 1);
}

double CWindowCounts::count(int origin_row, int origin_col) {
    if (m_Counted && origin_row == m_OriginRow && origin_col == m_OriginCol + 1) {
        shift_Right();
    } else {
        m_OriginRow = origin_row;
        m_OriginCol = origin_col;
        count_All();
        m_Counted = true;
    }
    m_CellsBgYes = 0.0;
    m_CellsBgNot = 0.0;
    for (int k = m_CensusBgn; k < m_End; ++k) {
        double const cells = static_cast<double>(m_CellsIn[static_cast<std::size_t>(k)]);
        m_CellsBgYes += cells;
        if (!m_Info.is_Background(k))
            m_CellsBgNot += cells;
    }
    return static_cast<double>(m_Outside) / static_cast<double>(m_Inside);
}

bool CWindowCounts::needs_Patches() const {
    if (m_Neighbours != 8)
        return false;
    for (int k = 0; k < m_End; ++k) {
        std::size_t const ks = static_cast<std::size_t>(k);
        if (m_CellsIn[ks] > 1 && m_Sides[ks].int_like == 0 && !m_Info.is_Background(k))
            return true;
    }
    return false;
}

void CWindowCounts::sort_Classes() {
    // The sweep meets each class first in its first row, at that row's first cell of it.
    struct First {
        int row, col, k;
    };
    std::vector<First> firsts;
    std::size_t const side = static_cast<std::size_t>(m_Side);
    for (int k = 0; k < m_End; ++k) {
        std::size_t const ks = static_cast<std::size_t>(k);
        if (m_Met[ks] == 0)
            continue;
        int i = 1;
        while (m_MetRow[ks * side + static_cast<std::size_t>(i)] == 0)
            ++i;
        int j = 1;
        while (std::abs(value(i, j)) != k || m_Info.is_Background(value(i, j)))
            ++j;
        firsts.push_back({i, j, k});
    }
    std::sort(firsts.begin(), firsts.end(), [](First const& a, First const& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    m_Order.clear();
    for (First const& f : firsts)
        m_Order.push_back(f.k);
}

std::shared_ptr<CLandscape> CWindowCounts::make_Record(CConsolidationSettings const& settings) {
    auto info = std::make_shared<CClassInfo>(m_Info);
    info->cells_bg_not = m_CellsBgNot;
    auto const distro = std::make_shared<CWindowDISTRO>(m_LandDistro, m_CellsBgYes, m_CellsBgNot);
    auto land = std::make_shared<CLandscape>(info, CProgressHooks());
    land->m_Model = m_Model;
    land->m_DISTRO = distro;
    land->reg_Class(2, false);
    sort_Classes();
    for (int k : m_Order)
        land->reg_Class(k, m_CellsIn[static_cast<std::size_t>(k)] > 0);
    auto const& table = m_Model->ClassDescriptors();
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
    land->m_Sums.m_BackBorderLength = static_cast<double>(m_BackBorder);
    CGridView view;
    view.cell_size = m_Landscape->get_CellSize();
    land->Consolidate(view, settings);
    return land;
}

} // namespace qtr
