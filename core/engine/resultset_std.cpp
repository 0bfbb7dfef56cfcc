#include "core/engine/resultset_std.h"

#include "core/engine/fixed_format.h"
#include "core/engine/out_files.h"
#include "core/metrics/metrics.h"
#include "core/services/parallel.h"
#include "core/services/wide_narrow.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace qtr {

namespace {

wchar_t const* const SEPARATOR = L" , ";
std::size_t const SEPARATOR_SIZE = 3;

bool usable(std::wostream& s) {
    if (!s.good())
        return false;
    if (auto* file = dynamic_cast<CResultStream*>(&s))
        return file->is_open();
    if (auto* file = dynamic_cast<std::wofstream*>(&s))
        return file->is_open();
    return true;
}

// A line end that is flushed at once, as every row of the result files is.
void end_Line(std::wostream& s) {
    s << L'\n' << std::flush;
}

constexpr std::size_t kSpillBytes = std::size_t(32) << 20;

// An unnamed file under TMPDIR (or /tmp) that vanishes with its descriptor; -1 when none
// can be made.
int open_SpillFile() {
    char const* const env = std::getenv("TMPDIR");
    std::string const folder = env && *env ? env : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // A file system without unnamed files: a named one, removed at once.
    std::string name = folder + "/qtr_results_XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

// The whole of `bytes` by pwrite or pread at `offset`; false on a failed or short transfer.
bool transfer_All(int fd, char* data, std::size_t bytes, std::uint64_t offset, bool writing) {
    while (bytes > 0) {
        ssize_t const n = writing ? ::pwrite(fd, data, bytes, static_cast<off_t>(offset))
                                  : ::pread(fd, data, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// While any spill write runs a write past the file-size limit fails instead of killing
// the process; the signal's disposition is the process's, shared by the writes under way.
class CIgnoreFileSize {
public:
    CIgnoreFileSize() {
        std::lock_guard<std::mutex> const lock(mutex());
        if (users()++ == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, &old());
        }
    }
    ~CIgnoreFileSize() {
        std::lock_guard<std::mutex> const lock(mutex());
        if (--users() == 0)
            ::sigaction(SIGXFSZ, &old(), nullptr);
    }
    CIgnoreFileSize(CIgnoreFileSize const&) = delete;
    CIgnoreFileSize& operator=(CIgnoreFileSize const&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int& users() {
        static int n = 0;
        return n;
    }
    static struct sigaction& old() {
        static struct sigaction o {};
        return o;
    }
};

} // namespace

std::size_t default_SpillBytes() {
    char const* const env = std::getenv("QTR_RESULT_SPILL");
    if (env && *env) {
        char* end = nullptr;
        unsigned long long const bytes = std::strtoull(env, &end, 10);
        if (*end == '\0')
            return static_cast<std::size_t>(bytes);
    }
    return kSpillBytes;
}

CResultsetSTD::CResultsetSTD(int run_id, std::wstring source_name)
    : CResultsetSTD(run_id, std::move(source_name), default_SpillBytes()) {}

CResultsetSTD::CResultsetSTD(int run_id, std::wstring source_name, std::size_t spill_bytes)
    : m_SpillValues(spill_bytes == 0 ? 0 : std::max<std::size_t>(1, spill_bytes / sizeof(double))),
      m_RunID(run_id), m_SourceName(std::move(source_name)) {
    m_LayoutIds.emplace(std::make_pair(std::vector<int>(), std::vector<unsigned char>()), 0u);
}

namespace {

// Values the pool's blocks hold: the first is small, as runs on tiles and points keep
// thousands of small sets; each next one twice the last up to the largest. A row longer
// than a block gets a block of its own size.
constexpr std::size_t kFirstBlockValues = 64;
constexpr std::size_t kBlockValues = std::size_t(1) << 16;
// Blocks of the largest size that go to the spill file at once, and the writes of them
// that may be under way before rows wait for the oldest.
constexpr std::size_t kSpillBatch = 4;
constexpr std::size_t kSpillWrites = 4;

} // namespace

CResultsetSTD::~CResultsetSTD() {
    finish_Spill();
    if (m_SpillFd >= 0)
        ::close(m_SpillFd);
}

void CResultsetSTD::spill_Blocks() {
    // The last block stays: rows are written there.
    std::size_t const last = m_Blocks.size() - 1;
    if (m_SpilledBlocks >= last)
        return;
    // Blocks of the largest size go a few at a time, so that a thread is not started for
    // each; a write under way is not waited for before that.
    if (m_BlockSize == kBlockValues && last - m_SpilledBlocks < kSpillBatch)
        return;
    // Small sets wait for each write before the next, so that a failed one shows at once.
    if (!finish_Spill(m_BlockSize == kBlockValues ? kSpillWrites - 1 : 0))
        throw std::bad_alloc();
    if (m_SpillFd < 0) {
        m_SpillFd = open_SpillFile();
        if (m_SpillFd < 0)
            throw std::bad_alloc();
    }
    m_SpillOffsets.resize(m_Blocks.size(), 0);
    // The blocks go to the file on a thread of their own while rows fill the last block;
    // they stay in memory until they are written.
    struct Write {
        double const* values;
        std::size_t bytes;
        std::uint64_t offset;
    };
    std::vector<Write> writes;
    std::vector<std::unique_ptr<double[]>> blocks;
    for (std::size_t b = m_SpilledBlocks; b < last; ++b) {
        std::size_t const bytes = m_BlockFill[b] * sizeof(double);
        writes.push_back({m_Blocks[b].get(), bytes, m_SpillEnd});
        m_SpillOffsets[b] = m_SpillEnd;
        m_SpillEnd += bytes;
        blocks.push_back(std::move(m_Blocks[b]));
    }
    m_SpilledBlocks = last;
    int const fd = m_SpillFd;
    std::atomic<bool>* const failed = &m_SpillFailed;
    // One write after the other: writes side by side only contend for the file.
    std::shared_future<bool> before;
    if (!m_SpillWrites.empty())
        before = m_SpillWrites.back().first;
    auto write = [fd, writes, failed, before] {
        if (before.valid() && !before.get())
            return false;
        CIgnoreFileSize const ignore;
        for (Write const& w : writes)
            if (!transfer_All(fd, reinterpret_cast<char*>(const_cast<double*>(w.values)), w.bytes,
                              w.offset, true)) {
                failed->store(true);
                return false;
            }
        return true;
    };
    try {
        m_SpillWrites.emplace_back(std::async(std::launch::async, write).share(),
                                   std::move(blocks));
    } catch (std::system_error const&) {
        // No thread to spare: written here, after those under way.
        if (!finish_Spill() || !write())
            m_SpillBroken = true;
    }
    if (m_SpillBroken)
        throw std::bad_alloc();
}

bool CResultsetSTD::finish_Spill(std::size_t left) const {
    while (!m_SpillWrites.empty()) {
        auto& oldest = m_SpillWrites.front().first;
        if (m_SpillWrites.size() <= left &&
            oldest.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            break;
        bool ok = false;
        try {
            ok = oldest.get();
        } catch (...) {
        }
        if (!ok)
            m_SpillBroken = true;
        m_SpillWrites.pop_front();
    }
    if (m_SpillFailed.load(std::memory_order_relaxed))
        m_SpillBroken = true;
    return !m_SpillBroken;
}

bool CResultsetSTD::read_Spilled(std::uint64_t start, std::size_t count, double* to) const {
    if (m_SpillBroken)
        return false;
    std::uint64_t const offset =
        m_SpillOffsets[start >> 32] + (start & 0xFFFFFFFFu) * sizeof(double);
    return transfer_All(m_SpillFd, reinterpret_cast<char*>(to), count * sizeof(double), offset,
                        false);
}

double CResultsetSTD::value_At(ClassRows const& rows, std::uint32_t row, std::size_t pos) const {
    std::uint64_t const start = rows.start(row);
    if (!is_Spilled(start))
        return values_At(start)[pos];
    double value = 0.0;
    if (!read_Spilled(start + pos, 1, &value))
        throw std::bad_alloc();
    return value;
}

std::uint32_t CResultsetSTD::layout_Of(std::vector<int> const& metrics,
                                       std::vector<unsigned char> const& types) {
    auto const id = static_cast<std::uint32_t>(m_Layouts.size());
    auto const ins = m_LayoutIds.emplace(std::make_pair(metrics, types), id);
    if (ins.second) {
        Layout n;
        n.metrics = metrics;
        n.types = types;
        m_Layouts.push_back(std::move(n));
    }
    return ins.first->second;
}

std::uint32_t CResultsetSTD::next_Layout(std::uint32_t from, int metric, int type) {
    {
        Layout const& l = m_Layouts[from];
        if (l.next_type == type && l.next_metric == metric)
            return l.next;
    }
    auto const key = std::make_tuple(from, metric, type);
    auto found = m_Next.find(key);
    std::uint32_t to = 0;
    if (found != m_Next.end()) {
        to = found->second;
    } else {
        Layout const& l = m_Layouts[from];
        std::vector<int> metrics = l.metrics;
        std::vector<unsigned char> types = l.types;
        auto const it = std::lower_bound(metrics.begin(), metrics.end(), metric);
        auto const pos = it - metrics.begin();
        if (it != metrics.end() && *it == metric) {
            types[static_cast<std::size_t>(pos)] = static_cast<unsigned char>(type);
        } else {
            metrics.insert(it, metric);
            types.insert(types.begin() + pos, static_cast<unsigned char>(type));
        }
        to = layout_Of(metrics, types);
        m_Next.emplace(key, to);
    }
    Layout& l = m_Layouts[from];
    l.next_metric = metric;
    l.next_type = type;
    l.next = to;
    return to;
}

std::uint32_t CResultsetSTD::ClassRows::find(int patch) const {
    if (patch == -1)
        return has_class_row ? kClassRow : kNoRow;
    if (index) {
        auto const it = index->find(patch);
        return it == index->end() ? kNoRow : it->second;
    }
    if (keys.empty() || patch > keys.back())
        return kNoRow;
    auto const it = std::lower_bound(keys.begin(), keys.end(), patch);
    return it != keys.end() && *it == patch ? static_cast<std::uint32_t>(it - keys.begin())
                                            : kNoRow;
}

template <typename F> void CResultsetSTD::ClassRows::for_Rows(F f) const {
    bool class_done = !has_class_row;
    auto visit = [&](int key, std::uint32_t row) {
        if (!class_done && key > -1) {
            f(-1, kClassRow);
            class_done = true;
        }
        f(key, row);
    };
    if (index) {
        for (auto const& entry : *index)
            visit(entry.first, entry.second);
    } else {
        for (std::size_t k = 0; k < keys.size(); ++k)
            visit(keys[k], static_cast<std::uint32_t>(k));
    }
    if (!class_done)
        f(-1, kClassRow);
}

void CResultsetSTD::open_Row(int cls, int patch) {
    ClassRows& rows = m_Results[cls];
    std::uint32_t row = rows.find(patch);
    if (row == kNoRow) {
        if (patch == -1) {
            // Class and landscape rows follow the patch rows: those lost on their way to the
            // spill file fail the run here at the latest.
            if (!finish_Spill())
                throw std::bad_alloc();
            rows.has_class_row = true;
            row = kClassRow;
        } else {
            row = static_cast<std::uint32_t>(rows.keys.size());
            if (!rows.index && !rows.keys.empty() && patch < rows.keys.back()) {
                rows.index = std::make_unique<std::map<int, std::uint32_t>>();
                for (std::size_t k = 0; k < rows.keys.size(); ++k)
                    rows.index->emplace(rows.keys[k], static_cast<std::uint32_t>(k));
            }
            if (rows.index)
                rows.index->emplace(patch, row);
            rows.keys.push_back(patch);
            rows.layouts.push_back(0);
            rows.starts.push_back(0);
        }
        // No values yet: the row starts where the pool ends.
        rows.start(row) = m_Blocks.empty()
                              ? 0
                              : (static_cast<std::uint64_t>(m_Blocks.size() - 1) << 32) |
                                    static_cast<std::uint64_t>(m_BlockUsed);
    }
    m_OpenRows = &rows;
    m_OpenRow = row;
    m_OpenClass = cls;
    m_OpenPatch = patch;
}

bool CResultsetSTD::make_Block(std::size_t count) {
    if (!m_Blocks.empty() && m_BlockUsed + count <= m_BlockSize)
        return false;
    m_BlockSize = std::max(
        m_Blocks.empty() ? kFirstBlockValues : std::min(kBlockValues, m_BlockSize * 2), count);
    if (!m_Blocks.empty())
        m_BlockFill.back() = static_cast<std::uint32_t>(m_BlockUsed);
    m_Blocks.push_back(std::make_unique<double[]>(m_BlockSize));
    m_BlockFill.push_back(0);
    m_PoolValues += m_BlockSize;
    m_BlockUsed = 0;
    return true;
}

void CResultsetSTD::make_Room(ClassRows& rows, std::uint32_t row, std::size_t count) {
    std::size_t const have = size_Of(rows, row);
    std::uint64_t const start = rows.start(row);
    bool const at_end = !m_Blocks.empty() && (start >> 32) == m_Blocks.size() - 1 &&
                        (start & 0xFFFFFFFFu) + have == m_BlockUsed;
    if (at_end && (start & 0xFFFFFFFFu) + count <= m_BlockSize) {
        m_BlockUsed = (start & 0xFFFFFFFFu) + count;
        return;
    }
    bool const pushed = make_Block(count);
    std::uint64_t const moved = (static_cast<std::uint64_t>(m_Blocks.size() - 1) << 32) |
                                static_cast<std::uint64_t>(m_BlockUsed);
    if (have > 0) {
        if (!is_Spilled(start))
            std::copy_n(values_At(start), have, values_At(moved));
        else if (!finish_Spill() || !read_Spilled(start, have, values_At(moved)))
            throw std::bad_alloc();
    }
    rows.start(row) = moved;
    m_BlockUsed += count;
    if (pushed && m_SpillValues > 0 && m_PoolValues > m_SpillValues)
        spill_Blocks();
}

void CResultsetSTD::store(int cls, int patch, int metric, int type, double value) {
    // Rows lost on their way to the spill file fail like an allocation, as soon as seen.
    if (m_SpillFailed.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    // A row's values mostly come one after the other: the open row needs no lookup.
    if (!m_OpenRows || cls != m_OpenClass || patch != m_OpenPatch)
        open_Row(cls, patch);
    ClassRows& rows = *m_OpenRows;
    std::uint32_t const row = m_OpenRow;
    // A row written again after its block was spilled comes back to the pool's end.
    if (is_Spilled(rows.start(row)))
        make_Room(rows, row, size_Of(rows, row));
    std::uint32_t const layout = rows.layout(row);
    std::size_t pos = 0;
    bool present = false;
    std::size_t n = 0;
    {
        Layout const& l = m_Layouts[layout];
        n = l.metrics.size();
        // Metrics mostly arrive in ascending order, each past the row's last one.
        auto const it = n > 0 && metric > l.metrics.back()
                            ? l.metrics.end()
                            : std::lower_bound(l.metrics.begin(), l.metrics.end(), metric);
        pos = static_cast<std::size_t>(it - l.metrics.begin());
        present = it != l.metrics.end() && *it == metric;
        if (present && l.types[pos] == type) {
            values_At(rows.start(row))[pos] = value;
            reg_MetricLevel(cls, patch);
            return;
        }
    }
    if (!present)
        make_Room(rows, row, n + 1);
    rows.layout(row) = next_Layout(layout, metric, type);
    double* values = values_At(rows.start(row));
    if (!present)
        std::copy_backward(values + pos, values + n, values + n + 1);
    values[pos] = value;
    reg_MetricLevel(cls, patch);
}

double* CResultsetSTD::append_Row(ClassRows& rows, int patch, std::uint32_t layout,
                                  std::size_t count) {
    bool const pushed = make_Block(count);
    std::uint64_t const start = (static_cast<std::uint64_t>(m_Blocks.size() - 1) << 32) |
                                static_cast<std::uint64_t>(m_BlockUsed);
    m_BlockUsed += count;
    rows.keys.push_back(patch);
    rows.layouts.push_back(layout);
    rows.starts.push_back(start);
    if (pushed && m_SpillValues > 0 && m_PoolValues > m_SpillValues)
        spill_Blocks();
    return values_At(start);
}

void CResultsetSTD::add_res_rows(CResultRows const& block) {
    static_assert(int(kindReal) == int(RESULT_REAL) && int(kindText) == int(RESULT_TEXT) &&
                      int(kindInteger) == int(RESULT_INTEGER) && int(kindNone) == int(RESULT_NONE),
                  "row kinds are result types");
    std::size_t const n = block.metrics.size();
    if (n == 0 || block.size() == 0)
        return;
    // A row keeps its values by ascending metric.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return block.metrics[a] < block.metrics[b];
    });
    std::vector<int> metrics(n);
    for (std::size_t k = 0; k < n; ++k)
        metrics[k] = block.metrics[order[k]];
    if (std::adjacent_find(metrics.begin(), metrics.end()) != metrics.end()) {
        // A metric written twice in a row: the later value replaces the earlier one.
        IResultSink::add_res_rows(block);
        return;
    }
    if (m_SpillFailed.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    int const cls = block.cls;
    ClassRows& rows = m_Results[cls];
    std::vector<unsigned char> types(n), last;
    std::uint32_t layout = 0;
    for (std::size_t r = 0; r < block.size(); ++r) {
        int const patch = block.patches[r];
        unsigned char const* kinds = block.kinds.data() + r * n;
        double const* values = block.values.data() + r * n;
        bool const after_all =
            patch != -1 && !rows.index && (rows.keys.empty() || patch > rows.keys.back());
        if (!after_all) {
            // A row the set holds already, or one before others of its class.
            for (std::size_t k = 0; k < n; ++k)
                store(cls, patch, block.metrics[k], kinds[k], values[k]);
            continue;
        }
        for (std::size_t k = 0; k < n; ++k)
            types[k] = kinds[order[k]];
        if (last.empty() || types != last) {
            layout = layout_Of(metrics, types);
            last = types;
        }
        double* to = append_Row(rows, patch, layout, n);
        for (std::size_t k = 0; k < n; ++k)
            to[k] = values[order[k]];
        reg_MetricLevel(cls, patch);
    }
    // Later single values look their row up afresh.
    m_OpenRows = nullptr;
}

void CResultsetSTD::reg_MetricLevel(int cls, int patch) {
    if (cls > 0 && patch > 0)
        m_PatchLevel = true;
    else if (cls > 0 && patch < 0)
        m_ClassLevel = true;
    else if (cls < 0 && patch < 0)
        m_LandsLevel = true;
}

void CResultsetSTD::add_res_nop(int cls, int patch, int metric) {
    store(cls, patch, metric, RESULT_NONE, 0.0);
}

void CResultsetSTD::add_res_str(int cls, int patch, int metric, std::wstring const& text) {
    // Nothing calls this form; the text is kept as a registered text of its own.
    add_res_str(cls, patch, metric, reg_String(text));
}

void CResultsetSTD::add_res_str(int cls, int patch, int metric, int text_id) {
    store(cls, patch, metric, RESULT_TEXT, static_cast<double>(text_id));
}

void CResultsetSTD::add_res_dbl(int cls, int patch, int metric, double value) {
    store(cls, patch, metric, RESULT_REAL, value);
}

void CResultsetSTD::add_res_int(int cls, int patch, int metric, int value) {
    store(cls, patch, metric, RESULT_INTEGER, static_cast<double>(value));
}

int CResultsetSTD::reg_String(std::wstring const& text) {
    int const id = static_cast<int>(m_Texts.size());
    m_Texts[id] = text;
    return id;
}

void CResultsetSTD::append_Text(std::wstring& out, int type, double value) const {
    if (type == RESULT_TEXT) {
        // A text id never registered reads as the empty text.
        auto const it = m_Texts.find(static_cast<int>(value));
        append_Result(out, type, value, it == m_Texts.end() ? std::wstring() : it->second, -1);
    } else {
        append_Result(out, type, value, std::wstring(), -1);
    }
}

std::vector<int> CResultsetSTD::get_Classes() {
    std::vector<int> out;
    for (auto const& c : m_Results)
        if (c.first > 0)
            out.push_back(c.first);
    return out;
}

std::vector<int> CResultsetSTD::get_Patches(int cls) {
    std::vector<int> out;
    auto const c = m_Results.find(cls);
    if (c != m_Results.end())
        c->second.for_Rows([&out](int key, std::uint32_t) { out.push_back(key); });
    return out;
}

std::vector<int> CResultsetSTD::get_Metrics(int cls, int patch) {
    std::vector<int> out;
    auto const c = m_Results.find(cls);
    if (c == m_Results.end())
        return out;
    std::uint32_t const row = c->second.find(patch);
    if (row == kNoRow)
        return out;
    return m_Layouts[c->second.layout(row)].metrics;
}

std::wstring CResultsetSTD::get_Result(int cls, int patch, int metric) {
    try {
        finish_Spill();
        auto const c = m_Results.find(cls);
        if (c == m_Results.end())
            return L"R_ERR";
        std::uint32_t const row = c->second.find(patch);
        if (row == kNoRow)
            return L"R_ERR";
        auto const& metrics = m_Layouts[c->second.layout(row)].metrics;
        auto const m = std::lower_bound(metrics.begin(), metrics.end(), metric);
        if (m == metrics.end() || *m != metric)
            return L"R_ERR";
        auto const pos = static_cast<std::size_t>(m - metrics.begin());
        std::wstring text;
        append_Text(text, m_Layouts[c->second.layout(row)].types[pos],
                    value_At(c->second, row, pos));
        return text;
    } catch (...) {
        return L"ERR";
    }
}

bool CResultsetSTD::has_Level(int level) {
    switch (level) {
    case 2:
        return m_PatchLevel;
    case 3:
        return m_ClassLevel;
    case 4:
        return m_LandsLevel;
    default:
        return false;
    }
}

template <typename Pred> bool CResultsetSTD::gen_Header(std::wostream& out, Pred wanted) {
    if (!usable(out))
        return false;
    for (auto const& c : m_Results) {
        bool done = false;
        c.second.for_Rows([&](int key, std::uint32_t row) {
            auto const& metrics = m_Layouts[c.second.layout(row)].metrics;
            if (done || !wanted(c.first, key) || metrics.empty())
                return;
            wchar_t const* sep = L"";
            for (int metric : metrics) {
                out << sep << get_NameGUI(metric);
                sep = SEPARATOR;
            }
            end_Line(out);
            done = true;
        });
        if (done)
            return true;
    }
    return false;
}

bool CResultsetSTD::gen_PatchFileHEADER(std::wostream& out) {
    return gen_Header(out, [](int cls, int patch) { return cls != -1 && patch != -1; });
}

bool CResultsetSTD::gen_ClassFileHEADER(std::wostream& out) {
    return gen_Header(out, [](int cls, int patch) { return cls != -1 && patch == -1; });
}

bool CResultsetSTD::gen_LandsFileHEADER(std::wostream& out) {
    return gen_Header(out, [](int cls, int patch) { return cls == -1 && patch == -1; });
}

bool CResultsetSTD::export_ToTEXT(COutFiles& files, bool with_adj, bool headers) {
    bool ok = true;
    if (headers) {
        // A header that did not reach its file is a lost write like any row.
        if (gen_PatchFileHEADER(*files.m_Patch) && !files.m_Patch->good())
            ok = false;
        if (gen_ClassFileHEADER(*files.m_Class) && !files.m_Class->good())
            ok = false;
        if (gen_LandsFileHEADER(*files.m_Lands) && !files.m_Lands->good())
            ok = false;
    }
    std::wofstream none;
    std::wostream& adj =
        (with_adj && m_AdjMatrix) ? static_cast<std::wostream&>(*files.m_Adj) : none;
    if (!export_ToTEXT(adj, *files.m_Patch, *files.m_Patch, *files.m_Class, *files.m_Lands))
        ok = false;
    return ok;
}

double const* CResultsetSTD::row_Values(ClassRows const& rows, std::uint32_t row,
                                        SpillCache& cache) const {
    std::uint64_t const start = rows.start(row);
    if (!is_Spilled(start))
        return values_At(start);
    // Spilled rows are read back a block at a time: rows mostly lie in key order.
    std::size_t const block = static_cast<std::size_t>(start >> 32);
    if (block != cache.block) {
        cache.values.resize(m_BlockFill[block]);
        cache.block = static_cast<std::size_t>(-1);
        if (!read_Spilled(start & ~std::uint64_t(0xFFFFFFFFu), cache.values.size(),
                          cache.values.data()))
            return nullptr;
        cache.block = block;
    }
    return cache.values.data() + (start & 0xFFFFFFFFu);
}

namespace {

// Rows of one piece of the export; pieces are made up on the pool a window at a time and
// written in order, so the window bounds what waits in memory.
constexpr std::size_t kPieceRows = 512;
constexpr std::size_t kPiecesPerThread = 2;
// A machine of many threads makes up no more than this many pieces at once.
constexpr std::size_t kMostPieces = 64;
// Below this many rows threads cost more than they save.
constexpr std::size_t kParallelRows = 16384;

// A real or an integer as append_Result writes it, padded to 12, at `p`; nullptr for the
// rare values it leaves to append_Result (huge, not finite, integers out of range).
char* put_Number(char* p, int type, double value) {
    char buf[32];
    char const* first = buf;
    char const* last = nullptr;
    if (type == RESULT_REAL) {
        last = format_Fixed4(buf, value);
        if (!last)
            return nullptr;
        // A value that rounds to zero is zero, whatever side it came from.
        if (*first == '-' &&
            std::all_of(first + 1, last, [](char c) { return c == '0' || c == '.'; }))
            ++first;
    } else if (type == RESULT_INTEGER) {
        if (!(value > -2147483649.0 && value < 2147483648.0))
            return nullptr;
        last = std::to_chars(buf, buf + sizeof buf, static_cast<int>(value)).ptr;
    } else {
        return nullptr;
    }
    std::size_t const n = static_cast<std::size_t>(last - first);
    if (n < 12) {
        std::memset(p, ' ', 12);
        std::memcpy(p + 12 - n, first, n);
        return p + 12;
    }
    std::memcpy(p, first, n);
    return p + n;
}

} // namespace

void CResultsetSTD::append_RowBytes(std::string& out, unsigned char const* types,
                                    double const* values, std::size_t n,
                                    std::vector<std::string> const& texts) {
    static std::string const no_text;
    // Numbers are made up on the stack and appended a buffer at a time: growing the string
    // itself for each row would clear its room first.
    constexpr std::size_t kRoom = 2048;
    constexpr std::size_t kMost = kFixed4Max + SEPARATOR_SIZE;
    char buf[kRoom];
    char* p = buf;
    std::string slow;
    for (std::size_t k = 0; k < n; ++k) {
        if (p + kMost > buf + kRoom) {
            out.append(buf, static_cast<std::size_t>(p - buf));
            p = buf;
        }
        if (k) {
            std::memcpy(p, " , ", SEPARATOR_SIZE);
            p += SEPARATOR_SIZE;
        }
        if (char* const end = put_Number(p, types[k], values[k])) {
            p = end;
            continue;
        }
        char const* text = nullptr;
        std::size_t size = 0;
        if (types[k] == RESULT_TEXT) {
            auto const id = static_cast<std::size_t>(static_cast<int>(values[k]));
            if (id < texts.size())
                text = texts[id].data(), size = texts[id].size();
        } else if (types[k] == RESULT_NONE) {
            text = "N/A", size = 3;
        } else {
            slow.clear();
            try {
                append_Result(slow, types[k], values[k], no_text);
            } catch (...) {
                slow = "ERR";
            }
            text = slow.data(), size = slow.size();
        }
        if (size > static_cast<std::size_t>(buf + kRoom - p)) {
            out.append(buf, static_cast<std::size_t>(p - buf));
            out.append(text, size);
            p = buf;
        } else {
            if (size)
                std::memcpy(p, text, size);
            p += size;
        }
    }
    if (p == buf + kRoom) {
        out.append(buf, kRoom);
        p = buf;
    }
    *p++ = '\n';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

bool CResultsetSTD::export_Bytes(CResultStream* const outs[3], bool wrote[3]) const {
    // The registered texts encoded once; an id never registered reads as the empty text.
    std::vector<std::string> texts;
    if (!m_Texts.empty() && m_Texts.begin()->first >= 0) {
        texts.resize(static_cast<std::size_t>(m_Texts.rbegin()->first) + 1);
        for (auto const& t : m_Texts)
            texts[static_cast<std::size_t>(t.first)] = to_utf8_replacing(t.second);
    }
    std::size_t total = 0;
    for (auto const& c : m_Results)
        total += c.second.keys.size() + (c.second.has_class_row ? 1 : 0);
    unsigned const threads = total >= kParallelRows ? std::max(1u, get_ThreadCount()) : 1u;

    struct Row {
        ClassRows const* rows;
        std::uint32_t row;
        int dest;
    };
    struct Piece {
        std::string bytes;
        // Where the bytes of each destination end, in the order of the rows.
        std::vector<std::pair<int, std::size_t>> runs;
        bool lost = false;
    };
    std::size_t const per_window =
        threads == 1 ? 1 : std::min(kMostPieces, std::size_t(threads) * kPiecesPerThread);
    // On several threads the pieces of one window are written on a thread of their own
    // while the pool makes up the next window into the other set.
    std::vector<Piece> sets[2] = {std::vector<Piece>(per_window),
                                  std::vector<Piece>(threads == 1 ? 0 : per_window)};
    int set = 0;
    // Spilled blocks read back by each worker.
    std::vector<SpillCache> caches(threads);
    std::size_t const window_rows = per_window * kPieceRows;
    std::vector<Row> window;
    window.reserve(window_rows);
    std::atomic<bool> lost{false};

    auto make_Piece = [&](Piece& piece, SpillCache& cache, std::size_t from, std::size_t to) {
        piece.bytes.clear();
        piece.runs.clear();
        piece.lost = false;
        for (std::size_t i = from; i < to; ++i) {
            Row const& r = window[i];
            double const* values = row_Values(*r.rows, r.row, cache);
            if (!values) {
                // The rows before it are written; the export stops here.
                piece.lost = true;
                return;
            }
            auto const& layout = m_Layouts[r.rows->layout(r.row)];
            append_RowBytes(piece.bytes, layout.types.data(), values, layout.types.size(), texts);
            if (!piece.runs.empty() && piece.runs.back().first == r.dest)
                piece.runs.back().second = piece.bytes.size();
            else
                piece.runs.emplace_back(r.dest, piece.bytes.size());
        }
    };
    auto write_Pieces = [outs, &lost](std::vector<Piece> const& pieces, std::size_t count) {
        for (std::size_t k = 0; k < count && !lost; ++k) {
            std::size_t begin = 0;
            for (auto const& run : pieces[k].runs) {
                outs[run.first]->write_Bytes(pieces[k].bytes.data() + begin, run.second - begin);
                begin = run.second;
            }
            if (pieces[k].lost)
                lost = true;
        }
    };
    std::thread writer;
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable())
                t.join();
        }
    } join{writer};
    auto end_Window = [&] {
        std::vector<Piece>& pieces = sets[set];
        std::size_t const count = (window.size() + kPieceRows - 1) / kPieceRows;
        parallel_for(count, 1, threads, [&](std::size_t b, std::size_t e, unsigned worker) {
            for (std::size_t k = b; k < e; ++k)
                make_Piece(pieces[k], caches[worker], k * kPieceRows,
                           std::min(window.size(), (k + 1) * kPieceRows));
        });
        window.clear();
        if (writer.joinable())
            writer.join();
        if (lost)
            return;
        if (threads == 1) {
            write_Pieces(pieces, count);
            return;
        }
        try {
            writer = std::thread(write_Pieces, std::cref(pieces), count);
        } catch (std::system_error const&) {
            write_Pieces(pieces, count);
        }
        set = 1 - set;
    };

    for (auto const& c : m_Results) {
        c.second.for_Rows([&](int key, std::uint32_t row) {
            int const dest = key != -1 ? 0 : c.first != -1 ? 1 : 2;
            if (!outs[dest] || size_Of(c.second, row) == 0 || lost)
                return;
            wrote[dest] = true;
            window.push_back({&c.second, row, dest});
            if (window.size() == window_rows)
                end_Window();
        });
    }
    if (!window.empty() && !lost)
        end_Window();
    if (writer.joinable())
        writer.join();
    return !lost;
}

bool CResultsetSTD::export_ToTEXT(std::wostream& adj, std::wostream& /*cell*/, std::wostream& patch,
                                  std::wostream& cls, std::wostream& land) {
    bool const adj_ok = usable(adj) && m_AdjMatrix;
    if (adj_ok)
        adj << m_AdjMatrix->get_OutStr();
    // Rows still on their way to the spill file are there before any is read back.
    finish_Spill();
    std::wostream* const streams[3] = {usable(patch) ? &patch : nullptr,
                                       usable(cls) ? &cls : nullptr,
                                       usable(land) ? &land : nullptr};
    bool wrote[3] = {false, false, false};

    // Result files take their rows as UTF-8 bytes, made up without wide text; any other
    // stream as wide text.
    CResultStream* files[3] = {nullptr, nullptr, nullptr};
    bool all_files = true;
    for (int d = 0; d < 3; ++d)
        if (streams[d] && !(files[d] = dynamic_cast<CResultStream*>(streams[d])))
            all_files = false;

    bool read_ok = true;
    if (all_files) {
        read_ok = export_Bytes(files, wrote);
    } else {
        // Each row is made up in one buffer and written at once; the streams are flushed
        // at the end, where a lost write shows.
        SpillCache cache;
        std::wstring line;
        for (auto const& c : m_Results) {
            c.second.for_Rows([&](int key, std::uint32_t row) {
                int const dest = key != -1 ? 0 : c.first != -1 ? 1 : 2;
                std::size_t const n = size_Of(c.second, row);
                if (!streams[dest] || n == 0 || !read_ok)
                    return;
                double const* values = row_Values(c.second, row, cache);
                if (!values) {
                    read_ok = false;
                    return;
                }
                auto const& types = m_Layouts[c.second.layout(row)].types;
                wrote[dest] = true;
                line.clear();
                for (std::size_t k = 0; k < n; ++k) {
                    if (k)
                        line.append(SEPARATOR, SEPARATOR_SIZE);
                    std::size_t const mark = line.size();
                    try {
                        append_Text(line, types[k], values[k]);
                    } catch (...) {
                        line.resize(mark);
                        line += L"ERR";
                    }
                }
                line += L'\n';
                *streams[dest] << line;
            });
        }
    }

    // Rows the spill file lost are a lost write like any other.
    bool ok = read_ok;
    if (adj_ok) {
        adj.flush();
        ok = ok && adj.good();
    }
    for (int d = 0; d < 3; ++d)
        if (wrote[d]) {
            streams[d]->flush();
            ok = ok && streams[d]->good();
        }
    return ok;
}

std::shared_ptr<IResultsetSTD> Mk_ResultsetSTD(int run_id, std::wstring const& source_name) {
    return std::make_shared<CResultsetSTD>(run_id, source_name);
}

} // namespace qtr
