// From the pages to the model file and the command-line program: one table of settings
// drives both the pages of the running program and a model file made directly; the saved
// rows and the runs of the command-line program must agree.

#include "dialogs_driver.h"
#include "setup_test_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/dialogs/dlg_change_value.h"
#include "qtr_gui/dialogs/dlg_select_input_layer.h"
#include "qtr_gui/panels/analysis_parameters.h"
#include "qtr_gui/panels/connectivity_page.h"
#include "qtr_gui/panels/inputs_logic.h"
#include "qtr_gui/panels/inputs_page.h"

#include "core/metrics/metrics.h"
#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace gui_test;
namespace fs = std::filesystem;
namespace pm = qtr::params;

// The two literals are joined at compile time. SetUp skips the test when the map is absent, and
// works on a copy of it otherwise.
constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";

// The user's input, by real clicks and typing. A box is clicked only when it is not
// already as wanted.
void tick(wxCheckBox* box, bool on = true) {
    ASSERT_NE(nullptr, box);
    // A click flips the box, so clicking one that is already as wanted would undo it. The lambda
    // tells click_on what state the click has to lead to.
    if (box->GetValue() != on)
        click_on(box, [box, on] { return box->GetValue() == on; });
}
// Needs no check of the present state, unlike tick: clicking a radio that is already on leaves it
// on.
void choose(wxRadioButton* radio) {
    ASSERT_NE(nullptr, radio);
    click_on(radio, [radio] { return radio->GetValue(); });
}
// A button has no state to wait for, so none is passed to click_on. What the press led to is left
// for the caller to check.
void press(wxWindow* page, int id) {
    wxWindow* button = page->FindWindow(id);
    ASSERT_NE(nullptr, button) << id;
    click_on(button);
}
void type_path(wxFilePickerCtrl* picker, std::string const& path) {
    ASSERT_NE(nullptr, picker);
    // The text goes into the picker's inner field, but the wait reads the picker's own path, so
    // typing counts as done when the picker has taken it over.
    type_into(picker->GetTextCtrl(), path, [picker, path] { return picker->GetPath() == path; });
}

// The table pickers are GTK's own chooser buttons, whose dialog no modal-dialog hook sees:
// the path is set and the picker's event raised as its dialog would.
void pick(wxFilePickerCtrl* picker, std::string const& path) {
    picker->SetPath(path);
    // The event names the picker as its source and carries the path, so a handler can read either.
    wxFileDirPickerEvent changed(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), path);
    picker->ProcessWindowEvent(changed);
}
// A choice set by its keys: focused, Home, then Down to the item (GTK's combo box moves
// its active item on these keys without opening its list).
void select(wxChoice* choice, int item) {
    ASSERT_NE(nullptr, choice);
    reveal(choice);
    choice->SetFocus();
    settle(0.2);
    wxUIActionSimulator simulator;
    // Home gives a known start at item 0, whatever was chosen before; item 2 then takes two Downs
    // and item 0 none.
    simulator.Char(WXK_HOME);
    for (int i = 0; i < item; ++i)
        simulator.Char(WXK_DOWN);
    ASSERT_TRUE(wait_until([choice, item] { return choice->GetSelection() == item; }))
        << choice->GetName() << " shows item " << choice->GetSelection();
}

// Answers what sqlite3 prints, one line per row. The query stands in double quotes for the shell,
// so it must not contain any itself. The output file stays beside the model and is overwritten by
// the next query on it. A failed command is reported with EXPECT because the fatal ASSERT form
// cannot be used in a function that returns a value.
std::string sql(std::string const& file, std::string const& query) {
    std::string const out = file + ".sql.txt";
    EXPECT_EQ(0, run_command("sqlite3 '" + file + "' \"" + query + "\" > '" + out + "'"));
    return read_file(out);
}

