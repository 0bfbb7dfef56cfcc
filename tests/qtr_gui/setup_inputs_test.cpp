// The input layers page in the running program: the batch list and its buttons, the
// common tables, batch files, and what a save of the document keeps of them.

#include "dialogs_driver.h"
#include "setup_test_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/dialogs/dlg_change_value.h"
#include "qtr_gui/dialogs/dlg_select_input_layer.h"
#include "qtr_gui/panels/inputs_logic.h"
#include "qtr_gui/panels/inputs_page.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace gui_test;
namespace fs = std::filesystem;

// The macro is joined to the file name as adjacent string literals, so it must expand to a literal
// itself. The map may be absent on a machine; the one test that needs it skips in that case.
constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";

// Builds the layer a scripted dialog hands back on OK. Name, cell size and no-data value vary
// between calls; 4 rows, 6 columns, background -999 and band 1 are fixed, and the detail checks
// rely on those numbers.
std::shared_ptr<qtr::ILayer_INFO<int>> ascii_Layer(std::wstring const& name, double cell,
                                                   int nodata) {
    auto layer = qtr::Mk_LayerInfoINT32(nullptr, true);
    layer->set_NameEXTERNAL(name.c_str());
    layer->set_DriverName(L"ASCII grid");
    layer->set_RowCount(4);
    layer->set_ColCount(6);
    layer->set_CellSize(cell);
    layer->set_BackgroundValue(-999);
    layer->set_Band(1);
    layer->set_NoDataValue(nodata);
    return layer;
}

// The fields are path, cell size, background, rows, columns, band, no-data value and driver. Here
// just the background (-999) and the band (1) carry numbers, so the 151 rows, 210 columns and cell
// size 100.00 which the save test reads cannot come from this line; they come from the map.
std::string geotiff_Line(std::string const& path) {
    return path + ", x, -999, x, x, 1, x, IDF_GeoTIFF\n";
}

class SetupInputs : public GuiTest {
protected:
    // The base set-up runs first. Each test then puts its models, batch files and map copies under
    // dir.
    void SetUp() override {
        GuiTest::SetUp();
        dir = scratch_dir();
    }
    // An empty path makes a new document, any other path is opened silently. A missing page is
    // reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the
    // result is then null, so callers assert on it before they touch the page.
    qtr::CPNL_InputsCategorical* open_Page(std::string const& model) {
        doc_manager()->CreateDocument(model, model.empty() ? wxDOC_NEW : wxDOC_SILENT);
        auto* page = dynamic_cast<qtr::CPNL_InputsCategorical*>(find_named("ID_CPNL_INPUTS"));
        EXPECT_NE(nullptr, page);
        return page;
    }
    // The ASSERT leaves just this helper when the control is missing. The calling test is marked
    // as failed but carries on with its next statement.
    static void click(qtr::CPNL_InputsCategorical* page, int id) {
        wxWindow* control = page->FindWindow(id);
        ASSERT_NE(nullptr, control) << id;
        click_on(control);
    }
    // Selects the row through the list control, as the buttons and details follow its selection.
    // The short settle comes before callers read those labels and buttons.
    static void select_Row(qtr::CPNL_InputsCategorical* page, long row) {
        page->m_ListInputs->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        settle(0.05);
    }
    static std::vector<wxString> rows(qtr::CPNL_InputsCategorical* page) {
        std::vector<wxString> out;
        for (long i = 0; i < page->m_ListInputs->GetItemCount(); ++i)
            out.push_back(page->m_ListInputs->GetItemText(i));
        return out;
    }
    // The order is driver name, rows, columns, cell size, background, band, no-data value. Tests
    // pick index 3, the cell size, to tell which layer is selected.
    static std::vector<wxString> details(qtr::CPNL_InputsCategorical* page) {
        return {page->m_FileType->GetLabel(),        page->m_RowCount->GetLabel(),
                page->m_ColCount->GetLabel(),        page->m_CellSize->GetLabel(),
                page->m_BackgroundValue->GetLabel(), page->m_Band->GetLabel(),
                page->m_NoDataValue->GetLabel()};
    }
    // Edit, remove, remove all, export.
    static std::vector<bool> enabled(qtr::CPNL_InputsCategorical* page) {
        // Add and import must be usable in every state, so they are checked on each call and left
        // out of the result. The result holds the four buttons that change with the batch and the
        // selection.
        EXPECT_TRUE(page->m_BtnAdd->IsEnabled());
        EXPECT_TRUE(page->m_BtnBatchLoad->IsEnabled());
        return {page->m_BtnEdit->IsEnabled(), page->m_BtnRemove->IsEnabled(),
                page->m_BtnRemoveAll->IsEnabled(), page->m_BtnBatchSave->IsEnabled()};
    }
    // Makes a model file whose two layers differ in name and cell size, 30 for a.asc and 25 for
    // b.asc, so a detail of "30.00" means row 0 and "25.00" means row 1. Entries in extra follow
    // as further arguments, for example "--option" and its setting.
    std::string two_Layer_Model(std::string const& name, std::vector<std::string> extra = {}) {
        std::string const ascii = ",driver_id=460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2,"
                                  "driver_name=Raw ASCII grid,rows=4,cols=6,cell=";
        // The shared text starts with a comma and ends in "cell=", so each layer becomes one
        // argument: path=<dir>/a.asc,driver_id=...,rows=4,cols=6,cell=30.
        std::vector<std::string> args{"--layer", "path=" + dir + "/a.asc" + ascii + "30", "--layer",
                                      "path=" + dir + "/b.asc" + ascii + "25"};
        args.insert(args.end(), extra.begin(), extra.end());
        return make_model(dir + "/" + name, args);
    }

