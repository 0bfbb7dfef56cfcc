/*
 * Turns the points of a user's table or grid into sample windows. The constructor sets the limits
 * for a window centre and then builds the whole list, where both sources pass their points through
 * add_Point, which keeps a point or drops it with a logged reason. After that get_Next moves
 * through the list one point per call, placing the shared stencil on the point and copying the
 * window out of the layer. An empty pointer can mean a rejected window as well as the end, so
 * callers have to count their calls against get_TileCOUNT.
 */
#include "core/sampling/points_user.h"

#include "core/services/io_services.h"
#include "core/services/message_format.h"
#include "core/services/qtr_exception.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"
#include "core/tables/point_table.h"

#include <exception>
#include <new>

namespace qtr {

CLayerPartitioner_PUPP::CLayerPartitioner_PUPP(std::shared_ptr<ILayer_INT32> layer,
                                               std::shared_ptr<CStencil> stencil, bool use_grid,
                                               std::wstring grid_line, std::wstring table_path,
                                               double border_percent)
    : m_Layer(std::move(layer)), m_Border(border_percent), m_Stencil(std::move(stencil)),
      m_UseGrid(use_grid), m_GridLine(std::move(grid_line)), m_TablePath(std::move(table_path)) {
    int const size = m_Stencil->size;
    // These limits must be set before the list is built, because add_Point tests against them.
    // They are inclusive: user rows 1 to 100 with a size of 4 allow centres in rows 5 to 96.
    m_RowFirst = m_Layer->usr_row_bgn() + size;
    m_RowLast = m_Layer->usr_row_end() - size - 1;
    m_ColFirst = m_Layer->usr_col_bgn() + size;
    m_ColLast = m_Layer->usr_col_end() - size - 1;
    // A list that stops short is said so; the points found before it are kept.
    std::wstring failure;
    // No exception from the building leaves the constructor, so the object exists even with a
    // partial or empty list; callers learn of an empty one from a count of 0.
    try {
        if (m_UseGrid)
            BuildListFromGRID();
        else
            BuildListFromTABLE();
    } catch (qtr_exception const& e) {
        failure = e.message;
    } catch (std::exception const& e) {
        failure = from_utf8(e.what());
    } catch (...) {
        failure = L"unknown error";
    }
    if (!failure.empty())
        log_Sampling(SEV_ERROR, L"The point list could not be built completely: " + failure);
    if (m_Points.empty())
        log_Sampling(SEV_ERROR,
                     L"The input data provided does not contain any valid points. Please "
                     L"review and try again.");
}

void CLayerPartitioner_PUPP::drop_Point(int id, std::int64_t row, std::int64_t col,
                                        std::wstring const& reason) {
    ++m_Dropped;
    log_Sampling(SEV_WARNING,
                 format_Message(L"Point %d (row %lld, column %lld) dropped: %s.", id,
                                static_cast<long long>(row), static_cast<long long>(col), reason));
}

// Takes layer coordinates, which include the frame, and subtracts the frame again for the log, so
// that a table point is reported with the row and column given in the table.
void CLayerPartitioner_PUPP::add_Point(int id, std::int64_t r, std::int64_t c) {
    std::int64_t const frame = m_Layer->get_FrameWidth();
    int const rows = m_Layer->usr_row_end() - m_Layer->usr_row_bgn();
    int const cols = m_Layer->usr_col_end() - m_Layer->usr_col_bgn();
    // This test comes first to give the more exact reason, since a point outside the map would
    // fail the window test too. With user rows 1 to 100 and a size of 4, row 0 is outside the map,
    // while row 3 is on it but its window would start at row -1.
    if (r < m_Layer->usr_row_bgn() || r >= m_Layer->usr_row_end() || c < m_Layer->usr_col_bgn() ||
        c >= m_Layer->usr_col_end()) {
        drop_Point(id, r - frame, c - frame,
                   format_Message(L"it lies outside the map (%d rows, %d columns)", rows, cols));
    } else if (!row_valid(r) || !col_valid(c)) {
        drop_Point(id, r - frame, c - frame,
                   format_Message(L"its window (%d cells across) leaves the map",
                                  m_Stencil->rows - 2 * m_Stencil->margin));
    } else {
        // The tests above have bounded both coordinates by the layer's limits, so the narrowing to
        // 32 bits loses nothing.
        m_Points.push_back({id, static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)});
    }
}