// The settings rows of a model file, which the pages and the direct file must share.
std::string settings_Rows(std::string const& file) {
    // Each table is sorted by its index, so two files that stored the same settings in a different
    // order still give equal text.
    return sql(file, "SELECT numeric_idx, value FROM qtr_table_numerics ORDER BY numeric_idx;") +
           sql(file, "SELECT option_idx, value FROM qtr_table_options ORDER BY option_idx;") +
           sql(file, "SELECT string_idx, value FROM qtr_table_strings ORDER BY string_idx;");
}

// Every file under `folder` but the program's log, by its path there, with its bytes.
std::map<std::string, std::string> outputs(std::string const& folder) {
    // Keys are relative to the folder, so pages/res.patch and file/res.patch both become res.patch
    // and two runs can be compared key by key.
    std::map<std::string, std::string> files;
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "cmd.txt")
            files[fs::relative(entry.path(), folder).string()] = read_file(entry.path().string());
    return files;
}

// One setting: how the direct model file gets it, and what the user does on the pages.
struct Setting {
    std::string flag; // "--numeric", "--option" or "--string"
    // Not passed on for a "--metric" row, where value holds the metric's name instead.
    int id;
    std::string value;
    std::function<void()> drive; // empty: the pages' first refresh stores it
};

std::string number(double value) {
    // A stream drops trailing zeros: 500.0 becomes "500", where std::to_string would give
    // "500.000000". The same text is typed into the dialogs and given to the direct file.
    std::ostringstream out;
    out << value;
    return out.str();
}

