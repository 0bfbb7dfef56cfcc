#pragma once

// Spatial index over the edge cells of a list of patches: a k-d tree whose nodes know
// their bounding box and the range of patch positions below them, so that searches skip
// whole subtrees of one patch. All distances are integer squared distances.

#include "core/analysis/patch.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace qtr {

class CEdgeIndex {
public:
    struct Point {
        int32_t row;
        int32_t col;
        int32_t label; // position of the patch in the list the index was built from
    };

    // Indexes the edge cells of patches[first, last); labels are the positions in patches.
    // The subtrees of a large index are built on up to `threads` threads.
    CEdgeIndex(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last,
               unsigned threads = 1);
    CEdgeIndex() = default;

    // Indexes other patches instead, in the memory the index holds already.
    void assign(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last,
                unsigned threads = 1);

    // The rows and columns, inclusive, that a searched edge cell may lie in.
    struct Window {
        int32_t rlo = std::numeric_limits<int32_t>::min();
        int32_t rhi = std::numeric_limits<int32_t>::max();
        int32_t clo = std::numeric_limits<int32_t>::min();
        int32_t chi = std::numeric_limits<int32_t>::max();
    };

    // One cell of a patch and the window it searches.
    struct Query {
        int32_t row, col;
        Window window;
    };

    // Calls visit(label, d2) for every edge cell with label in [lo, hi] other than `skip`
    // whose squared distance d2 to (row, col) is at most bound.
    template <class Visit>
    void within(int32_t row, int32_t col, int64_t bound, int32_t skip, int32_t lo, int32_t hi,
                Visit&& visit) const {
        if (m_Nodes.empty())
            return;
        int32_t stack[128];
        int n = 0;
        stack[n++] = 0;
        while (n > 0) {
            Node const& node = m_Nodes[static_cast<std::size_t>(stack[--n])];
            if (node.label_max < lo || node.label_min > hi)
                continue;
            if (node.label_min == skip && node.label_max == skip)
                continue;
            if (box_dist2(node, row, col) > bound)
                continue;
            if (node.left < 0) {
                for (int32_t i = node.begin; i < node.end; ++i) {
                    Point const& p = m_Points[static_cast<std::size_t>(i)];
                    if (p.label == skip || p.label < lo || p.label > hi)
                        continue;
                    int64_t dr = static_cast<int64_t>(p.row) - row;
                    int64_t dc = static_cast<int64_t>(p.col) - col;
                    int64_t d2 = dr * dr + dc * dc;
                    if (d2 <= bound)
                        visit(p.label, d2);
                }
                continue;
            }
            stack[n++] = node.left;
            stack[n++] = node.right;
        }
    }

    std::size_t size() const { return m_Points.size(); }

private:
    struct Node {
        int32_t rmin, rmax, cmin, cmax;
        int32_t label_min, label_max;
        int32_t begin, end;
        int32_t left = -1, right = -1;
    };

    static int64_t box_dist2(Node const& n, int32_t row, int32_t col) {
        int64_t dr = 0, dc = 0;
        if (row < n.rmin)
            dr = static_cast<int64_t>(n.rmin) - row;
        else if (row > n.rmax)
            dr = static_cast<int64_t>(row) - n.rmax;
        if (col < n.cmin)
            dc = static_cast<int64_t>(n.cmin) - col;
        else if (col > n.cmax)
            dc = static_cast<int64_t>(col) - n.cmax;
        return dr * dr + dc * dc;
    }

