#include "core/analysis/edge_index.h"

#include "core/analysis/patch.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {
constexpr int32_t kLeafSize = 32;
// The searches' stacks hold one pending sibling a level.
constexpr int kMaxDepth = 60;
// Edge cells from which an index is built on several threads.
constexpr std::size_t kParallelBuild = std::size_t(1) << 16;
// Leaves gathered for one patch, beyond which its cells search the whole tree each.
constexpr std::size_t kPatchLeaves = 24;
} // namespace

CEdgeIndex::CEdgeIndex(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last,
                       unsigned threads) {
    assign(patches, first, last, threads);
}

void CEdgeIndex::assign(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last,
                        unsigned threads) {
    m_Nodes.clear();
    std::vector<std::size_t> offset(last - first + 1, 0);
    for (std::size_t i = first; i < last; ++i)
        offset[i - first + 1] = offset[i - first] + patches[i]->EdgeCells.size();
    std::size_t const total = offset.back();
    if (total > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("too many edge cells for the edge index");
    m_Points.resize(total);
    if (m_Points.empty())
        return;
    bool const parallel = threads > 1 && total >= kParallelBuild;
    parallel_for(last - first, 1024, parallel ? threads : 1,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     for (std::size_t k = b; k < e; ++k) {
                         Point* out = m_Points.data() + offset[k];
                         int32_t const label = static_cast<int32_t>(first + k);
                         for (Coordinates const& c : patches[first + k]->EdgeCells)
                             *out++ = Point{c.row, c.col, label};
                     }
                 });
    m_Nodes.reserve(2 * (m_Points.size() / (kLeafSize / 2) + 1));
    if (parallel) {
        build_parallel(threads);
    } else {
        sort_along_curve();
        build_sorted(0, static_cast<int32_t>(m_Points.size()), 0);
    }
}

namespace {

int bit_width(uint64_t v) {
    int w = 0;
    while (v != 0) {
        v >>= 1;
        ++w;
    }
    return w;
}

} // namespace

// Orders the points along a Z curve by a radix sort, so that the halves of every range
// are near each other and the tree needs no partial sorts. The keys are formed again in
// every pass rather than held, which keeps the sort's memory to one copy of the points.
void CEdgeIndex::sort_along_curve() {
    int32_t rmin = m_Points.front().row, cmin = m_Points.front().col;
    int32_t rmax = rmin, cmax = cmin;
    for (Point const& p : m_Points) {
        rmin = std::min(rmin, p.row);
        rmax = std::max(rmax, p.row);
        cmin = std::min(cmin, p.col);
        cmax = std::max(cmax, p.col);
    }
    m_KeyRow0 = rmin;
    m_KeyCol0 = cmin;
    int const key_bits =
        2 * bit_width(static_cast<uint64_t>(
                std::max(static_cast<int64_t>(rmax) - rmin, static_cast<int64_t>(cmax) - cmin)));
    constexpr int kBits = 11;
    constexpr uint64_t kMask = (uint64_t(1) << kBits) - 1;
    std::vector<std::size_t> count(std::size_t(1) << kBits);
    std::vector<Point> other;
    for (int shift = 0; shift < key_bits; shift += kBits) {
        other.resize(m_Points.size());
        std::fill(count.begin(), count.end(), 0);
        for (Point const& p : m_Points)
            ++count[(key_of(p) >> shift) & kMask];
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            std::size_t const here = c;
            c = sum;
            sum += here;
        }
        for (Point const& p : m_Points)
            other[count[(key_of(p) >> shift) & kMask]++] = p;
        m_Points.swap(other);
    }
}

