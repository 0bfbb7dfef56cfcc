#include "core/analysis/patch.h"

#include "core/analysis/point_stack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace qtr {

namespace {

using Member = double CPatchDATA::*;

const Member kMembers[4][CPatchDATA::slotCOUNT] = {
#define QTR_MEMBER(name) &CPatchDATA::CSD_##name,
    {QTR_PATCH_MEASURES(QTR_MEMBER)},
#undef QTR_MEMBER
#define QTR_MEMBER(name) &CPatchDATA::CPS_##name,
    {QTR_PATCH_MEASURES(QTR_MEMBER)},
#undef QTR_MEMBER
#define QTR_MEMBER(name) &CPatchDATA::LSD_##name,
    {QTR_PATCH_MEASURES(QTR_MEMBER)},
#undef QTR_MEMBER
#define QTR_MEMBER(name) &CPatchDATA::LPS_##name,
    {QTR_PATCH_MEASURES(QTR_MEMBER)},
#undef QTR_MEMBER
};

// Byte map over a patch's bounding box.
struct BoxMap {
    int32_t x0, y0;
    int64_t w, h;
    std::vector<uint8_t>& bits;

    // Zeroes `storage` to the box unless it already holds the patch's fill.
    BoxMap(CPatch const& p, std::vector<uint8_t>& storage, bool filled = false)
        : x0(p.MinX), y0(p.MinY), w(static_cast<int64_t>(p.MaxX) - p.MinX + 1),
          h(static_cast<int64_t>(p.MaxY) - p.MinY + 1), bits(storage) {
        if (!filled)
            bits.assign(static_cast<std::size_t>(w * h), 0);
    }

    bool inside(int32_t r, int32_t c) const {
        int64_t x = static_cast<int64_t>(c) - x0;
        int64_t y = static_cast<int64_t>(r) - y0;
        return x >= 0 && x < w && y >= 0 && y < h;
    }
    uint8_t& at(int32_t r, int32_t c) {
        return bits[static_cast<std::size_t>((static_cast<int64_t>(r) - y0) * w +
                                             (static_cast<int64_t>(c) - x0))];
    }
};

constexpr uint8_t kPatch = 1;
constexpr uint8_t kQueued = 2;

// Marks the patch's cells (both bits) with a fill from the seed under the neighbour rule.
// Returns false when the stack cannot grow.
bool mark_patch(CPatch const& p, CGridView const& layer, int32_t k, BoxMap& map, CPointStack& stack,
                std::vector<int64_t>* col_count, std::vector<int64_t>* row_count) {
    int32_t const d = p.m_Class;
    Coordinates const seed = p.EdgeCells.front();
    map.at(seed.row, seed.col) |= kQueued;
    if (!stack.Push(seed.col, seed.row))
        return false;
    int32_t c = 0, r = 0;
    while (stack.Pop(c, r)) {
        uint8_t& cell = map.at(r, c);
        if (cell & kPatch)
            continue;
        cell |= kPatch;
        if (col_count) {
            ++(*col_count)[static_cast<std::size_t>(c - map.x0)];
            ++(*row_count)[static_cast<std::size_t>(r - map.y0)];
        }
        for (int32_t i = 0; i < k; ++i) {
            int32_t nr = r + neighborRow[i];
            int32_t nc = c + neighborCol[i];
            if (!map.inside(nr, nc) || layer.get_Cell(nr, nc) != d)
                continue;
            uint8_t& n = map.at(nr, nc);
            if (n & (kPatch | kQueued))
                continue;
            n |= kQueued;
            if (!stack.Push(nc, nr))
                return false;
        }
    }
    return true;
}

double median_position(std::vector<int64_t> const& counts, double half) {
    double sum = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        double cnt = static_cast<double>(counts[i]);
        if (sum + cnt >= half)
            return static_cast<double>(i) + (half - sum) / cnt;
        sum += cnt;
    }
    return static_cast<double>(counts.size());
}

