#pragma once

#include "core/analysis/adj_matrix.h"
#include "core/analysis/result_sink.h"
#include "core/engine/result.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qtr {

class COutFiles;
class CResultStream;

// The result set of one grid (or sample) of one run: every value under its three keys,
// the run number, the source name and the class adjacency matrix. Lookups never change
// the set.
class IResultsetSTD : public IResultSink {
public:
    virtual int get_RunID() = 0;
    virtual std::wstring get_SourceName() = 0;
    virtual std::shared_ptr<IAdjMatrix> get_AdjMatrix() = 0;
    virtual void reg_AdjMatrix(std::shared_ptr<IAdjMatrix> matrix) = 0;
    // Writes the set into the open files of `files`; headers only when `headers`. False
    // when a stream written to is not good after its flush.
    virtual bool export_ToTEXT(COutFiles& files, bool with_adj, bool headers) = 0;
    // Class keys above 0, ascending.
    virtual std::vector<int> get_Classes() = 0;
    // Patch keys of the class, ascending, -1 included when it has class values.
    virtual std::vector<int> get_Patches(int cls) = 0;
    virtual std::vector<int> get_Metrics(int cls, int patch) = 0;
    // The display text; "R_ERR" for a missing value, "ERR" when formatting fails.
    virtual std::wstring get_Result(int cls, int patch, int metric) = 0;
    // 2 patch, 3 class, 4 landscape; anything else false.
    virtual bool has_Level(int level) = 0;
    // The stream writer; the cell stream is never written.
    virtual bool export_ToTEXT(std::wostream& adj, std::wostream& cell, std::wostream& patch,
                               std::wostream& cls, std::wostream& land) = 0;
};

// Once its values pass `spill_bytes` (0: never), the set moves its filled value blocks to
// an unnamed temporary file under TMPDIR and reads them back from there, so that a run of
// millions of patches does not hold its patch rows in memory until the save. Writing
// that file fails like an allocation: std::bad_alloc.
class CResultsetSTD : public IResultsetSTD {
public:
    CResultsetSTD(int run_id, std::wstring source_name);
    CResultsetSTD(int run_id, std::wstring source_name, std::size_t spill_bytes);
    ~CResultsetSTD() override;
    CResultsetSTD(CResultsetSTD const&) = delete;
    CResultsetSTD& operator=(CResultsetSTD const&) = delete;

    void add_res_nop(int cls, int patch, int metric) override;
    void add_res_str(int cls, int patch, int metric, std::wstring const& text) override;
    void add_res_str(int cls, int patch, int metric, int text_id) override;
    void add_res_dbl(int cls, int patch, int metric, double value) override;
    void add_res_int(int cls, int patch, int metric, int value) override;
    int reg_String(std::wstring const& text) override;
    // Rows that come after every row of their class go straight to the end of the pool.
    void add_res_rows(CResultRows const& rows) override;

    int get_RunID() override { return m_RunID; }
    std::wstring get_SourceName() override { return m_SourceName; }
    std::shared_ptr<IAdjMatrix> get_AdjMatrix() override { return m_AdjMatrix; }
    void reg_AdjMatrix(std::shared_ptr<IAdjMatrix> matrix) override {
        m_AdjMatrix = std::move(matrix);
    }
    bool export_ToTEXT(COutFiles& files, bool with_adj, bool headers) override;
    std::vector<int> get_Classes() override;
    std::vector<int> get_Patches(int cls) override;
    std::vector<int> get_Metrics(int cls, int patch) override;
    std::wstring get_Result(int cls, int patch, int metric) override;
    bool has_Level(int level) override;
    bool export_ToTEXT(std::wostream& adj, std::wostream& cell, std::wostream& patch,
                       std::wostream& cls, std::wostream& land) override;

private:
    // Millions of patch rows share a few metric lists, so a row keeps only its values, in
    // the order of a shared layout (ascending metric ids with each value's type). A text
    // value holds its text id.
    struct Layout {
        std::vector<int> metrics;
        std::vector<unsigned char> types;
        // The last step taken from this layout: rows are mostly filled in the same order.
        int next_metric = 0;
        int next_type = 0;
        std::uint32_t next = 0;
    };
    static constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;
    static constexpr std::uint32_t kClassRow = 0xFFFFFFFEu;
    // The rows of one class key in flat arrays, 16 bytes a row beside its values in the
    // pool. Rows mostly arrive by ascending patch key; the first to arrive out of order
    // gives the class an index by key. The class row (patch key -1) has a slot of its own,
    // as it comes after the patch rows.
    struct ClassRows {
        std::vector<int> keys;
        std::vector<std::uint32_t> layouts;
        std::vector<std::uint64_t> starts;
        std::unique_ptr<std::map<int, std::uint32_t>> index;
        bool has_class_row = false;
        std::uint32_t class_layout = 0;
        std::uint64_t class_start = 0;

        std::uint32_t find(int patch) const;
        std::uint32_t& layout(std::uint32_t row) {
            return row == kClassRow ? class_layout : layouts[row];
        }
        std::uint32_t layout(std::uint32_t row) const {
            return row == kClassRow ? class_layout : layouts[row];
        }
        std::uint64_t& start(std::uint32_t row) {
            return row == kClassRow ? class_start : starts[row];
        }
        std::uint64_t start(std::uint32_t row) const {
            return row == kClassRow ? class_start : starts[row];
        }
        // Calls f(key, row) in ascending key order.
        template <typename F> void for_Rows(F f) const;
    };
    using ClassMap = std::map<int, ClassRows>;

