#pragma once

#include <array>
#include <memory>
#include <string>

namespace qtr {

class IModel_CAT;
template <typename T> class ILayer_INFO;

// Window ids of the input layers page's controls, each its own within the page.
enum : int {
    ID_SCROLLEDWINDOW2 = 10381,
    ID_LIST_INPUTS,
    wxID_FILE_TYPE_NAME,
    wxID_FILE_ROW_COUNT,
    wxID_FILE_COL_COUNT,
    wxID_FILE_CELL_SIZE,
    wxID_FILE_BACKGROUND_VALUE,
    wxID_BAND_ID,
    wxID_NO_DATA_VALUE,
    ID_BTN_ADD_INPUT,
    ID_BTN_EDIT_INPUT,
    ID_BTN_REMOVE_INPUT,
    ID_BTN_REMOVE_ALL_INPUT,
    ID_BTN_BATCH_SAVE,
    ID_BTN_BATCH_LOAD,
    ID_PICK_FILE_CLASS_DESCRIPTORS,
    ID_BTN_CLEAR_CLASS_DESCRIPTORS_TABLE,
    ID_PICK_FILE_EDGE_DEPTH,
    ID_BTN_CLEAR_EDGE_DEPTH_TABLE,
    ID_CHK_USE_FIXED_DEPTH_VALUE,
    ID_TXT_FIXED_DEPTH_VALUE,
    ID_BTN_FIXED_EDGE_DEPTH_CHANGE,
    ID_PICK_FILE_EDGE_CONTRAST,
    ID_BTN_CLEAR_EDGE_CONTRAST_TABLE,
    ID_PICK_FILE_SIMILARITY,
    ID_BTN_CLEAR_SIMILARITY_TABLE,
};

// One common class table: the path setting, the picker and its "X" button.
struct STableRow {
    int setting;
    char const* label;
    int picker_id;
    char const* picker_name;
    int clear_id;
    char const* clear_name;
    char const* wildcard;
};

enum : std::size_t {
    TABLE_CLASS_DESCRIPTORS,
    TABLE_EDGE_DEPTH,
    TABLE_EDGE_CONTRAST,
    TABLE_SIMILARITY
};

// The four rows in the order of the form.
extern std::array<STableRow, 4> const TABLE_ROWS;
// The order in which a refresh reads the four paths.
extern std::array<std::size_t, 4> const TABLE_SHOW_ORDER;

// The seven details of a layer (file type, rows, columns, cell size, background, band,
// no-data value); "- - -" each without a layer.
std::array<std::wstring, 7> layer_Details(ILayer_INFO<int> const* layer);

// What the layer list shows of a layer's path: the file's name, the part after the last
// "/" or "\\"; the whole text when it has neither.
std::wstring layer_ListName(std::wstring const& path);

// The fixed edge depth as the page shows it: "%.2f", "Not set" below 0 or not a number.
std::wstring fixed_DepthText(double value);

// Empties the batch. The batch tells nobody, so the document is marked modified here.
void remove_AllLayers(IModel_CAT& model);

// Replaces the batch by the file's layers. Marks the document modified when the file was
// read; a file that could not be opened or read changes nothing and tells nothing.
void import_Batch(IModel_CAT& model, std::wstring const& path);

// Writes the batch; an empty path is logged and writes nothing.
void export_Batch(IModel_CAT& model, std::wstring const& path);

} // namespace qtr