    std::string dir;
};

// The round brackets choose the count-and-value constructor: seven copies of the placeholder, one
// for each label that details() returns.
std::vector<wxString> const NO_DETAILS(7, "- - -");

// Walks one new document through its states: empty batch, two layers without a selection, a
// selected row, refreshes, an edit and a removal. Each step builds on the rows the one before it
// left.
TEST_F(SetupInputs, TheButtonsAndDetailsFollowTheBatchAndTheSelection) {
    auto* page = open_Page("");
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(rows(page).empty());
    wxListItem heading;
    // The mask tells GetColumn which parts of the item to fill in; without it the heading's text
    // would not be fetched.
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(page->m_ListInputs->GetColumn(0, heading));
    EXPECT_EQ("Layers", heading.GetText());
    EXPECT_EQ(NO_DETAILS, details(page));
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), enabled(page));
    EXPECT_EQ("Not set", page->m_TxtFixedDepth->GetValue());
    EXPECT_FALSE(page->m_BtnFixedDepth->IsEnabled());

    // A cancelled layer dialog changes nothing; two confirmed ones add two rows.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_ADD_INPUT), ExpectLayer(nullptr));
    EXPECT_TRUE(rows(page).empty());
    wxTEST_DIALOG(click(page, qtr::ID_BTN_ADD_INPUT), ExpectLayer(ascii_Layer(L"a.asc", 30, 9999)));
    // A layer without a name still gets its own row, with an empty text, so the list must not drop
    // rows by name.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_ADD_INPUT), ExpectLayer(ascii_Layer(L"", 25, 7)));
    EXPECT_EQ((std::vector<wxString>{"a.asc", ""}), rows(page));
    // Remove all and export need a layer in the batch; edit and remove also need a selected row.
    EXPECT_EQ((std::vector<bool>{false, false, true, true}), enabled(page));
    EXPECT_TRUE(document()->IsModified());

    select_Row(page, 0);
    // The cell size is shown with two decimals, 30 as "30.00", while the counts, background and
    // no-data value stay whole numbers.
    EXPECT_EQ((std::vector<wxString>{"ASCII grid", "4", "6", "30.00", "-999", "1", "9999"}),
              details(page));
    EXPECT_EQ((std::vector<bool>{true, true, true, true}), enabled(page));

    // Any refresh, whatever its code, rebuilds the list without a selection.
    for (int code : {1, 2, 3, 0}) {
        // The row is selected again on each pass because the refresh before it dropped the
        // selection. Reading 25.00 first proves that the details were filled, so the placeholders
        // after Data_Show are the work of the refresh.
        select_Row(page, 1);
        EXPECT_EQ(L"25.00", details(page)[3]);
        page->Data_Show(nullptr, code);
        EXPECT_EQ(2, page->m_ListInputs->GetItemCount());
        EXPECT_EQ(NO_DETAILS, details(page)) << code;
        EXPECT_EQ((std::vector<bool>{false, false, true, true}), enabled(page)) << code;
    }

    // Edit replaces the selected layer; remove takes it out.
    select_Row(page, 1);
    wxTEST_DIALOG(click(page, qtr::ID_BTN_EDIT_INPUT), ExpectLayer(ascii_Layer(L"c.asc", 5, 1)));
    // The new layer takes the place of the old one at index 1. It is not appended, and a.asc keeps
    // its position.
    EXPECT_EQ((std::vector<wxString>{"a.asc", "c.asc"}), rows(page));
    EXPECT_EQ(NO_DETAILS, details(page));
    select_Row(page, 0);
    click(page, qtr::ID_BTN_REMOVE_INPUT);
    // With row 0 gone c.asc moves up to index 0, but it is not selected in its place, as the two
    // disabled buttons show.
    EXPECT_EQ((std::vector<wxString>{"c.asc"}), rows(page));
    EXPECT_EQ((std::vector<bool>{false, false, true, true}), enabled(page));
    // Without a selection edit and remove do nothing.
    click(page, qtr::ID_BTN_REMOVE_INPUT);
    // The list has one unselected row here, so the click on remove must leave c.asc where it is.
    EXPECT_EQ(1, page->m_ListInputs->GetItemCount());
}