// The tree over points in curve order (distinct keys), each range split where the highest
// bit in which its keys differ turns to 1, so that the halves are quadrants or halves of
// one; boxes come from the children.
int32_t CEdgeIndex::build_sorted(int32_t begin, int32_t end, int depth) {
    int32_t const idx = static_cast<int32_t>(m_Nodes.size());
    uint64_t const lo = key_of(m_Points[static_cast<std::size_t>(begin)]);
    uint64_t const hi = key_of(m_Points[static_cast<std::size_t>(end - 1)]);
    // Equal keys (one cell listed twice) cannot be split.
    if (end - begin <= kLeafSize || depth >= kMaxDepth || lo == hi) {
        m_Nodes.push_back(make_node(begin, end));
        return idx;
    }
    m_Nodes.emplace_back();
    int bit = 63;
    while (((lo ^ hi) >> bit) == 0)
        --bit;
    auto const first = m_Points.begin() + begin;
    int32_t const mid =
        begin + static_cast<int32_t>(std::partition_point(first, m_Points.begin() + end,
                                                          [&](Point const& p) {
                                                              return ((key_of(p) >> bit) & 1) == 0;
                                                          }) -
                                     first);
    int32_t const left = build_sorted(begin, mid, depth + 1);
    int32_t const right = build_sorted(mid, end, depth + 1);
    Node const& l = m_Nodes[static_cast<std::size_t>(left)];
    Node const& r = m_Nodes[static_cast<std::size_t>(right)];
    Node& node = m_Nodes[static_cast<std::size_t>(idx)];
    node = l;
    widen(node, r.rmin, r.rmax, r.cmin, r.cmax, r.label_min, r.label_max);
    node.begin = begin;
    node.end = end;
    node.left = left;
    node.right = right;
    return idx;
}

void CEdgeIndex::widen(Node& node, int32_t rmin, int32_t rmax, int32_t cmin, int32_t cmax,
                       int32_t label_min, int32_t label_max) {
    node.rmin = std::min(node.rmin, rmin);
    node.rmax = std::max(node.rmax, rmax);
    node.cmin = std::min(node.cmin, cmin);
    node.cmax = std::max(node.cmax, cmax);
    node.label_min = std::min(node.label_min, label_min);
    node.label_max = std::max(node.label_max, label_max);
}

CEdgeIndex::Node CEdgeIndex::make_node(int32_t begin, int32_t end) const {
    Node node;
    node.rmin = node.cmin = std::numeric_limits<int32_t>::max();
    node.rmax = node.cmax = std::numeric_limits<int32_t>::min();
    node.label_min = std::numeric_limits<int32_t>::max();
    node.label_max = std::numeric_limits<int32_t>::min();
    for (int32_t i = begin; i < end; ++i) {
        Point const& p = m_Points[static_cast<std::size_t>(i)];
        widen(node, p.row, p.row, p.col, p.col, p.label, p.label);
    }
    node.begin = begin;
    node.end = end;
    return node;
}

bool CEdgeIndex::is_leaf(Node const& node, int depth) const {
    return node.end - node.begin <= kLeafSize || depth >= kMaxDepth;
}

// Splits the node's cells at their middle along its longer side.
void CEdgeIndex::split(Node const& node) {
    auto const first = m_Points.begin() + node.begin;
    auto const mid = first + (node.end - node.begin) / 2;
    auto const last = m_Points.begin() + node.end;
    if (static_cast<int64_t>(node.rmax) - node.rmin >= static_cast<int64_t>(node.cmax) - node.cmin)
        std::nth_element(first, mid, last, [](Point const& a, Point const& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
    else
        std::nth_element(first, mid, last, [](Point const& a, Point const& b) {
            return a.col != b.col ? a.col < b.col : a.row < b.row;
        });
}

int32_t CEdgeIndex::build(std::vector<Node>& nodes, int32_t begin, int32_t end, int depth) {
    int32_t const idx = static_cast<int32_t>(nodes.size());
    nodes.push_back(make_node(begin, end));
    if (is_leaf(nodes.back(), depth))
        return idx;
    split(nodes.back());
    int32_t const mid = begin + (end - begin) / 2;
    int32_t const left = build(nodes, begin, mid, depth + 1);
    int32_t const right = build(nodes, mid, end, depth + 1);
    nodes[static_cast<std::size_t>(idx)].left = left;
    nodes[static_cast<std::size_t>(idx)].right = right;
    return idx;
}

void CEdgeIndex::build_parallel(unsigned threads) {
    // The top levels breadth first, the nodes of a level split on several threads, until
    // there are a few subtrees a thread; then each subtree on its own into its own nodes.
    m_Nodes.push_back(make_node(0, static_cast<int32_t>(m_Points.size())));
    std::vector<int32_t> level{0};
    int depth = 0;
    while (!level.empty() && level.size() < 4 * static_cast<std::size_t>(threads)) {
        std::vector<int32_t> splitting;
        for (int32_t idx : level)
            if (!is_leaf(m_Nodes[static_cast<std::size_t>(idx)], depth))
                splitting.push_back(idx);
        std::vector<Node> children(2 * splitting.size());
        parallel_for(splitting.size(), 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
            for (std::size_t k = b; k < e; ++k) {
                Node const& node = m_Nodes[static_cast<std::size_t>(splitting[k])];
                split(node);
                int32_t const mid = node.begin + (node.end - node.begin) / 2;
                children[2 * k] = make_node(node.begin, mid);
                children[2 * k + 1] = make_node(mid, node.end);
            }
        });
        level.clear();
        for (std::size_t k = 0; k < splitting.size(); ++k) {
            int32_t const left = static_cast<int32_t>(m_Nodes.size());
            m_Nodes.push_back(children[2 * k]);
            m_Nodes.push_back(children[2 * k + 1]);
            Node& parent = m_Nodes[static_cast<std::size_t>(splitting[k])];
            parent.left = left;
            parent.right = left + 1;
            level.push_back(left);
            level.push_back(left + 1);
        }
        ++depth;
    }
    std::vector<std::vector<Node>> below(level.size());
    parallel_for(level.size(), 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t k = b; k < e; ++k) {
            Node const& top = m_Nodes[static_cast<std::size_t>(level[k])];
            if (is_leaf(top, depth))
                continue;
            below[k].reserve(2 *
                             (static_cast<std::size_t>(top.end - top.begin) / (kLeafSize / 2) + 1));
            build(below[k], top.begin, top.end, depth);
        }
    });
    for (std::size_t k = 0; k < level.size(); ++k) {
        if (below[k].empty())
            continue;
        // The subtree's root is the node already in place; its other nodes move up by base.
        int32_t const base = static_cast<int32_t>(m_Nodes.size()) - 1;
        for (std::size_t c = 1; c < below[k].size(); ++c) {
            Node node = below[k][c];
            if (node.left >= 0) {
                node.left += base;
                node.right += base;
            }
            m_Nodes.push_back(node);
        }
        Node& top = m_Nodes[static_cast<std::size_t>(level[k])];
        top.left = below[k][0].left + base;
        top.right = below[k][0].right + base;
        std::vector<Node>().swap(below[k]);
    }
}