// Half-widths of the rows of a circle mask: offsets (dx, dy) with sqrt(dx^2 + dy^2) <= r.
// Empty for a radius below 0.4.
std::vector<int64_t> circle_spans(double r) {
    std::vector<int64_t> spans;
    if (!(r >= 0.4))
        return spans;
    int64_t f = static_cast<int64_t>(std::floor(r));
    spans.assign(static_cast<std::size_t>(2 * f + 1), -1);
    for (int64_t dy = -f; dy <= f; ++dy) {
        int64_t w = -1;
        while (w + 1 <= f) {
            double dx = static_cast<double>(w + 1);
            double fy = static_cast<double>(dy);
            if (std::sqrt(dx * dx + fy * fy) <= r)
                ++w;
            else
                break;
        }
        spans[static_cast<std::size_t>(dy + f)] = w;
    }
    return spans;
}

} // namespace

double& CPatchDATA::at(Block block, Slot slot) {
    return this->*kMembers[block][slot];
}
double CPatchDATA::at(Block block, Slot slot) const {
    return this->*kMembers[block][slot];
}

void CBoxScratch::ReleaseLargeBox() {
    constexpr std::size_t kLargeBox = std::size_t(1) << 22;
    if (bits.capacity() <= kLargeBox && stack.Capacity() <= kLargeBox)
        return;
    marked = nullptr;
    bits = std::vector<uint8_t>();
    cols = std::vector<int64_t>();
    rows = std::vector<int64_t>();
    stack = CPointStack(0);
}

CPatch::CPatch(int32_t cls, int32_t id, int32_t row, int32_t col)
    : PatchID(id), m_Class(cls), StartCol(col), StartRow(row), MinX(col), MaxX(col), MinY(row),
      MaxY(row) {}

void CPatch::register_Cell(int32_t row, int32_t col, bool edge) {
    if (row < MinY)
        MinY = row;
    if (row > MaxY)
        MaxY = row;
    if (col < MinX)
        MinX = col;
    if (col > MaxX)
        MaxX = col;
    CellCount += 1.0;
    if (edge)
        EdgeCells.push_back(Coordinates{row, col});
}