    // Widens the node's box and label range to hold the given ones.
    static void widen(Node& node, int32_t rmin, int32_t rmax, int32_t cmin, int32_t cmax,
                      int32_t label_min, int32_t label_max);
    Node make_node(int32_t begin, int32_t end) const;
    // Where the range's halves meet on the curve; -1 for a leaf.
    int32_t split_point(int32_t begin, int32_t end, int depth) const;
    int32_t build_sorted(std::vector<Node>& nodes, int32_t begin, int32_t end, int depth) const;
    // The tree over the sorted points, its subtrees built on up to `threads` threads.
    void build_tree(unsigned threads);
    // The bits of v spread to the even bits of the result.
    static uint64_t spread_bits(uint32_t v) {
        uint64_t x = v;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x << 2)) & 0x3333333333333333ull;
        x = (x | (x << 1)) & 0x5555555555555555ull;
        return x;
    }
    // The point's place on the Z curve from the keys' origin.
    uint64_t key_of(Point const& p) const {
        return (spread_bits(static_cast<uint32_t>(static_cast<int64_t>(p.row) - m_KeyRow0)) << 1) |
               spread_bits(static_cast<uint32_t>(static_cast<int64_t>(p.col) - m_KeyCol0));
    }
    void sort_along_curve(unsigned threads);

    std::vector<Point> m_Points;
    std::vector<Node> m_Nodes;
    int32_t m_KeyRow0 = 0, m_KeyCol0 = 0; // origin of the curve keys
};

// The edge cells of a range of patches in square buckets of 2^shift cells a side, for the
// nearest other patch of one patch: the buckets are searched in square rings around the
// patch's box, nearest first, until a ring lies beyond the distance found. Cheaper to
// build than the tree and as exact: the order of the cells within a bucket does not matter.
class CEdgeBuckets {
public:
    // Holds the edge cells of patches[first, last), labelled by their positions; the cells
    // are sorted on up to `threads` threads.
    void assign(std::vector<CPatch*> const& patches, std::size_t first, std::size_t last,
                unsigned threads = 1);

    // Smallest squared distance from the queries' cells, each within its window, to an edge
    // cell whose label is not `label`; max() when there is none. The windows may leave out
    // only cells that another of the queries' cells is nearer to.
    int64_t nearest_to(std::vector<CEdgeIndex::Query> const& queries, int32_t label) const;

    // Asks for the bucket bounds (`points` false) or the cells (true) around the patch's box
    // that a search from it reads first; the cells' request reads the bounds.
    void prefetch(CPatch const& patch, bool points) const;

    std::size_t size() const { return m_Points.size(); }
    int shift() const { return m_Shift; }

private:
    using Point = CEdgeIndex::Point;
    // The buckets over rows [rmin, rmax] and columns [cmin, cmax], all empty.
    void place(int32_t rmin, int32_t rmax, int32_t cmin, int32_t cmax, std::size_t cells);

    std::vector<Point> m_Points;    // bucket by bucket, the buckets row by row
    std::vector<uint32_t> m_Start;  // first point of each bucket, then the end
    int32_t m_Row0 = 0, m_Col0 = 0; // the first bucket's first cell
    int32_t m_Rows = 0, m_Cols = 0; // buckets
    int m_Shift = 0;
};

// Appends the queries of the patch's edge cells in `layer`. As in the pair search, a cell
// looks only past its open sides: a neighbour of the patch there would be nearer to what
// lies beyond. A cell with no open side is left out.
void AppendOpenSideQueries(CGridView const& layer, CPatch const& patch,
                           std::vector<CEdgeIndex::Query>& queries);

// Asks for the cells around the patch's box that AppendOpenSideQueries reads, so that
// they arrive while another patch is searched. Wide boxes are asked for whole.
void PrefetchOpenSides(CGridView const& layer, CPatch const& patch);

// Largest (|dr| + 1)^2 + (|dc| + 1)^2 over the pairs of the given cells, from the convex
// hull of their outer corners; 0 for fewer than two cells.
int64_t CircumscribingDiameter2(CEdgeCellList const& cells);
// The same with the caller's buffers.
int64_t CircumscribingDiameter2(CEdgeCellList const& cells, CHullScratch& scratch);
// The same from the first and last column of the cells on each of their rows, rows from
// `top` on, already in `scratch.lo` and `scratch.hi` (lo above hi on a row without cells).
int64_t CircumscribingDiameter2(int32_t top, CHullScratch& scratch);

} // namespace qtr