// Makes two model files from one list of settings. direct_Model turns each row into an argument
// for make_model; paged_Model opens a file with the same base settings, performs each row's drive
// on the pages and saves. settings_Rows then compares what was stored, and run_Cmd what the
// command-line program makes of it. SetUp has to finish first, since grids, tables and batch lines
// come from there.
class SetupEndToEnd : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // A skip in SetUp also keeps the test body from running, so a machine without the map
        // reports the tests as skipped, not failed.
        if (!fs::exists(kSwissMap))
            GTEST_SKIP() << "the real land-cover maps are not beside the project";
        dir = scratch_dir();
        // The patch-ID grids are written beside their input grids: every grid is a copy.
        swiss = dir + "/swiss.tif";
        fs::copy_file(kSwissMap, swiss);
        // Cuts a window 100 cells wide and 80 high, starting at column 20 and row 10, as a small
        // second grid.
        ASSERT_EQ(0, run_command("gdal_translate -q -srcwin 20 10 100 80 " + swiss + " " + dir +
                                 "/corner.tif"));
        fs::create_directories(dir + "/tbl");
        // Writes the tables that the settings point to. The program's output is kept in a file so
        // that a failure can show it.
        ASSERT_EQ(0, run_command(std::string(QTR_TABLES_PROGRAM) + " --tiff " + swiss + " --out " +
                                 dir + "/tbl > " + dir + "/tbl/out.txt 2>&1"))
            << read_file(dir + "/tbl/out.txt");
        // Entry 0 is the whole map and entry 1 the cut-out. layer() reads these lines for the
        // pages and the batch file holds the same ones, so both sides run on the same grids.
        lines = {swiss + ", x, -999, x, x, 1, x, IDF_GeoTIFF",
                 dir + "/corner.tif, x, -999, x, x, 1, x, IDF_GeoTIFF"};
        // The stream closes when SetUp returns, so the batch file is completely written before a
        // test body uses it.
        std::ofstream batch(dir + "/batch.qbt");
        for (auto const& line : lines)
            batch << line << "\n";
    }

    // The model both sides start from: some metrics, no batch.
    std::vector<std::string> base_Args() const {
        // Flags and values alternate. Both kinds of model file begin with this list, so a
        // difference in their rows comes from the settings table or from what the pages store
        // themselves.
        return {"--numeric", "30003=500", "--metric", "pCORE",    "--metric",
                "pECON",     "--metric",  "pSIMI",    "--metric", "cCA",
                "--metric",  "cTECI",     "--metric", "cSIMI_MN", "--metric",
                "lTCA",      "--metric",  "lCWED",    "--metric", "lPD"};
    }
    std::shared_ptr<qtr::ILayer_INFO<int>> layer(std::size_t i) const {
        // The lines are kept as UTF-8 and widened here, as the batch entry is built from wide
        // text. An index past the end of lines is not checked.
        qtr::CBatchEntry entry(qtr::from_utf8(lines[i]).c_str(), false);
        return qtr::get_Session()->BatchLiner()->import_Entry(entry);
    }
    void open(std::string const& file) {
        doc_manager()->CreateDocument(file, wxDOC_SILENT);
        ASSERT_NE(nullptr, document());
        // Looked up anew for each opened document. Pointers from an earlier document must not be
        // used after close_all.
        inputs = dynamic_cast<qtr::CPNL_InputsCategorical*>(find_named("ID_CPNL_INPUTS"));
        params = dynamic_cast<qtr::CPNL_AnalysisParametersCategorical*>(
            find_named("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL"));
        cell = dynamic_cast<qtr::CPNL_CellConnectedness*>(find_named("ID_CPNL_CELL_CONNECTEDNESS"));
        ASSERT_TRUE(inputs && params && cell);
    }
    wxCheckBox* option_Box(int option) const {
        // A box has the same index in m_CHK_Option as its option has in pm::OPTIONS. An unknown
        // option is reported and gives null, which tick then refuses.
        for (std::size_t i = 0; i < pm::OPTIONS.size(); ++i)
            if (pm::OPTIONS[i].option == option)
                return params->m_CHK_Option[i];
        ADD_FAILURE() << "no box for " << option;
        return nullptr;
    }
    Setting shape(pm::enumShapeRow row) {
        // The row gives the parameter and value for the direct file, and the same index finds the
        // radio to click.
        auto const& s = pm::SHAPE_ROWS[row];
        return {"--numeric", s.parameter, std::to_string(s.value),
                [this, row] { choose(params->m_RAD_Shape[row]); }};
    }
    Setting value(pm::enumValueRow row, double v) {
        return {"--numeric", pm::VALUE_ROWS[row].parameter, number(v), [this, row, v] {
                    // The button opens a modal dialog that blocks until it is answered, so the
                    // answer is named beforehand. The test fails if that dialog does not appear.
                    wxTEST_DIALOG(press(params, pm::button_id(row)), ExpectValue(number(v)));
                }};
    }

    // The four common tables, picked on the input layers page.
    std::vector<Setting> table_Settings() {
        // The pickers are reached by position: descriptors 0, edge depth 1, contrast 2, similarity
        // 3. Swapped positions would show up as differing string rows.
        std::string const tbl = dir + "/tbl/";
        return {
            {"--string", qtr::pclTABLE_PATH_CLASS_DESCRIPTORS, tbl + "tbl_descriptors.qcd",
             [this, tbl] { pick(inputs->m_Pickers[0], tbl + "tbl_descriptors.qcd"); }},
            {"--string", qtr::pclTABLE_PATH_EDGE_DEPTH, tbl + "tbl_edgedepth.qsq",
             [this, tbl] { pick(inputs->m_Pickers[1], tbl + "tbl_edgedepth.qsq"); }},
            {"--string", qtr::pclTABLE_PATH_EDGE_CONTRAST, tbl + "tbl_contrast.qsq",
             [this, tbl] { pick(inputs->m_Pickers[2], tbl + "tbl_contrast.qsq"); }},
            {"--string", qtr::pclTABLE_PATH_SIMILARITY, tbl + "tbl_similarity.qsq",
             [this, tbl] { pick(inputs->m_Pickers[3], tbl + "tbl_similarity.qsq"); }},
        };
    }

    // The no-sampling run with its tables, and one value on every other group.
    std::vector<Setting> settings() {
        std::string const tbl = dir + "/tbl/";
        // The direct file gets the layer in its exported form, not the raw line from lines,
        // because this text is compared with what the page stores after the layer dialog.
        std::string const tile_line =
            qtr::to_utf8(qtr::get_Session()->BatchLiner()->export_Entry(layer(1)));
        std::vector<Setting> table = {
            {"--numeric", qtr::NEIGHBORHOOD_RULE, "4", [this] { choose(params->m_RAD_4CellRule); }},
            {"--option", qtr::DO_NSTD_PATCH_LEVEL_STATS, "1",
             [this] { tick(option_Box(qtr::DO_NSTD_PATCH_LEVEL_STATS)); }},
            {"--option", qtr::DO_NSTD_CLASS_LEVEL_STATS, "1",
             [this] { tick(option_Box(qtr::DO_NSTD_CLASS_LEVEL_STATS)); }},
            {"--option", qtr::DO_NSTD_LANDS_LEVEL_STATS, "1",
             [this] { tick(option_Box(qtr::DO_NSTD_LANDS_LEVEL_STATS)); }},
            {"--option", qtr::GENERATE_PATCH_ID_FILE, "1",
             [this] { tick(option_Box(qtr::GENERATE_PATCH_ID_FILE)); }},
            {"--option", qtr::pclEDGE_DEPTH_FIXED_USE, "1",
             [this] { tick(inputs->m_ChkFixedDepth); }},
            {"--numeric", qtr::pclEDGE_DEPTH_FIXED_VAL, "60",
             [this] {
                 // The typed 60 is stored as a number; after reopening, the page is expected to
                 // show it as 60.00.
                 wxTEST_DIALOG(press(inputs, qtr::ID_BTN_FIXED_EDGE_DEPTH_CHANGE),
                               ExpectValue("60"));
             }},
            {"--option", qtr::AUTO_SAVE_RESULTS, "1",
             [this] { tick(params->m_CHK_SaveAutomatic); }},
            {"--string", qtr::OUTPUT_FOLDER_PATH, dir + "/auto/res",
             [this] { type_path(params->m_PICK_OutBaseName, dir + "/auto/res"); }},
            {"--option", qtr::xUSE_SOURCE_PROBABILITY_NONE, "1", {}},
            // The other groups.
            {"--string", qtr::XUPT_GRID_INFO, tile_line,
             [this] {
                 wxTEST_DIALOG(press(params, pm::ID_BTN_CHANGE_GRID_XUPT), ExpectLayer(layer(1)));
             }},
            value(pm::VB_XUNI_SIDE_LENGTH, 500),
            shape(pm::SR_XMWA_SQUARE),
            value(pm::VB_XMWA_SQUARE_SIDE, 300),
            // The hexagon is hidden on this page: no user can choose it.
            shape(pm::SR_PUPP_ROUND),
            value(pm::VB_PUPP_CIRCLE_RADIUS, 250),
            {"--string", qtr::PUPP_TABLE_PATH, tbl + "points.txt",
             [this, tbl] {
                 // The file dialog is answered with a path the test has to write before this row
                 // is driven.
                 wxTEST_DIALOG(press(params, pm::ID_BTN_CHANGE_TABLE_PUPP),
                               ExpectFile(tbl + "points.txt"));
             }},
            shape(pm::SR_RNOV_ROUND),
            value(pm::VB_RNOV_SAMPLE_COUNT, 5),
            value(pm::VB_RWOV_SAMPLE_COUNT, 4),
            value(pm::VB_RWOV_MAX_BORDER, 20),
            shape(pm::SR_INTENSITY_COUNT),
            value(pm::VB_UNIK_CELL_DISTANCE, 700),
            value(pm::VB_UNIK_BANDWIDTH, 150),
            {"--numeric", qtr::UNIPOINTS_KERNEL_FUNCTION, "2",
             [this] { select(params->m_DROP_KernelShape, 2); }},
            {"--numeric", qtr::UNIPOINTS_KERNEL_TYPE, "1",
             [this] { select(params->m_DROP_KernelType, 1); }},
            {"--string", qtr::XCELL_CONNECTEDNESS_RESISTANCE_TABLE, tbl + "tbl_edgedepth.qsq",
             [this, tbl] {
                 wxTEST_DIALOG(press(params, pm::ID_BTN_RESISTANCE_TABLE),
                               ExpectFile(tbl + "tbl_edgedepth.qsq"));
             }},
            {"--option", qtr::xUSE_RESISTANCE_TABLE, "1",
             [this] { choose(params->m_RAD_ResistanceTable); }},
        };
        auto const tables = table_Settings();
        // The common tables come last, so they are also the last rows driven on the pages.
        table.insert(table.end(), tables.begin(), tables.end());
        return table;
    }

    // The direct model file of a table, with the base settings.
    std::string direct_Model(std::string const& name, std::vector<Setting> const& table) {
        // A row with flag "--numeric" and value "4" becomes the two arguments "--numeric" and
        // "<id>=4"; a metric row passes its bare name. Rows without a drive are included, since no
        // page will store them here.
        std::vector<std::string> args = base_Args();
        for (auto const& s : table)
            args.insert(
                args.end(),
                {s.flag, s.flag == "--metric" ? s.value : std::to_string(s.id) + "=" + s.value});
        return make_model(dir + "/" + name, args);
    }
    // The pages' model file of a table: two grids added, every setting driven, saved.
    std::string paged_Model(std::string const& name, std::vector<Setting> const& table,
                            std::size_t grids = 2) {
        // Starts from a file with the base settings, so the metrics are already in it when the
        // pages open it.
        std::string const file = make_model(dir + "/" + name, base_Args());
        open(file);
        // Grids are added in the order of lines, and that order is later checked by layer id. A
        // caller that wants just the first grid passes 1.
        for (std::size_t i = 0; i < grids; ++i)
            wxTEST_DIALOG(press(inputs, qtr::ID_BTN_ADD_INPUT), ExpectLayer(layer(i)));
        // A row without a drive is left to the pages themselves; if they do not store it, the
        // comparison of the rows fails.
        for (auto const& s : table)
            if (s.drive)
                s.drive();
        // Saving has to reach the file before the caller reads it with sqlite3. A cleared modified
        // flag is checked as the second sign that it did.
        EXPECT_TRUE(save_by_keys());
        EXPECT_FALSE(document()->IsModified());
        return file;
    }
    // qtr_cmd on a model file into its own folder; answers the files it wrote.
    std::map<std::string, std::string> run_Cmd(std::string const& model, std::string const& out,
                                               std::string const& batch) {
        // The folder is made before the listing below, so it counts as already there. Otherwise
        // the last loop would try to move it into itself.
        fs::create_directories(dir + "/" + out);
        // Remembers what lay in the directory, so that new entries can be told apart after the
        // run. Moving them away matters for the next run too: a swiss_id4.tif left by one run
        // would be in the next run's listing and missing from its results.
        std::set<std::string> before;
        for (auto const& entry : fs::directory_iterator(dir))
            before.insert(entry.path().filename().string());
        std::string const log = dir + "/" + out + "/cmd.txt";
        // Without a batch the program gets just the model, which must then hold its own grids, as
        // the paged files do. Direct files hold none and need -b. Results take the base name res,
        // as in res.patch.
        EXPECT_EQ(0, run_command(std::string(QTR_CMD_PROGRAM) + " -m " + model +
                                 (batch.empty() ? std::string() : " -b " + batch) + " -o " + dir +
                                 "/" + out + "/res > " + log + " 2>&1"))
            << read_file(log);
        // What the run wrote beside its grids (patch-ID and sample grids) goes beside its
        // result files.
        for (auto const& entry : fs::directory_iterator(dir))
            if (!before.count(entry.path().filename().string()))
                fs::rename(entry.path(), dir + "/" + out + "/" + entry.path().filename().string());
        return outputs(dir + "/" + out);
    }

    std::string dir;
    std::string swiss;
    std::vector<std::string> lines;
    // Null until open() has run. The drive functions read these when called, not when they are
    // made.
    qtr::CPNL_InputsCategorical* inputs = nullptr;
    qtr::CPNL_AnalysisParametersCategorical* params = nullptr;
    qtr::CPNL_CellConnectedness* cell = nullptr;
};

