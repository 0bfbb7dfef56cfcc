/*
 * Readies the model for analysing one grid. Prepare installs the layer, rebuilds the class tables
 * of every scenario for it, checks the tables and numbers the selected metrics need, recodes the
 * background classes and last checks the levels to be output. The layer has to come first, because
 * the tables are made from it and the later checks rely on those tables. Most failures are logged
 * and remembered in a flag without stopping, so that one call can report several problems.
 */
#include "core/model/model_cat_impl.h"
#include "core/model/model_needs.h"
#include "core/model/model_tables.h"
#include "core/model/scenario.h"
#include "core/model/tasks.h"
#include "core/services/class_descriptor.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/text_catalogue.h"
#include "core/tables/table_factory.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qtr {

namespace {

// Indices below 3 are the reserved, no-data and background entries of the census.
bool holds_class_cell(const ILayer_INT32& layer) {
    const auto census = layer.get_Census();
    // Without a census there is no evidence of an empty grid, so it passes and no error is raised
    // on a guess.
    if (!census)
        return true;
    // A class counts whether its cells are in cells_in or cells_out; a single cell in either is
    // enough.
    for (int i = 3; i < census->idx_end(); ++i)
        if ((*census)[i].cells_in > 0 || (*census)[i].cells_out > 0)
            return true;
    return false;
}

std::wstring min_cell_size_text() {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", MIN_CELL_SIZE);
    // Digits and separator are widened one by one, after which a comma is replaced: "0,500"
    // becomes "0.500".
    std::wstring wide(text, text + std::char_traits<char>::length(text));
    // The C library may follow a locale with a decimal comma.
    for (auto& c : wide)
        if (c == L',')
            c = L'.';
    return wide;
}

} // namespace

// With reload off only the layer changes and the tables stay as they were; Prepare uses this to
// drop the layer. With reload on, table pointers fetched earlier become invalid, since every
// scenario's tables are reset.
bool CModel_CAT::set_LayerLND(std::shared_ptr<ILayer_INT32> layer, bool reload) {
    m_Layer = std::move(layer);
    if (!reload)
        return true;
    const std::wstring descriptors = get_StringProperty(pclTABLE_PATH_CLASS_DESCRIPTORS, 0);
    // Reads m_Layer because the parameter has been moved from. One factory serves all scenarios,
    // while each scenario's tables supply their own paths in Reset.
    auto factory = Mk_Table_Factory(m_Layer, descriptors, false);
    for (auto& scenario : m_Scenarios)
        scenario->Tables()->Reset(factory);
    return true;
}

// The keys are table indices, and indices without a descriptor are left out, so the map can have
// gaps. It is empty when the active scenario has no descriptor table.
std::map<int, std::wstring> CModel_CAT::get_ClassMAP() {
    std::map<int, std::wstring> map;
    auto table = m_ActiveScenario->Tables()->ClassDescriptors();
    if (!table)
        return map;
    for (int i = table->idx_bgn(); i < table->idx_end(); ++i)
        if (auto descriptor = table->by_idx(i))
            map[i] = descriptor->get_Name();
    return map;
}

