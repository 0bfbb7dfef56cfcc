#include "core/analysis/edge_index.h"

#include "core/analysis/patch.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {
constexpr int32_t kLeafSize = 32;
}

CEdgeIndex::CEdgeIndex(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last) {
    std::size_t total = 0;
    for (std::size_t i = first; i < last; ++i)
        total += patches[i]->EdgeCells.size();
    if (total > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("too many edge cells for the edge index");
    m_Points.reserve(total);
    for (std::size_t i = first; i < last; ++i)
        for (Coordinates const& e : patches[i]->EdgeCells)
            m_Points.push_back(Point{e.row, e.col, static_cast<int32_t>(i)});
    if (m_Points.empty())
        return;
    m_Nodes.reserve(2 * (m_Points.size() / (kLeafSize / 2) + 1));
    build(0, static_cast<int32_t>(m_Points.size()), 0);
}

int32_t CEdgeIndex::build(int32_t begin, int32_t end, int depth) {
    Node node;
    node.rmin = node.cmin = std::numeric_limits<int32_t>::max();
    node.rmax = node.cmax = std::numeric_limits<int32_t>::min();
    node.label_min = std::numeric_limits<int32_t>::max();
    node.label_max = std::numeric_limits<int32_t>::min();
    for (int32_t i = begin; i < end; ++i) {
        Point const& p = m_Points[static_cast<std::size_t>(i)];
        node.rmin = std::min(node.rmin, p.row);
        node.rmax = std::max(node.rmax, p.row);
        node.cmin = std::min(node.cmin, p.col);
        node.cmax = std::max(node.cmax, p.col);
        node.label_min = std::min(node.label_min, p.label);
        node.label_max = std::max(node.label_max, p.label);
    }
    node.begin = begin;
    node.end = end;
    int32_t idx = static_cast<int32_t>(m_Nodes.size());
    m_Nodes.push_back(node);
    // The traversal stack holds at most one pending sibling per level.
    if (end - begin <= kLeafSize || depth >= 60)
        return idx;
    bool by_row = (static_cast<int64_t>(node.rmax) - node.rmin) >=
                  (static_cast<int64_t>(node.cmax) - node.cmin);
    int32_t mid = begin + (end - begin) / 2;
    auto first = m_Points.begin() + begin;
    std::nth_element(first, m_Points.begin() + mid, m_Points.begin() + end,
                     [by_row](Point const& a, Point const& b) {
                         if (by_row)
                             return a.row != b.row ? a.row < b.row : a.col < b.col;
                         return a.col != b.col ? a.col < b.col : a.row < b.row;
                     });
    int32_t left = build(begin, mid, depth + 1);
    int32_t right = build(mid, end, depth + 1);
    m_Nodes[static_cast<std::size_t>(idx)].left = left;
    m_Nodes[static_cast<std::size_t>(idx)].right = right;
    return idx;
}

void CEdgeIndex::nearest_other(int32_t row, int32_t col, int32_t label, int32_t lo, int32_t hi,
                               int64_t& best) const {
    if (m_Nodes.empty())
        return;
    int32_t stack[128];
    int n = 0;
    stack[n++] = 0;
    while (n > 0) {
        Node const& node = m_Nodes[static_cast<std::size_t>(stack[--n])];
        if (node.label_max < lo || node.label_min > hi)
            continue;
        if (node.label_min == label && node.label_max == label)
            continue;
        if (box_dist2(node, row, col) >= best)
            continue;
        if (node.left < 0) {
            for (int32_t i = node.begin; i < node.end; ++i) {
                Point const& p = m_Points[static_cast<std::size_t>(i)];
                if (p.label == label || p.label < lo || p.label > hi)
                    continue;
                int64_t dr = static_cast<int64_t>(p.row) - row;
                int64_t dc = static_cast<int64_t>(p.col) - col;
                int64_t d2 = dr * dr + dc * dc;
                if (d2 < best)
                    best = d2;
            }
            continue;
        }
        // Nearer child last, so that it is searched first.
        Node const& l = m_Nodes[static_cast<std::size_t>(node.left)];
        Node const& r = m_Nodes[static_cast<std::size_t>(node.right)];
        if (box_dist2(l, row, col) <= box_dist2(r, row, col)) {
            stack[n++] = node.right;
            stack[n++] = node.left;
        } else {
            stack[n++] = node.left;
            stack[n++] = node.right;
        }
    }
}

int64_t CircumscribingDiameter2(std::vector<Coordinates> const& cells) {
    CHullScratch scratch;
    return CircumscribingDiameter2(cells, scratch);
}

int64_t CircumscribingDiameter2(std::vector<Coordinates> const& cells, CHullScratch& s) {
    if (cells.size() < 2)
        return 0;
    // The farthest pair of outer corners of two cells a, b is (|dr| + 1)^2 + (|dc| + 1)^2,
    // and two distinct cells always beat a cell with itself, so the value is the squared
    // diameter of all corners. The diameter lies on their convex hull, which needs only the
    // leftmost and rightmost corner on every corner row, and those come from the leftmost
    // and rightmost cell of the two rows that meet there: no sort is needed.
    int32_t top = cells.front().row, bottom = top;
    for (Coordinates const& c : cells) {
        top = std::min(top, c.row);
        bottom = std::max(bottom, c.row);
    }
    std::size_t const n = static_cast<std::size_t>(static_cast<int64_t>(bottom) - top + 1);
    s.lo.assign(n, std::numeric_limits<int32_t>::max());
    s.hi.assign(n, std::numeric_limits<int32_t>::min());
    for (Coordinates const& c : cells) {
        std::size_t const r = static_cast<std::size_t>(static_cast<int64_t>(c.row) - top);
        s.lo[r] = std::min(s.lo[r], c.col);
        s.hi[r] = std::max(s.hi[r], c.col);
    }
    using P = CHullScratch::Point;
    std::vector<P>& pts = s.points;
    pts.clear();
    // Corner row j lies between cell rows j - 1 and j; points in ascending (y, x) order.
    for (std::size_t j = 0; j <= n; ++j) {
        int64_t left = std::numeric_limits<int64_t>::max();
        int64_t right = std::numeric_limits<int64_t>::min();
        for (std::size_t r = j == 0 ? 0 : j - 1; r <= j && r < n; ++r) {
            if (s.lo[r] > s.hi[r])
                continue; // no cell on this row
            left = std::min<int64_t>(left, s.lo[r]);
            right = std::max<int64_t>(right, static_cast<int64_t>(s.hi[r]) + 1);
        }
        if (left > right)
            continue;
        int64_t const y = static_cast<int64_t>(top) + static_cast<int64_t>(j);
        pts.push_back(P{left, y});
        pts.push_back(P{right, y});
    }
    auto cross = [](P const& o, P const& a, P const& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<P>& hull = s.hull;
    hull.resize(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0)
            --k;
        hull[k++] = pts[i - 1];
    }
    std::size_t const m = k > 1 ? k - 1 : k;
    int64_t best = 0;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = i + 1; j < m; ++j) {
            int64_t dx = hull[i].x - hull[j].x;
            int64_t dy = hull[i].y - hull[j].y;
            best = std::max(best, dx * dx + dy * dy);
        }
    return best;
}

} // namespace qtr