TEST_F(SetupEndToEnd, SettingsOnThePagesReachTheModelFileAndTheCommandLineProgram) {
    // The temporary stream closes at the end of the statement, so the points file is complete
    // before a dialog or a run needs it.
    std::ofstream(dir + "/tbl/points.txt") << "QPT_TABLE\n[3:50:50]\n";
    // The table is built while the page pointers are still null. That works because its lambdas
    // capture the fixture and look at the pointers when paged_Model calls them, after open().
    auto const table = settings();
    std::string const direct = direct_Model("direct.qca", table);
    std::string const paged = paged_Model("paged.qca", table);
    EXPECT_EQ(settings_Rows(direct), settings_Rows(paged));
    std::string const layers = "SELECT name_external FROM qtr_landscape_layers ORDER BY id;";
    // sqlite3 ends each row with a line break, hence the one after the last path. Sorting by id
    // gives the order in which the grids were added.
    EXPECT_EQ(swiss + "\n" + dir + "/corner.tif\n", sql(paged, layers));

    // Reopened, the pages show what was set.
    close_all();
    // Opening the saved file again fills new pages from the file, so what they show cannot be left
    // over from the clicks. Loading alone must not mark the document as changed.
    open(paged);
    EXPECT_FALSE(document()->IsModified());
    // show_page works out from the model what the controls should show. Each entry is compared
    // with the control of the same id, in the way its kind asks for.
    for (auto const& s : pm::show_page(*document()->m_Model)) {
        wxWindow* control = params->FindWindow(s.id);
        ASSERT_NE(nullptr, control) << s.name;
        switch (s.kind) {
        case pm::enumShowKind::CHECK:
            EXPECT_EQ(s.on, dynamic_cast<wxCheckBox*>(control)->GetValue()) << s.name;
            break;
        case pm::enumShowKind::RADIO_ON:
            // An entry of this kind names a radio that has to be on, so there is no state in it to
            // compare.
            EXPECT_TRUE(dynamic_cast<wxRadioButton*>(control)->GetValue()) << s.name;
            break;
        case pm::enumShowKind::LABEL:
            EXPECT_EQ(s.text, control->GetLabel()) << s.name;
            break;
        case pm::enumShowKind::FIELD:
            EXPECT_EQ(s.text, dynamic_cast<wxTextCtrl*>(control)->GetValue()) << s.name;
            break;
        case pm::enumShowKind::CHOICE:
            EXPECT_EQ(s.choice, dynamic_cast<wxChoice*>(control)->GetSelection()) << s.name;
            break;
        case pm::enumShowKind::PATH:
            EXPECT_EQ(s.text, dynamic_cast<wxFilePickerCtrl*>(control)->GetPath()) << s.name;
            break;
        }
    }
    // These expectations are written out by hand, so they would also catch a mistake that the page
    // and show_page have in common.
    EXPECT_TRUE(params->m_RAD_4CellRule->GetValue());
    EXPECT_EQ("60.00", inputs->m_TxtFixedDepth->GetValue());
    EXPECT_TRUE(inputs->m_ChkFixedDepth->GetValue());
    EXPECT_EQ(wxString(dir + "/tbl/tbl_contrast.qsq"), inputs->m_Pickers[2]->GetPath());
    EXPECT_EQ(2, inputs->m_ListInputs->GetItemCount());
    // No drive touched this radio. It is on because the pages stored that option themselves.
    EXPECT_TRUE(cell->m_RadProbabilityNone->GetValue());

    // The paged model brings the two grids added on the page; the direct one gets the same two
    // from the batch file.
    auto const from_pages = run_Cmd(paged, "pages", "");
    auto const from_file = run_Cmd(direct, "file", dir + "/batch.qbt");
    std::vector<std::string> names;
    for (auto const& f : from_pages)
        names.push_back(f.first);
    // Equal counts, together with the loop below finding each name on the other side, mean that
    // both runs wrote the same set of files.
    EXPECT_EQ(from_file.size(), from_pages.size());
    // Checks that the patch-ID grid, written beside the input copy, was moved into the result
    // folder. Two runs that both lacked it would still agree with each other.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](std::string const& n) {
        return n == "swiss_id4.tif";
    })) << ::testing::PrintToString(names);
    for (char const* ext : {"res.patch", "res.class", "res.land"})
        EXPECT_TRUE(from_pages.count(ext)) << ext;
    for (auto const& f : from_pages) {
        ASSERT_TRUE(from_file.count(f.first)) << f.first;
        EXPECT_EQ(from_file.at(f.first), f.second) << f.first;
    }

    // The 8-cell rule gives other results: the pages' values are the ones used.
    choose(params->m_RAD_8CellRule);
    ASSERT_TRUE(document()->OnSaveDocument(dir + "/eight.qca"));
    auto const eight = run_Cmd(dir + "/eight.qca", "eight", "");
    ASSERT_TRUE(eight.count("res.patch"));
    EXPECT_NE(from_pages.at("res.patch"), eight.at("res.patch"));
}