CPatchExtent ExtentOf(std::vector<CPatch*> const& patches) {
    CPatchExtent e{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
    for (CPatch const* p : patches) {
        e.MinX = std::min(e.MinX, p->MinX);
        e.MaxX = std::max(e.MaxX, p->MaxX);
        e.MinY = std::min(e.MinY, p->MinY);
        e.MaxY = std::max(e.MaxY, p->MaxY);
    }
    return e;
}

int64_t MinimumPerimeter(int64_t n) {
    int64_t f = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (f * f > n)
        --f;
    while ((f + 1) * (f + 1) <= n)
        ++f;
    if (n == f * f)
        return 4 * f;
    if (n <= f * (f + 1))
        return 4 * f + 2;
    return 4 * f + 4;
}

void CPatch::FinishMeasures(double s) {
    double const n = CellCount;
    double const p = intTrueAdj + intBackAdj + extBackAdj + extLikeAdj + extTrueAdj;
    SHAPE = p / static_cast<double>(MinimumPerimeter(static_cast<int64_t>(n)));
    PARA = p * 10000.0 / (s * n);
    double const area = s * s * n;
    // A patch of exactly one square metre; compared with a tolerance because s^2 x n is
    // rounded for most cell sizes.
    if (std::fabs(area - 1.0) <= 1e-9)
        FRAC = 1.0;
    else if (p != 0.0)
        FRAC = 2.0 * std::log(0.25 * p * s) / std::log(area);
    CONTIG = (CONTIG / n - 1.0) / 12.0;
}

double CPatch::ComputeRofG(CGridView const& layer, int32_t k, CBoxScratch* scratch) const {
    double const n = CellCount;
    CBoxScratch local;
    CBoxScratch& s = scratch ? *scratch : local;
    s.marked = nullptr;
    if (n < 1.9)
        return 0.5;
    BoxMap map(*this, s.bits);
    std::vector<int64_t>& cols = s.cols;
    std::vector<int64_t>& rows = s.rows;
    cols.assign(static_cast<std::size_t>(map.w), 0);
    rows.assign(static_cast<std::size_t>(map.h), 0);
    s.stack.Clear();
    if (!mark_patch(*this, layer, k, map, s.stack, &cols, &rows))
        throw std::runtime_error("Memory allocation error in GYRATE routine");
    s.marked = this;
    double const half = n * 0.5;
    double const x = median_position(cols, half);
    double const y = median_position(rows, half);
    double sum = 0.0;
    for (int64_t j = 0; j < map.h; ++j) {
        for (int64_t i = 0; i < map.w; ++i) {
            if (!(map.bits[static_cast<std::size_t>(j * map.w + i)] & kPatch))
                continue;
            double dx = static_cast<double>(i) + 0.5 - x;
            double dy = static_cast<double>(j) + 0.5 - y;
            double d2 = dx * dx + dy * dy;
            if (d2 >= 0.0001)
                sum += std::sqrt(d2);
        }
    }
    return sum / n;
}

double CPatch::ComputeECON(CGridView const& layer, CPairTable const& contrast,
                           double default_contrast, CClassInfo const& distro) {
    ECON = 0.0;
    double border = 0.0;
    int32_t const d = m_Class;
    for (Coordinates const& e : EdgeCells) {
        for (int32_t i = 0; i < 4; ++i) {
            int32_t r = e.row + neighborRow[i];
            int32_t c = e.col + neighborCol[i];
            if (!layer.is_WithinBorders(r, c)) {
                ECON += 1.0;
                border += default_contrast;
                continue;
            }
            int32_t v = layer.get_Cell(r, c);
            if (v == d)
                continue;
            double w = contrast.GetValue(d, v);
            ECON += w;
            if (v < 0 || distro.is_Background(v))
                border += w;
        }
    }
    return border;
}

bool CPatch::BuildNeighborList(CGridView const& layer, std::vector<CCell>& cells) const {
    struct Entry {
        int32_t row, col, val;
    };
    std::vector<Entry> found;
    found.reserve(EdgeCells.size() * 2);
    for (Coordinates const& e : EdgeCells) {
        for (int32_t i = 0; i < 4; ++i) {
            int32_t r = e.row + neighborRow[i];
            int32_t c = e.col + neighborCol[i];
            if (!layer.is_WithinBorders(r, c))
                continue;
            int32_t v = layer.get_Cell(r, c);
            if (v != m_Class)
                found.push_back(Entry{r, c, v});
        }
    }
    std::sort(found.begin(), found.end(), [](Entry const& a, Entry const& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](Entry const& a, Entry const& b) {
                                return a.row == b.row && a.col == b.col;
                            }),
                found.end());
    for (Entry const& f : found)
        cells.emplace_back(f.row, f.col, static_cast<float>(f.val));
    std::stable_sort(cells.begin(), cells.end(),
                     [](CCell const& a, CCell const& b) { return a.get_Val() < b.get_Val(); });
    return !cells.empty();
}

