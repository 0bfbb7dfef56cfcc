/*
 * Splits a tile grid into 8-connected areas of equal value and stores their cells in a temporary
 * file instead of memory. The scanner flood-fills from each unvisited tile cell; each cell reached
 * is appended to the group's file, while the patch keeps only its start offset, count and bounding
 * box. Replaying a patch reads that stretch back and hands the cells to a visitor. This works only
 * if a patch's records are contiguous, so one patch must be finished before the next is started.
 * File errors do not throw: they set a lasting flag that callers must check through is_Good.
 */
#include "core/sampling/aoi.h"

#include "core/services/check_map.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace qtr {

// An empty box has its maxima below its minima, so the first cell must set both corners; merging
// it with the defaults would pull in row 0 and column 0.
void CAOI_Box::add(std::int32_t row, std::int32_t col) {
    if (empty()) {
        row_min = row_max = row;
        col_min = col_max = col;
        return;
    }
    row_min = std::min(row_min, row);
    row_max = std::max(row_max, row);
    col_min = std::min(col_min, col);
    col_max = std::max(col_max, col);
}

// Two opposite corners are enough to cover the other box. An empty one is skipped, since its
// default corners (0, 0) and (-1, -1) would count as cells.
void CAOI_Box::add(CAOI_Box const& other) {
    if (other.empty())
        return;
    add(other.row_min, other.col_min);
    add(other.row_max, other.col_max);
}

// The cell records of one group: 8-byte (row, column) records of native int32s in a file
// of the system's temporary folder, created exclusively for its owner and removed with
// the group. Writes are buffered; every read flushes them first.
class CAOI_CellFile {
public:
    CAOI_CellFile() {
        std::filesystem::path folder;
        std::error_code ec;
        folder = std::filesystem::temp_directory_path(ec);
        if (ec) {
            // Not a folder: creating in it fails below, and the message names it.
            char const* tmp = std::getenv("TMPDIR");
            folder = tmp && *tmp ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
        }
        std::string name = (folder / "~qtr_tmp_1AXXXXXX").string();
        // mkostemp writes the chosen name over the X characters, so the string must be writable
        // and is stored only afterwards. O_CLOEXEC keeps the descriptor out of programs started by
        // exec.
        m_Fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_Fd < 0) {
            m_Good = false;
            m_Path = from_path(folder);
            return;
        }
        m_Path = from_path(std::filesystem::path(name));
        m_Name = name;
    }
    ~CAOI_CellFile() {
        if (m_Fd >= 0) {
            ::close(m_Fd);
            ::unlink(m_Name.c_str());
        }
    }
    CAOI_CellFile(CAOI_CellFile const&) = delete;
    CAOI_CellFile& operator=(CAOI_CellFile const&) = delete;

    bool good() const { return m_Good; }
    std::wstring const& path() const { return m_Path; }
    // Byte offset of the next record written.
    std::int64_t position() const {
        // Counts buffered records too, so a patch can take its start before anything is flushed:
        // after 8195 records, 65536 bytes are in the file and 6 ints wait, giving 65560 = 8195 *
        // 8.
        return m_Written + static_cast<std::int64_t>(m_Buffer.size() * sizeof(std::int32_t));
    }

    void write(std::int32_t row, std::int32_t col) {
        m_Buffer.push_back(row);
        m_Buffer.push_back(col);
        if (m_Buffer.size() >= kBufferInts)
            flush();
    }

    // Reads at most 8192 records at a time, so 20000 cells come as 8192, 8192 and 3616. If a later
    // chunk fails, the visitor has already received the earlier ones; check good() afterwards.
    void read(std::int64_t start, std::int32_t count, CCell_Visitor& visitor) {
        flush();
        std::vector<std::int32_t> chunk;
        std::int64_t offset = start;
        std::int64_t left = count;
        while (left > 0 && m_Good) {
            std::int64_t const n = std::min<std::int64_t>(left, kBufferInts / 2);
            chunk.resize(static_cast<std::size_t>(2 * n));
            if (!transfer(offset, reinterpret_cast<char*>(chunk.data()),
                          static_cast<std::size_t>(2 * n * sizeof(std::int32_t)), false))
                return;
            for (std::int64_t k = 0; k < n; ++k)
                visitor.apply(chunk[static_cast<std::size_t>(2 * k)],
                              chunk[static_cast<std::size_t>(2 * k + 1)]);
            offset += 2 * n * static_cast<std::int64_t>(sizeof(std::int32_t));
            left -= n;
        }
    }