namespace {

// Squared distance from (row, col) to the part of the box [rmin, rmax] x [cmin, cmax] that
// lies in the window; -1 when none does.
inline int64_t clipped_dist2(int32_t rmin, int32_t rmax, int32_t cmin, int32_t cmax,
                             CEdgeIndex::Window const& w, int32_t row, int32_t col) {
    int32_t const r0 = std::max(rmin, w.rlo), r1 = std::min(rmax, w.rhi);
    int32_t const c0 = std::max(cmin, w.clo), c1 = std::min(cmax, w.chi);
    if (r0 > r1 || c0 > c1)
        return -1;
    int64_t dr = 0, dc = 0;
    if (row < r0)
        dr = static_cast<int64_t>(r0) - row;
    else if (row > r1)
        dr = static_cast<int64_t>(row) - r1;
    if (col < c0)
        dc = static_cast<int64_t>(c0) - col;
    else if (col > c1)
        dc = static_cast<int64_t>(col) - c1;
    return dr * dr + dc * dc;
}

} // namespace

void CEdgeIndex::scan_leaf(Node const& node, int32_t row, int32_t col, int32_t label, int32_t lo,
                           int32_t hi, Window const& w, int64_t& best) const {
    for (int32_t i = node.begin; i < node.end; ++i) {
        Point const& p = m_Points[static_cast<std::size_t>(i)];
        if (p.label == label || p.label < lo || p.label > hi)
            continue;
        if (p.row < w.rlo || p.row > w.rhi || p.col < w.clo || p.col > w.chi)
            continue;
        int64_t dr = static_cast<int64_t>(p.row) - row;
        int64_t dc = static_cast<int64_t>(p.col) - col;
        int64_t d2 = dr * dr + dc * dc;
        if (d2 < best)
            best = d2;
    }
}