TEST_F(SetupInputs, BatchFilesRoundTripAndAFailedImportKeepsTheBatch) {
    auto* page = open_Page(two_Layer_Model("m.qca"));
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(2, page->m_ListInputs->GetItemCount());
    // Kept as the reference for two later checks: the import of the exported file and the import
    // that fails.
    std::vector<wxString> const before = rows(page);

    // The export has to come before the batch is emptied, because its button is disabled while
    // there are no layers.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_BATCH_SAVE), ExpectFile(dir + "/two.qbt"));
    ASSERT_TRUE(fs::exists(dir + "/two.qbt"));
    click(page, qtr::ID_BTN_REMOVE_ALL_INPUT);
    EXPECT_TRUE(rows(page).empty());
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), enabled(page));

    wxTEST_DIALOG(click(page, qtr::ID_BTN_BATCH_LOAD), ExpectFile(dir + "/two.qbt"));
    // The list was empty just before, so both rows come from the file. The cell size is read as
    // well, since equal names alone would not show that the numbers survived.
    EXPECT_EQ(before, rows(page));
    select_Row(page, 1);
    EXPECT_EQ(L"25.00", details(page)[3]);

    // A file that cannot be read keeps the batch; one without valid lines empties it.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_BATCH_LOAD), ExpectFile(dir + "/none.qbt"));
    // No file called none.qbt was made in the scratch folder, so the import has nothing to open
    // and the two layers stay.
    EXPECT_EQ(before, rows(page));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the page loads the file.
    std::ofstream(dir + "/comments.qbt") << "# only a comment\n";
    wxTEST_DIALOG(click(page, qtr::ID_BTN_BATCH_LOAD), ExpectFile(dir + "/comments.qbt"));
    EXPECT_TRUE(rows(page).empty());
}