void CLayerPartitioner_PUPP::BuildListFromTABLE() {
    auto table = Mk_PointTable();
    // Returning here leaves the list empty, so the constructor adds its own message about missing
    // valid points.
    if (table->LoadTXT(m_TablePath) != 1) {
        log_Sampling(SEV_ERROR, L"The point table " + m_TablePath +
                                    L" could not be read: it is missing, holds no point or is not "
                                    L"a list of [id : row : column].");
        return;
    }
    // The table has already set these repeated points aside; passing them on here logs them and
    // adds them to the dropped count. Their coordinates are still those of the table, so no frame
    // is subtracted.
    for (CPointDropped const& d : table->get_Dropped())
        drop_Point(d.point.id, d.point.row, d.point.col,
                   d.reason == CPointDropped::DUPLICATE_ID ? L"its id was given before"
                                                           : L"its cell holds an earlier point");
    std::int64_t const frame = m_Layer->get_FrameWidth();
    for (int i = table->get_idx_bgn(); i < table->get_idx_end(); ++i) {
        CPointRC const& p = table->get_Point(i);
        // 64 bits: a row near the 32-bit limit must not wrap into the landscape.
        add_Point(p.id, p.row + frame, p.col + frame);
    }
}

void CLayerPartitioner_PUPP::BuildListFromGRID() {
    auto info = import_GridLine(m_GridLine);
    if (!info) {
        log_Sampling(SEV_ERROR, L"Invalid point grid specification: " + m_GridLine);
        return;
    }
    // Grid cells hold indices into the grid's census, not the values of the file, which is why the
    // loop below converts them.
    auto grid = get_Session()->IO_Services()->Load_LayerINT32(info);
    if (!grid)
        return;
    // The loop below uses the grid's rows and columns directly as layer cells, which is only
    // meaningful when the two lie cell for cell on each other.
    std::wstring const misfit = grid_Misfit(L"point grid", *grid, *m_Layer);
    if (!misfit.empty()) {
        log_Sampling(SEV_ERROR, misfit);
        return;
    }
    auto const census = grid->get_Census();
    for (int r = grid->usr_row_bgn(); r < grid->usr_row_end(); ++r)
        for (int c = grid->usr_col_bgn(); c < grid->usr_col_end(); ++c) {
            int const v = grid->get_Cell(r, c);
            // Indices 1 and 2 are no-data and the background; a point is a cell of a
            // positive value, so that the blank cells of a sample-id grid (-1) are none.
            if (v <= 2 || census->revert_cell(v) <= 0)
                continue;
            // The cell's original value becomes the point's id. Repeats are not filtered here: two
            // cells of value 7 give two points with id 7, in row order.
            add_Point(census->revert_cell(v), r, c);
        }
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_PUPP::get_Next() {
    // The position starts at -1 and stops at the list's length, so further calls after the end
    // keep returning an empty pointer.
    if (m_Current < get_TileCOUNT())
        ++m_Current;
    if (m_Current >= get_TileCOUNT())
        return nullptr;
    CWndINFO const& p = m_Points[static_cast<std::size_t>(m_Current)];
    auto window = Mk_SampleLayer(*m_Layer, *m_Stencil, sample_Name(L"point_%04d", p.id));
    // The stencil is shared by all windows and has to be moved to this point before the copy reads
    // through it.
    m_Stencil->place(p.row, p.col);
    double const share = window->copy_WND(m_Layer.get(), m_Stencil.get(), true);
    // The share is a fraction and the border a percentage, and equality passes: with a border of 0
    // only a window without any background is accepted.
    if (share * 100.0 <= m_Border)
        return std::make_shared<CLayerPartition>(window, p.id);
    // The position has already moved on, so the next call goes to the next point and does not try
    // this one again.
    return nullptr;
}

} // namespace qtr
