#include "core/analysis/edge_index.h"

#include "core/analysis/patch.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <limits>
#include <memory>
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
// Widest digit of the curve sort.
constexpr int kMaxDigitBits = 14;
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
    unsigned const used = parallel ? threads : 1;
    sort_along_curve(used);
    build_tree(used);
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
// Each thread counts and moves its own block, so the sort is stable on any number.
void CEdgeIndex::sort_along_curve(unsigned threads) {
    std::size_t const n = m_Points.size();
    std::size_t const block = (n + threads - 1) / threads;
    // The points' extent, each thread over its block.
    struct Extent {
        int32_t rmin, rmax, cmin, cmax;
    };
    std::vector<Extent> extents(threads, Extent{m_Points.front().row, m_Points.front().row,
                                                m_Points.front().col, m_Points.front().col});
    parallel_for(threads, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t t = b; t < e; ++t) {
            Extent x = extents[t];
            for (std::size_t i = t * block, end = std::min(n, i + block); i < end; ++i) {
                Point const& p = m_Points[i];
                x.rmin = std::min(x.rmin, p.row);
                x.rmax = std::max(x.rmax, p.row);
                x.cmin = std::min(x.cmin, p.col);
                x.cmax = std::max(x.cmax, p.col);
            }
            extents[t] = x;
        }
    });
    Extent box = extents.front();
    for (Extent const& x : extents) {
        box.rmin = std::min(box.rmin, x.rmin);
        box.rmax = std::max(box.rmax, x.rmax);
        box.cmin = std::min(box.cmin, x.cmin);
        box.cmax = std::max(box.cmax, x.cmax);
    }
    m_KeyRow0 = box.rmin;
    m_KeyCol0 = box.cmin;
    int const key_bits =
        2 * bit_width(static_cast<uint64_t>(std::max(static_cast<int64_t>(box.rmax) - box.rmin,
                                                     static_cast<int64_t>(box.cmax) - box.cmin)));
    if (key_bits == 0)
        return;
    // As few passes as the widest digit allows, the digits evened out: each pass reads and
    // writes every point.
    int const passes = (key_bits + kMaxDigitBits - 1) / kMaxDigitBits;
    int const bits = (key_bits + passes - 1) / passes;
    std::size_t const buckets = std::size_t(1) << bits;
    uint64_t const mask = buckets - 1;
    std::vector<std::size_t> count(buckets * threads);
    // Left uninitialised: the threads that scatter into it touch its pages first.
    std::unique_ptr<Point[]> buffer(new Point[n]);
    Point* from = m_Points.data();
    Point* to = buffer.get();
    // The block of one thread, with what it reads in locals: its counts' stores could
    // otherwise be any of them.
    auto pass = [&](int shift, bool scatter) {
        parallel_for(threads, 1, threads,
                     [&, shift, scatter](std::size_t b, std::size_t e, unsigned) {
                         Point const* const src = from;
                         Point* const dst = to;
                         uint64_t const m = mask;
                         std::size_t const len = block, total = n, width = buckets;
                         for (std::size_t t = b; t < e; ++t) {
                             std::size_t* const c = count.data() + t * width;
                             std::size_t const end = std::min(total, (t + 1) * len);
                             if (scatter)
                                 for (std::size_t i = t * len; i < end; ++i)
                                     dst[c[(key_of(src[i]) >> shift) & m]++] = src[i];
                             else
                                 for (std::size_t i = t * len; i < end; ++i)
                                     ++c[(key_of(src[i]) >> shift) & m];
                         }
                     });
    };
    for (int shift = 0; shift < key_bits; shift += bits) {
        std::fill(count.begin(), count.end(), 0);
        pass(shift, false);
        // Bucket by bucket, the blocks in order.
        std::size_t sum = 0;
        for (std::size_t d = 0; d < buckets; ++d)
            for (unsigned t = 0; t < threads; ++t) {
                std::size_t& c = count[t * buckets + d];
                std::size_t const here = c;
                c = sum;
                sum += here;
            }
        pass(shift, true);
        std::swap(from, to);
    }
    if (from != m_Points.data())
        parallel_for(threads, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
            for (std::size_t t = b; t < e; ++t)
                std::copy(from + std::min(n, t * block), from + std::min(n, (t + 1) * block),
                          m_Points.data() + std::min(n, t * block));
        });
}

