/*
 * Turns layers and numbers into the texts the input layers page shows, describes the four common
 * table rows and changes, loads or saves the model's layer batch. The functions keep no state of
 * their own: the caller passes in the model or a layer, and the modified mark goes through the
 * change tracker.
 */
#include "qtr_gui/panels/inputs_logic.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/change_tracker.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"

#include <cmath>
#include <cstdio>

namespace qtr {

namespace {

char const* const SQUARE_TABLES = "Quiltra data tables (*.qsq)|*.qsq|All files (*.*)|*.*";

std::wstring format_Int(int value) {
    return std::to_wstring(value);
}

// Gives 2.5 as "2.50". The text is cut at 63 characters, which only figures of about 60 digits
// reach.
std::wstring format_2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace

// Indexed by the TABLE_ constants, so the rows must stay in the order of that enumeration.
std::array<STableRow, 4> const TABLE_ROWS = {{
    {pclTABLE_PATH_CLASS_DESCRIPTORS, "Class descriptors", ID_PICK_FILE_CLASS_DESCRIPTORS,
     "ID_PICK_FILE_CLASS_DESCRIPTORS", ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE,
     "ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE",
     "Quiltra class descriptor tables (*.qcd)|*.qcd|All files (*.*)|*.*"},
    {pclTABLE_PATH_EDGE_DEPTH, "Edge depth", ID_PICK_FILE_EDGE_DEPTH, "ID_PICK_FILE_EDGE_DEPTH",
     ID_BTN_CLEAR_EDGE_DEPTH_TABLE, "ID_BTN_CLEAR_EDGE_DEPTH_TABLE", SQUARE_TABLES},
    {pclTABLE_PATH_EDGE_CONTRAST, "Edge contrast", ID_PICK_FILE_EDGE_CONTRAST,
     "ID_PICK_FILE_EDGE_CONTRAST", ID_BTN_CLEAR_EDGE_CONTRAST_TABLE,
     "ID_BTN_CLEAR_EDGE_CONTRAST_TABLE", SQUARE_TABLES},
    {pclTABLE_PATH_SIMILARITY, "Similarity", ID_PICK_FILE_SIMILARITY, "ID_PICK_FILE_SIMILARITY",
     ID_BTN_CLEAR_SIMILARITY_TABLE, "ID_BTN_CLEAR_SIMILARITY_TABLE", SQUARE_TABLES},
}};

std::array<std::size_t, 4> const TABLE_SHOW_ORDER = {TABLE_CLASS_DESCRIPTORS, TABLE_EDGE_CONTRAST,
                                                     TABLE_EDGE_DEPTH, TABLE_SIMILARITY};

std::array<std::wstring, 7> layer_Details(ILayer_INFO<int> const* layer) {
    if (!layer)
        return {L"- - -", L"- - -", L"- - -", L"- - -", L"- - -", L"- - -", L"- - -"};
    wchar_t const* driver = layer->get_DriverName();
    // The order is fixed, since the page matches these texts to its labels by position. A null
    // driver name becomes an empty text because a std::wstring must not be built from a null
    // pointer.
    return {driver ? std::wstring(driver) : std::wstring(),
            format_Int(layer->get_RowCount()),
            format_Int(layer->get_ColCount()),
            format_2(layer->get_CellSize()),
            format_Int(layer->get_BackgroundValue()),
            format_Int(layer->get_Band()),
            format_Int(layer->get_NoDataValue())};
}

// For example, "data/north/a.tif" gives "a.tif", and a path that ends in a slash gives an empty
// text.
std::wstring layer_ListName(std::wstring const& path) {
    std::size_t const slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring fixed_DepthText(double value) {
    // A NaN fails this comparison too and so reads "Not set", while 0 gives "0.00".
    return value >= 0 ? format_2(value) : std::wstring(L"Not set");
}

void remove_AllLayers(IModel_CAT& model) {
    model.get_GrdBatch()->clear();
    get_ChangeTracker()->set_Modified(true);
}

void import_Batch(IModel_CAT& model, std::wstring const& path) {
    // Only a result of 1 counts as read.
    if (model.get_GrdBatch()->load_file(path, false) == 1)
        get_ChangeTracker()->set_Modified(true);
}

void export_Batch(IModel_CAT& model, std::wstring const& path) {
    if (path.empty()) {
        log_Add(SEV_ERROR, L"Empty batch file name. Select a name and try saving again.");
        return;
    }
    model.get_GrdBatch()->save_file(path);
}

} // namespace qtr
