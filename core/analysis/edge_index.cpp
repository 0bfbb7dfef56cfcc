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

namespace {
// Smallest side of a bucket, as a power of two, and at most one bucket for this many edge
// cells, so that a sparse class spread over a large map keeps its memory to its cells.
constexpr int kBucketShift = 3;
constexpr std::size_t kCellsPerBucket = 2;
// Above this a square no longer fits in 64 bits.
constexpr int64_t kLargestRoot = 3037000499;
// Patches ahead whose edge cells are asked for while listing them.
constexpr std::size_t kAhead = 8;
// Patches a thread lists at a time while sorting into buckets.
constexpr std::size_t kBucketChunk = 1024;
} // namespace

void CEdgeBuckets::place(int32_t rmin, int32_t rmax, int32_t cmin, int32_t cmax,
                         std::size_t cells) {
    int64_t const height = static_cast<int64_t>(rmax) - rmin + 1;
    int64_t const width = static_cast<int64_t>(cmax) - cmin + 1;
    std::size_t const most = std::max<std::size_t>(1, cells / kCellsPerBucket);
    m_Shift = kBucketShift;
    while (static_cast<std::size_t>(((height - 1) >> m_Shift) + 1) *
               static_cast<std::size_t>(((width - 1) >> m_Shift) + 1) >
           most)
        ++m_Shift;
    m_Row0 = rmin;
    m_Col0 = cmin;
    m_Rows = static_cast<int32_t>(((height - 1) >> m_Shift) + 1);
    m_Cols = static_cast<int32_t>(((width - 1) >> m_Shift) + 1);
    m_Start.assign(static_cast<std::size_t>(m_Rows) * static_cast<std::size_t>(m_Cols) + 1, 0);
}