inline int32_t CEdgeIndex::split_point(int32_t begin, int32_t end, int depth) const {
    uint64_t const lo = key_of(m_Points[static_cast<std::size_t>(begin)]);
    uint64_t const hi = key_of(m_Points[static_cast<std::size_t>(end - 1)]);
    // Equal keys (one cell listed twice) cannot be split.
    if (end - begin <= kLeafSize || depth >= kMaxDepth || lo == hi)
        return -1;
    int bit = 63;
    while (((lo ^ hi) >> bit) == 0)
        --bit;
    auto const first = m_Points.begin() + begin;
    return begin +
           static_cast<int32_t>(
               std::partition_point(first, m_Points.begin() + end,
                                    [&](Point const& p) { return ((key_of(p) >> bit) & 1) == 0; }) -
               first);
}

// The tree over points in curve order (distinct keys), each range split where the highest
// bit in which its keys differ turns to 1, so that the halves are quadrants or halves of
// one; boxes come from the children.
int32_t CEdgeIndex::build_sorted(std::vector<Node>& nodes, int32_t begin, int32_t end,
                                 int depth) const {
    int32_t const idx = static_cast<int32_t>(nodes.size());
    int32_t const mid = split_point(begin, end, depth);
    if (mid < 0) {
        nodes.push_back(make_node(begin, end));
        return idx;
    }
    nodes.emplace_back();
    int32_t const left = build_sorted(nodes, begin, mid, depth + 1);
    int32_t const right = build_sorted(nodes, mid, end, depth + 1);
    Node const& l = nodes[static_cast<std::size_t>(left)];
    Node const& r = nodes[static_cast<std::size_t>(right)];
    Node node = l;
    widen(node, r.rmin, r.rmax, r.cmin, r.cmax, r.label_min, r.label_max);
    node.begin = begin;
    node.end = end;
    node.left = left;
    node.right = right;
    nodes[static_cast<std::size_t>(idx)] = node;
    return idx;
}

void CEdgeIndex::build_tree(unsigned threads) {
    // The top levels on this thread down to ranges of about an eighth of a thread's share,
    // then the subtrees below them on the pool, each into its own nodes.
    int32_t const n = static_cast<int32_t>(m_Points.size());
    int32_t const grain = std::max<int32_t>(kLeafSize, n / (8 * static_cast<int32_t>(threads)));
    struct Task {
        int32_t node, begin, end, depth;
    };
    std::vector<Task> tasks;
    std::vector<int32_t> inner; // nodes of the top levels that have children
    struct Range {
        int32_t node, begin, end, depth;
    };
    if (threads <= 1) {
        build_sorted(m_Nodes, 0, n, 0);
        return;
    }
    m_Nodes.emplace_back();
    std::vector<Range> pending{Range{0, 0, n, 0}};
    while (!pending.empty()) {
        Range const r = pending.back();
        pending.pop_back();
        int32_t const mid = r.end - r.begin > grain ? split_point(r.begin, r.end, r.depth) : -1;
        if (mid < 0) {
            tasks.push_back(Task{r.node, r.begin, r.end, r.depth});
            continue;
        }
        int32_t const left = static_cast<int32_t>(m_Nodes.size());
        m_Nodes.emplace_back();
        m_Nodes.emplace_back();
        Node& node = m_Nodes[static_cast<std::size_t>(r.node)];
        node.begin = r.begin;
        node.end = r.end;
        node.left = left;
        node.right = left + 1;
        inner.push_back(r.node);
        pending.push_back(Range{left, r.begin, mid, r.depth + 1});
        pending.push_back(Range{left + 1, mid, r.end, r.depth + 1});
    }
    std::vector<std::vector<Node>> below(tasks.size());
    parallel_for(tasks.size(), 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        for (std::size_t k = b; k < e; ++k) {
            Task const& t = tasks[k];
            below[k].reserve(2 * (static_cast<std::size_t>(t.end - t.begin) / (kLeafSize / 2) + 1));
            build_sorted(below[k], t.begin, t.end, t.depth);
        }
    });
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        // The subtree's root takes the place made for it; its other nodes move up by base.
        int32_t const base = static_cast<int32_t>(m_Nodes.size()) - 1;
        for (std::size_t c = 1; c < below[k].size(); ++c) {
            Node node = below[k][c];
            if (node.left >= 0) {
                node.left += base;
                node.right += base;
            }
            m_Nodes.push_back(node);
        }
        Node root = below[k][0];
        if (root.left >= 0) {
            root.left += base;
            root.right += base;
        }
        m_Nodes[static_cast<std::size_t>(tasks[k].node)] = root;
        std::vector<Node>().swap(below[k]);
    }
    // Children of the top levels come after their parents: boxes from the last up.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
        Node& node = m_Nodes[static_cast<std::size_t>(*it)];
        Node const l = m_Nodes[static_cast<std::size_t>(node.left)];
        Node const& r = m_Nodes[static_cast<std::size_t>(node.right)];
        Node joined = l;
        widen(joined, r.rmin, r.rmax, r.cmin, r.cmax, r.label_min, r.label_max);
        joined.begin = node.begin;
        joined.end = node.end;
        joined.left = node.left;
        joined.right = node.right;
        node = joined;
    }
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
                           int32_t hi, Window const& w, int64_t& best, int32_t* where) const {
    for (int32_t i = node.begin; i < node.end; ++i) {
        Point const& p = m_Points[static_cast<std::size_t>(i)];
        if (p.label == label || p.label < lo || p.label > hi)
            continue;
        if (p.row < w.rlo || p.row > w.rhi || p.col < w.clo || p.col > w.chi)
            continue;
        int64_t dr = static_cast<int64_t>(p.row) - row;
        int64_t dc = static_cast<int64_t>(p.col) - col;
        int64_t d2 = dr * dr + dc * dc;
        if (d2 < best) {
            best = d2;
            if (where)
                *where = i;
        }
    }
}

