/*
 * Divides a landscape by the ids of a user's tile grid and runs the sample analysis on each id's
 * cells as on a landscape of their own. DoStatistics loads the grid, checks that it fits, scans it
 * into areas grouped by id and passes the group to by_Box or by_Whole, as m_Road says. Both roads
 * name the tile after its id, mask away the cells outside it and call ProcessAOI, where an answer
 * of 10 counts the tile as skipped. The cells come from a temporary file, so the group's state is
 * tested after the scan and after each tile is read.
 */
#include "core/sampling/aoi_engine.h"

#include "core/analysis/scanner.h"
#include "core/engine/progress_reporter.h"
#include "core/model/model_cat.h"
#include "core/sampling/aoi.h"
#include "core/sampling/partition.h"
#include "core/services/check_map.h"
#include "core/services/io_services.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/message_format.h"
#include "core/services/session.h"
#include "core/services/status.h"

#include <algorithm>
#include <new>
#include <string>

namespace qtr {

namespace {

// "<source>\<id>": one backslash on every platform, since result files carry the name.
std::wstring tile_source(std::wstring const& source, int id) {
    // The id is padded to four digits: id 7 ends in 0007, while 12345 keeps all five.
    return source + format_Message(L"\\%04d", id);
}

// Callers ask this after reading cells and before using what was read, so that a failed read
// cannot pass for a smaller tile.
bool cell_file_ok(IAOI_Group const& group) {
    if (group.is_Good())
        return true;
    log_Sampling(SEV_ERROR, L"Temporary cell file failure: " + group.get_FilePath());
    return false;
}

} // namespace

CEngine_XUPT::CEngine_XUPT(std::shared_ptr<IModel_CAT> model, int& run_id, enumRoad road)
    : CEngine_SAMPLE(std::move(model), run_id, Mk_ProgressReporter(false)), m_Road(road) {}

int CEngine_XUPT::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    std::wstring const line = m_Model->get_StringProperty(XUPT_GRID_INFO, 0);
    auto grid_info = import_GridLine(line);
    if (!grid_info)
        return no_Sample(L"Invalid tile grid specification: " + line);
    auto grid = get_Session()->IO_Services()->Load_LayerINT32(grid_info);
    if (!grid)
        return no_Sample(L"Cannot load user tile layer: " + line);
    std::wstring const misfit = grid_Misfit(L"tile grid", *grid, *layer);
    if (!misfit.empty())
        return no_Sample(misfit);
    // Must come before the first ApplyMASK, which by_Whole runs on the landscape itself. The box
    // road masks copies and needs no snapshot.
    if (m_Road == ROAD_WHOLE && !layer->SaveSNAPSHOT())
        return no_Sample(L"Data buffering failure (level 1).");
    auto group = Mk_AOI_Scanner()->Scan(grid);
    // Gives up this hold on the grid before the tiles are analysed; afterwards only grid_info is
    // read, for a message.
    grid.reset();
    if (!cell_file_ok(*group))
        return STATUS_FAILED;
    if (group->get_PatchCLASSES().empty()) {
        return no_Sample(L"The tile grid " + std::wstring(grid_info->get_NameEXTERNAL()) +
                         L" holds no tile id: every cell is background or no-data.");
    }
    auto scanner = Mk_Scanner(m_Model, Mk_ProgressReporter(true));
    // m_Results may already hold earlier entries, so only growth beyond this count shows that a
    // tile of this landscape gave a result.
    std::size_t const before = m_Results.size();
    int skipped = 0;
    int const result = m_Road == ROAD_WHOLE ? by_Whole(layer, *group, scanner, skipped)
                                            : by_Box(layer, *group, scanner, skipped);
    // A road answers 1 when it has gone through the tiles, skipped ones included, or 10 when it
    // broke off with the reason logged.
    if (result != 1)
        return result;
    if (skipped > 0) {
        log_Sampling(
            SEV_ERROR,
            format_Message(
                L"%d user provided tiles did not contain an identifiable landscape and were "
                L"skipped",
                skipped));
    }
    if (m_Results.size() == before)
        return no_Sample(L"No user provided tile held a landscape to analyse.");
    return STATUS_OK;
}