void CEdgeBuckets::assign(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last,
                          unsigned threads) {
    m_Points.clear();
    m_Start.clear();
    m_Rows = m_Cols = 0;
    std::size_t const count = last - first;
    std::vector<std::size_t> offset(count + 1, 0);
    // The patches' boxes bound their cells; the cells are checked against them below.
    int32_t rmin = std::numeric_limits<int32_t>::max(), rmax = std::numeric_limits<int32_t>::min();
    int32_t cmin = rmin, cmax = rmax;
    for (std::size_t k = 0; k < count; ++k) {
        if (k + 2 * kAhead < count)
            __builtin_prefetch(&patches[first + k + 2 * kAhead]->EdgeCells);
        CPatch const& p = *patches[first + k];
        offset[k + 1] = offset[k] + p.EdgeCells.size();
        if (p.EdgeCells.empty())
            continue;
        rmin = std::min(rmin, p.MinY);
        rmax = std::max(rmax, p.MaxY);
        cmin = std::min(cmin, p.MinX);
        cmax = std::max(cmax, p.MaxX);
    }
    std::size_t const total = offset.back();
    if (total == 0)
        return;
    if (total > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("too many edge cells for the edge buckets");
    unsigned const used = total >= kParallelBuild ? std::max(threads, 1u) : 1u;
    // The largest block first, for the heap's sake.
    m_Points.resize(total);
    place(rmin, rmax, cmin, cmax, total);
    uint32_t* start = m_Start.data();
    auto bucket_of = [this](int32_t row, int32_t col) {
        return static_cast<std::size_t>((static_cast<int64_t>(row) - m_Row0) >> m_Shift) *
                   static_cast<std::size_t>(m_Cols) +
               static_cast<std::size_t>((static_cast<int64_t>(col) - m_Col0) >> m_Shift);
    };
    auto count_in = [&](Point const& p) {
        if (used > 1)
            __atomic_fetch_add(start + bucket_of(p.row, p.col), 1u, __ATOMIC_RELAXED);
        else
            ++start[bucket_of(p.row, p.col)];
    };
    // The cells in patch order, counted by bucket: the lists are read once, as their cells
    // cost more to unpack than to copy. Left uninitialised: the threads that fill it touch
    // its pages first.
    std::unique_ptr<Point[]> listed(new Point[total]);
    std::vector<char> outside(used, 0);
    parallel_for(count, kBucketChunk, used, [&](std::size_t b, std::size_t e, unsigned worker) {
        char out_of_box = outside[worker];
        for (std::size_t k = b; k < e; ++k) {
            // The records and the lists lie anywhere: asked for well ahead.
            if (k + 2 * kAhead < e)
                __builtin_prefetch(&patches[first + k + 2 * kAhead]->EdgeCells);
            if (k + kAhead < e)
                patches[first + k + kAhead]->EdgeCells.prefetch();
            Point* out = listed.get() + offset[k];
            int32_t const label = static_cast<int32_t>(first + k);
            for (Coordinates const& c : patches[first + k]->EdgeCells) {
                *out = Point{c.row, c.col, label};
                if (c.row < rmin || c.row > rmax || c.col < cmin || c.col > cmax)
                    out_of_box = 1;
                else if (!out_of_box)
                    count_in(*out);
                ++out;
            }
        }
        outside[worker] = out_of_box;
    });
    Point const* const from = listed.get();
    std::size_t const grain = std::max<std::size_t>(total / (8 * used) + 1, 1 << 14);
    if (std::find(outside.begin(), outside.end(), 1) != outside.end()) {
        // A record whose box does not hold its cells (one made by hand): from the cells.
        for (std::size_t i = 0; i < total; ++i) {
            rmin = std::min(rmin, from[i].row);
            rmax = std::max(rmax, from[i].row);
            cmin = std::min(cmin, from[i].col);
            cmax = std::max(cmax, from[i].col);
        }
        place(rmin, rmax, cmin, cmax, total);
        start = m_Start.data();
        parallel_for(total, grain, used, [&](std::size_t b, std::size_t e, unsigned) {
            for (std::size_t i = b; i < e; ++i)
                count_in(from[i]);
        });
    }
    // Each bucket's end, then the cells put in from the end down, so that the counts end as
    // the buckets' first points. On several threads the order within a bucket may vary;
    // the smallest distance does not.
    std::size_t const buckets = m_Start.size() - 1;
    uint32_t sum = 0;
    for (std::size_t d = 0; d <= buckets; ++d) {
        sum += start[d];
        start[d] = sum;
    }
    Point* const to = m_Points.data();
    parallel_for(total, grain, used, [&](std::size_t b, std::size_t e, unsigned) {
        if (used > 1)
            for (std::size_t i = b; i < e; ++i)
                to[__atomic_sub_fetch(start + bucket_of(from[i].row, from[i].col), 1u,
                                      __ATOMIC_RELAXED)] = from[i];
        else
            for (std::size_t i = b; i < e; ++i)
                to[--start[bucket_of(from[i].row, from[i].col)]] = from[i];
    });
}

void CEdgeBuckets::prefetch(CPatch const& patch, bool points) const {
    if (m_Points.empty())
        return;
    auto clamp = [](int64_t v, int32_t n) {
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, 0), n - 1));
    };
    // The buckets the box covers and one around them.
    int32_t const br0 = clamp(((static_cast<int64_t>(patch.MinY) - m_Row0) >> m_Shift) - 1, m_Rows);
    int32_t const br1 = clamp(((static_cast<int64_t>(patch.MaxY) - m_Row0) >> m_Shift) + 1, m_Rows);
    int32_t const bc0 = clamp(((static_cast<int64_t>(patch.MinX) - m_Col0) >> m_Shift) - 1, m_Cols);
    int32_t const bc1 = clamp(((static_cast<int64_t>(patch.MaxX) - m_Col0) >> m_Shift) + 1, m_Cols);
    constexpr std::size_t kLine = 64;
    for (int32_t br = br0; br <= br1; ++br) {
        std::size_t const d0 = static_cast<std::size_t>(br) * static_cast<std::size_t>(m_Cols) +
                               static_cast<std::size_t>(bc0);
        std::size_t const d1 = d0 + static_cast<std::size_t>(bc1 - bc0) + 1;
        char const* lo;
        char const* hi;
        if (points) {
            lo = reinterpret_cast<char const*>(m_Points.data() + m_Start[d0]);
            hi = reinterpret_cast<char const*>(m_Points.data() + m_Start[d1]);
        } else {
            lo = reinterpret_cast<char const*>(m_Start.data() + d0);
            hi = reinterpret_cast<char const*>(m_Start.data() + d1 + 1);
        }
        for (char const* at = lo; at < hi; at += kLine)
            __builtin_prefetch(at);
        if (lo < hi)
            __builtin_prefetch(hi - 1);
    }
}

