#include "core/services/layer_int32.h"

#include "core/services/check_map.h"
#include "core/services/layer_frame.h"
#include "core/services/parallel.h"
#include "core/services/qtr_exception.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qtr {

namespace {

// Cells one census band or transform chunk covers at most: enough to repay a thread.
constexpr std::size_t kBandCells = std::size_t{1} << 18;

} // namespace

CLayer_INT32MEM::CLayer_INT32MEM(std::shared_ptr<ILayer_INFO<int>> info, int frame_width,
                                 int class_limit)
    : m_ClassLimit(class_limit) {
    if (!info)
        throw std::invalid_argument("layer without a description");
    // The census fails first when no-data and background share a magnitude.
    m_Census = std::make_shared<CCensus>(static_cast<unsigned long>(std::max(class_limit, 0)),
                                         info->get_NoDataValue(), info->get_BackgroundValue());
    m_Info = std::move(info);

    detail::FrameGeometry const g(m_Info->get_RowCount(), m_Info->get_ColCount(), frame_width);
    // The census counts cells per class in 32 bits.
    std::int64_t const user_cells = static_cast<std::int64_t>(std::max(g.data_rows, 0)) *
                                    static_cast<std::int64_t>(std::max(g.data_cols, 0));
    if (user_cells > std::numeric_limits<std::int32_t>::max())
        throw qtr_exception(L"Data error encountered: ",
                            L"the layer holds more than 2147483647 cells");

    m_ExportRaw = false;
    // Every cell starts as the no-data index, outside the landscape.
    init_Frame(g, -(*m_Census)[2].idx);
    m_CellPtr = m_Cells.data();
    m_RowPtr = m_Rows.data();
}

CLayer_INT32MEM::~CLayer_INT32MEM() {
    DropSNAPSHOT();
}

std::shared_ptr<std::wofstream> CLayer_INT32MEM::dump(std::wstring const& path, int r0, int r1,
                                                      int c0, int c1) {
    auto os = detail::open_dump(path);
    // Always class values, whatever the export-raw flag.
    detail::write_dump(*os, r0, r1, c0, c1,
                       [this](int r, int c) { return m_Census->revert_cell(m_RowPtr[r][c]); });
    return os;
}

std::shared_ptr<ILayer_INT32> CLayer_INT32MEM::make_CloneINT32(bool) {
    return nullptr;
}

std::int32_t const* CLayer_INT32MEM::lend_Cells() const {
    m_Lent.fetch_add(1);
    return m_CellPtr;
}

void CLayer_INT32MEM::return_Cells() const {
    m_Lent.fetch_sub(1);
}

void CLayer_INT32MEM::check_NotLent() const {
    if (m_Lent.load() != 0)
        throw std::logic_error("the layer's cells are read by a landscape and cannot change");
}

bool CLayer_INT32MEM::import_Row(int row, int const* values) {
    check_NotLent();
    // Read at every call: a driver may complete the description while importing.
    int const no_data = m_Info->get_NoDataValue();
    int const background = static_cast<int>(-magnitude(m_Info->get_BackgroundValue()));
    int* const cells = m_RowPtr[row];
    // Runs of one value are registered at once, refused at their first cell as cell by cell.
    for (int c = m_UsrColFirst; c <= m_UsrColLast;) {
        int const v = values[c - m_FrameWidth];
        int end = c + 1;
        while (end <= m_UsrColLast && values[end - m_FrameWidth] == v)
            ++end;
        int const stored = m_Census->register_cells(is_NoDataCell(v, no_data) ? background : v,
                                                    static_cast<std::uint32_t>(end - c));
        std::fill(cells + c, cells + end, stored);
        c = end;
    }
    return true;
}