// The level boxes of a strategy's group that a user can tick.
std::vector<int> group_Options(pm::enumStrategy strategy) {
    // The patch-ID option is left out by name even where its box can be seen, so it is not
    // switched on through this list.
    std::vector<int> out;
    for (auto const& o : pm::OPTIONS)
        if (o.group == strategy && !o.hidden && o.option != qtr::GENERATE_PATCH_ID_FILE)
            out.push_back(o.option);
    return out;
}

// Lines of a result file below its header.
int data_Rows(std::string const& text) {
    // Counts line breaks and takes one off for the header: a header and five rows give 6 - 1 = 5.
    // Empty text gives 0, not -1. A last line without a line break would not be counted.
    int const lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    return lines > 0 ? lines - 1 : 0;
}

TEST_F(SetupEndToEnd, EverySamplingTypeSetOnItsGroupRunsAsTheDirectFileDoes) {
    std::ofstream(dir + "/points.qpt") << "QPT_TABLE\n[3:50:50][7:80:100]\n";
    // One grid, to match the single grid that paged_Model adds in this test.
    std::ofstream(dir + "/one.qbt") << lines[0] << "\n";
    struct Type {
        pm::enumStrategy strategy;
        int random_count; // the sample count of a random type, 0 for the others
        // Called once per type inside the loop, so its settings are made when their turn comes.
        std::function<std::vector<Setting>()> extra;
    };
    std::vector<Type> const types = {
        {pm::ST_XUPT, 0,
         [this] {
             // The tile grid is the input map itself, given in exported form to the direct file
             // and through the layer dialog to the page.
             return std::vector<Setting>{
                 {"--string", qtr::XUPT_GRID_INFO,
                  qtr::to_utf8(qtr::get_Session()->BatchLiner()->export_Entry(layer(0))), [this] {
                      wxTEST_DIALOG(press(params, pm::ID_BTN_CHANGE_GRID_XUPT),
                                    ExpectLayer(layer(0)));
                  }}};
         }},
        {pm::ST_XUNI, 0,
         [this] { return std::vector<Setting>{value(pm::VB_XUNI_SIDE_LENGTH, 2000)}; }},
        {pm::ST_XMWA, 0,
         [this] {
             return std::vector<Setting>{shape(pm::SR_XMWA_SQUARE),
                                         value(pm::VB_XMWA_SQUARE_SIDE, 500)};
         }},
        {pm::ST_PUPP, 0,
         [this] {
             return std::vector<Setting>{
                 shape(pm::SR_PUPP_ROUND),
                 value(pm::VB_PUPP_CIRCLE_RADIUS, 500),
                 {"--string", qtr::PUPP_TABLE_PATH, dir + "/points.qpt", [this] {
                      wxTEST_DIALOG(press(params, pm::ID_BTN_CHANGE_TABLE_PUPP),
                                    ExpectFile(dir + "/points.qpt"));
                  }}};
         }},
        {pm::ST_RNOV, 5,
         [this] {
             // The sample count has to equal random_count of this entry, 5, because the result
             // rows are checked against that number.
             return std::vector<Setting>{shape(pm::SR_RNOV_SQUARE),
                                         value(pm::VB_RNOV_SQUARE_SIDE, 1100),
                                         value(pm::VB_RNOV_SAMPLE_COUNT, 5)};
         }},
        {pm::ST_UNIK, 0,
         [this] {
             // The metric reaches the direct file by its name, and the page through the box at
             // index 3 of the connectivity page.
             return std::vector<Setting>{
                 // Stored by the strategy's click.
                 {"--option", qtr::DO_UNIK_CELL_LEVEL_STATS, "1", {}},
                 shape(pm::SR_INTENSITY_COUNT),
                 value(pm::VB_UNIK_CELL_DISTANCE, 1000),
                 value(pm::VB_UNIK_BANDWIDTH, 300),
                 {"--metric", qtr::xKDIVI, "xKDIVI", [this] { tick(cell->m_Boxes[3]); }}};
         }},
        {pm::ST_RWOV, 6,
         [this] {
             // Here too the sample count repeats random_count, 6.
             return std::vector<Setting>{shape(pm::SR_RWOV_ROUND),
                                         value(pm::VB_RWOV_CIRCLE_RADIUS, 500),
                                         value(pm::VB_RWOV_SAMPLE_COUNT, 6)};
         }},
    };
    for (auto const& type : types) {
        // The name goes into the file and folder names, so the types do not overwrite one
        // another's output, and into the trace, so a failure tells which type it belongs to.
        std::string const name = pm::STRATEGIES[type.strategy].name;
        SCOPED_TRACE(name);
        auto const st = type.strategy;
        // The strategy's radio is driven first, since its click stores settings of its own, and
        // the rows after it fill in that strategy's group.
        std::vector<Setting> table = {
            {"--numeric", qtr::ANALYSIS_TYPE,
             std::to_string(static_cast<int>(pm::STRATEGIES[st].type)),
             [this, st] { choose(params->m_RAD_Strategy[st]); }},
            {"--option", qtr::xUSE_SOURCE_PROBABILITY_NONE, "1", {}},
        };
        for (int option : group_Options(st))
            table.push_back(
                {"--option", option, "1", [this, option] { tick(option_Box(option)); }});
        for (auto const& s : type.extra())
            table.push_back(s);
        for (auto const& s : table_Settings())
            table.push_back(s);

        std::string const direct = direct_Model(name + "_direct.qca", table);
        std::string const paged = paged_Model(name + "_paged.qca", table, 1);
        // Closes this type's document before the next turn opens its own, so find_named cannot
        // meet two sets of pages.
        close_all();
        EXPECT_EQ(settings_Rows(direct), settings_Rows(paged));
        auto const from_pages = run_Cmd(paged, name + "_pages", "");
        auto const from_file = run_Cmd(direct, name + "_file", dir + "/one.qbt");
        if (type.random_count > 0) {
            // Checked before at(), which throws on a missing key. With 5 samples, each run has to
            // give five rows below the header.
            ASSERT_TRUE(from_pages.count("res.land"));
            ASSERT_TRUE(from_file.count("res.land"));
            // Drawn by the clock: the count is what both runs share.
            EXPECT_EQ(type.random_count, data_Rows(from_pages.at("res.land")));
            EXPECT_EQ(type.random_count, data_Rows(from_file.at("res.land")));
            // Random samples lie elsewhere in each run, so the comparison byte by byte is left out
            // for these types.
            continue;
        }
        // Two empty results would have equal counts and nothing to compare, so at least one file
        // is required.
        EXPECT_GE(from_pages.size(), 1u);
        EXPECT_EQ(from_file.size(), from_pages.size());
        for (auto const& f : from_pages) {
            ASSERT_TRUE(from_file.count(f.first)) << f.first;
            EXPECT_EQ(from_file.at(f.first), f.second) << f.first;
        }
    }
}

} // namespace