int64_t CEdgeBuckets::nearest_to(std::vector<CEdgeIndex::Query> const& queries,
                                 int32_t label) const {
    int64_t best = std::numeric_limits<int64_t>::max();
    if (queries.empty() || m_Points.empty())
        return best;
    int32_t rmin = queries.front().row, rmax = rmin, cmin = queries.front().col, cmax = cmin;
    for (CEdgeIndex::Query const& q : queries) {
        rmin = std::min(rmin, q.row);
        rmax = std::max(rmax, q.row);
        cmin = std::min(cmin, q.col);
        cmax = std::max(cmax, q.col);
    }
    // Squared gap between the queries' box and [r0, r1] x [c0, c1].
    auto gap2 = [&](int64_t r0, int64_t r1, int64_t c0, int64_t c1) {
        int64_t const dr = std::max<int64_t>({0, r0 - rmax, rmin - r1});
        int64_t const dc = std::max<int64_t>({0, c0 - cmax, cmin - c1});
        return dr * dr + dc * dc;
    };
    Point const* const points = m_Points.data();
    // A bucket's points of other patches that may lie within the distance found, a batch
    // at a time, then searched from every cell that the batch's box may be near enough to.
    constexpr int kBatch = 64;
    Point batch[kBatch];
    auto search = [&](int n, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
        // In a local: the stores to the batch could otherwise be to it.
        int64_t least = best;
        for (CEdgeIndex::Query const& q : queries) {
            int64_t const near = clipped_dist2(r0, r1, c0, c1, q.window, q.row, q.col);
            if (near < 0 || near >= least)
                continue;
            CEdgeIndex::Window const& w = q.window;
            for (int k = 0; k < n; ++k) {
                Point const& p = batch[k];
                if (p.row < w.rlo || p.row > w.rhi || p.col < w.clo || p.col > w.chi)
                    continue;
                int64_t const dr = static_cast<int64_t>(p.row) - q.row;
                int64_t const dc = static_cast<int64_t>(p.col) - q.col;
                least = std::min(least, dr * dr + dc * dc);
            }
        }
        best = least;
    };
    // Gathers the points of buckets [bc0, bc1] of bucket row br, which lie one after the
    // other; the batch is searched when full and at the end of every ring.
    int n = 0;
    int32_t pr0 = std::numeric_limits<int32_t>::max(), pr1 = std::numeric_limits<int32_t>::min();
    int32_t pc0 = pr0, pc1 = pr1;
    auto flush = [&]() {
        if (n > 0)
            search(n, pr0, pr1, pc0, pc1);
        n = 0;
        pr0 = pc0 = std::numeric_limits<int32_t>::max();
        pr1 = pc1 = std::numeric_limits<int32_t>::min();
    };
    auto scan_run = [&](int32_t br, int32_t bc0, int32_t bc1) {
        int64_t const r0 = m_Row0 + (static_cast<int64_t>(br) << m_Shift);
        int64_t const c0 = m_Col0 + (static_cast<int64_t>(bc0) << m_Shift);
        int64_t const c1 = m_Col0 + (static_cast<int64_t>(bc1 + 1) << m_Shift) - 1;
        if (gap2(r0, r0 + (int64_t(1) << m_Shift) - 1, c0, c1) >= best)
            return;
        std::size_t const d = static_cast<std::size_t>(br) * static_cast<std::size_t>(m_Cols);
        for (uint32_t i = m_Start[d + static_cast<std::size_t>(bc0)],
                      end = m_Start[d + static_cast<std::size_t>(bc1) + 1];
             i < end; ++i) {
            Point const& p = points[i];
            if (p.label == label || gap2(p.row, p.row, p.col, p.col) >= best)
                continue;
            batch[n++] = p;
            pr0 = std::min(pr0, p.row);
            pr1 = std::max(pr1, p.row);
            pc0 = std::min(pc0, p.col);
            pc1 = std::max(pc1, p.col);
            if (n == kBatch)
                flush();
        }
    };
    auto scan = [&](int32_t br, int32_t bc) { scan_run(br, bc, bc); };
    // The buckets the box covers, then rings of buckets around them; a box off the grid
    // starts from the buckets nearest to it.
    auto bucket_row = [&](int32_t row) {
        int64_t const b = (static_cast<int64_t>(row) - m_Row0) >> m_Shift;
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(b, 0), m_Rows - 1));
    };
    auto bucket_col = [&](int32_t col) {
        int64_t const b = (static_cast<int64_t>(col) - m_Col0) >> m_Shift;
        return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(b, 0), m_Cols - 1));
    };
    int32_t const br0 = bucket_row(rmin), br1 = bucket_row(rmax);
    int32_t const bc0 = bucket_col(cmin), bc1 = bucket_col(cmax);
    for (int32_t br = br0; br <= br1; ++br)
        scan_run(br, bc0, bc1);
    flush();
    for (int32_t k = 1;; ++k) {
        int32_t const top = br0 - k, bottom = br1 + k, left = bc0 - k, right = bc1 + k;
        // The nearest any bucket of the ring can lie, over the sides that are on the grid.
        int64_t near = std::numeric_limits<int64_t>::max();
        auto side = [&](int64_t gap) { near = std::min(near, std::max<int64_t>(gap, 0)); };
        if (top >= 0)
            side(rmin - (m_Row0 + (static_cast<int64_t>(top + 1) << m_Shift) - 1));
        if (bottom < m_Rows)
            side(m_Row0 + (static_cast<int64_t>(bottom) << m_Shift) - rmax);
        if (left >= 0)
            side(cmin - (m_Col0 + (static_cast<int64_t>(left + 1) << m_Shift) - 1));
        if (right < m_Cols)
            side(m_Col0 + (static_cast<int64_t>(right) << m_Shift) - cmax);
        // A gap whose square would not fit cannot end the search: the grid's end does.
        if (near == std::numeric_limits<int64_t>::max() ||
            (near < kLargestRoot && near * near >= best))
            break;
        int32_t const c_lo = std::max(left, 0), c_hi = std::min(right, m_Cols - 1);
        if (top >= 0)
            scan_run(top, c_lo, c_hi);
        if (bottom < m_Rows)
            scan_run(bottom, c_lo, c_hi);
        for (int32_t br = std::max(top + 1, 0); br <= std::min(bottom - 1, m_Rows - 1); ++br) {
            if (left >= 0)
                scan(br, left);
            if (right < m_Cols)
                scan(br, right);
        }
        flush();
    }
    return best;
}