void CEdgeIndex::nearest_other(int32_t row, int32_t col, int32_t label, int32_t lo, int32_t hi,
                               Window const& w, int64_t& best) const {
    if (m_Nodes.empty())
        return;
    // Each entry holds a node and its distance, so that a node is dropped without reading
    // it once the best distance has shrunk below it.
    struct Pending {
        int32_t node;
        int64_t d2;
    };
    Pending stack[128];
    int n = 0;
    {
        Node const& root = m_Nodes.front();
        int64_t const d2 = clipped_dist2(root.rmin, root.rmax, root.cmin, root.cmax, w, row, col);
        if (d2 < 0)
            return;
        stack[n++] = Pending{0, d2};
    }
    while (n > 0) {
        Pending const top = stack[--n];
        if (top.d2 >= best)
            continue;
        Node const& node = m_Nodes[static_cast<std::size_t>(top.node)];
        if (node.label_max < lo || node.label_min > hi)
            continue;
        if (node.label_min == label && node.label_max == label)
            continue;
        if (node.left < 0) {
            scan_leaf(node, row, col, label, lo, hi, w, best);
            continue;
        }
        Node const& l = m_Nodes[static_cast<std::size_t>(node.left)];
        Node const& r = m_Nodes[static_cast<std::size_t>(node.right)];
        int64_t const dl = clipped_dist2(l.rmin, l.rmax, l.cmin, l.cmax, w, row, col);
        int64_t const dr = clipped_dist2(r.rmin, r.rmax, r.cmin, r.cmax, w, row, col);
        // Nearer child last, so that it is searched first.
        if (dl >= 0 && dr >= 0 && dl <= dr) {
            stack[n++] = Pending{node.right, dr};
            stack[n++] = Pending{node.left, dl};
        } else {
            if (dl >= 0)
                stack[n++] = Pending{node.left, dl};
            if (dr >= 0)
                stack[n++] = Pending{node.right, dr};
        }
    }
}

int64_t CEdgeIndex::nearest_to(std::vector<Query> const& queries, int32_t label, int32_t lo,
                               int32_t hi, std::vector<int32_t>& leaves) const {
    int64_t best = std::numeric_limits<int64_t>::max();
    if (queries.empty() || m_Nodes.empty())
        return best;
    nearest_other(queries.front().row, queries.front().col, label, lo, hi, Window(), best);
    if (best == std::numeric_limits<int64_t>::max() || queries.size() == 1)
        return best;
    // The leaves that lie within the bound of the cells' box.
    int32_t rmin = queries.front().row, rmax = rmin, cmin = queries.front().col, cmax = cmin;
    for (Query const& q : queries) {
        rmin = std::min(rmin, q.row);
        rmax = std::max(rmax, q.row);
        cmin = std::min(cmin, q.col);
        cmax = std::max(cmax, q.col);
    }
    auto box_gap2 = [&](Node const& node) {
        int64_t dr = std::max<int64_t>(
            {0, static_cast<int64_t>(node.rmin) - rmax, static_cast<int64_t>(rmin) - node.rmax});
        int64_t dc = std::max<int64_t>(
            {0, static_cast<int64_t>(node.cmin) - cmax, static_cast<int64_t>(cmin) - node.cmax});
        return dr * dr + dc * dc;
    };
    leaves.clear();
    bool gathered = true;
    {
        int32_t stack[128];
        int n = 0;
        stack[n++] = 0;
        while (n > 0 && gathered) {
            int32_t const idx = stack[--n];
            Node const& node = m_Nodes[static_cast<std::size_t>(idx)];
            if (node.label_max < lo || node.label_min > hi)
                continue;
            if (node.label_min == label && node.label_max == label)
                continue;
            if (box_gap2(node) >= best)
                continue;
            if (node.left >= 0) {
                stack[n++] = node.left;
                stack[n++] = node.right;
            } else if (leaves.size() < kPatchLeaves) {
                leaves.push_back(idx);
            } else {
                gathered = false;
            }
        }
    }
    for (std::size_t k = 1; k < queries.size(); ++k) {
        Query const& q = queries[k];
        if (!gathered) {
            nearest_other(q.row, q.col, label, lo, hi, q.window, best);
            continue;
        }
        Window const& w = q.window;
        for (int32_t idx : leaves) {
            Node const& node = m_Nodes[static_cast<std::size_t>(idx)];
            int64_t const d2 =
                clipped_dist2(node.rmin, node.rmax, node.cmin, node.cmax, w, q.row, q.col);
            if (d2 < 0 || d2 >= best)
                continue;
            scan_leaf(node, q.row, q.col, label, lo, hi, w, best);
        }
    }
    return best;
}

int64_t CircumscribingDiameter2(CEdgeCellList const& cells) {
    CHullScratch scratch;
    return CircumscribingDiameter2(cells, scratch);
}

int64_t CircumscribingDiameter2(CEdgeCellList const& cells, CHullScratch& s) {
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