bool CLayer_INT32MEM::import_Rows(int row, int count, int const* values) {
    auto* const census = dynamic_cast<CCensus*>(m_Census.get());
    int const width = m_UsrColLast - m_UsrColFirst + 1;
    unsigned const threads = get_ThreadCount();
    if (!census || threads <= 1 || count < 2 || width < 1)
        return ILayer_INT32::import_Rows(row, count, values);
    check_NotLent();
    int const no_data = m_Info->get_NoDataValue();
    int const background = static_cast<int>(-magnitude(m_Info->get_BackgroundValue()));
    // A few bands per thread, each of whole rows.
    std::size_t const per_thread =
        (static_cast<std::size_t>(count) + 4 * threads - 1) / (4 * threads);
    std::size_t const band_rows = std::max<std::size_t>(
        1, std::min(kBandCells / static_cast<std::size_t>(width), per_thread));
    std::size_t const bands = (static_cast<std::size_t>(count) + band_rows - 1) / band_rows;
    auto rows_of = [&](std::size_t b) {
        return std::make_pair(
            static_cast<int>(b * band_rows),
            static_cast<int>(std::min(static_cast<std::size_t>(count), (b + 1) * band_rows)));
    };
    // Each band stores its own class numbers first ...
    std::vector<CCensusTally> tallies(bands);
    parallel_for(bands, 1, threads, [&](std::size_t b0, std::size_t b1, unsigned) {
        for (std::size_t b = b0; b < b1; ++b) {
            CCensusTally& tally = tallies[b];
            auto const span = rows_of(b);
            for (int r = span.first; r < span.second; ++r) {
                int const* const in = values + static_cast<std::ptrdiff_t>(r) * width;
                int* const cells = m_RowPtr[row + r] + m_UsrColFirst;
                for (int c = 0; c < width; ++c) {
                    int v = in[c];
                    if (is_NoDataCell(v, no_data))
                        v = background;
                    cells[c] = tally.code(v);
                }
            }
        }
    });
    // ... the census meets the bands' classes in row order, as one pass over the rows would ...
    std::vector<std::vector<int>> indices(bands);
    for (std::size_t b = 0; b < bands; ++b)
        census->register_tally(tallies[b], indices[b]);
    // ... and the cells get the census's numbers.
    parallel_for(bands, 1, threads, [&](std::size_t b0, std::size_t b1, unsigned) {
        for (std::size_t b = b0; b < b1; ++b) {
            std::vector<int> const& idx = indices[b];
            auto const span = rows_of(b);
            for (int r = span.first; r < span.second; ++r) {
                int* const cells = m_RowPtr[row + r] + m_UsrColFirst;
                for (int c = 0; c < width; ++c) {
                    int const k = cells[c];
                    cells[c] = k < 0 ? -idx[static_cast<std::size_t>(-k - 1)]
                                     : idx[static_cast<std::size_t>(k - 1)];
                }
            }
        }
    });
    return true;
}

void CLayer_INT32MEM::export_Row(int row, int* out) const {
    int const* const cells = m_RowPtr[row];
    for (int c = m_UsrColFirst; c <= m_UsrColLast; ++c)
        out[c - m_FrameWidth] = m_ExportRaw ? cells[c] : m_Census->revert_cell(cells[c]);
}

void CLayer_INT32MEM::transform(ITransformerINT32 const& t) {
    check_NotLent();
    std::size_t const n = m_Cells.size();
    int* const cells = m_Cells.data();
    // Each cell on its own: chunks may run on any thread.
    parallel_for((n + kBandCells - 1) / kBandCells, 1, get_ThreadCount(),
                 [&](std::size_t b0, std::size_t b1, unsigned) {
                     for (std::size_t i = b0 * kBandCells; i < std::min(n, b1 * kBandCells); ++i)
                         cells[i] = t(cells[i]);
                 });
}

CReclassBackground::CReclassBackground(std::vector<int> indices, int target)
    : m_Indices(std::move(indices)), m_Target(target) {}

int CReclassBackground::operator()(int cell) const {
    if (m_Indices.empty())
        return cell;
    std::int64_t const m = magnitude(cell);
    for (int idx : m_Indices)
        if (magnitude(idx) == m)
            return cell >= 0 ? m_Target : detail::negate(m_Target);
    return cell;
}

std::shared_ptr<ILayer_INT32> Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    try {
        return std::make_shared<CLayer_INT32MEM>(std::move(info), 1, 0);
    } catch (...) {
        // Any failed construction is an empty layer; the census has logged its own reason.
        return nullptr;
    }
}

std::shared_ptr<ITransformerINT32> Mk_TransformerINT32(std::vector<int> const& indices,
                                                       int target) {
    return std::make_shared<CReclassBackground>(indices, target);
}

} // namespace qtr
