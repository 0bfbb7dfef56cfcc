#include "core/analysis/landscape.h"

#include "core/analysis/edge_index.h"
#include "core/analysis/pair_search.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {
// Patches searched before their findings are added up.
constexpr std::size_t kPairChunk = 4096;
// Patches a worker takes at a time in the pass over each patch's own measures.
constexpr std::size_t kOwnMeasuresChunk = 64;

// Positions of the patches in the order the scan found them (by id), so that patches whose
// boxes share the layer's rows follow each other; the list's own order when the ids are
// not one to n.
std::vector<uint32_t> scan_order(std::vector<CPatch*> const& patches) {
    std::size_t const n = patches.size();
    std::vector<uint32_t> order(n, static_cast<uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        int64_t const id = patches[i]->PatchID;
        if (id < 1 || id > static_cast<int64_t>(n) ||
            order[static_cast<std::size_t>(id - 1)] != n) {
            for (std::size_t k = 0; k < n; ++k)
                order[k] = static_cast<uint32_t>(k);
            break;
        }
        order[static_cast<std::size_t>(id - 1)] = static_cast<uint32_t>(i);
    }
    return order;
}
} // namespace

void CLandscapeDATA::Reset(bool all) {
    double const back_border = m_BackBorderLength;
    double const back_contrast = m_BackContrast;
    double const border_patches = m_BorderPatchCount;
    *this = CLandscapeDATA();
    if (!all) {
        m_BackBorderLength = back_border;
        m_BackContrast = back_contrast;
        m_BorderPatchCount = border_patches;
    }
}

CLandscape::CLandscape(std::shared_ptr<CClassInfo const> distro, CProgressHooks progress)
    : m_Median(&m_PatchList), m_ClassInfo(std::move(distro)), m_Progress(std::move(progress)) {}

CClass* CLandscape::find_Class(int32_t idx) const {
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_ClassSlot.size())
        return nullptr;
    std::size_t slot = m_ClassSlot[static_cast<std::size_t>(idx)];
    return slot ? m_Classes[slot - 1].get() : nullptr;
}

void CLandscape::reg_Class(int32_t idx, bool in_landscape) {
    if (CClass* c = find_Class(idx)) {
        if (in_landscape && !c->m_IsLandscape) {
            c->m_IsLandscape = true;
            ++m_LandscapeClassCount;
        }
        return;
    }
    if (in_landscape)
        ++m_LandscapeClassCount;
    auto record = std::make_shared<CClass>(idx, m_ClassInfo);
    record->m_DISTRO = m_DISTRO;
    record->m_IsLandscape = in_landscape;
    m_Classes.push_back(std::move(record));
    if (idx >= 0) {
        if (static_cast<std::size_t>(idx) >= m_ClassSlot.size())
            m_ClassSlot.resize(static_cast<std::size_t>(idx) + 1, 0);
        m_ClassSlot[static_cast<std::size_t>(idx)] = m_Classes.size();
    }
}