bool CModel_CAT::Prepare(std::shared_ptr<ILayer_INT32> layer) {
    // Without a layer there are no tables to build and nothing to check.
    if (!layer) {
        // Drops the previous grid so that it cannot be taken for the current one after the
        // failure.
        set_LayerLND(nullptr, false);
        log_Text(SEV_ERROR, MSG_NO_INPUT_LAYER);
        return false;
    }
    bool ready = true;
    set_LayerLND(layer, true);

    auto info = layer->get_LayerINFO();
    // A layer without info gets an empty name in the messages and skips the cell size check.
    const std::wstring name = info ? info->get_NameEXTERNAL() : L"";
    if (info && info->get_CellSize() < MIN_CELL_SIZE) {
        log_Add(SEV_ERROR,
                L"Cells size too small for layer " + name + L" ( < " + min_cell_size_text() + L")");
        ready = false;
    }

    const std::vector<enumModelNeed> wanted = get_Needs(*this);
    const auto wants = [&](enumModelNeed need) {
        return std::find(wanted.begin(), wanted.end(), need) != wanted.end();
    };
    // Asks for the table that the fixed depth switch selects, so even a fixed depth needs its
    // table to be present. The number itself is checked further down.
    if (wants(NEED_EDGE_DEPTH) && !EdgeDepth(0)) {
        log_Add(SEV_ERROR,
                L"The metric selection require the Edge Depth table but the table is not loaded.");
        ready = false;
    }
    if (wants(NEED_CONTRAST_TABLE) && !EdgeContrast()) {
        log_Add(SEV_ERROR, L"The metric selection require the Edge Constrast table but the "
                           L"table is not loaded.");
        ready = false;
    }
    if (wants(NEED_SIMILARITY_TABLE) && !Similarity()) {
        log_Add(SEV_ERROR,
                L"The metric selection require the Similarity table but the table is not loaded.");
        ready = false;
    }

    const double max_classes = get_DoubleProperty(lMAX_CLASS_NUMBER, 0);
    const double fixed_depth = get_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, 0);
    const double threshold = get_DoubleProperty(clTHRESHOLD_DISTANCE, 0);
    const double radius = get_DoubleProperty(pclSEARCH_RADIUS, 0);
    // A negative number stands for a value not set; 0 passes. Each number matters only when a
    // selected metric wants it, and the fixed depth only while its switch is on.
    if (wants(NEED_EDGE_DEPTH) && get_OptionStatus(pclEDGE_DEPTH_FIXED_USE, 0) && fixed_depth < 0) {
        log_Add(SEV_ERROR, L"A fixed edge depth value is required but not set.");
        ready = false;
    }
    if (wants(NEED_MAX_CLASS_NUMBER) && max_classes < 0) {
        log_Add(SEV_ERROR, L"A maximum number of classes is required but not set.");
        ready = false;
    }
    if (wants(NEED_THRESHOLD_DISTANCE) && threshold < 0) {
        log_Add(SEV_ERROR, L"A threshold value is required but not set.");
        ready = false;
    }
    if (wants(NEED_SEARCH_RADIUS) && radius < 0) {
        log_Add(SEV_ERROR, L"A search_radius is required but not set.");
        ready = false;
    }

    // A missing descriptor table counts as one without enabled classes; a grid without a
    // single class cell has nothing a table could enable.
    auto descriptors = ClassDescriptors();
    if (!holds_class_cell(*layer)) {
        log_Add(SEV_ERROR, L"The grid " + name +
                               L" holds no class cell: every cell is no-data or background. "
                               L"Please review the file and its no-data and background values.");
        ready = false;
    } else if (!descriptors || descriptors->get_EnabledClassCount() == 0) {
        log_Add(SEV_ERROR, L"There are no classes enabled in the descriptor table. Please "
                           L"review the table and restart the analysis.");
        ready = false;
    } else if (ready) {
        // Runs only if no check so far has failed, so a grid refused by them keeps its values. The
        // transform works on the layer shared with the caller, and the branch above has ruled out
        // null descriptors.
        const std::vector<int> background = descriptors->get_BackgroundClasses();
        layer->transform(*Mk_TransformerINT32(background, 2));
    }

    // The level check runs even after an earlier failure, so its messages reach the log as well.
    // An analysis type not listed ends in false without a message.
    bool levels;
    switch (get_AnalysisType()) {
    case ANALYSIS_XMWA:
        levels = PrepareMWA(name);
        break;
    case ANALYSIS_NSTD:
    case ANALYSIS_XUPT:
    case ANALYSIS_XUNI:
    case ANALYSIS_PUPP:
    case ANALYSIS_RWOV:
    case ANALYSIS_RNOV:
    case ANALYSIS_UNIK:
    case ANALYSIS_XMWK:
        levels = PrepareSTD(name);
        break;
    default:
        return false;
    }
    return ready && levels;
}

bool CModel_CAT::PrepareSTD(const std::wstring&) {
    bool ok = true;
    if (!m_Layer) {
        log_Text(SEV_ERROR, MSG_NO_INPUT_LAYER);
        ok = false;
    }
    const CTasks tasks(this);
    if (tasks.m_Cell || tasks.m_Patch) {
        // Both results are stored before they are combined. Putting the calls straight into the &&
        // would skip the patch check, and its message, whenever the cell check fails.
        const bool cell_ok = outputs_Metrics(tasks.m_Cell, ML_CELL, MSG_NO_CELL_METRICS);
        const bool patch_ok = outputs_Metrics(tasks.m_Patch, ML_PATCH, MSG_NO_PATCH_METRICS);
        ok = ok && cell_ok && patch_ok;
    } else if (!tasks.m_Class && !tasks.m_Land) {
        log_Text(SEV_ERROR, MSG_NO_LEVEL);
        return false;
    }
    // The call stands left of && so that the class and landscape checks run even when ok is
    // already false.
    return prepare_ClassAndLand(tasks.m_Class, tasks.m_Land) && ok;
}

// Shared by both preparations. Each level is checked before the results are joined, so both can
// report in one call.
bool CModel_CAT::prepare_ClassAndLand(bool class_on, bool land_on) {
    const bool class_ok = outputs_Metrics(class_on, ML_CLASS, MSG_NO_CLASS_METRICS);
    const bool land_ok = outputs_Metrics(land_on, ML_LANDSCAPE, MSG_NO_LAND_METRICS);
    return class_ok && land_ok;
}

bool CModel_CAT::PrepareMWA(const std::wstring&) {
    bool ok = true;
    if (!m_Layer) {
        log_Text(SEV_ERROR, MSG_NO_INPUT_LAYER);
        ok = false;
    }
    const CTasks tasks(this);
    // A moving window analysis counts only the class and landscape levels: with just cell or patch
    // switched on it fails as having no level.
    if (!tasks.m_Class && !tasks.m_Land) {
        log_Text(SEV_ERROR, MSG_NO_LEVEL);
        return false;
    }
    return prepare_ClassAndLand(tasks.m_Class, tasks.m_Land) && ok;
}

} // namespace qtr
