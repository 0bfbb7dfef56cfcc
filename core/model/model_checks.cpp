/*
 * Decides whether the model can run as configured and logs the reasons when it cannot. Check
 * starts with the batch, then hands its answer so far to the check for the current analysis type,
 * which combines shared helpers for levels, autosave, grid count, needs and neighbour rule. A
 * helper answers true when its condition holds and logs a complaint otherwise. Failures are
 * gathered instead of stopping at the first, so a user sees independent problems together.
 */
#include "core/model/grd_batch.h"
#include "core/model/model_cat_impl.h"
#include "core/model/model_needs.h"
#include "core/services/log.h"
#include "core/services/text_catalogue.h"

namespace qtr {

// An empty batch makes the answer false at once, but the type's check still runs so that its
// complaints reach the log too. With 0 grids and otherwise good NSTD settings, CheckNSTD finds
// nothing and returns the false it was given.
bool CModel_CAT::Check() {
    auto batch = get_GrdBatch();
    bool ok = true;
    if (batch->idx_end() == batch->idx_bgn()) {
        log_Add(SEV_ERROR, L"No input layers selected.");
        ok = false;
    }
    log_Text(SEV_INFO, MSG_CHECKING_MODEL);
    switch (get_AnalysisType()) {
    case ANALYSIS_NSTD:
        ok = CheckNSTD(ok);
        break;
    case ANALYSIS_XMWA:
        ok = CheckXMWA(ok);
        break;
    case ANALYSIS_XUPT:
        ok = CheckXUPT(ok);
        break;
    case ANALYSIS_XUNI:
        ok = CheckXUNI(ok);
        break;
    case ANALYSIS_PUPP:
        ok = CheckPUPP(ok);
        break;
    case ANALYSIS_RWOV:
        ok = CheckRWOV(ok);
        break;
    case ANALYSIS_RNOV:
        ok = CheckRNOV(ok);
        break;
    case ANALYSIS_UNIK:
        ok = CheckUNIK(ok);
        break;
    case ANALYSIS_XMWK:
        ok = CheckXMWK(ok);
        break;
    // A stored number outside the known types ends here, since get_AnalysisType casts it without a
    // range test.
    default:
        log_Add(SEV_INFO, L"Unknown or unsupported analysis type.");
        ok = false;
        break;
    }
    if (ok)
        log_Add(SEV_INFO, L"Model consistency check: OK");
    else
        log_Add(SEV_INFO, L"Model cannot run in current configuration.");
    return ok;
}

// A patch option of 0 leaves the patch level out (moving windows have none).
bool CModel_CAT::check_Levels(int patch_option, int class_option, int land_option) {
    // The zero test comes first, so get_OptionStatus is not asked about identifier 0.
    const bool patch = patch_option != 0 && get_OptionStatus(patch_option, 0);
    const bool cls = get_OptionStatus(class_option, 0);
    const bool land = get_OptionStatus(land_option, 0);
    // With no level on, the three metric checks below would pass, as a level that is off has
    // nothing to output; hence this separate test.
    if (!patch && !cls && !land) {
        log_Text(SEV_ERROR, MSG_NO_LEVEL);
        return false;
    }
    // The results are stored before they are joined: with the calls inside the && chain, a failing
    // patch level would hide the complaints of the other two.
    const bool patch_ok = outputs_Metrics(patch, ML_PATCH, MSG_NO_PATCH_METRICS);
    const bool class_ok = outputs_Metrics(cls, ML_CLASS, MSG_NO_CLASS_METRICS);
    const bool land_ok = outputs_Metrics(land, ML_LANDSCAPE, MSG_NO_LAND_METRICS);
    return patch_ok && class_ok && land_ok;
}

bool CModel_CAT::outputs_Metrics(bool level_on, enumMetricLevel level,
                                 enumCatalogueText complaint) {
    // Metrics to output are counted; a metric that is computed without being output does not
    // satisfy the level.
    if (!level_on || get_MetricCount(level, true) != 0)
        return true;
    log_Text(SEV_ERROR, complaint);
    return false;
}

bool CModel_CAT::check_AutoSave() {
    const std::wstring base = get_StringProperty(OUTPUT_FOLDER_PATH, 0);
    if (get_OptionStatus(AUTO_SAVE_RESULTS, 0) && base.empty()) {
        log_Add(SEV_ERROR, L"Autosaving results requires a base file path.");
        return false;
    }
    return true;
}

bool CModel_CAT::check_SingleGrid() {
    auto batch = get_GrdBatch();
    // Zero grids fail as well, so an empty batch is reported here in addition to the message from
    // Check.
    if (batch->idx_end() - batch->idx_bgn() != 1) {
        log_Text(SEV_ERROR, MSG_SINGLE_LAYER_ONLY);
        return false;
    }
    return true;
}

// The scanner walks the first n of its eight directions: above 8 it would read past
// them, and other counts make patches depend on the scan order.
bool CModel_CAT::check_NeighbourRule() {
    const int rule = get_IntegerProperty(NEIGHBORHOOD_RULE, 0);
    if (rule != 4 && rule != 8) {
        log_Add(SEV_ERROR, L"The neighbour rule (NEIGHBORHOOD_RULE) must be 4 or 8.");
        return false;
    }
    return true;
}

// What every grid would refuse: parameters and tables the selection needs, and sampling
// settings that leave nothing to analyse.
bool CModel_CAT::check_Needs() {
    bool ok = true;
    // Both lists are built before the first line is logged, and the sampling complaints come out
    // ahead of the unmet needs.
    for (const auto& lines : {bad_SamplingSettings(*this), unmet_Needs(*this)})
        for (const auto& line : lines) {
            log_Add(SEV_ERROR, line);
            ok = false;
        }
    return ok;
}

bool CModel_CAT::check_Cell(int cell_option) {
    if (!get_OptionStatus(cell_option, 0)) {
        log_Text(SEV_ERROR, MSG_NO_LEVEL);
        return false;
    }
    // The level was just found to be on, so the result rests on the metric count alone.
    return outputs_Metrics(true, ML_CELL, MSG_NO_CELL_METRICS);
}

// Shows the pattern of the type checks: |= evaluates its right side in any case, unlike ||, so a
// later helper still runs and logs after an earlier failure. No level switched on and a neighbour
// rule of 6 give two messages and the answer false.
bool CModel_CAT::CheckNSTD(bool ok) {
    bool found = !check_Levels(DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS,
                               DO_NSTD_LANDS_LEVEL_STATS);
    found |= !check_AutoSave();
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

// The 0 keeps the patch level out, so class or landscape has to be on. Unlike CheckNSTD, this asks
// for exactly one grid and does not look at the autosave path.
bool CModel_CAT::CheckXMWA(bool ok) {
    bool found = !check_Levels(0, DO_XMWA_CLASS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS);
    found |= !check_SingleGrid();
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

// Accepts a batch of several grids, as no single-grid check is made, but needs the XUPT_GRID_INFO
// text in addition.
bool CModel_CAT::CheckXUPT(bool ok) {
    bool found = !check_Levels(DO_XUPT_PATCH_LEVEL_STATS, DO_XUPT_CLASS_LEVEL_STATS,
                               DO_XUPT_LANDS_LEVEL_STATS);
    found |= !check_AutoSave();
    if (get_StringProperty(XUPT_GRID_INFO, 0).empty()) {
        log_Text(SEV_ERROR, MSG_NO_TILE_GRID);
        found = true;
    }
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

bool CModel_CAT::CheckXUNI(bool ok) {
    bool found = !check_Levels(DO_XUNI_PATCH_LEVEL_STATS, DO_XUNI_CLASS_LEVEL_STATS,
                               DO_XUNI_LANDS_LEVEL_STATS);
    found |= !check_AutoSave();
    found |= !check_SingleGrid();
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

bool CModel_CAT::CheckPUPP(bool ok) {
    bool found = !check_Levels(DO_PUPP_PATCH_LEVEL_STATS, DO_PUPP_CLASS_LEVEL_STATS,
                               DO_PUPP_LANDS_LEVEL_STATS);
    found |= !check_AutoSave();
    found |= !check_SingleGrid();
    // One source of points is required, and the option says which: with PUPP_USE_GRID on, an empty
    // table path is no error, and with it off, an empty grid text is none.
    if (get_OptionStatus(PUPP_USE_GRID, 0)) {
        if (get_StringProperty(PUPP_GRID_INFO, 0).empty()) {
            log_Text(SEV_ERROR, MSG_NO_POINT_GRID);
            found = true;
        }
    } else if (get_StringProperty(PUPP_TABLE_PATH, 0).empty()) {
        log_Text(SEV_ERROR, MSG_NO_POINT_TABLE);
        found = true;
    }
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

bool CModel_CAT::CheckRWOV(bool ok) {
    bool found = !check_Levels(DO_RWOV_PATCH_LEVEL_STATS, DO_RWOV_CLASS_LEVEL_STATS,
                               DO_RWOV_LANDS_LEVEL_STATS);
    found |= !check_AutoSave();
    found |= !check_SingleGrid();
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

bool CModel_CAT::CheckRNOV(bool ok) {
    bool found = !check_Levels(DO_RNOV_PATCH_LEVEL_STATS, DO_RNOV_CLASS_LEVEL_STATS,
                               DO_RNOV_LANDS_LEVEL_STATS);
    found |= !check_AutoSave();
    found |= !check_SingleGrid();
    found |= !check_Needs();
    found |= !check_NeighbourRule();
    return found ? false : ok;
}

// Tests the cell level, so neither the patch, class and landscape options nor the neighbour rule
// are looked at; the same holds for CheckXMWK.
bool CModel_CAT::CheckUNIK(bool ok) {
    bool found = !check_Cell(DO_UNIK_CELL_LEVEL_STATS);
    found |= !check_SingleGrid();
    found |= !check_Needs();
    return found ? false : ok;
}

bool CModel_CAT::CheckXMWK(bool ok) {
    bool found = !check_Cell(DO_XMWK_CELL_LEVEL_STATS);
    found |= !check_SingleGrid();
    found |= !check_Needs();
    return found ? false : ok;
}

} // namespace qtr
