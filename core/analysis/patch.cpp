#include "core/analysis/patch.h"

#include "core/analysis/edge_index.h"
#include "core/analysis/point_stack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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

// Byte map over a patch's bounding box and a ring of one cell around it. The ring holds
// the cells that may border the patch, and stops every fill without a bounds test.
struct BoxMap {
    int32_t x0, y0; // layer position of the ring's first cell
    int64_t w, h;   // with the ring
    std::vector<uint8_t>& bits;

    // Sizes `storage` to the box; its bytes are left as they are (the marking clears them,
    // and a map that holds the patch's marks is taken up as it stands).
    BoxMap(CPatch const& p, std::vector<uint8_t>& storage);

    std::size_t index(int32_t r, int32_t c) const {
        return static_cast<std::size_t>((static_cast<int64_t>(r) - y0) * w +
                                        (static_cast<int64_t>(c) - x0));
    }
};

constexpr uint8_t kPatch = 1;  // a cell of the patch (not yet eroded or counted)
constexpr uint8_t kRing = 2;   // outside the box
constexpr uint8_t kListed = 4; // a bordering cell whose mask was applied
constexpr uint8_t kCell = 8;   // a cell of the patch, eroded or not

BoxMap::BoxMap(CPatch const& p, std::vector<uint8_t>& storage)
    : x0(p.MinX - 1), y0(p.MinY - 1), w(static_cast<int64_t>(p.MaxX) - p.MinX + 3),
      h(static_cast<int64_t>(p.MaxY) - p.MinY + 3), bits(storage) {
    std::size_t const n = static_cast<std::size_t>(w * h);
    if (bits.size() < n)
        bits.resize(n);
}

// Span fill from the map cell (`row`, `col`) over the cells `member(row, col)` accepts,
// under the neighbour rule: every run of members on a row is taken at once and handed to
// `take(row, first, last)`, which must make them non-members. The ring is never a member.
// Returns false when the stack cannot grow.
template <class Member, class Take>
bool fill_runs(BoxMap const& map, int32_t row, int32_t col, int32_t k, CPointStack& stack,
               Member member, Take take) {
    int64_t const w = map.w;
    int64_t const reach = k == 8 ? 1 : 0;
    stack.Clear();
    if (!stack.Push(col, row))
        return false;
    int32_t c = 0, r = 0;
    while (stack.Pop(c, r)) {
        if (!member(r, c))
            continue;
        int64_t lo = c, hi = c;
        while (member(r, lo - 1))
            --lo;
        while (member(r, hi + 1))
            ++hi;
        take(r, lo, hi);
        for (int32_t nr : {r - 1, r + 1}) {
            if (nr < 0 || nr >= map.h)
                continue;
            int64_t const a = std::max<int64_t>(lo - reach, 0);
            int64_t const b = std::min<int64_t>(hi + reach, w - 1);
            bool in_run = false;
            for (int64_t x = a; x <= b; ++x) {
                bool const m = member(nr, x);
                if (m && !in_run && !stack.Push(static_cast<int32_t>(x), nr))
                    return false;
                in_run = m;
            }
        }
    }
    return true;
}