void PrefetchOpenSides(CGridView const& layer, CPatch const& patch) {
    // One touch a cache line over the box and its frame of one cell.
    constexpr int32_t kLine = 64 / sizeof(int32_t);
    std::size_t const cols = static_cast<std::size_t>(layer.cols);
    int32_t const c0 = std::max(patch.MinX - 1, 0), c1 = std::min(patch.MaxX + 1, layer.cols - 1);
    int32_t const r0 = std::max(patch.MinY - 1, 0), r1 = std::min(patch.MaxY + 1, layer.rows - 1);
    for (int32_t r = r0; r <= r1; ++r) {
        int32_t const* const row = layer.cells + static_cast<std::size_t>(r) * cols;
        for (int32_t c = c0; c <= c1; c += kLine)
            __builtin_prefetch(row + c);
        __builtin_prefetch(row + c1);
    }
}

void AppendOpenSideQueries(CGridView const& layer, CPatch const& patch,
                           std::vector<CEdgeIndex::Query>& queries) {
    // An orthogonal neighbour of the same class is always of the same patch.
    int32_t const d = patch.get_ClassID();
    std::size_t const cols = static_cast<std::size_t>(layer.cols);
    std::size_t n = queries.size();
    queries.resize(n + patch.EdgeCells.size());
    CEdgeIndex::Query* const out = queries.data();
    for (Coordinates const& c : patch.EdgeCells) {
        int32_t const* const at =
            layer.cells + static_cast<std::size_t>(c.row) * cols + static_cast<std::size_t>(c.col);
        bool const north = at[-static_cast<std::ptrdiff_t>(cols)] == d;
        bool const south = at[cols] == d;
        bool const west = at[-1] == d;
        bool const east = at[1] == d;
        if (north && south && west && east)
            continue;
        CEdgeIndex::Query& q = out[n++];
        q = CEdgeIndex::Query{c.row, c.col, CEdgeIndex::Window()};
        if (north)
            q.window.rlo = c.row;
        if (south)
            q.window.rhi = c.row;
        if (west)
            q.window.clo = c.col;
        if (east)
            q.window.chi = c.col;
    }
    queries.resize(n);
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