void CEdgeIndex::nearest_other(int32_t row, int32_t col, int32_t label, int32_t lo, int32_t hi,
                               Window const& w, int64_t& best, int32_t* where) const {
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
            scan_leaf(node, row, col, label, lo, hi, w, best, where);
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
    int32_t found = -1;
    nearest_other(queries.front().row, queries.front().col, label, lo, hi, Window(), best, &found);
    if (best == std::numeric_limits<int64_t>::max() || queries.size() == 1)
        return best;
    // The point the first cell found bounds the search from every cell: the windows leave
    // out only points that another cell of the patch is nearer to.
    {
        Point const& p = m_Points[static_cast<std::size_t>(found)];
        for (Query const& q : queries) {
            int64_t const dr = static_cast<int64_t>(p.row) - q.row;
            int64_t const dc = static_cast<int64_t>(p.col) - q.col;
            best = std::min(best, dr * dr + dc * dc);
        }
    }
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
            scan_leaf(node, q.row, q.col, label, lo, hi, w, best, nullptr);
        }
    }
    return best;
}

void AppendOpenSideQueries(CGridView const& layer, CPatch const& patch,
                           std::vector<CEdgeIndex::Query>& queries) {
    // An orthogonal neighbour of the same class is always of the same patch.
    int32_t const d = patch.get_ClassID();
    for (Coordinates const& c : patch.EdgeCells) {
        CEdgeIndex::Query q{c.row, c.col, CEdgeIndex::Window()};
        if (layer.get_Cell(c.row - 1, c.col) == d)
            q.window.rlo = c.row;
        if (layer.get_Cell(c.row + 1, c.col) == d)
            q.window.rhi = c.row;
        if (layer.get_Cell(c.row, c.col - 1) == d)
            q.window.clo = c.col;
        if (layer.get_Cell(c.row, c.col + 1) == d)
            q.window.chi = c.col;
        if (q.window.rlo != q.window.rhi || q.window.clo != q.window.chi)
            queries.push_back(q);
    }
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
    return CircumscribingDiameter2(top, s);
}

int64_t CircumscribingDiameter2(int32_t top, CHullScratch& s) {
    std::size_t const n = s.lo.size();
    using P = CHullScratch::Point;
    std::vector<P>& pts = s.points;
    // Two points on every corner row at most.
    pts.resize(2 * (n + 1));
    std::size_t used = 0;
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
        pts[used++] = P{left, y};
        pts[used++] = P{right, y};
    }
    pts.resize(used);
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