private:
    static constexpr std::size_t kBufferInts = 16384;

    void flush() {
        if (m_Buffer.empty())
            return;
        std::size_t const bytes = m_Buffer.size() * sizeof(std::int32_t);
        if (transfer(m_Written, reinterpret_cast<char*>(m_Buffer.data()), bytes, true))
            m_Written += static_cast<std::int64_t>(bytes);
        // Cleared even after a failed write. Those records are lost, but the bad flag then stops
        // all further transfers, so no shifted offset is ever read.
        m_Buffer.clear();
    }

    // Whole-buffer pwrite or pread at `offset`; a short or failed transfer marks the file bad.
    bool transfer(std::int64_t offset, char* data, std::size_t bytes, bool writing) {
        if (m_Fd < 0 || !m_Good) {
            m_Good = false;
            return false;
        }
        while (bytes > 0) {
            ssize_t const n =
                writing ? ::pwrite(m_Fd, data, bytes, offset) : ::pread(m_Fd, data, bytes, offset);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero counts as failure too: on a read it means the file ends before the requested
            // records, and retrying would loop forever.
            if (n <= 0) {
                m_Good = false;
                return false;
            }
            // A partial transfer goes on where it stopped: if 40000 of 65536 bytes went through,
            // the next call asks for 25536 at offset + 40000.
            data += n;
            bytes -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }

    int m_Fd = -1;
    bool m_Good = true;
    std::string m_Name;
    std::wstring m_Path;
    std::int64_t m_Written = 0;
    std::vector<std::int32_t> m_Buffer;
};

// The start is fixed here, before any cell is registered. The patch only refers to the group's
// file, so each_cell must not be called once the group is gone.
CAOI_Patch::CAOI_Patch(int id, CAOI_CellFile& file)
    : m_ID(id), m_File(file), m_Start(file.position()) {}

void CAOI_Patch::each_cell(CCell_Visitor& visitor) {
    m_File.read(m_Start, m_Count, visitor);
}

// Count and box grow even when the file has gone bad, so they may cover more cells than each_cell
// can replay.
void CAOI_Patch::reg_Cell(int row, int col) {
    m_File.write(row, col);
    ++m_Count;
    m_Box.add(row, col);
}

CAOI_Group::CAOI_Group() : m_File(std::make_unique<CAOI_CellFile>()) {}

// Defined here because the unique_ptr needs the complete CAOI_CellFile to delete it, and the
// header only declares that class.
CAOI_Group::~CAOI_Group() = default;

// An index out of range throws std::out_of_range; a negative one converts to a huge value and is
// caught the same way.
std::shared_ptr<IAOI_Patch> CAOI_Group::patch_get(int index) {
    return m_All.at(static_cast<std::size_t>(index));
}

std::shared_ptr<IAOI_Patch> CAOI_Group::patch_new(int id) {
    auto patch = std::make_shared<CAOI_Patch>(id, *m_File);
    m_All.push_back(patch);
    m_ByID[id].push_back(patch);
    return patch;
}

bool CAOI_Group::is_Good() const {
    return m_File->good();
}

std::wstring CAOI_Group::get_FilePath() const {
    return m_File->path();
}

std::shared_ptr<IAOI_Group> Mk_AOI_Group() {
    return std::make_shared<CAOI_Group>();
}

std::shared_ptr<IAOI_Scanner> Mk_AOI_Scanner() {
    return std::make_shared<CAOI_Scanner>();
}