    void store(int cls, int patch, int metric, int type, double value);
    // A new row at the end of the pool, with room for `count` values; their place.
    double* append_Row(ClassRows& rows, int patch, std::uint32_t layout, std::size_t count);
    // The layout of `metrics` (ascending, distinct) with `types`.
    std::uint32_t layout_Of(std::vector<int> const& metrics,
                            std::vector<unsigned char> const& types);
    void open_Row(int cls, int patch);
    // Room for `count` values of the row at the end of the pool, its values moved there
    // when they are elsewhere.
    void make_Room(ClassRows& rows, std::uint32_t row, std::size_t count);
    // A new last block when `count` values do not fit in the last one; whether it made one.
    bool make_Block(std::size_t count);
    bool is_Spilled(std::uint64_t start) const { return (start >> 32) < m_SpilledBlocks; }
    // Every block but the last to the spill file; std::bad_alloc when that or an earlier
    // spill failed.
    void spill_Blocks();
    // Waits for the spill writes under way until at most `left` are, the finished ones
    // taken off as well; false once a spill failed.
    bool finish_Spill(std::size_t left = 0) const;
    // `count` values of a spilled row, from `start` on; false when the file fails.
    bool read_Spilled(std::uint64_t start, std::size_t count, double* to) const;
    double value_At(ClassRows const& rows, std::uint32_t row, std::size_t pos) const;
    double* values_At(std::uint64_t start) {
        return m_Blocks[start >> 32].get() + (start & 0xFFFFFFFFu);
    }
    double const* values_At(std::uint64_t start) const {
        return m_Blocks[start >> 32].get() + (start & 0xFFFFFFFFu);
    }
    std::size_t size_Of(ClassRows const& rows, std::uint32_t row) const {
        return m_Layouts[rows.layout(row)].metrics.size();
    }
    // The layout that adds (metric, type) to `from`, or sets the type where the metric is.
    std::uint32_t next_Layout(std::uint32_t from, int metric, int type);
    // Spilled values read back, one block at a time.
    struct SpillCache {
        std::vector<double> values;
        std::size_t block = static_cast<std::size_t>(-1);
    };
    // The values of a row; nullptr when the spill file fails.
    double const* row_Values(ClassRows const& rows, std::uint32_t row, SpillCache& cache) const;
    // The row's text as a result file holds it, with its line end, appended to `out`;
    // `texts` are the registered texts in UTF-8 by id.
    static void append_RowBytes(std::string& out, unsigned char const* types, double const* values,
                                std::size_t n, std::vector<std::string> const& texts);
    // Writes the rows of patch, class and landscape (outs[0..2], null: not written), large
    // sets made up in pieces on the pool, and marks the streams written to; false when the
    // spill file fails.
    bool export_Bytes(CResultStream* const outs[3], bool wrote[3]) const;
    // The display text of a value of the given type, appended to `out`.
    void append_Text(std::wstring& out, int type, double value) const;
    void reg_MetricLevel(int cls, int patch);
    // The captions of the first entry meeting `wanted`, as one header line.
    // Each answers whether it wrote a line.
    template <typename Pred> bool gen_Header(std::wostream& out, Pred wanted);
    bool gen_PatchFileHEADER(std::wostream& out);
    bool gen_ClassFileHEADER(std::wostream& out);
    bool gen_LandsFileHEADER(std::wostream& out);

    std::vector<Layout> m_Layouts{Layout()};
    std::map<std::tuple<std::uint32_t, int, int>, std::uint32_t> m_Next;
    std::map<std::pair<std::vector<int>, std::vector<unsigned char>>, std::uint32_t> m_LayoutIds;
    // The values of every row in blocks that never move; a row's values are contiguous.
    std::vector<std::unique_ptr<double[]>> m_Blocks;
    std::size_t m_BlockSize = 0;
    std::size_t m_BlockUsed = 0;
    // Values used in each block; the last one's count is m_BlockUsed.
    std::vector<std::uint32_t> m_BlockFill;
    std::size_t m_PoolValues = 0;
    // Blocks [0, m_SpilledBlocks) are in the spill file, each at its offset.
    std::size_t m_SpillValues = 0;
    std::size_t m_SpilledBlocks = 0;
    std::vector<std::uint64_t> m_SpillOffsets;
    std::uint64_t m_SpillEnd = 0;
    int m_SpillFd = -1;
    // The writes to the spill file under way, oldest first, with the blocks they write.
    mutable std::deque<std::pair<std::shared_future<bool>, std::vector<std::unique_ptr<double[]>>>>
        m_SpillWrites;
    mutable bool m_SpillBroken = false;
    std::atomic<bool> m_SpillFailed{false};
    // The row written last.
    ClassRows* m_OpenRows = nullptr;
    std::uint32_t m_OpenRow = kNoRow;
    int m_OpenClass = 0;
    int m_OpenPatch = 0;
    ClassMap m_Results;
    std::shared_ptr<IAdjMatrix> m_AdjMatrix;
    int m_RunID;
    std::wstring m_SourceName;
    std::map<int, std::wstring> m_Texts;
    bool m_PatchLevel = false;
    bool m_ClassLevel = false;
    bool m_LandsLevel = false;
};

using ResultSets = std::vector<std::shared_ptr<IResultsetSTD>>;

// The bytes of values a result set holds before it spills: 32 MiB, or the test and
// benchmark switch QTR_RESULT_SPILL (bytes; 0 never spills).
std::size_t default_SpillBytes();

std::shared_ptr<IResultsetSTD> Mk_ResultsetSTD(int run_id, std::wstring const& source_name);

} // namespace qtr