int32_t CLandscape::reg_Patch(std::shared_ptr<CPatch> patch) {
    if (m_PatchRecords.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::range_error("patch count out of range");
    // Both lists grow geometrically together.
    if (m_PatchRecords.size() == m_PatchRecords.capacity()) {
        std::size_t n = std::max<std::size_t>(1, 2 * m_PatchRecords.size());
        m_PatchRecords.reserve(n);
        m_PatchList.reserve(n);
    }
    CPatch* raw = patch.get();
    m_PatchRecords.push_back(std::move(patch));
    m_PatchList.push_back(raw);
    if (CClass* c = find_Class(raw->get_ClassID()))
        c->reg_Patch(raw);
    return static_cast<int32_t>(m_PatchRecords.size());
}

void CLandscape::SortPatches() {
    std::stable_sort(m_PatchRecords.begin(), m_PatchRecords.end(),
                     [](std::shared_ptr<CPatch> const& a, std::shared_ptr<CPatch> const& b) {
                         return a->get_ClassID() < b->get_ClassID();
                     });
}

int32_t CLandscape::get_FullClassCount(bool with_background) const {
    int32_t n = static_cast<int32_t>(m_Classes.size());
    return with_background ? n : n - 1;
}

double CLandscape::SearchRadiusCells(CGridView const& layer, double radius_m) {
    double r = radius_m / layer.cell_size;
    return std::min(r, layer.diagonal());
}

int CLandscape::Prepare(CGridView const& layer, CPhaseOneSettings const& st,
                        CPhaseOneTables const& tables) {
    if ((st.core && !tables.edge_depth) || (st.contrast && !tables.contrast) ||
        (st.similarity && !tables.similarity))
        throw std::logic_error("phase I needs a class table that is not loaded");

    double const R = SearchRadiusCells(layer, st.search_radius);
    m_TotalContrastBorder = 0.0;
    std::size_t const n = m_PatchRecords.size();
    m_Progress.range(0, 2 * static_cast<int64_t>(n));
    m_Progress.message(L"Processing landscape: phase I (patch level analysis).");

    for (auto& c : m_Classes)
        c->m_JoinedKnown = false;
    std::vector<CPatch*> patches(n);
    for (std::size_t i = 0; i < n; ++i)
        patches[i] = m_PatchRecords[i].get();

    bool const pairs = st.proximity || st.similarity;
    // Two distinct patches are at least one cell apart: a radius below 1 joins nothing.
    bool const in_radius_possible = pairs && R >= 1.0;
    // Candidate bound: every squared distance whose root is within R, and a few more;
    // the exact test is made on the smallest squared distance of each pair.
    int64_t const bound = in_radius_possible ? static_cast<int64_t>(std::floor(R * R)) + 2 : 0;
    // The threshold as the consolidation divides it, so that its count is taken up.
    double const threshold = st.threshold / layer.cell_size;

    // Measures of one patch alone, then those between patches. Each patch's own measures
    // read only the grid and write only the patch, so they are spread over threads, each
    // with its scratch; the border total is summed afterwards in patch order.
    bool const own = st.gyration || st.core || st.contrast || st.circle;
    m_CircumKnown = false;
    if (own) {
        unsigned const threads = get_ThreadCount();
        std::vector<CBoxScratch> scratch(threads);
        std::vector<double> border(st.contrast ? n : 0);
        // A patch's measures do not depend on the order the patches are taken in.
        std::vector<uint32_t> const order = scan_order(patches);
        parallel_for(
            n, kOwnMeasuresChunk, threads,
            [&](std::size_t b, std::size_t e, unsigned worker) {
                CBoxScratch& s = scratch[worker];
                for (std::size_t q = b; q < e; ++q) {
                    std::size_t const i = order[q];
                    CPatch& p = *patches[i];
                    if (st.gyration)
                        p.RofG = p.ComputeRofG(layer, st.neighbours, &s);
                    if (st.core)
                        p.ComputeCORE(layer, st.neighbours, *tables.edge_depth, &s);
                    if (st.contrast)
                        border[i] = p.ComputeECON(layer, *tables.contrast, st.default_contrast,
                                                  *m_ClassInfo);
                    if (st.circle)
                        p.ComputeCIRCUM(&s.hull);
                    s.ReleaseLargeBox();
                }
            },
            [&](std::size_t position) { m_Progress.position(static_cast<int64_t>(position)); });
        for (double b : border)
            m_TotalContrastBorder += b;
        if (st.contrast && n > 0)
            m_Sums.m_BackContrast = tables.contrast->GetValue(2, 2);
        m_CircumKnown = st.circle;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            m_Progress.position(static_cast<int64_t>(i + 1));
    }

    std::unique_ptr<CPairGrid> grid;
    if (n > 1 && (st.nearest || in_radius_possible || st.joined_pairs))
        grid.reset(new CPairGrid(layer, patches));
    CPairGrid::Scratch pair_scratch;
    CPairHits found;
    bool const across = in_radius_possible && st.similarity;

    std::size_t lo = 0;
    while (lo < n) {
        std::size_t hi = lo;
        while (hi < n && patches[hi]->get_ClassID() == patches[lo]->get_ClassID())
            ++hi;
        CClass* cls = st.joined_pairs ? find_Class(patches[lo]->get_ClassID()) : nullptr;
        int64_t const join_bound = cls ? cls->JoinBound(threshold) : -1;
        bool const joining = join_bound >= 0;
        double joined = 0.0;
        CPairQuery q;
        q.cls_lo = static_cast<int32_t>(lo);
        q.cls_hi = static_cast<int32_t>(hi - 1);
        q.nearest = st.nearest && hi - lo > 1;
        q.pairs = (in_radius_possible && (across || hi - lo > 1)) || (joining && hi - lo > 1);
        q.pair_bound = std::max(bound, join_bound);
        q.pair_hi = across ? static_cast<int32_t>(n - 1) : q.cls_hi;
        if (!grid) // a lone patch
            q.nearest = q.pairs = false;
        std::unique_ptr<CEdgeIndex> class_index;

        for (std::size_t a = lo; a < hi; a += kPairChunk) {
            std::size_t const b = std::min(hi, a + kPairChunk);
            if (q.nearest || q.pairs)
                for (std::size_t i = a; i < b; ++i)
                    SearchPairs(*grid, patches, static_cast<int32_t>(i), q, pair_scratch, found);
            // Nearest neighbours beyond the disc, from the class's own index.
            if (q.nearest)
                for (std::size_t i = a; i < b; ++i) {
                    if (found.nearest[i - a] != kNoPair)
                        continue;
                    if (!class_index)
                        class_index.reset(new CEdgeIndex(patches, lo, hi));
                    int64_t& nearest = found.nearest[i - a];
                    for (Coordinates const& e : patches[i]->EdgeCells) {
                        class_index->nearest_other(e.row, e.col, static_cast<int32_t>(i), q.cls_lo,
                                                   q.cls_hi, nearest);
                        if (nearest == 1)
                            break;
                    }
                }
            // Each pair once, from its earlier patch, both patches updated at once: every
            // patch then adds its terms in ascending position of the other patch, as the
            // straightforward loop over all pairs does.
            for (std::size_t i = a; i < b; ++i) {
                CPatch& p = *patches[i];
                m_Progress.position(static_cast<int64_t>(n + i + 1));
                if (q.nearest && found.nearest[i - a] != kNoPair)
                    p.ENN = std::sqrt(static_cast<double>(found.nearest[i - a]));
                if (!q.pairs)
                    continue;
                for (std::size_t k = found.first[i - a]; k < found.first[i - a + 1]; ++k) {
                    int32_t const j = found.hits[k].other;
                    int64_t const d2 = found.hits[k].d2;
                    if (joining && j <= q.cls_hi && d2 <= join_bound)
                        joined += 1.0;
                    if (!in_radius_possible || !(std::sqrt(static_cast<double>(d2)) <= R))
                        continue;
                    CPatch& other = *patches[static_cast<std::size_t>(j)];
                    if (st.proximity && other.get_ClassID() == p.get_ClassID()) {
                        p.PROX += ProximityTerm(other, d2);
                        other.PROX += ProximityTerm(p, d2);
                    }
                    if (st.similarity) {
                        double const s =
                            tables.similarity->GetValue(p.get_ClassID(), other.get_ClassID());
                        p.SIMI += SimilarityTerm(other, s, d2);
                        other.SIMI += SimilarityTerm(p, s, d2);
                    }
                }
            }
            found.clear();
        }
        if (cls) {
            cls->m_JoinedKnown = true;
            cls->m_JoinedThreshold = threshold;
            cls->m_JoinedCount = joined;
        }
        lo = hi;
    }
    return 1;
}

} // namespace qtr