std::shared_ptr<IAOI_Group> CAOI_Scanner::Scan(std::shared_ptr<ILayer_INT32> grid) {
    // The grid is held until the next Scan, and the stack is reused too, so one scanner must not
    // run two scans at once.
    m_Layer = std::move(grid);
    auto group = Mk_AOI_Group();
    try {
        // The clamp keeps a negative size from turning into a huge reservation.
        m_Stack.Reserve(
            static_cast<std::size_t>(std::max(0, m_Layer->get_Census()->get_LargestClassSize())));
        auto const rows = static_cast<std::uint64_t>(m_Layer->get_RowCount());
        auto const cols = static_cast<std::uint64_t>(m_Layer->get_ColCount());
        CCheckMap visited(cols, rows);
        CCheckMap queued(cols, rows);
        // Start cells come from the user range in row order, which fixes the order of the patches.
        // The fill itself is bounded by the maps, which span the full row and column counts.
        for (int r = m_Layer->usr_row_bgn(); r < m_Layer->usr_row_end(); ++r)
            for (int c = m_Layer->usr_col_bgn(); c < m_Layer->usr_col_end(); ++c) {
                if (visited.IsSet(static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(r)))
                    continue;
                // Index 1 is no-data, 2 the background: neither is a tile id.
                if (m_Layer->get_Cell(r, c) <= 2)
                    continue;
                Build_Patch(r, c, *group, visited, queued);
            }
    } catch (std::bad_alloc const&) {
        if (auto log = get_Log())
            log->Add(SEV_ERROR, L"AOI scanner failed to allocate memory");
        throw;
    }
    return group;
}

std::shared_ptr<IAOI_Patch> CAOI_Scanner::Build_Patch(int row, int col, IAOI_Group& group,
                                                      CCheckMap& visited, CCheckMap& queued) {
    // Column -1 turns into 2^64 - 1, which lies outside any map.
    auto const x = [](int c) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(c)); };
    m_Stack.Clear();
    if (visited.IsSet(x(col), x(row)))
        return nullptr;
    int const v = m_Layer->get_Cell(row, col);
    int const id = m_Layer->get_Census()->revert_cell(v);
    auto patch = group.patch_new(id);
    // Valid only for groups whose patch_new makes a CAOI_Patch, as CAOI_Group does.
    auto* area = static_cast<CAOI_Patch*>(patch.get());
    // Marking on push, not on pop, keeps a cell from being stacked again by each of its
    // neighbours, so a fill never stacks more cells than the area has.
    queued.SetMapPoint(x(col), x(row));
    std::int32_t r = row;
    std::int32_t c = col;
    // For a vertical run at rows 5 to 7, row 5 is registered and pushes 6, then 6 pushes 7, and 7
    // finds nothing new. The empty stack ends the fill with three cells.
    for (;;) {
        if (!visited.IsSet(x(c), x(r)) && m_Layer->get_Cell(r, c) == v) {
            visited.SetMapPoint(x(c), x(r));
            for (int k = 0; k < 8; ++k) {
                int const nr = r + neighborRow[k];
                int const nc = c + neighborCol[k];
                // A position outside the maps counts as marked: the fill never leaves the grid.
                if (visited.IsSet(x(nc), x(nr)) || queued.IsSet(x(nc), x(nr)))
                    continue;
                // Read only after the map test, which has already turned away positions outside
                // the grid.
                if (m_Layer->get_Cell(nr, nc) != v)
                    continue;
                queued.SetMapPoint(x(nc), x(nr));
                // The stack takes column before row, matching Pop below, while reg_Cell takes the
                // row first.
                m_Stack.Push(nc, nr);
            }
            area->reg_Cell(r, c);
        }
        if (!m_Stack.Pop(c, r))
            break;
    }
    return patch;
}

} // namespace qtr

// With origin X 100 and Y 40, the cell at row 42, column 103 marks point (3, 2), and column 99 is
// ignored. Widening before the subtraction avoids 32-bit overflow.
void CAOI_Mask::apply(int row, int col) {
    // Negative offsets wrap to huge values, which the map ignores.
    m_Map->SetMapPoint(static_cast<std::uint64_t>(std::int64_t{col} - m_Map->m_OriginX),
                       static_cast<std::uint64_t>(std::int64_t{row} - m_Map->m_OriginY));
}