bool CPatch::ComputeCORE(CGridView const& layer, int32_t k, CPairTable const& edge_depth,
                         CBoxScratch* scratch) {
    CORE = 0.0;
    CoreAreas.clear();
    CBoxScratch local;
    CBoxScratch& sc = scratch ? *scratch : local;
    bool const filled = sc.marked == this;
    // The erosion below changes the map: no later pass may take it up.
    sc.marked = nullptr;
    BoxMap map(*this, sc.bits, filled);
    CPointStack& stack = sc.stack;
    if (!filled) {
        stack.Clear();
        if (!mark_patch(*this, layer, k, map, stack, nullptr, nullptr))
            throw std::runtime_error("Memory allocation error in CORE routine (A : " +
                                     std::to_string(stack.Size()) + ")");
    }

    std::vector<CCell> list;
    if (!BuildNeighborList(layer, list))
        throw std::runtime_error("Memory allocation error in CORE routine (B)");

    double const s = layer.cell_size;
    // No listed cell lies farther than this from a cell of the patch: a radius that
    // reaches it erodes the whole patch, and no mask of that size is needed.
    double const reach = std::sqrt(static_cast<double>(map.w) * static_cast<double>(map.w) +
                                   static_cast<double>(map.h) * static_cast<double>(map.h)) +
                         1.0;
    bool eroded_all = false;
    int32_t m = static_cast<int32_t>(list.front().get_Val());
    double radius = edge_depth.GetValue(m_Class, m) / s;
    std::vector<int64_t> spans;
    auto make_mask = [&](char const* stage) {
        if (radius >= reach) {
            eroded_all = true;
            return;
        }
        try {
            spans = circle_spans(radius);
        } catch (std::bad_alloc const&) {
            throw std::runtime_error(std::string("Memory allocation error in CORE routine (") +
                                     stage + ")");
        }
    };
    make_mask("C");
    for (CCell const& cell : list) {
        if (eroded_all)
            break;
        int32_t v = static_cast<int32_t>(cell.get_Val());
        if (v != m) {
            m = v;
            radius = edge_depth.GetValue(m_Class, m) / s;
            make_mask("D");
            if (eroded_all)
                break;
        }
        if (spans.empty())
            continue;
        int64_t f = static_cast<int64_t>(spans.size() / 2);
        for (int64_t dy = -f; dy <= f; ++dy) {
            int64_t w = spans[static_cast<std::size_t>(dy + f)];
            if (w < 0)
                continue;
            int64_t y = static_cast<int64_t>(cell.get_Row()) + dy - map.y0;
            if (y < 0 || y >= map.h)
                continue;
            int64_t x_lo = std::max<int64_t>(static_cast<int64_t>(cell.get_Col()) - w - map.x0, 0);
            int64_t x_hi =
                std::min<int64_t>(static_cast<int64_t>(cell.get_Col()) + w - map.x0, map.w - 1);
            uint8_t* row = map.bits.data() + y * map.w;
            for (int64_t x = x_lo; x <= x_hi; ++x)
                row[x] = static_cast<uint8_t>(row[x] & ~kPatch);
        }
    }
    if (eroded_all)
        return true;

    for (int64_t j = 0; j < map.h; ++j) {
        for (int64_t i = 0; i < map.w; ++i) {
            std::size_t start = static_cast<std::size_t>(j * map.w + i);
            if (!(map.bits[start] & kPatch))
                continue;
            map.bits[start] = static_cast<uint8_t>(map.bits[start] & ~kQueued);
            stack.Clear();
            int32_t sr = static_cast<int32_t>(j + map.y0);
            int32_t sc = static_cast<int32_t>(i + map.x0);
            if (!stack.Push(sc, sr))
                throw std::runtime_error("Memory allocation error in CORE routine (E)");
            double count = 0.0;
            int32_t c = 0, r = 0;
            while (stack.Pop(c, r)) {
                uint8_t& cell = map.at(r, c);
                if (!(cell & kPatch))
                    continue;
                cell = static_cast<uint8_t>(cell & ~kPatch);
                count += 1.0;
                for (int32_t n = 0; n < k; ++n) {
                    int32_t nr = r + neighborRow[n];
                    int32_t nc = c + neighborCol[n];
                    if (!map.inside(nr, nc))
                        continue;
                    uint8_t& nb = map.at(nr, nc);
                    if ((nb & kPatch) && (nb & kQueued)) {
                        nb = static_cast<uint8_t>(nb & ~kQueued);
                        if (!stack.Push(nc, nr))
                            throw std::runtime_error("Memory allocation error in CORE routine (E)");
                    }
                }
            }
            CoreAreas.push_back(count);
            CORE += count;
            if (CORE > CellCount)
                throw std::runtime_error("Unexpected error in CORE routine");
        }
    }
    return true;
}

} // namespace qtr
