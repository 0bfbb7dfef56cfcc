/*
 * Helpers for sampling a landscape grid: they claim a file name for an id grid beside the
 * landscape, import a grid from a batch line, test whether a grid lies on the landscape, and make
 * and save the layer of one sample. Failures come back in the return value where they can: an
 * empty path, a null layer, a misfit text or a status number. Only a sample layer that cannot be
 * made throws from here directly. Session and log are fetched at each call and may be absent, so
 * nothing is cached between calls.
 */
#include "core/sampling/partition.h"

#include "core/model/batch_entry.h"
#include "core/services/io_services.h"
#include "core/services/message_format.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/stencil.h"
#include "core/services/unique_file_name.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_base.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>

namespace qtr {

// The landscape's own extension wins; otherwise its driver id is looked up in the driver table, up
// to and including the GDAL row. An id with no match gives an empty string.
std::wstring IdGrid_Extension(ILayer_INFO<int> const& landscape) {
    std::wstring const own = landscape.get_FileEXT();
    if (!own.empty())
        return own;
    std::wstring const id = landscape.get_DriverID();
    for (int row = 0; row <= static_cast<int>(qtr_io::EDriverRow::GDAL); ++row) {
        auto const& identity = qtr_io::driver_Row(static_cast<qtr_io::EDriverRow>(row));
        if (id == identity.id)
            return identity.file_ext;
    }
    return std::wstring();
}

std::wstring Claim_IdGridPath(ILayer_INFO<int> const& landscape, std::wstring const& pattern) {
    std::wstring const folder = from_path(to_path(landscape.get_NameEXTERNAL()).parent_path());
    return claim_unique_file_name(folder, pattern, IdGrid_Extension(landscape));
}

// An empty result means no name could be claimed, and the reason is then already in the log. Only
// filesystem errors are turned into that result; other exceptions pass through.
std::wstring claim_IdGrid(ILayer_INFO<int> const& landscape, CIdGridTexts const& texts) {
    try {
        return Claim_IdGridPath(landscape, texts.pattern);
    } catch (std::filesystem::filesystem_error const& e) {
        log_Sampling(SEV_ERROR, texts.taken);
        log_Sampling(SEV_ERROR, from_path(e.path1()) + L": " + from_utf8(e.code().message()));
        return std::wstring();
    }
}

CClaimedName::~CClaimedName() {
    if (m_Keep)
        return;
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove(to_path(m_Path), ignored);
}

std::shared_ptr<ILayer_INFO<int>> import_GridLine(std::wstring const& line) {
    CBatchEntry entry(line.c_str(), false);
    auto session = get_Session();
    return session ? session->BatchLiner()->import_Entry(entry) : nullptr;
}

void log_Sampling(enumSeverityLevel level, std::wstring const& text) {
    if (auto log = get_Log())
        log->Add(level, text);
}

namespace {

// A corner of -1, -1 was never set, and 0, 0 is what a file without georeferencing gives.
bool carries_Georeference(ILayer_INFO<int> const& info) {
    double const x = info.get_XLL();
    double const y = info.get_YLL();
    // Written as a negated comparison so that a NaN cell size is refused along with zero and
    // negative ones.
    if (!(info.get_CellSize() > 0))
        return false;
    return !(x == -1.0 && y == -1.0) && !(x == 0.0 && y == 0.0);
}

} // namespace

// Returns an empty string when the grid fits, else the message for the first test that fails.
std::wstring grid_Misfit(wchar_t const* what, ILayer_INT32 const& grid,
                         ILayer_INT32 const& landscape) {
    auto const g = grid.get_LayerINFO();
    auto const l = landscape.get_LayerINFO();
    std::wstring const g_name = g->get_NameEXTERNAL();
    std::wstring const l_name = l->get_NameEXTERNAL();
    int const g_rows = grid.usr_row_end() - grid.usr_row_bgn();
    int const g_cols = grid.usr_col_end() - grid.usr_col_bgn();
    int const l_rows = landscape.usr_row_end() - landscape.usr_row_bgn();
    int const l_cols = landscape.usr_col_end() - landscape.usr_col_bgn();
    if (g_rows != l_rows || g_cols != l_cols) {
        return format_Message(L"The %s %s (%d rows, %d columns) does not fit the landscape %s (%d "
                              L"rows, %d columns): it must have the landscape's rows and columns.",
                              std::wstring(what), g_name, g_rows, g_cols, l_name, l_rows, l_cols);
    }
    // Without georeference on both sides, equal rows and columns are all that can be asked.
    if (!carries_Georeference(*g) || !carries_Georeference(*l))
        return std::wstring();
    double const g_cell = g->get_CellSize();
    double const l_cell = l->get_CellSize();
    // The tolerance is relative to the larger cell: at 30 m, sizes may differ by up to 0.00003 m.
    if (std::fabs(g_cell - l_cell) > 1e-6 * std::max(g_cell, l_cell)) {
        return format_Message(L"The %s %s has cells of %.10g m, the landscape %s cells of %.10g m: "
                              L"it must have the landscape's cells.",
                              std::wstring(what), g_name, g_cell, l_name, l_cell);
    }
    // Either axis alone is enough to refuse: with 30 m cells a shift of 14.9 m passes and one of
    // 15 m does not.
    if (std::fabs(g->get_XLL() - l->get_XLL()) >= l_cell / 2 ||
        std::fabs(g->get_YLL() - l->get_YLL()) >= l_cell / 2) {
        return format_Message(L"The %s %s (origin %.10g, %.10g) does not lie on the landscape %s "
                              L"(origin %.10g, %.10g): the origins differ by half a cell or more.",
                              std::wstring(what), g_name, g->get_XLL(), g->get_YLL(), l_name,
                              l->get_XLL(), l->get_YLL());
    }
    return std::wstring();
}

std::wstring sample_Name(wchar_t const* pattern, int id) {
    return format_Message(pattern, id);
}

std::shared_ptr<ILayer_INT32> Mk_SampleLayer(ILayer_INT32 const& landscape, CStencil const& stencil,
                                             std::wstring const& name) {
    std::shared_ptr<ILayer_INFO<int>> info(landscape.get_LayerINFO()->get_CloneINT32());
    // The changes go to the clone, so the landscape's own info keeps its name and size.
    info->set_NameEXTERNAL(name.c_str());
    // The margin is taken off both sides: 103 stencil rows with a margin of 1 give 101.
    info->set_RowCount(stencil.rows - 2 * stencil.margin);
    info->set_ColCount(stencil.cols - 2 * stencil.margin);
    auto layer = Mk_LayerINT32(info);
    if (!layer)
        throw std::bad_alloc();
    return layer;
}

int save_Layer(std::shared_ptr<ILayer_INT32> const& layer, std::wstring const& path) {
    auto session = get_Session();
    // Without a session nothing is written and the status is 10.
    int const saved = session ? session->IO_Services()->Save_LayerINT32(layer, path) : 10;
    check_RasterSaveInterrupt();
    return saved;
}

} // namespace qtr
