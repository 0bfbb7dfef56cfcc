#include "core/analysis/far_search.h"

#include "core/services/parallel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qtr {

namespace {

// Patches a thread counts the edge cells of at a time.
constexpr std::size_t kCountPart = std::size_t(1) << 16;
// From how many wanted patches on a sample is tried first, and its every how many.
constexpr std::size_t kSampleFrom = 256;
constexpr std::size_t kSampleStep = 16;
// Probes below which a ring is searched on the calling thread, as starting threads would
// cost more: a moving window searches a few patches at a time.
constexpr uint64_t kRoundAlone = uint64_t(1) << 18;
// How many probes of the first ring a class's edge cell must stand for before the class's
// cells are marked a bit each.
constexpr uint64_t kMarkWorth = 16;
// Patches a few ahead whose edge cells are asked for while marking.
constexpr std::size_t kCellsAhead = 4;

// The largest |dc| with a² + dc² <= bound for a = 0, 1, ..., clipped to `reach`.
void disc_rows(int64_t bound, int32_t reach, std::vector<int32_t>& ext) {
    ext.clear();
    if (bound < 0)
        return;
    int64_t m = 0;
    while ((m + 1) * (m + 1) <= bound)
        ++m;
    for (int64_t a = 0; a * a <= bound && a <= reach; ++a) {
        while (a * a + m * m > bound)
            --m;
        ext.push_back(static_cast<int32_t>(std::min<int64_t>(m, reach)));
    }
}

} // namespace

CFarRing::CFarRing(int64_t in, int64_t out, int32_t reach) : inner(in), outer(out) {
    disc_rows(outer, reach, out_ext);
    disc_rows(inner, reach, in_ext);
    for (std::size_t a = 0; a < out_ext.size(); ++a) {
        uint64_t row = 2 * static_cast<uint64_t>(out_ext[a]) + 1;
        if (a < in_ext.size())
            row -= 2 * static_cast<uint64_t>(in_ext[a]) + 1;
        offsets += a ? 2 * row : row;
    }
}

void CPairGrid::mark_Range(std::vector<CPatch*> const& patches, int32_t lo, int32_t hi, bool on,
                           std::vector<uint64_t>& marks, unsigned threads) const {
    std::size_t const words = mark_Words();
    std::size_t const need = static_cast<std::size_t>(m_Rows) * words;
    if (marks.size() < need)
        marks.resize(need, 0);
    std::size_t const count = lo <= hi ? static_cast<std::size_t>(hi - lo + 1) : 0;
    uint64_t* const bits = marks.data();
    std::size_t const parts = (count + kCountPart - 1) / kCountPart;
    // Patches of a part share words with those of another: on several threads the bits
    // change one at a time.
    bool const shared = threads > 1 && parts > 1;
    CPatch* const* const list = patches.data() + lo;
    parallel_for(parts, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        std::size_t const end = std::min(count, e * kCountPart);
        for (std::size_t k = b * kCountPart; k < end; ++k) {
            // The class's records lie far apart: they and their cells are asked for ahead.
            PrefetchAhead(list, k, end);
            if (k + kCellsAhead < end)
                list[k + kCellsAhead]->EdgeCells.prefetch();
            for (Coordinates const& c : list[k]->EdgeCells) {
                std::size_t const x = static_cast<std::size_t>(c.col - m_Col0);
                uint64_t* const word =
                    bits + static_cast<std::size_t>(c.row - m_Row0) * words + x / 64;
                uint64_t const bit = uint64_t(1) << (x % 64);
                if (shared) {
                    if (on)
                        __atomic_fetch_or(word, bit, __ATOMIC_RELAXED);
                    else
                        __atomic_fetch_and(word, ~bit, __ATOMIC_RELAXED);
                } else
                    *word = on ? *word | bit : *word & ~bit;
            }
        }
    });
}

