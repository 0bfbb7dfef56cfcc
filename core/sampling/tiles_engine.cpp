/*
 * Cuts a landscape into square tiles, analyses those whose background share is within the limit,
 * and then has the tile-id grid saved. DoStatistics turns the tile size from map units into cells,
 * gives that side to a partitioner and pulls partitions from it until an empty pointer comes back.
 * One scanner serves the whole run of tiles. The grid must be saved last, since that step
 * overwrites the layer the tiles are copied from.
 */
#include "core/sampling/tiles_engine.h"

#include "core/analysis/scanner.h"
#include "core/engine/progress_reporter.h"
#include "core/model/model_cat.h"
#include "core/model/numerics.h"
#include "core/sampling/tiles_partitioner.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/message_format.h"
#include "core/services/status.h"

#include <string>

namespace qtr {

CEngine_XUNI::CEngine_XUNI(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_SAMPLE(std::move(model), run_id, Mk_ProgressReporter(false)) {}

int CEngine_XUNI::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    int const size = m_Model->get_IntegerProperty(TILE_SIZE_XUNI, 0);
    double const cell_size = layer->get_CellSize();
    // A size of 90 over cells of 30 gives a side of 3 cells.
    int const side = numeric_to_int(static_cast<double>(size) / cell_size);
    // The cell size is the grid's own, so only this grid fails.
    if (side < 1) {
        return no_Sample(format_Message(L"The tile size TILE_SIZE_XUNI (%d m) is smaller than "
                                        L"the cell size (%g m): no tile can be formed.",
                                        size, cell_size));
    }
    double const limit = m_Model->get_DoubleProperty(BORDER_PERCENT_XUNI, 0);
    auto partitioner = std::make_shared<CLayerPartitioner_XUNI>(layer, side, limit);
    int const count = partitioner->get_TileCOUNT();
    if (count == 0) {
        return no_Sample(format_Message(
            L"A tile of %d cells across (TILE_SIZE_XUNI = %d m) is larger than the landscape (%d "
            L"rows, %d columns): no tile fits.",
            side, size, layer->usr_row_end() - layer->usr_row_bgn(),
            layer->usr_col_end() - layer->usr_col_bgn()));
    }
    auto scanner = Mk_Scanner(m_Model, Mk_ProgressReporter(true));
    int valid = 0;
    while (auto partition = partitioner->get_Next()) {
        // A tile over the background limit still comes as a partition, so the loop passes over it
        // instead of ending.
        if (!partition->is_Valid())
            continue;
        m_Reporter->set_Message(
            format_Message(L"Processing tile %d of %d.", partition->get_ID(), count).c_str());
        if (ProcessTILE(partition->as_Layer(), scanner, nullptr) == 1)
            ++valid;
    }
    // Skipped covers tiles over the background limit and tiles without a landscape: of 12 tiles, 3
    // over the limit and 1 without a landscape leave 8 valid and 4 skipped.
    if (auto log = get_Log())
        log->Add(
            SEV_INFO,
            format_Message(
                L"SUMMARY: %d total number of tiles, %d valid tiles processed, and %d skipped.",
                count, valid, count - valid));
    // The grid is saved even when no tile was valid, and a failed save is only counted: it does
    // not change the status returned.
    if (!partitioner->save_TileLayer(size))
        ++m_Outcome.rasters_unwritten;
    if (valid == 0) {
        return no_Sample(format_Message(L"No tile was analysed: each held more background than "
                                        L"BORDER_PERCENT_XUNI (%g %%) allows, or no landscape.",
                                        limit));
    }
    return STATUS_OK;
}

} // namespace qtr

std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_XUNI::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    return std::make_shared<qtr::CEngine_XUNI>(std::move(model), run_id);
}