// Marks the patch's cells in the map, keeps the first and last column of the patch on
// every row of the map, and counts the cells by column and row when asked. Every run of
// the patch's cells on a row begins at an edge cell (the cell to its west is not the
// patch's), and the run of its class through an edge cell is the patch's: the runs through
// the edge cells are the patch, whatever the neighbour rule. Returns false when the stack
// of the fill that a patch without edge cells takes cannot grow.
bool mark_patch(CPatch const& p, CGridView const& layer, int32_t k, BoxMap& map, CBoxScratch& sc,
                bool count) {
    int32_t const d = p.m_Class;
    uint8_t* const bits = map.bits.data();
    int64_t const w = map.w, h = map.h;
    int32_t const x0 = map.x0, y0 = map.y0;
    std::memset(bits, 0, static_cast<std::size_t>(w * h));
    std::memset(bits, kRing, static_cast<std::size_t>(w));
    std::memset(bits + (h - 1) * w, kRing, static_cast<std::size_t>(w));
    for (int64_t j = 1; j + 1 < h; ++j) {
        bits[j * w] = kRing;
        bits[j * w + w - 1] = kRing;
    }
    sc.first.assign(static_cast<std::size_t>(h), w);
    sc.last.assign(static_cast<std::size_t>(h), -1);
    if (count) {
        sc.cols.assign(static_cast<std::size_t>(w - 2), 0);
        sc.rows.assign(static_cast<std::size_t>(h - 2), 0);
    }
    sc.rows_of = &p;
    int64_t* const cols = count ? sc.cols.data() : nullptr;
    auto take = [&](int32_t r, int64_t lo, int64_t hi) {
        uint8_t* row = bits + static_cast<int64_t>(r) * w;
        for (int64_t x = lo; x <= hi; ++x)
            row[x] = kPatch | kCell;
        std::size_t const j = static_cast<std::size_t>(r);
        sc.first[j] = std::min(sc.first[j], lo);
        sc.last[j] = std::max(sc.last[j], hi);
        if (count) {
            sc.rows[static_cast<std::size_t>(r - 1)] += hi - lo + 1;
            for (int64_t x = lo - 1; x < hi; ++x)
                ++cols[x];
        }
    };
    if (p.EdgeCells.empty()) {
        auto member = [&](int32_t r, int64_t x) {
            if (bits[static_cast<int64_t>(r) * w + x] & (kPatch | kRing))
                return false;
            return layer.get_Cell(r + y0, static_cast<int32_t>(x + x0)) == d;
        };
        return fill_runs(map, p.StartRow - y0, p.StartCol - x0, k, sc.stack, member, take);
    }
    std::size_t const stride = static_cast<std::size_t>(layer.cols);
    // The rows of the cells a few places on are asked for ahead: the edge cells follow the
    // scan's fill from row to row, and the layer's rows lie far apart.
    constexpr int kAhead = 8;
    CEdgeCellList::const_iterator ahead = p.EdgeCells.begin();
    CEdgeCellList::const_iterator const end = p.EdgeCells.end();
    for (int i = 0; i < kAhead && ahead != end; ++i, ++ahead)
        __builtin_prefetch(layer.cells + static_cast<std::size_t>(ahead->row) * stride +
                           static_cast<std::size_t>(ahead->col));
    for (Coordinates const& e : p.EdgeCells) {
        if (ahead != end) {
            __builtin_prefetch(layer.cells + static_cast<std::size_t>(ahead->row) * stride +
                               static_cast<std::size_t>(ahead->col));
            ++ahead;
        }
        int32_t const r = e.row - y0;
        int64_t const x = static_cast<int64_t>(e.col) - x0;
        if (bits[r * w + x] & kPatch)
            continue;
        // The box holds the run: its first and last columns are the patch's.
        int32_t const* const src =
            layer.cells + static_cast<std::size_t>(e.row) * stride + static_cast<std::size_t>(x0);
        int64_t lo = x, hi = x;
        while (lo > 1 && src[lo - 1] == d)
            --lo;
        while (hi < w - 2 && src[hi + 1] == d)
            ++hi;
        take(r, lo, hi);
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

// Appends the half-widths of the rows of a circle mask to `spans`: offsets (dx, dy) with
// sqrt(dx^2 + dy^2) <= r, rows dy = -f .. f for f = floor(r). Returns f, or -1 (nothing
// appended) for a radius below 0.4.
int64_t append_circle_spans(double r, std::vector<int64_t>& spans) {
    if (!(r >= 0.4))
        return -1;
    int64_t f = static_cast<int64_t>(std::floor(r));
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
        spans.push_back(w);
    }
    return f;
}

// The mask of radius r from the scratch's masks, made at its first use.
CBoxScratch::Mask const& mask_of(CBoxScratch& sc, double r) {
    static CBoxScratch::Mask const none{0.0, 0, -1};
    if (!(r >= 0.4))
        return none;
    for (CBoxScratch::Mask const& m : sc.masks)
        if (m.radius == r)
            return m;
    std::size_t const first = sc.spans.size();
    int64_t const half = append_circle_spans(r, sc.spans);
    sc.masks.push_back(CBoxScratch::Mask{r, first, half});
    return sc.masks.back();
}

// The edge depths, in cells, of a patch's class against every class (the outside classes
// share their indexes): whether they are all one value, and whether each is a cell or more.
struct DepthRow {
    double first;
    bool uniform;
    bool at_least_one;
    bool plus; // every mask is a cell and its four sides
};

DepthRow depth_row(int32_t cls, CPairTable const& depth, double cell_size) {
    // The row is read for every patch: a table of many classes takes the general way.
    constexpr int32_t kLongRow = 64;
    if (depth.idx_end() > kLongRow)
        return DepthRow{0.0, false, false, false};
    int32_t const end = std::max(depth.idx_end(), 1);
    DepthRow row{depth.GetValue(cls, 0) / cell_size, true, true, true};
    // The mask's test for the diagonal neighbours, as the masks make it.
    double const diagonal = std::sqrt(2.0);
    for (int32_t b = 0; b < end; ++b) {
        double const r = depth.GetValue(cls, b) / cell_size;
        row.uniform = row.uniform && r == row.first;
        row.at_least_one = row.at_least_one && r >= 1.0;
        row.plus = row.plus && r >= 1.0 && !(diagonal <= r);
    }
    return row;
}

// Whether every side of every cell of the patch lies inside the layer.
bool sides_inside(CPatch const& p, CGridView const& layer) {
    return p.MinY >= 1 && p.MinX >= 1 && p.MaxY + 1 < layer.rows && p.MaxX + 1 < layer.cols;
}

// Whether every cell of the patch lies beside a cell of another class inside the layer.
bool edge_cells_alone(CPatch const& p, CGridView const& layer) {
    return static_cast<double>(p.EdgeCells.size()) == p.CellCount && sides_inside(p, layer);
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
    if (bits.capacity() <= kLargeBox && stack.Capacity() <= kLargeBox &&
        spans.capacity() <= kLargeBox && hull.lo.capacity() <= kLargeBox)
        return;
    marked = nullptr;
    rows_of = nullptr;
    bits = std::vector<uint8_t>();
    cols = std::vector<int64_t>();
    rows = std::vector<int64_t>();
    first = std::vector<int64_t>();
    last = std::vector<int64_t>();
    stack = CPointStack(0);
    masks = std::vector<Mask>();
    spans = std::vector<int64_t>();
    hull = CHullScratch();
}

CEdgeCellList::CEdgeCellList(CEdgeCellList const& other) {
    *this = other;
}

CEdgeCellList& CEdgeCellList::operator=(CEdgeCellList const& other) {
    if (this == &other)
        return *this;
    if (!other.owns()) {
        release();
        m_Words = other.m_Words;
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        return *this;
    }
    CEdgeCellList copy;
    copy.reserve_Own(other.m_Size);
    std::memcpy(copy.m_Words, other.m_Words, 2 * sizeof(uint32_t) * other.m_Size);
    copy.m_Size = other.m_Size;
    *this = std::move(copy);
    return *this;
}

CEdgeCellList::CEdgeCellList(CEdgeCellList&& other) noexcept
    : m_Words(other.m_Words), m_Size(other.m_Size), m_Capacity(other.m_Capacity) {
    other.m_Words = nullptr;
    other.m_Size = other.m_Capacity = 0;
}

CEdgeCellList& CEdgeCellList::operator=(CEdgeCellList&& other) noexcept {
    if (this != &other) {
        release();
        std::swap(m_Words, other.m_Words);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }
    return *this;
}

void CEdgeCellList::release() {
    if (owns())
        std::free(m_Words);
    m_Words = nullptr;
    m_Size = m_Capacity = 0;
}

void CEdgeCellList::set_View(Coordinates const* cells, std::size_t n) {
    if (n >= kWholeView)
        throw std::range_error("edge cell count out of range");
    release();
    // Never written through: a view's cells are only read.
    m_Words = reinterpret_cast<uint32_t*>(const_cast<Coordinates*>(cells));
    m_Size = static_cast<uint32_t>(n);
    m_Capacity = n != 0 ? kWholeView : 0;
}

void CEdgeCellList::set_PackedView(uint32_t const* words, std::size_t n) {
    if (n >= kWholeView)
        throw std::range_error("edge cell count out of range");
    release();
    m_Words = const_cast<uint32_t*>(words);
    m_Size = static_cast<uint32_t>(n);
}

Coordinates CEdgeCellList::operator[](std::size_t i) const {
    if (m_Capacity == 0 && i != 0)
        return unpack(static_cast<int32_t>(m_Words[0]), static_cast<int32_t>(m_Words[1]),
                      m_Words[i + 1]);
    return Coordinates{static_cast<int32_t>(m_Words[2 * i]),
                       static_cast<int32_t>(m_Words[2 * i + 1])};
}

void CEdgeCellList::reserve_Own(std::size_t n) {
    if (n >= kWholeView)
        throw std::range_error("edge cell count out of range");
    if (owns() && n <= m_Capacity)
        return;
    std::size_t const cap = std::max<std::size_t>(
        {n, std::size_t(4),
         std::min<std::size_t>(2 * std::size_t(owns() ? m_Capacity : 0), kWholeView - 1)});
    auto* words = static_cast<uint32_t*>(std::malloc(cap * 2 * sizeof(uint32_t)));
    if (!words)
        throw std::bad_alloc();
    std::size_t k = 0;
    for (Coordinates const& c : *this) {
        words[k++] = static_cast<uint32_t>(c.row);
        words[k++] = static_cast<uint32_t>(c.col);
    }
    uint32_t const size = m_Size;
    release();
    m_Words = words;
    m_Size = size;
    m_Capacity = static_cast<uint32_t>(cap);
}

void CEdgeCellList::push_back(Coordinates cell) {
    if (!owns() || m_Size == m_Capacity)
        reserve_Own(std::size_t(m_Size) + 1);
    m_Words[2 * std::size_t(m_Size)] = static_cast<uint32_t>(cell.row);
    m_Words[2 * std::size_t(m_Size) + 1] = static_cast<uint32_t>(cell.col);
    ++m_Size;
}

void CEdgeCellList::assign(Coordinates const* first, Coordinates const* last) {
    CEdgeCellList own;
    own.reserve_Own(static_cast<std::size_t>(last - first));
    for (; first != last; ++first)
        own.push_back(*first);
    *this = std::move(own);
}

void CEdgeCellList::clear() {
    if (owns())
        m_Size = 0;
    else
        release();
}

CCoreAreaList::CCoreAreaList(CCoreAreaList const& other) {
    for (double a : other)
        push_back(a);
}

CCoreAreaList& CCoreAreaList::operator=(CCoreAreaList const& other) {
    if (this != &other) {
        CCoreAreaList copy(other);
        std::swap(m_Slot, copy.m_Slot);
    }
    return *this;
}

void CCoreAreaList::push_back(double area) {
    std::size_t const n = size();
    if (n == 0) {
        uint64_t bits;
        std::memcpy(&bits, &area, sizeof bits);
        if ((bits >> 48) != 0 && area > 0.0) {
            m_Slot.single = area;
            return;
        }
    }
    Block* const old = is_Single() || n == 0 ? nullptr : m_Slot.block;
    if (!old || n == old->capacity) {
        std::size_t const cap = n < 2 ? 2 : 2 * n;
        auto* block =
            static_cast<Block*>(std::malloc(offsetof(Block, areas) + cap * sizeof(double)));
        if (!block)
            throw std::bad_alloc();
        if ((reinterpret_cast<uintptr_t>(block) >> 48) != 0) {
            std::free(block);
            throw std::runtime_error("core area list out of the address range");
        }
        block->size = n;
        block->capacity = cap;
        std::copy(begin(), end(), block->areas);
        clear();
        m_Slot.block = block;
    }
    m_Slot.block->areas[m_Slot.block->size++] = area;
}

void CCoreAreaList::clear() {
    if (!is_Single())
        std::free(m_Slot.block);
    m_Slot.block = nullptr;
}

namespace {
// Records a block of the store holds; edge cells a block of cells holds.
// The first blocks are small, for the many small scans of a moving window.
constexpr std::size_t kPatchesPerBlock = 1024;
constexpr std::size_t kWordsPerBlock = std::size_t(1) << 17;
constexpr std::size_t kFirstPatches = 16;
constexpr std::size_t kFirstWords = 256;
// Blocks start on a cache line, so that a record spans as few lines as its size allows and
// PrefetchRecord asks for all of them.
constexpr std::align_val_t kRecordAlign{64};
} // namespace

CPatchStore::~CPatchStore() {
    clear();
}

CPatchStore::CPatchStore(CPatchStore&& other) noexcept
    : m_PatchBlocks(std::move(other.m_PatchBlocks)), m_CellBlocks(std::move(other.m_CellBlocks)),
      m_WordsFree(other.m_WordsFree), m_WordsLeft(other.m_WordsLeft),
      m_BlockWords(other.m_BlockWords), m_PatchCount(other.m_PatchCount) {
    other.forget();
}

void CPatchStore::forget() noexcept {
    m_PatchBlocks.clear();
    m_CellBlocks.clear();
    m_WordsFree = nullptr;
    m_WordsLeft = 0;
    m_BlockWords = 0;
    m_PatchCount = 0;
}

void CPatchStore::clear() {
    for (PatchBlock& b : m_PatchBlocks) {
        for (std::size_t i = 0; i < b.used; ++i)
            b.patches[i].~CPatch();
        ::operator delete(b.patches, kRecordAlign);
    }
    m_PatchBlocks.clear();
    release_EdgeCells();
    m_PatchCount = 0;
}

CPatch* CPatchStore::make_Patch(int32_t cls, int32_t id, int32_t row, int32_t col) {
    if (m_PatchBlocks.empty() || m_PatchBlocks.back().used == m_PatchBlocks.back().capacity) {
        std::size_t const n = m_PatchBlocks.empty()
                                  ? kFirstPatches
                                  : std::min(kPatchesPerBlock, 2 * m_PatchBlocks.back().capacity);
        if (m_PatchBlocks.size() == m_PatchBlocks.capacity())
            m_PatchBlocks.reserve(2 * m_PatchBlocks.size() + 8);
        auto* block = static_cast<CPatch*>(::operator new(n * sizeof(CPatch), kRecordAlign));
        m_PatchBlocks.push_back(PatchBlock{block, 0, n});
    }
    PatchBlock& b = m_PatchBlocks.back();
    CPatch* p = new (b.patches + b.used) CPatch(cls, id, row, col);
    ++b.used;
    ++m_PatchCount;
    return p;
}

uint32_t* CPatchStore::take_Words(std::size_t n) {
    if (n <= m_WordsLeft) {
        uint32_t* at = m_WordsFree;
        m_WordsFree += n;
        m_WordsLeft -= n;
        return at;
    }
    // A list longer than a quarter block gets a block of its own, and the current block
    // keeps its room for the lists after it.
    std::size_t const block =
        m_BlockWords == 0 ? kFirstWords : std::min(kWordsPerBlock, 2 * m_BlockWords);
    bool const own = n > block / 4;
    std::size_t const size = own ? n : block;
    if (m_CellBlocks.size() == m_CellBlocks.capacity())
        m_CellBlocks.reserve(2 * m_CellBlocks.size() + 8);
    auto* at = static_cast<uint32_t*>(std::malloc(size * sizeof(uint32_t)));
    if (!at)
        throw std::bad_alloc();
    m_CellBlocks.push_back(at);
    if (!own) {
        m_WordsFree = at + n;
        m_WordsLeft = size - n;
        m_BlockWords = size;
    }
    return at;
}

void CPatchStore::keep_EdgeCells(CEdgeCellList& list, Coordinates const* cells, std::size_t n) {
    if (n == 0) {
        list.clear();
        return;
    }
    bool packed = true;
    for (std::size_t i = 1; i < n && packed; ++i)
        packed = CEdgeCellList::packs(cells[0], cells[i]);
    if (!packed) {
        uint32_t* at = take_Words(2 * n);
        std::memcpy(at, cells, n * sizeof(Coordinates));
        list.set_View(reinterpret_cast<Coordinates const*>(at), n);
        return;
    }
    uint32_t* at = take_Words(n + 1);
    at[0] = static_cast<uint32_t>(cells[0].row);
    at[1] = static_cast<uint32_t>(cells[0].col);
    for (std::size_t i = 1; i < n; ++i)
        at[i + 1] = CEdgeCellList::pack(cells[0], cells[i]);
    list.set_PackedView(at, n);
}

void CPatchStore::release_EdgeCells() {
    for (uint32_t* words : m_CellBlocks)
        std::free(words);
    m_CellBlocks = std::vector<uint32_t*>();
    m_WordsFree = nullptr;
    m_WordsLeft = 0;
    m_BlockWords = 0;
}

void CPatchStore::join(CPatchStore&& other) {
    if (&other == this)
        return;
    m_PatchBlocks.insert(m_PatchBlocks.end(), other.m_PatchBlocks.begin(),
                         other.m_PatchBlocks.end());
    m_CellBlocks.insert(m_CellBlocks.end(), other.m_CellBlocks.begin(), other.m_CellBlocks.end());
    m_PatchCount += other.m_PatchCount;
    other.forget();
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
    std::size_t const n = patches.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A class's records lie apart in memory.
        PrefetchAhead(patches, i, n);
        CPatch const* p = patches[i];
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
    int64_t const h = map.h - 2;
    if (!mark_patch(*this, layer, k, map, s, true))
        throw std::runtime_error("Memory allocation error in GYRATE routine");
    s.marked = this;
    double const half = n * 0.5;
    double const x = median_position(s.cols, half);
    double const y = median_position(s.rows, half);
    // Row-major over the box, offsets from its first column and row.
    double sum = 0.0;
    for (int64_t j = 0; j < h; ++j) {
        uint8_t const* row = map.bits.data() + (j + 1) * map.w + 1;
        double const dy = static_cast<double>(j) + 0.5 - y;
        // Columns outside the patch's own on this row hold none of its cells.
        int64_t const last = s.last[static_cast<std::size_t>(j + 1)] - 1;
        for (int64_t i = s.first[static_cast<std::size_t>(j + 1)] - 1; i <= last; ++i) {
            if (!(row[i] & kPatch))
                continue;
            double dx = static_cast<double>(i) + 0.5 - x;
            double d2 = dx * dx + dy * dy;
            if (d2 >= 0.0001)
                sum += std::sqrt(d2);
        }
    }
    return sum / n;
}

namespace {

// Adds a side facing census index `v` to `sides`; the patch's own class counts nothing.
// A side of the own class adds 0 (its place may be a trailing zero of the list, which
// counts nothing).
inline void count_side(std::vector<int64_t>& sides, int32_t d, int32_t v) {
    std::size_t const k = static_cast<std::size_t>(v < 0 ? -static_cast<int64_t>(v) : v);
    std::size_t const at = 2 * k + (v < 0 ? 1 : 0);
    if (at >= sides.size())
        sides.resize(2 * k + 2, 0);
    sides[at] += static_cast<int64_t>(v != d);
}

// What a side facing census index `v` adds to a patch of class `d`: to its contrast (0 for
// the own class, which leaves a sum's bits as they are: no sum of these is -0.0), and to
// the contrast facing the background or the outside.
inline void side_contrast(int32_t d, int32_t v, CPairTable const& contrast,
                          CClassInfo const& distro, double& taken, double& border) {
    taken = v != d ? contrast.GetValue(d, v) : 0.0;
    border = v < 0 || distro.is_Background(v) ? taken : 0.0;
}

// The census indices a contrast row covers on either side of zero.
int32_t row_reach(CPairTable const& contrast, CClassInfo const& distro) {
    int32_t const n = contrast.idx_end() > 0 ? contrast.idx_end() : distro.idx_end();
    return std::max(n, 1);
}

} // namespace

CContrastRow::CContrastRow(int32_t cls, CPairTable const& contrast, CClassInfo const& distro) {
    int32_t const n = row_reach(contrast, distro);
    m_Offset = n - 1;
    m_Size = static_cast<uint32_t>(2 * n - 1);
    m_Values.resize(2 * static_cast<std::size_t>(m_Size));
    for (int32_t v = -(n - 1); v <= n - 1; ++v) {
        std::size_t const k = static_cast<std::size_t>(v + m_Offset);
        side_contrast(cls, v, contrast, distro, m_Values[2 * k], m_Values[2 * k + 1]);
    }
}

std::size_t CContrastRow::values_For(CPairTable const& contrast, CClassInfo const& distro) {
    return 2 * (2 * static_cast<std::size_t>(row_reach(contrast, distro)) - 1);
}

double CPatch::ComputeECON(CGridView const& layer, CPairTable const& contrast,
                           double default_contrast, CClassInfo const& distro,
                           std::vector<int64_t>* sides, CContrastRow const* row) {
    // Summed in a local: through the member every addition would wait for the last store.
    double econ = 0.0;
    double border = 0.0;
    int32_t const d = m_Class;
    // The class's row answers without the branch on whether the side faces the own class,
    // which the data makes a toss-up; a value beyond it, or no row, asks the table.
    auto add = [&](int32_t v) __attribute__((always_inline)) {
        double taken, faced;
        if (!row || !row->find(v, taken, faced))
            side_contrast(d, v, contrast, distro, taken, faced);
        econ += taken;
        border += faced;
        if (sides)
            count_side(*sides, d, v);
    };
    if (sides_inside(*this, layer)) {
        std::ptrdiff_t const cols = layer.cols;
        std::ptrdiff_t const step[4] = {-cols, 1, cols, -1};
        for (Coordinates const& e : EdgeCells) {
            int32_t const* at = layer.cells + static_cast<std::ptrdiff_t>(e.row) * cols + e.col;
            add(at[step[0]]);
            add(at[step[1]]);
            add(at[step[2]]);
            add(at[step[3]]);
        }
        ECON = econ;
        return border;
    }
    for (Coordinates const& e : EdgeCells) {
        for (int32_t i = 0; i < 4; ++i) {
            int32_t r = e.row + neighborRow[i];
            int32_t c = e.col + neighborCol[i];
            if (!layer.is_WithinBorders(r, c)) {
                econ += 1.0;
                border += default_contrast;
                continue;
            }
            add(layer.get_Cell(r, c));
        }
    }
    ECON = econ;
    return border;
}

void CPatch::CountSides(CGridView const& layer, std::vector<int64_t>& sides) const {
    int32_t const d = m_Class;
    if (sides_inside(*this, layer)) {
        std::ptrdiff_t const cols = layer.cols;
        for (Coordinates const& e : EdgeCells) {
            int32_t const* at = layer.cells + static_cast<std::ptrdiff_t>(e.row) * cols + e.col;
            count_side(sides, d, at[-cols]);
            count_side(sides, d, at[1]);
            count_side(sides, d, at[cols]);
            count_side(sides, d, at[-1]);
        }
        return;
    }
    for (Coordinates const& e : EdgeCells)
        for (int32_t i = 0; i < 4; ++i) {
            int32_t const r = e.row + neighborRow[i];
            int32_t const c = e.col + neighborCol[i];
            if (layer.is_WithinBorders(r, c))
                count_side(sides, d, layer.get_Cell(r, c));
        }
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
    double const s = layer.cell_size;
    DepthRow const depths = depth_row(m_Class, edge_depth, s);
    // Each cell then loses itself to the cell of another class beside it.
    if (depths.at_least_one && edge_cells_alone(*this, layer))
        return true;
    BoxMap map(*this, sc.bits);
    CPointStack& stack = sc.stack;
    if (!filled && !mark_patch(*this, layer, k, map, sc, false))
        throw std::runtime_error(
            "Memory allocation error in CORE routine (A : " + std::to_string(stack.Size()) + ")");

    // No bordering cell lies farther than this from a cell of the patch: a radius that
    // reaches it erodes the whole patch, and no mask of that size is needed.
    double const bw = static_cast<double>(map.w - 2), bh = static_cast<double>(map.h - 2);
    double const reach = std::sqrt(bw * bw + bh * bh) + 1.0;
    uint8_t* const bits = map.bits.data();
    int64_t const w = map.w;
    // Every cell beside the patch (four sides, inside the layer) of another class erodes
    // the cells within its class's depth; each is applied once, and as the erosion is the
    // union of the masks their order does not matter.
    bool any = false;
    bool eroded_all = false;
    int32_t last = 0;
    CBoxScratch::Mask const* mask = nullptr;
    // The cells the erosion leaves, when known before the areas are counted.
    double left = -1.0;
    if (depths.plus && sides_inside(*this, layer)) {
        left = CellCount - static_cast<double>(EdgeCells.size());
        // A cell and its four sides: the cells of the patch beside another cell are its
        // edge cells, and no others are eroded.
        for (Coordinates const& e : EdgeCells) {
            uint8_t& b = bits[map.index(e.row, e.col)];
            b = static_cast<uint8_t>(b & ~kPatch);
        }
        any = !EdgeCells.empty();
    } else {
        try {
            for (Coordinates const& e : EdgeCells) {
                for (int32_t i = 0; i < 4 && !eroded_all; ++i) {
                    int32_t const r = e.row + neighborRow[i];
                    int32_t const c = e.col + neighborCol[i];
                    uint8_t& seen = bits[map.index(r, c)];
                    if ((seen & (kCell | kListed)) || !layer.is_WithinBorders(r, c))
                        continue;
                    // A cell beside the patch and not in it is of another class; its class
                    // matters only when the depth does.
                    int32_t v = last;
                    if (!depths.uniform) {
                        v = layer.get_Cell(r, c);
                        if (v == m_Class)
                            continue;
                    }
                    seen = static_cast<uint8_t>(seen | kListed);
                    if (!any || v != last) {
                        double const radius =
                            depths.uniform ? depths.first : edge_depth.GetValue(m_Class, v) / s;
                        if (radius >= reach) {
                            eroded_all = true;
                            break;
                        }
                        mask = &mask_of(sc, radius);
                        last = v;
                    }
                    any = true;
                    int64_t const f = mask->half;
                    if (f < 0)
                        continue;
                    int64_t const* spans = sc.spans.data() + mask->first + f;
                    int64_t const y = static_cast<int64_t>(r) - map.y0;
                    int64_t const x = static_cast<int64_t>(c) - map.x0;
                    int64_t const dy_lo = std::max<int64_t>(-f, -y);
                    int64_t const dy_hi = std::min<int64_t>(f, map.h - 1 - y);
                    for (int64_t dy = dy_lo; dy <= dy_hi; ++dy) {
                        int64_t const half = spans[dy];
                        if (half < 0)
                            continue;
                        int64_t const x_lo = std::max<int64_t>(x - half, 0);
                        int64_t const x_hi = std::min<int64_t>(x + half, w - 1);
                        uint8_t* row = bits + (y + dy) * w;
                        for (int64_t xx = x_lo; xx <= x_hi; ++xx)
                            row[xx] = static_cast<uint8_t>(row[xx] & ~kPatch);
                    }
                }
                if (eroded_all)
                    break;
            }
        } catch (std::bad_alloc const&) {
            throw std::runtime_error("Memory allocation error in CORE routine (D)");
        }
    }
    if (!any && !eroded_all)
        throw std::runtime_error("Memory allocation error in CORE routine (B)");
    if (eroded_all)
        return true;

    // Core areas in the order of their first cell, row by row.
    auto member = [&](int32_t r, int64_t x) { return (bits[r * w + x] & kPatch) != 0; };
    double count = 0.0;
    auto take = [&](int32_t r, int64_t lo, int64_t hi) {
        uint8_t* row = bits + static_cast<int64_t>(r) * w;
        for (int64_t x = lo; x <= hi; ++x)
            row[x] = static_cast<uint8_t>(row[x] & ~kPatch);
        count += static_cast<double>(hi - lo + 1);
    };
    for (int64_t j = 1; j + 1 < map.h; ++j) {
        int64_t const last = sc.last[static_cast<std::size_t>(j)];
        for (int64_t i = sc.first[static_cast<std::size_t>(j)]; i <= last; ++i) {
            if (!(bits[j * w + i] & kPatch))
                continue;
            count = 0.0;
            if (!fill_runs(map, static_cast<int32_t>(j), static_cast<int32_t>(i), k, stack, member,
                           take))
                throw std::runtime_error("Memory allocation error in CORE routine (E)");
            CoreAreas.push_back(count);
            CORE += count;
            if (CORE > CellCount)
                throw std::runtime_error("Unexpected error in CORE routine");
            if (CORE == left)
                return true;
        }
    }
    return true;
}

namespace {
double circle_measure(double cells, int64_t diameter2) {
    return 1.0 - cells * 4.0 / (static_cast<double>(diameter2) * 3.1415);
}
} // namespace

void CPatch::ComputeCIRCUM(CHullScratch* scratch) {
    CIRCUM = 0.0;
    if (EdgeCells.size() < 2)
        return;
    CHullScratch local;
    CIRCUM =
        circle_measure(CellCount, CircumscribingDiameter2(EdgeCells, scratch ? *scratch : local));
}

void CPatch::ComputeCIRCUM(CBoxScratch& sc) {
    if (sc.rows_of != this || EdgeCells.size() < 2) {
        ComputeCIRCUM(&sc.hull);
        return;
    }
    // The first and last cell of the patch on a row are edge cells (their outer side
    // faces another cell), so the marking's columns are those of the edge cells.
    CHullScratch& h = sc.hull;
    std::size_t const n = static_cast<std::size_t>(static_cast<int64_t>(MaxY) - MinY + 1);
    h.lo.resize(n);
    h.hi.resize(n);
    int64_t const x0 = static_cast<int64_t>(MinX) - 1;
    for (std::size_t r = 0; r < n; ++r) {
        int64_t const lo = sc.first[r + 1], hi = sc.last[r + 1];
        bool const cells = lo <= hi;
        h.lo[r] = cells ? static_cast<int32_t>(lo + x0) : std::numeric_limits<int32_t>::max();
        h.hi[r] = cells ? static_cast<int32_t>(hi + x0) : std::numeric_limits<int32_t>::min();
    }
    CIRCUM = circle_measure(CellCount, CircumscribingDiameter2(MinY, h));
}

} // namespace qtr