int64_t CPairGrid::nearest_in(std::vector<CPatch*> const& patches, int32_t self,
                              CFarRing const& ring, int32_t lo, int32_t hi, uint64_t const* marks,
                              CFarWalk walk) const {
    CPatch const& p = *patches[static_cast<std::size_t>(self)];
    if (walk == CFarWalk::cheaper) {
        // The box costs a look at each of its cells (or words of marks); the rows, a probe
        // at each of the ring's offsets from every edge cell.
        std::size_t const edges = p.EdgeCells.size();
        int64_t const reach = static_cast<int64_t>(ring.out_ext.size()) - 1;
        uint64_t const box = static_cast<uint64_t>(p.MaxY - p.MinY + 1 + 2 * reach) *
                             static_cast<uint64_t>(p.MaxX - p.MinX + 1 + 2 * reach);
        walk = edges <= kBoxEdges && box <= edges * ring.offsets ? CFarWalk::box : CFarWalk::rows;
    }
    if (walk == CFarWalk::box)
        return nearest_in_box(p, self, ring, lo, hi, marks);
    return nearest_in_rows(p, self, ring, lo, hi, marks);
}

int64_t CPairGrid::nearest_in_box(CPatch const& p, int32_t self, CFarRing const& ring, int32_t lo,
                                  int32_t hi, uint64_t const* marks) const {
    std::size_t const edges = p.EdgeCells.size();
    // The patch's edge cells by coordinate, on the stack for the small patches it is chosen
    // for.
    int32_t near_cells[2 * kBoxEdges];
    std::vector<int32_t> many;
    if (edges > kBoxEdges)
        many.resize(2 * edges);
    int32_t* const rows = edges > kBoxEdges ? many.data() : near_cells;
    int32_t* const cols = rows + edges;
    {
        std::size_t k = 0;
        for (Coordinates const& c : p.EdgeCells) {
            rows[k] = c.row;
            cols[k] = c.col;
            ++k;
        }
    }
    int32_t const Dr = static_cast<int32_t>(ring.out_ext.size()) - 1;
    int32_t const Dc = ring.out_ext.empty() ? -1 : ring.out_ext.front();
    if (Dr < 0)
        return kNoPair;
    int32_t const r0 = std::max(0, p.MinY - m_Row0 - Dr);
    int32_t const r1 = std::min(m_Rows - 1, p.MaxY - m_Row0 + Dr);
    int32_t const c0 = std::max(0, p.MinX - m_Col0 - Dc);
    int32_t const c1 = std::min(m_Cols - 1, p.MaxX - m_Col0 + Dc);
    std::size_t const cols_n = static_cast<std::size_t>(m_Cols);
    std::size_t const words = mark_Words();
    // Every cell of the other patches within the outer disc lies in the box; the smallest
    // squared distance over all pairs is the ring's, as nothing lies within its inner disc.
    int64_t best = ring.outer + 1;
    // Without a branch: a cell lies before, within or after the box's span by chance.
    auto gap = [](int32_t v, int32_t a, int32_t b) -> int64_t {
        int64_t const g =
            std::max<int64_t>(int64_t(a) - v, 0) + std::max<int64_t>(int64_t(v) - b, 0);
        return g * g;
    };
    // A cell of the range's edge cells. It is the patch's own when it lies at no distance
    // from the patch's edge cells: that is known without a look at the grid, whose rows
    // around the patch left the cache long ago.
    auto consider = [&](int32_t gr, int32_t gc, int64_t row_gap) {
        int32_t const r = gr + m_Row0, c = gc + m_Col0;
        int64_t const col_gap = gap(c, p.MinX, p.MaxX);
        if (row_gap + col_gap >= best)
            return;
        int64_t d = best;
        for (std::size_t k = 0; k < edges; ++k) {
            int64_t const dr = r - rows[k], dc = c - cols[k];
            d = std::min(d, dr * dr + dc * dc);
        }
        if (d == 0)
            return;
        best = d;
    };
    auto search_row = [&](int32_t gr, int64_t row_gap) {
        if (marks) {
            uint64_t const* const bits = marks + static_cast<std::size_t>(gr) * words;
            std::size_t const w0 = static_cast<std::size_t>(c0) / 64;
            std::size_t const w1 = static_cast<std::size_t>(c1) / 64;
            for (std::size_t w = w0; w <= w1; ++w) {
                uint64_t word = bits[w];
                if (w == w0)
                    word &= ~uint64_t(0) << (static_cast<std::size_t>(c0) % 64);
                if (w == w1)
                    word &= ~uint64_t(0) >> (63 - static_cast<std::size_t>(c1) % 64);
                while (word) {
                    int32_t const gc = static_cast<int32_t>(
                        w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
                    word &= word - 1;
                    consider(gr, gc, row_gap);
                }
            }
        } else {
            int32_t const* const row = m_Pos.get() + static_cast<std::size_t>(gr) * cols_n;
            for (int32_t gc = c0; gc <= c1; ++gc)
                if (row[gc] >= lo && row[gc] <= hi && row[gc] != self)
                    consider(gr, gc, row_gap);
        }
    };
    // The patch's own rows first, then outward a row on each side at a time: the nearer
    // finds come first and bound the rows farther out.
    int32_t const top = p.MinY - m_Row0, bottom = p.MaxY - m_Row0;
    for (int32_t gr = top; gr <= bottom; ++gr)
        search_row(gr, 0);
    for (int32_t g = 1; top - g >= r0 || bottom + g <= r1; ++g) {
        int64_t const row_gap = static_cast<int64_t>(g) * g;
        if (row_gap >= best)
            break;
        if (top - g >= r0)
            search_row(top - g, row_gap);
        if (bottom + g <= r1)
            search_row(bottom + g, row_gap);
    }
    return best <= ring.outer ? best : kNoPair;
}

int64_t CPairGrid::nearest_in_rows(CPatch const& p, int32_t self, CFarRing const& ring, int32_t lo,
                                   int32_t hi, uint64_t const* marks) const {
    int32_t const d = p.get_ClassID();
    int32_t const D = static_cast<int32_t>(ring.out_ext.size()) - 1;
    std::size_t const cols = static_cast<std::size_t>(m_Cols);
    std::size_t const words = mark_Words();
    int64_t best = kNoPair;
    auto wanted = [&](int32_t v) { return v >= lo && v <= hi && v != self; };
    // A marked cell is of the range; outside the patch's box it is another patch's, known
    // without a look at the grid.
    auto marked_other = [&](int32_t gr, int32_t gc, int32_t const* at) {
        int32_t const r = gr + m_Row0, c = gc + m_Col0;
        return r < p.MinY || r > p.MaxY || c < p.MinX || c > p.MaxX || *at != self;
    };
    for (Coordinates const& e : p.EdgeCells) {
        // Past the open sides only, as in the search within the disc.
        bool const north = m_Layer.get_Cell(e.row - 1, e.col) != d;
        bool const south = m_Layer.get_Cell(e.row + 1, e.col) != d;
        bool const west = m_Layer.get_Cell(e.row, e.col - 1) != d;
        bool const east = m_Layer.get_Cell(e.row, e.col + 1) != d;
        if (!north && !south && !west && !east)
            continue;
        int32_t const gr = e.row - m_Row0;
        int32_t const gc = e.col - m_Col0;
        // Rows by growing distance, so that the first finds bound the rest.
        for (int32_t a = 0; a <= D; ++a) {
            int64_t const dr2 = static_cast<int64_t>(a) * a;
            if (dr2 >= best)
                break;
            int32_t const m = ring.out_ext[static_cast<std::size_t>(a)];
            int32_t const in = static_cast<std::size_t>(a) < ring.in_ext.size()
                                   ? ring.in_ext[static_cast<std::size_t>(a)]
                                   : -1;
            int32_t const dc_lo = west ? std::max(-m, -gc) : 0;
            int32_t const dc_hi = east ? std::min(m, m_Cols - 1 - gc) : 0;
            if (a > 0 && !north && !south)
                break;
            for (int side = 0; side < (a ? 2 : 1); ++side) {
                int32_t const dr = side ? -a : a;
                if ((dr > 0 && (!south || gr + dr >= m_Rows)) ||
                    (dr < 0 && (!north || gr + dr < 0)))
                    continue;
                int32_t const* row = m_Pos.get() + static_cast<std::size_t>(gr + dr) * cols +
                                     static_cast<std::size_t>(gc);
                if (marks) {
                    // The same walks, from one marked cell to the next.
                    uint64_t const* bits = marks + static_cast<std::size_t>(gr + dr) * words;
                    for (int32_t dc = std::max(dc_lo, in + 1);
                         dc <= dc_hi && dr2 + static_cast<int64_t>(dc) * dc < best; ++dc) {
                        std::size_t const x = static_cast<std::size_t>(gc + dc);
                        std::size_t w = x / 64;
                        std::size_t const w_end = static_cast<std::size_t>(gc + dc_hi) / 64;
                        uint64_t word = bits[w] & (~uint64_t(0) << (x % 64));
                        while (!word && w < w_end)
                            word = bits[++w];
                        if (!word)
                            break;
                        dc = static_cast<int32_t>(w * 64 +
                                                  static_cast<std::size_t>(__builtin_ctzll(word))) -
                             gc;
                        if (dc > dc_hi || !(dr2 + static_cast<int64_t>(dc) * dc < best))
                            break;
                        if (marked_other(gr + dr, gc + dc, row + dc)) {
                            best = dr2 + static_cast<int64_t>(dc) * dc;
                            break;
                        }
                    }
                    for (int32_t dc = std::min(dc_hi, -std::max(in, 0) - 1);
                         dc >= dc_lo && dr2 + static_cast<int64_t>(dc) * dc < best; --dc) {
                        std::size_t const x = static_cast<std::size_t>(gc + dc);
                        std::size_t w = x / 64;
                        std::size_t const w_lo = static_cast<std::size_t>(gc + dc_lo) / 64;
                        uint64_t word = bits[w] & (~uint64_t(0) >> (63 - x % 64));
                        while (!word && w > w_lo)
                            word = bits[--w];
                        if (!word)
                            break;
                        dc = static_cast<int32_t>(w * 64 + 63 -
                                                  static_cast<std::size_t>(__builtin_clzll(word))) -
                             gc;
                        if (dc < dc_lo || !(dr2 + static_cast<int64_t>(dc) * dc < best))
                            break;
                        if (marked_other(gr + dr, gc + dc, row + dc)) {
                            best = dr2 + static_cast<int64_t>(dc) * dc;
                            break;
                        }
                    }
                    continue;
                }
                // Outward from the inner disc on both sides: the first find is the row's
                // nearest.
                for (int32_t dc = std::max(dc_lo, in + 1);
                     dc <= dc_hi && dr2 + static_cast<int64_t>(dc) * dc < best; ++dc)
                    if (wanted(row[dc])) {
                        best = dr2 + static_cast<int64_t>(dc) * dc;
                        break;
                    }
                for (int32_t dc = std::min(dc_hi, -std::max(in, 0) - 1);
                     dc >= dc_lo && dr2 + static_cast<int64_t>(dc) * dc < best; --dc)
                    if (wanted(row[dc])) {
                        best = dr2 + static_cast<int64_t>(dc) * dc;
                        break;
                    }
            }
        }
    }
    return best;
}

std::vector<int32_t> SearchFar(CPairGrid const& grid, std::vector<CPatch*> const& patches,
                               std::vector<int32_t> const& wanted, int32_t lo, int32_t hi,
                               int64_t searched, unsigned threads,
                               std::function<void(std::size_t)> const& progress,
                               uint64_t probes_per_cell) {
    // The class's edge cells and those of the wanted patches, read on the pool: a class may
    // hold millions of patches.
    std::size_t const count = static_cast<std::size_t>(hi - lo + 1);
    std::size_t const parts = (count + kCountPart - 1) / kCountPart;
    std::vector<uint64_t> part_cells(parts, 0);
    parallel_for(parts, 1, threads, [&](std::size_t b, std::size_t e, unsigned) {
        CPatch* const* const list = patches.data() + lo;
        for (std::size_t part = b; part < e; ++part) {
            std::size_t const end = std::min(count, (part + 1) * kCountPart);
            for (std::size_t i = part * kCountPart; i < end; ++i) {
                PrefetchAhead(list, i, end);
                part_cells[part] += list[i]->EdgeCells.size();
            }
        }
    });
    uint64_t class_cells = 0;
    for (uint64_t cells : part_cells)
        class_cells += cells;
    uint64_t const budget = probes_per_cell * class_cells;
    std::vector<uint64_t> cells(wanted.size());
    parallel_for((wanted.size() + kCountPart - 1) / kCountPart, 1, threads,
                 [&](std::size_t b, std::size_t e, unsigned) {
                     for (std::size_t k = b * kCountPart;
                          k < std::min(wanted.size(), e * kCountPart); ++k)
                         cells[k] = patches[static_cast<std::size_t>(wanted[k])]->EdgeCells.size();
                 });
    int64_t const rows = grid.rows(), cols = grid.cols();
    // No two cells of the grid lie farther apart.
    int64_t const farthest = (rows - 1) * (rows - 1) + (cols - 1) * (cols - 1);
    int32_t const reach = static_cast<int32_t>(std::max(rows, cols));

    uint64_t wanted_cells = 0;
    for (uint64_t c : cells)
        wanted_cells += c;
    // Each ring reaches four times as far in squared distance as the last.
    auto outer_of = [farthest](int64_t inner) {
        return std::min(farthest, std::max<int64_t>(4 * inner, 64));
    };
    // The class's edge cells a bit each, when the first ring would probe far more cells than
    // marking them costs and the budget takes it; the rings then read the grid's rows 64
    // cells at a time.
    std::vector<uint64_t> marks;
    {
        int64_t const inner = std::max<int64_t>(searched, 0);
        uint64_t const first = wanted_cells * CFarRing(inner, outer_of(inner), reach).offsets;
        if (first >= kMarkWorth * class_cells && first <= budget)
            grid.mark_Range(patches, lo, hi, true, marks, threads);
    }
    uint64_t const* const marked = marks.empty() ? nullptr : marks.data();
    std::vector<char> settled(wanted.size(), 0);
    // Searches rings of doubling radius from the patches `pending` (places in `wanted`);
    // true when every one was settled within `share` probes. Once the class's index has to
    // be built, it serves every patch left: a ring is searched only when the budget takes
    // all of them.
    auto search = [&](std::vector<std::size_t> pending, uint64_t share) {
        std::vector<std::size_t> now;
        uint64_t spent = 0;
        int64_t inner = std::max<int64_t>(searched, 0);
        while (!pending.empty() && inner < farthest) {
            int64_t const outer = outer_of(inner);
            CFarRing const ring(inner, outer, reach);
            uint64_t cost = 0;
            for (std::size_t k : pending)
                cost += cells[k] * ring.offsets;
            if (spent + cost > share)
                break;
            spent += cost;
            now.swap(pending);
            parallel_for(
                now.size(), 1, cost < kRoundAlone ? 1 : threads,
                [&](std::size_t b, std::size_t e, unsigned) {
                    for (std::size_t q = b; q < e; ++q) {
                        // The wanted patches lie far apart in memory; the next ones are
                        // asked for whichever thread takes them.
                        if (q + kRecordsAhead < now.size())
                            PrefetchRecord(
                                *patches[static_cast<std::size_t>(wanted[now[q + kRecordsAhead]])]);
                        if (q + kCellsAhead < now.size())
                            patches[static_cast<std::size_t>(wanted[now[q + kCellsAhead]])]
                                ->EdgeCells.prefetch();
                        int32_t const self = wanted[now[q]];
                        int64_t const d2 = grid.nearest_in(patches, self, ring, lo, hi, marked);
                        if (d2 == kNoPair)
                            continue;
                        patches[static_cast<std::size_t>(self)]->ENN =
                            std::sqrt(static_cast<double>(d2));
                        settled[now[q]] = 1;
                    }
                },
                progress);
            pending.clear();
            for (std::size_t k : now)
                if (!settled[k])
                    pending.push_back(k);
            inner = outer;
        }
        return pending.empty();
    };
    // Many patches are first tried by a sample with its share of the budget: when the
    // sample needs the index, so do the others, and their rings would be lost work.
    std::vector<std::size_t> sample, rest;
    uint64_t sample_cells = 0;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        bool const in_sample = wanted.size() < kSampleFrom || k % kSampleStep == 0;
        (in_sample ? sample : rest).push_back(k);
        sample_cells += in_sample ? cells[k] : 0;
    }
    auto share_of = [&](uint64_t some) {
        return static_cast<uint64_t>(static_cast<double>(budget) * static_cast<double>(some) /
                                     static_cast<double>(std::max<uint64_t>(wanted_cells, 1)));
    };
    if (search(sample, share_of(sample_cells)) && !rest.empty())
        search(rest, share_of(wanted_cells - sample_cells));
    std::vector<int32_t> left;
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (!settled[k])
            left.push_back(wanted[k]);
    return left;
}

} // namespace qtr
