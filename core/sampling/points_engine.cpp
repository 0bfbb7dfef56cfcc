/*
 * Runs the landscape analysis on sample windows, whose centres come from the user's points or from
 * random draws. Each DoStatistics turns the strategy's properties into a window stencil, hands it
 * with the layer to a partitioner, and passes the windows it gets back to ProcessSAMPLE with one
 * scanner that they share. Both random engines go through DoRandom, which takes the property ids
 * and the overlap flag as arguments. There the id grid must be written after the last window,
 * because saving it overwrites the landscape that the windows are copied from.
 */
#include "core/sampling/points_engine.h"

#include "core/analysis/scanner.h"
#include "core/engine/progress_reporter.h"
#include "core/model/model_cat.h"
#include "core/model/numerics.h"
#include "core/sampling/partition.h"
#include "core/sampling/points_random.h"
#include "core/sampling/points_user.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/message_format.h"
#include "core/services/qtr_exception.h"
#include "core/services/status.h"
#include "core/services/stencil.h"

#include <string>

namespace qtr {

namespace {

// The total is an upper bound, since windows can be rejected and random draws can run out before
// it is reached.
void report_Sample(IProgressReporter& reporter, int sample, int total) {
    reporter.set_Message(
        format_Message(L"Processing sample %d of %d(max).", sample, total).c_str());
}

// The fields are filled by position, each property id directly before the name that error messages
// print for it. The ids are plain integers, so swapped square and circle entries would compile and
// read the wrong size.
CWindowParams const kPUPP{KERNEL_SHAPE_PUPP,         L"KERNEL_SHAPE_PUPP",
                          KERNEL_SQUARE_SIDE_PUPP,   L"KERNEL_SQUARE_SIDE_PUPP",
                          KERNEL_CIRCLE_RADIUS_PUPP, L"KERNEL_CIRCLE_RADIUS_PUPP"};
CWindowParams const kRWOV{KERNEL_SHAPE_RWOV,         L"KERNEL_SHAPE_RWOV",
                          KERNEL_SQUARE_SIDE_RWOV,   L"KERNEL_SQUARE_SIDE_RWOV",
                          KERNEL_CIRCLE_RADIUS_RWOV, L"KERNEL_CIRCLE_RADIUS_RWOV"};
CWindowParams const kRNOV{KERNEL_SHAPE_RNOV,         L"KERNEL_SHAPE_RNOV",
                          KERNEL_SQUARE_SIDE_RNOV,   L"KERNEL_SQUARE_SIDE_RNOV",
                          KERNEL_CIRCLE_RADIUS_RNOV, L"KERNEL_CIRCLE_RADIUS_RNOV"};

} // namespace

std::shared_ptr<CStencil> Mk_WindowStencil(IModel_CAT& model, CWindowParams const& params,
                                           double cell_size) {
    int const shape = model.get_IntegerProperty(params.shape_id, 0);
    // A hexagon has no geometry: its stencil would hold no inside cell at all.
    if (shape != KERNEL_SQUARE && shape != KERNEL_CIRCLE) {
        throw qtr_exception(L"Parameter error: ",
                            format_Message(L"unsupported window shape (%s = %d).",
                                           std::wstring(params.shape_name), shape));
    }
    // Only the size that belongs to the chosen shape is read; the value set for the other shape
    // has no effect.
    int const size_id = shape == KERNEL_SQUARE ? params.square_id : params.circle_id;
    int const size = model.get_IntegerProperty(size_id, 0);
    // A size of zero passes and gives a radius of 0.
    if (size < 0) {
        wchar_t const* name = shape == KERNEL_SQUARE ? params.square_name : params.circle_name;
        throw qtr_exception(L"Parameter error: ",
                            std::wstring(L"window size (") + name + L") is negative.");
    }
    // A square is given by its side and a circle by its radius, so only the square is halved: a
    // side of 25 becomes 12, not 12.5.
    double const metres =
        shape == KERNEL_SQUARE ? static_cast<double>(size / 2) : static_cast<double>(size);
    // The quotient is truncated, not rounded: a side of 250 on cells of 30 gives 125 / 30 = 4.17,
    // a radius of 4, and a side of 59 gives 29 / 30, a radius of 0.
    int const radius = numeric_to_int(metres / cell_size);
    return std::make_shared<CStencil>(STENCIL_RADIUS, static_cast<enumKernelShape>(shape), radius,
                                      1);
}

CEngine_PUPP::CEngine_PUPP(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_SAMPLE(std::move(model), run_id, Mk_ProgressReporter(false)) {}

int CEngine_PUPP::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    auto stencil = Mk_WindowStencil(*m_Model, kPUPP, layer->get_CellSize());
    bool const use_grid = m_Model->get_OptionStatus(PUPP_USE_GRID, 0);
    CLayerPartitioner_PUPP partitioner(layer, stencil, use_grid,
                                       m_Model->get_StringProperty(PUPP_GRID_INFO, 0),
                                       m_Model->get_StringProperty(PUPP_TABLE_PATH, 0),
                                       m_Model->get_DoubleProperty(BORDER_PERCENT_PUPP, 0));
    int const total = partitioner.get_TileCOUNT();
    auto scanner = Mk_Scanner(m_Model, Mk_ProgressReporter(true));
    int valid = 0;
    // Counts the points instead of stopping at the first empty pointer: get_Next also returns one
    // for a window with too much background, and the points after it must still get their turn.
    for (int k = 0; k < total; ++k) {
        auto window = partitioner.get_Next();
        if (!window || !window->is_Valid())
            continue;
        report_Sample(*m_Reporter, partitioner.get_TileCURRENT(), total);
        // Only a result of 1 counts as valid. With 10 points, 2 rejected for background and 1 with
        // another result, the summary gives 7 valid and 3 skipped.
        if (ProcessSAMPLE(window->as_Layer(), scanner, nullptr) == 1)
            ++valid;
    }
    std::wstring summary =
        format_Message(L"SUMMARY: %d total number of windows, %d valid windows processed, "
                       L"and %d skipped",
                       total, valid, total - valid);
    // Dropped points never entered the list, so they are in neither the total nor the skipped
    // count and are reported apart.
    int const dropped = partitioner.get_DroppedCOUNT();
    if (dropped > 0)
        summary += format_Message(L"; %d points dropped from the list", dropped);
    log_Sampling(SEV_INFO, summary + L".");
    // There were points but none gave a result, which is reported with its reason. An empty list
    // does not enter this branch and ends in STATUS_FAILED below.
    if (valid == 0 && total > 0) {
        return no_Sample(format_Message(
            L"No window of the %d points was analysed: each held more background than "
            L"BORDER_PERCENT_PUPP (%g %%) allows, or no landscape.",
            total, m_Model->get_DoubleProperty(BORDER_PERCENT_PUPP, 0)));
    }
    return valid > 0 ? STATUS_OK : STATUS_FAILED;
}

int CEngine_RAND::DoRandom(std::shared_ptr<ILayer_INT32> const& layer, CWindowParams const& params,
                           int count_id, wchar_t const* count_name, int border_id, bool overlap,
                           wchar_t const* analysed) {
    auto stencil = Mk_WindowStencil(*m_Model, params, layer->get_CellSize());
    // The integer view truncates toward zero: 7.9 samples are 7.
    int const samples = m_Model->get_IntegerProperty(count_id, 0);
    // The message prints the property as a double, so that 0.9, which truncates to 0, is shown as
    // it was set.
    if (samples < 1) {
        return no_Sample(format_Message(L"The number of samples (%s = %g) is below 1: no sample "
                                        L"is drawn.",
                                        std::wstring(count_name),
                                        m_Model->get_DoubleProperty(count_id, 0)));
    }
    CLayerPartitioner_RAND partitioner(layer, stencil, samples,
                                       m_Model->get_DoubleProperty(border_id, 0), overlap);
    int const total = partitioner.get_TileCOUNT();
    auto scanner = Mk_Scanner(m_Model, Mk_ProgressReporter(true));
    int count = 0;
    int empty = 0;
    // Here an empty pointer means the end, because the partitioner itself draws again after a
    // rejected window.
    while (auto window = partitioner.get_Next()) {
        if (!window->is_Valid())
            continue;
        report_Sample(*m_Reporter, window->get_ID(), total);
        ++count;
        // A result of 10 marks a window without a landscape. It stays in the count, since it was
        // accepted and its centre gets an id in the grid.
        if (ProcessSAMPLE(window->as_Layer(), scanner, nullptr) == 10)
            ++empty;
    }
    log_Sampling(SEV_INFO, format_Message(analysed, count));
    // Without a window the grid would mark nothing.
    if (count > 0 && !partitioner.save_TileLayer(stencil->size))
        ++m_Outcome.rasters_unwritten;
    if (empty > 0) {
        log_Sampling(SEV_INFO, format_Message(L"%d samples contained no landscape, please review "
                                              L"the file content and the border allowance.",
                                              empty));
    }
    if (count == 0)
        return no_Sample(L"No sample window was accepted on this landscape.");
    // One window with another result is enough for STATUS_OK: 5 drawn and 5 empty ends here, 5
    // drawn and 4 empty does not.
    if (count == empty)
        return no_Sample(L"No sample window held a landscape to analyse.");
    return STATUS_OK;
}

CEngine_RWOV::CEngine_RWOV(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_RAND(std::move(model), run_id, Mk_ProgressReporter(false)) {}

// With overlap allowed, no centre is compared with the earlier ones, so the same cell may even be
// drawn twice.
int CEngine_RWOV::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    return DoRandom(layer, kRWOV, SAMPLE_COUNT_RWOV, L"SAMPLE_COUNT_RWOV", BORDER_PERCENT_RWOV,
                    true, L"%d points analysed.");
}

CEngine_RNOV::CEngine_RNOV(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_RAND(std::move(model), run_id, Mk_ProgressReporter(false)) {}

// With overlap off, each candidate is also tested against the accepted windows, so on a small map
// the rejected draws can run out before the requested number is reached.
int CEngine_RNOV::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    return DoRandom(layer, kRNOV, SAMPLE_COUNT_RNOV, L"SAMPLE_COUNT_RNOV", BORDER_PERCENT_RNOV,
                    false, L"%d points analyzed.");
}

} // namespace qtr