// Works on the landscape layer itself with one mask for all tiles. Each tile after the first
// clears the mask and reloads the snapshot, because the previous ApplyMASK left the layer cut down
// to the tile before.
int CEngine_XUPT::by_Whole(std::shared_ptr<ILayer_INT32> const& layer, IAOI_Group& group,
                           std::shared_ptr<IScanner> const& scanner, int& skipped) {
    auto const info = layer->get_LayerINFO();
    // Copied before the loop, since set_NameEXTERNAL overwrites the name; reading it anew would
    // pile one tile's suffix on another's.
    std::wstring const source = info->get_NameEXTERNAL();
    auto mask = layer->Mk_CheckMap();
    CAOI_Mask visitor(mask.get());
    bool first = true;
    for (auto const& tile : group.get_PatchCLASSES()) {
        if (!first) {
            mask->ClearMap();
            if (!layer->LoadSNAPSHOT()) {
                log_Sampling(SEV_ERROR, L"Data buffering failure (level 2).");
                return 10;
            }
        }
        first = false;
        for (auto const& area : tile.second)
            area->each_cell(visitor);
        if (!cell_file_ok(group))
            return 10;
        info->set_NameEXTERNAL(tile_source(source, tile.first).c_str());
        layer->ApplyMASK(*mask, true);
        if (ProcessAOI(layer, scanner, nullptr) == 10)
            ++skipped;
    }
    return 1;
}

int CEngine_XUPT::by_Box(std::shared_ptr<ILayer_INT32> const& layer, IAOI_Group& group,
                         std::shared_ptr<IScanner> const& scanner, int& skipped) {
    auto const info = layer->get_LayerINFO();
    std::wstring const source = info->get_NameEXTERNAL();
    for (auto const& tile : group.get_PatchCLASSES()) {
        CAOI_Box box;
        for (auto const& area : tile.second)
            box.add(area->get_Box());
        // Cells of the tile grid beyond the landscape belong to no landscape cell.
        box.row_min = std::max(box.row_min, layer->usr_row_bgn());
        // The box's last row is inclusive and usr_row_end is exclusive, hence the 1 taken off here
        // and the 1 added back when the row count is set.
        box.row_max = std::min(box.row_max, layer->usr_row_end() - 1);
        box.col_min = std::max(box.col_min, layer->usr_col_bgn());
        box.col_max = std::min(box.col_max, layer->usr_col_end() - 1);
        if (box.empty()) {
            ++skipped; // masking the whole landscape to nothing leaves no landscape either
            continue;
        }
        // A clone, so that the tile's name and size leave the landscape's own info as it was.
        std::shared_ptr<ILayer_INFO<int>> box_info(info->get_CloneINT32());
        box_info->set_NameEXTERNAL(tile_source(source, tile.first).c_str());
        box_info->set_RowCount(box.row_max - box.row_min + 1);
        box_info->set_ColCount(box.col_max - box.col_min + 1);
        auto box_layer = Mk_LayerINT32(box_info);
        if (!box_layer)
            throw std::bad_alloc();
        // The box layer's framed cell (0, 0) lies on the landscape cell left of and above
        // the box's first cell.
        int const origin_row = box.row_min - box_layer->usr_row_bgn();
        int const origin_col = box.col_min - box_layer->usr_col_bgn();
        box_layer->copy_RECT(layer.get(), origin_row, origin_col);
        // The areas give cells in landscape coordinates, so the mask carries the box's origin
        // while it is filled. With row_min 5 and a first user row of 1 the origin is 4, and
        // landscape row 5 is box row 1.
        CCheckMap mask(static_cast<std::uint64_t>(box_layer->get_ColCount()),
                       static_cast<std::uint64_t>(box_layer->get_RowCount()), origin_row,
                       origin_col);
        CAOI_Mask visitor(&mask);
        for (auto const& area : tile.second)
            area->each_cell(visitor);
        if (!cell_file_ok(group))
            return 10;
        // ApplyMASK now meets the mask with the box layer's own coordinates, so the landscape
        // offset must be gone by then.
        mask.m_OriginY = 0;
        mask.m_OriginX = 0;
        box_layer->ApplyMASK(mask, true);
        if (ProcessAOI(box_layer, scanner, nullptr) == 10)
            ++skipped;
    }
    return 1;
}

} // namespace qtr

// Answers an empty pointer for a type other than m_Code. The engine made here takes the default
// road, ROAD_BOX.
std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_XUPT::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    return std::make_shared<qtr::CEngine_XUPT>(std::move(model), run_id);
}