// Saves and reopens the document twice, once after an import has replaced old.asc by two maps and
// once after the batch was emptied. Closing in between makes sure that the rows come from the
// saved file and not from memory.
TEST_F(SetupInputs, SaveKeepsAnImportedBatchAndAnEmptiedOne) {
    if (!fs::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    // The probability option set: opening leaves the document unmodified.
    std::string const model =
        make_model(dir + "/m.qca", {"--layer", "path=" + dir + "/old.asc,rows=4,cols=6,cell=30",
                                    "--option", "50050=1"});
    // The batch file needs just the path of copy.tif; the map itself is put there before the page
    // loads the batch.
    std::ofstream(dir + "/in.qbt") << geotiff_Line(kSwissMap) << geotiff_Line(dir + "/copy.tif");
    fs::copy_file(kSwissMap, dir + "/copy.tif");

    auto* page = open_Page(model);
    ASSERT_NE(nullptr, page);
    // The document must start unmodified, or the flag and the asterisk in the title would prove
    // nothing about the import.
    ASSERT_FALSE(document()->IsModified());
    wxTEST_DIALOG(click(page, qtr::ID_BTN_BATCH_LOAD), ExpectFile(dir + "/in.qbt"));
    EXPECT_TRUE(document()->IsModified());
    EXPECT_TRUE(frame()->GetTitle().Contains("*")) << frame()->GetTitle();
    ASSERT_TRUE(save_by_keys());
    EXPECT_FALSE(document()->IsModified());
    close_all();

    // The page is looked up again because the earlier pointer belonged to the document that was
    // closed.
    page = open_Page(model);
    ASSERT_NE(nullptr, page);
    // The list shows the files' names; the batch keeps their paths.
    EXPECT_EQ((std::vector<wxString>{"swiss_landcover_100m.tif", "copy.tif"}), rows(page));
    auto const batch = document()->m_Model->get_GrdBatch();
    // The batch's indexes run from idx_bgn up to but not including idx_end, so the difference is
    // the number of layers.
    ASSERT_EQ(2, batch->idx_end() - batch->idx_bgn());
    EXPECT_EQ(wxString(kSwissMap),
              wxString(batch->get_Layer(batch->idx_bgn())->get_NameEXTERNAL()));
    EXPECT_EQ(wxString(dir + "/copy.tif"),
              wxString(batch->get_Layer(batch->idx_bgn() + 1)->get_NameEXTERNAL()));
    select_Row(page, 0);
    EXPECT_EQ((std::vector<wxString>{"151", "210", "100.00"}),
              (std::vector<wxString>{details(page)[1], details(page)[2], details(page)[3]}));

    click(page, qtr::ID_BTN_REMOVE_ALL_INPUT);
    EXPECT_TRUE(document()->IsModified());
    ASSERT_TRUE(save_by_keys());
    close_all();
    page = open_Page(model);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(rows(page).empty());
    // The model is asked too, so an empty list cannot hide a layer that the saved file still
    // holds.
    EXPECT_EQ(0, document()->m_Model->get_GrdBatch()->idx_end());
}

// Follows the table paths through choosing, refreshing, switching to a fixed depth and clearing.
// The later parts need the paths stored by the first loop.
TEST_F(SetupInputs, TablesAndTheFixedDepthSwitch) {
    auto* page = open_Page(two_Layer_Model("m.qca"));
    ASSERT_NE(nullptr, page);
    auto model = document()->m_Model;
    // Each picker stores its path and reloads the page, losing the selection.
    for (auto const& row : qtr::TABLE_ROWS) {
        // A row is selected on each pass so that the details are filled; finding placeholders
        // afterwards then shows that this picker reloaded the page.
        select_Row(page, 0);
        wxFilePickerCtrl* picker = dynamic_cast<wxFilePickerCtrl*>(page->FindWindow(row.picker_id));
        ASSERT_NE(nullptr, picker);
        // Each path is named after its own picker, so two rows with swapped settings would show up
        // as a wrong name. The path is stored as text; the test makes no such file.
        std::string const path = dir + "/" + row.picker_name + ".tab";
        // GTK's own chooser button, which no modal-dialog hook sees: its event is sent.
        picker->SetPath(path);
        wxFileDirPickerEvent changed(wxEVT_FILEPICKER_CHANGED, picker, row.picker_id, path);
        // The handlers run before this call returns, so the setting can be read straight away.
        picker->ProcessWindowEvent(changed);
        EXPECT_EQ(wxString(path), model->get_StringProperty(row.setting, 0));
        EXPECT_EQ(NO_DETAILS, details(page)) << row.picker_name;
    }
    // Reopened through a refresh: every picker shows its own path.
    page->Data_Show(nullptr, 0);
    for (auto const& row : qtr::TABLE_ROWS)
        EXPECT_EQ(wxString(dir + "/" + row.picker_name + ".tab"),
                  dynamic_cast<wxFilePickerCtrl*>(page->FindWindow(row.picker_id))->GetPath());

    // The fixed depth switch keeps the selection and the edge-depth path.
    select_Row(page, 1);
    // The click toggles the box, so it has to be off beforehand for the click to turn it on.
    ASSERT_FALSE(page->m_ChkFixedDepth->GetValue());
    click_on(page->m_ChkFixedDepth);
    EXPECT_TRUE(model->get_OptionStatus(qtr::pclEDGE_DEPTH_FIXED_USE, 0));
    EXPECT_EQ(L"25.00", details(page)[3]);
    // A fixed depth disables the choice of an edge-depth table, but its clear button stays usable,
    // so a path stored earlier can still be removed.
    EXPECT_FALSE(page->m_Pickers[qtr::TABLE_EDGE_DEPTH]->IsEnabled());
    EXPECT_TRUE(page->m_ClearButtons[qtr::TABLE_EDGE_DEPTH]->IsEnabled());
    EXPECT_TRUE(page->m_BtnFixedDepth->IsEnabled());
    EXPECT_TRUE(page->m_TxtFixedDepth->IsEnabled());
    // This is the path the first loop stored for the edge-depth picker, with that picker's name as
    // the file name. Turning the switch on must not erase it.
    EXPECT_EQ(wxString(dir + "/ID_PICK_FILE_EDGE_DEPTH.tab"),
              model->get_StringProperty(qtr::pclTABLE_PATH_EDGE_DEPTH, 0));

    // "X" empties a path, also one never chosen, and reloads the page.
    for (auto const& row : qtr::TABLE_ROWS) {
        click(page, row.clear_id);
        EXPECT_EQ(L"", model->get_StringProperty(row.setting, 0));
        EXPECT_EQ(wxString(),
                  dynamic_cast<wxFilePickerCtrl*>(page->FindWindow(row.picker_id))->GetPath());
    }
    // The loop has already emptied this path, so this click clears an empty setting and must leave
    // it empty.
    click(page, qtr::ID_BTN_CLEAR_SIMILARITY_TABLE);
    EXPECT_EQ(L"", model->get_StringProperty(qtr::pclTABLE_PATH_SIMILARITY, 0));
}

// The steps share one model and build on each other: each accepted number becomes the text the
// next dialog offers.
TEST_F(SetupInputs, TheFixedDepthEditorStoresOnlyANewNumber) {
    auto* page = open_Page(two_Layer_Model("m.qca", {"--option", "50009=1"}));
    ASSERT_NE(nullptr, page);
    auto model = document()->m_Model;
    ASSERT_EQ("Not set", page->m_TxtFixedDepth->GetValue());
    select_Row(page, 0);
    // Not set: offered empty, and OK on the empty field is a wrong entry.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_FIXED_EDGE_DEPTH_CHANGE), ExpectValue("", ""),
                  ExpectMessageBox("Wrong entry for fixed Edge Depth value: please try again",
                                   wxMessageBoxCaptionStr));
    // A new model holds -1 for a depth that is not set, and the refused entry must leave that
    // number alone.
    EXPECT_EQ(-1, model->get_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 0));

    // The first text is what the field must offer when the dialog opens, the second is what is
    // typed into it before OK.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_FIXED_EDGE_DEPTH_CHANGE), ExpectValue("", "2"));
    EXPECT_EQ("2.00", page->m_TxtFixedDepth->GetValue());
    // The value kept: the selection stays.
    EXPECT_EQ(L"30.00", details(page)[3]);

    // 2 against 2.00 stores nothing and tells nobody.
    document()->Modify(false);
    // The texts "2" and "2.00" differ, so the comparison has to be made on the numbers. The
    // modified flag was cleared just above to make a needless store visible.
    wxTEST_DIALOG(click(page, qtr::ID_BTN_FIXED_EDGE_DEPTH_CHANGE), ExpectValue("2.00", "2"));
    EXPECT_FALSE(document()->IsModified());

    struct Case {
        wxString offered, typed, shown;
        double stored;
    };
    // The cases run in this order on one model. 2.5 is offered next as "2.50"; -3 is accepted and
    // stored but shown as "Not set", so the field is offered empty from then on; "1,5" and "1-2"
    // are refused and leave the -3 in place.
    for (auto const& c : {Case{"2.00", "2.5", "2.50", 2.5}, Case{"2.50", "-3", "Not set", -3},
                          Case{"", "1,5", "Not set", -3}, Case{"", "1-2", "Not set", -3}}) {
        // A case that ends with -3 without having typed it is a refused entry, and just those
        // expect the message box. "1,5" takes this branch, "-3" itself does not.
        if (c.stored == -3 && c.typed != "-3") {
            wxTEST_DIALOG(
                click(page, qtr::ID_BTN_FIXED_EDGE_DEPTH_CHANGE), ExpectValue(c.offered, c.typed),
                ExpectMessageBox("Wrong entry for fixed Edge Depth value: please try again",
                                 wxMessageBoxCaptionStr));
        } else {
            wxTEST_DIALOG(click(page, qtr::ID_BTN_FIXED_EDGE_DEPTH_CHANGE),
                          ExpectValue(c.offered, c.typed));
        }
        EXPECT_EQ(c.shown, page->m_TxtFixedDepth->GetValue()) << c.typed;
        EXPECT_EQ(c.stored, model->get_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 0)) << c.typed;
    }
}

TEST_F(SetupInputs, ScreenshotWithTwoLayers) {
    auto* page = open_Page(two_Layer_Model("m.qca"));
    ASSERT_NE(nullptr, page);
    auto* options = view()->m_NotebookOptions;
    ASSERT_NE(nullptr, options);
    wxWindow* top = options;
    // The options notebook's first page, on screen.
    options->SetSelection(0);
    // The page may not be visible at once after the notebook changes, so the test waits before it
    // measures or captures anything.
    ASSERT_TRUE(wait_until([&] { return page->IsShownOnScreen(); }));
    select_Row(page, 0);
    settle(0.3);
    wxRect const area = page->GetScreenRect();
    // These rectangles are in screen coordinates, so they can be compared directly. The page must
    // fit inside the notebook, and the list and the import button inside the page.
    EXPECT_TRUE(top->GetScreenRect().Contains(area));
    EXPECT_TRUE(area.Contains(page->m_ListInputs->GetScreenRect()));
    EXPECT_TRUE(area.Contains(page->m_BtnBatchLoad->GetScreenRect()));
    EXPECT_TRUE(screenshot(page, "setup_inputs_two_layers"));
}

} // namespace
