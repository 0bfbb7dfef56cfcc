// The document's commands in real use: runs that were never saved, a failed Open, the
// title, the refresh after a load, the end of runs that gave nothing and the drops.

#include "dialogs_driver.h"
#include "message_boxes.h"
#include "setup_test_support.h"

#include "qtr_gui/dialogs/dlg_run.h"
#include "qtr_gui/panels/connectivity_page.h"
#include "qtr_gui/panels/results_page.h"

#include "core/engine/result_store.h"
#include "core/services/wide_narrow.h"

#include <wx/tokenzr.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace gui_test;
namespace fs = std::filesystem;

constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";
char const* const LOAD_FAILED = "Model file cannot be loaded, please check that it exists and "
                                "is a Quiltra 4 model file.";
char const* const RUN_FAILED_BOX =
    "Run failed: no grid was analysed, please review log messages for details.";

std::string swiss_layer(std::string const& path, int background = -999) {
    return "path=" + path +
           ",driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF grid (.tif),"
           "driver_lib=GDAL,band=1,nodata=-9999,background=" +
           std::to_string(background) + ",rows=151,cols=210,cell=100";
}

std::vector<wxString> log_lines() {
    wxLog::FlushActive();
    std::vector<wxString> lines;
    wxStringTokenizer rows(activity_log(), "\n");
    while (rows.HasMoreTokens())
        lines.push_back(rows.GetNextToken());
    return lines;
}

int count_containing(wxString const& text) {
    int n = 0;
    for (auto const& line : log_lines())
        n += line.Contains(text);
    return n;
}

std::vector<std::string> names_in(std::string const& dir) {
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DocumentFlow : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!fs::exists(kSwissMap))
            GTEST_SKIP() << "the real land-cover maps are not beside the project";
        // Typed into the real choosers, so under the test's own short home folder.
        dir = wxGetHomeDir().ToStdString() + "/f";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    CQTR_DocCategorical* open_model(std::string const& path) {
        doc_manager()->CreateDocument(path, wxDOC_SILENT);
        return document();
    }

    // Run by the Analysis menu's keys, Proceed by a click; answers once the run's entries
    // are on the results page.
    bool run_by_keys(unsigned entries) {
        DialogDriver driver;
        driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
        frame()->Raise();
        frame()->SetFocus();
        settle(0.2);
        press_key('a', wxMOD_ALT);
        press_key('r');
        auto* page = view()->m_ResultsPanel;
        return wait_until([&] { return page->m_RunList->GetCount() == entries; }, 90);
    }

    // A File menu item by its keys, the boxes answered in order; waits until `done`.
    std::vector<ShownBox> by_keys(char mnemonic, std::deque<int> answers,
                                  std::function<bool(MessageBoxAnswers&)> const& done) {
        MessageBoxAnswers boxes(std::move(answers));
        file_menu_by_keys(mnemonic);
        EXPECT_TRUE(wait_until([&] { return done(boxes); }, 60)) << mnemonic;
        settle(0.3);
        return boxes.shown;
    }

    std::string dir;
};

// A file chooser cancelled; notes that it was shown.
class ExpectFileCancelled : public wxExpectModalBase<wxFileDialog> {
public:
    explicit ExpectFileCancelled(bool& seen) : m_Seen(seen) {}

protected:
    int OnInvoked(wxFileDialog*) const override {
        m_Seen = true;
        return wxID_CANCEL;
    }

private:
    bool& m_Seen;
};

// Close by its keys; any dialog fails the test.
void close_without_a_question() {
    CTestModalHook none(__FILE__, __LINE__, "no question");
    file_menu_by_keys('c');
    EXPECT_TRUE(wait_until([] { return document() == nullptr; }, 30));
}

void expect_run_question(ShownBox const& box, char const* runs) {
    EXPECT_EQ(wxString("The results of run ") + runs +
                  " have not been saved.\nDo you want to "
                  "save them before they are lost?",
              box.text);
    EXPECT_EQ("Quiltra", box.caption);
    EXPECT_EQ("Save run as...", box.yes);
    EXPECT_EQ("Discard", box.no);
    EXPECT_EQ("Cancel", box.cancel);
}

TEST_F(DocumentFlow, AnUnsavedRunIsAskedForByNewOpenAndQuitAndCancelKeepsIt) {
    std::string const model = make_model(dir + "/m.qca", {"--layer", swiss_layer(kSwissMap)});
    std::string const other = make_model(dir + "/other.qca");
    std::string const bad = dir + "/bad.qca";
    std::ofstream(bad) << "not a model\n";
    auto* doc = open_model(model);
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(run_by_keys(1));
    wxString const title = frame()->GetTitle();
    ASSERT_TRUE(title.StartsWith("m.qca")) << title;
    auto const kept = [&] {
        EXPECT_EQ(doc, document());
        EXPECT_EQ(1, doc->m_ResultStore->idx_end() - doc->m_ResultStore->idx_bgn());
        EXPECT_EQ(1u, view()->m_ResultsPanel->m_RunList->GetCount());
        EXPECT_EQ(title, frame()->GetTitle());
    };

    // New: one question, Cancel.
    auto shown = by_keys('n', {wxID_CANCEL}, [](auto& b) { return !b.shown.empty(); });
    ASSERT_EQ(1u, shown.size());
    expect_run_question(shown[0], "R-001");
    kept();

    // Open of another model, typed into the chooser: one question, Cancel.
    {
        RealDialogs real;
        ChooserDriver chooser;
        chooser.answers = {other};
        shown = by_keys('o', {wxID_CANCEL}, [](auto& b) { return !b.shown.empty(); });
    }
    ASSERT_EQ(1u, shown.size());
    expect_run_question(shown[0], "R-001");
    kept();

    // Open of a file that is no model: its box alone, before anything is closed.
    {
        RealDialogs real;
        ChooserDriver chooser;
        chooser.answers = {bad};
        shown = by_keys('o', {wxID_OK}, [](auto& b) { return !b.shown.empty(); });
    }
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(LOAD_FAILED, shown[0].text);
    EXPECT_EQ("Error", shown[0].caption);
    kept();
    EXPECT_EQ("not a model\n", read_file(bad));

    // Exit: one question, Cancel; the frame stays.
    shown = by_keys('x', {wxID_CANCEL}, [](auto& b) { return !b.shown.empty(); });
    ASSERT_EQ(1u, shown.size());
    expect_run_question(shown[0], "R-001");
    EXPECT_TRUE(frame()->IsShown());
    kept();

    // Close: Discard lets the run go; the model itself was not changed, so nothing more is
    // asked, and the title names no document.
    shown = by_keys('c', {wxID_NO}, [](auto&) { return document() == nullptr; });
    ASSERT_EQ(1u, shown.size());
    expect_run_question(shown[0], "R-001");
    EXPECT_EQ(STARTUP_TITLE, frame()->GetTitle());
}

TEST_F(DocumentFlow, SaveRunAsFromTheQuestionWritesEachRunThenTheModelIsAsked) {
    std::string const model = make_model(dir + "/m.qca", {"--layer", swiss_layer(kSwissMap)});
    auto* doc = open_model(model);
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(run_by_keys(1));
    ASSERT_TRUE(run_by_keys(2));
    // A run written from the page is no longer asked for.
    { wxTEST_DIALOG(click_on(view()->m_ResultsPanel->m_SaveRun), ExpectFile(dir + "/first")); }
    ASSERT_TRUE(fs::exists(dir + "/first.patch"));
    ASSERT_TRUE(run_by_keys(3));
    doc->m_Model->set_MetricStatus(10237, true);
    ASSERT_TRUE(frame()->GetTitle().EndsWith("*"));

    // Runs 2 and 3 in one question; each through the page's own save; then the model's
    // question, answered No.
    wxTEST_DIALOG(
        {
            file_menu_by_keys('c');
            EXPECT_TRUE(wait_until([] { return document() == nullptr; }, 60));
        },
        ExpectMessageBox("The results of runs R-002, R-003 have not been saved.\nDo you want "
                         "to save them before they are lost?",
                         "Quiltra", wxID_YES),
        ExpectFile(dir + "/second"), ExpectFile(dir + "/third"),
        wxExpectModal<wxMessageDialog>(wxID_NO));
    for (char const* base : {"/second", "/third"}) {
        std::string const land = read_file(dir + base + ".land");
        EXPECT_NE(std::string::npos, land.find("swiss_landcover_100m")) << base;
    }
    EXPECT_NE(read_file(dir + "/first.land"), "");
}

TEST_F(DocumentFlow, CancelInTheChooserOfTheQuestionKeepsTheDocument) {
    auto* doc = open_model(make_model(dir + "/m.qca", {"--layer", swiss_layer(kSwissMap)}));
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(run_by_keys(1));
    bool chooser = false;
    wxTEST_DIALOG(
        {
            file_menu_by_keys('c');
            EXPECT_TRUE(wait_until([&] { return chooser; }, 30));
            settle(0.3);
        },
        ExpectMessageBox("The results of run R-001 have not been saved.\nDo you want to save "
                         "them before they are lost?",
                         "Quiltra", wxID_YES),
        ExpectFileCancelled(chooser));
    EXPECT_EQ(doc, document());
    EXPECT_EQ(1, doc->m_ResultStore->idx_end());
    // An automatically saved run is no question at all.
    close_all();
    doc = open_model(
        make_model(dir + "/auto.qca", {"--layer", swiss_layer(kSwissMap), "--option", "50017=1",
                                       "--string", "60006=" + dir + "/auto"}));
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(run_by_keys(1));
    ASSERT_TRUE(fs::exists(dir + "/auto.patch"));
    close_without_a_question();
}

// Made with the defaults, all three sources of cell probabilities off: the pages' refresh
// stores the default, which is no edit; a click on the cell page is one.
TEST_F(DocumentFlow, AModelWithItsDefaultsOpensUnmodifiedUntilAnEdit) {
    std::string const model = make_model(dir + "/m.qca");
    auto* doc = open_model(model);
    ASSERT_NE(nullptr, doc);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ("m.qca", frame()->GetTitle());
    // What the read logged, before the view existed, is in its activity log.
    EXPECT_EQ(1, count_containing("Loading model:" + model)) << activity_log();
    auto* cell =
        dynamic_cast<qtr::CPNL_CellConnectedness*>(find_named("ID_CPNL_CELL_CONNECTEDNESS"));
    ASSERT_NE(nullptr, cell);
    reveal(cell->m_RadProbabilityNone);
    settle(0.3);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ("m.qca", frame()->GetTitle());
    // Closed without a question.
    close_without_a_question();
    EXPECT_EQ(STARTUP_TITLE, frame()->GetTitle());

    doc = open_model(model);
    ASSERT_NE(nullptr, doc);
    cell = dynamic_cast<qtr::CPNL_CellConnectedness*>(find_named("ID_CPNL_CELL_CONNECTEDNESS"));
    ASSERT_NE(nullptr, cell);
    click_on(cell->m_RadProbabilityTable, [&] { return doc->IsModified(); });
    EXPECT_EQ("m.qca*", frame()->GetTitle());
    wxTEST_DIALOG(
        {
            file_menu_by_keys('c');
            EXPECT_TRUE(wait_until([] { return document() == nullptr; }, 30));
        },
        wxExpectModal<wxMessageDialog>(wxID_NO));
}

// New, then a failed Open while no document is open: the frame names no document.
TEST_F(DocumentFlow, TheTitleNamesNoDocumentOnceNoneIsOpen) {
    file_menu_by_keys('n');
    ASSERT_TRUE(wait_until([] { return document() != nullptr; }));
    EXPECT_TRUE(frame()->GetTitle().StartsWith("unnamed")) << frame()->GetTitle();
    close_without_a_question();
    EXPECT_EQ(STARTUP_TITLE, frame()->GetTitle());
    wxTEST_DIALOG(doc_manager()->CreateDocument(dir + "/nothere.qca", wxDOC_SILENT),
                  ExpectMessageBox(LOAD_FAILED, "Error"));
    EXPECT_EQ(nullptr, document());
    EXPECT_EQ(STARTUP_TITLE, frame()->GetTitle());
    EXPECT_FALSE(fs::exists(dir + "/nothere.qca"));
}

} // namespace

namespace {

class RunEnding : public DocumentFlow {};

// No-data and background of one magnitude: the only grid fails, and the moving window
// leaves no folder beside it.
TEST_F(RunEnding, ARunWhoseOnlyGridFailsSaysSoWithABox) {
    std::string const grid = dir + "/land.tif";
    fs::copy_file(kSwissMap, grid);
    auto* doc = open_model(
        make_model(dir + "/m.qca",
                   {"--layer", swiss_layer(grid, 9999), "--numeric", "ANALYSIS_TYPE=2", "--numeric",
                    "KERNEL_SHAPE_XMWA=0", "--numeric", "KERNEL_SQUARE_SIDE_XMWA=700", "--option",
                    "DO_XMWA_CLASS_LEVEL_STATS=1", "--option", "DO_XMWA_LANDS_LEVEL_STATS=1",
                    "--metric", "cPLAND", "--metric", "lSHDI"}));
    ASSERT_NE(nullptr, doc);
    MessageBoxAnswers boxes;
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
    // The Run command as the menu gives it. (Not by keys: the test's wait holds the log of
    // other threads back while a command runs inside it.)
    wxCommandEvent run(wxEVT_MENU, ID_ANALYSIS_RUN);
    run.SetEventObject(frame());
    frame()->ProcessWindowEvent(run);
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ(RUN_FAILED_BOX, boxes.shown[0].text);
    EXPECT_EQ("Error", boxes.shown[0].caption);
    auto const lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().EndsWith("Run failed: no grid was analysed.")) << activity_log();
    EXPECT_EQ(1, count_containing("Background value and NO_DATA cannot share the same value"));
    EXPECT_EQ(0, count_containing("Run completed in"));
    EXPECT_EQ((std::vector<std::string>{"land.tif", "m.qca"}), names_in(dir));
}

} // namespace

namespace {

// Cancel while the moving window crosses the large grid: the run says it was cancelled and
// shows no box. The patch count takes the window-by-window road, which lasts long enough
// for the click on any machine.
TEST_F(RunEnding, ACancelledRunSaysSoWithoutABox) {
    std::string const grid = dir + "/large.tif";
    fs::copy_file(QTR_LARGE_GRID, grid);
    auto* doc = open_model(make_model(
        dir + "/m.qca",
        {"--layer",
         "path=" + grid +
             ",driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF grid (.tif),"
             "driver_lib=GDAL,band=1,nodata=-9999,background=-999,rows=4000,cols=4000,cell=10",
         "--numeric", "ANALYSIS_TYPE=2", "--numeric", "KERNEL_SHAPE_XMWA=0", "--numeric",
         "KERNEL_SQUARE_SIDE_XMWA=110", "--option", "DO_XMWA_LANDS_LEVEL_STATS=1", "--metric",
         "lNP"}));
    ASSERT_NE(nullptr, doc);
    MessageBoxAnswers boxes;
    DialogDriver driver;
    bool analysing = false;
    driver.parts.push_back([&](wxDialog& d) {
        auto& dialog = static_cast<qtr::CDLG_Run&>(d);
        click(d.FindWindow(10499));
        // Once the windows move; before, the folder is not there yet.
        analysing = wait_until(
            [&] {
                return dialog.m_LBL_Progress->GetLabel().Contains("window") ||
                       dialog.m_LBL_CurrentFile->GetLabel().Contains("window");
            },
            60);
        click(d.FindWindow(wxID_CANCEL));
    });
    doc->AnalysisRun();
    EXPECT_TRUE(analysing);
    EXPECT_TRUE(boxes.shown.empty());
    auto const lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().EndsWith("Run cancelled.")) << activity_log();
    EXPECT_EQ(0, count_containing("Run completed in"));
    EXPECT_EQ(0, count_containing("Run failed"));
    // The numbered folder the cancelled run made goes with it.
    EXPECT_EQ((std::vector<std::string>{"large.tif", "m.qca"}), names_in(dir));
}

class Drops : public DocumentFlow {};

// Tiles of 3 km over the Swiss map: one run, 35 entries. The run writes its tile grid beside
// the map, so it reads a copy.
TEST_F(Drops, DroppingMoreThanTheSelectedEntryAsksFirst) {
    std::string const grid = dir + "/land.tif";
    fs::copy_file(kSwissMap, grid);
    auto* doc = open_model(make_model(
        dir + "/m.qca", {"--layer", swiss_layer(grid), "--numeric", "ANALYSIS_TYPE=4", "--numeric",
                         "TILE_SIZE_XUNI=3000", "--option", "DO_XUNI_LANDS_LEVEL_STATS=1",
                         "--option", "DO_XUNI_CLASS_LEVEL_STATS=1"}));
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(run_by_keys(35));
    auto* page = view()->m_ResultsPanel;
    page->m_RunList->SetSelection(4);
    struct Step {
        wxButton* button;
        int answer;
        char const* question;
        unsigned left;
    } const steps[] = {
        {page->m_DropRun, wxID_NO, "Drop all 35 result sets of run R-001?", 35},
        {page->m_DropAll, wxID_NO, "Drop all result sets of run R-001?", 35},
        {page->m_DropRun, wxID_YES, "Drop all 35 result sets of run R-001?", 0},
    };
    for (auto const& step : steps) {
        SCOPED_TRACE(step.question);
        MessageBoxAnswers boxes({step.answer});
        click_on(step.button, [&] { return !boxes.shown.empty(); });
        settle(0.2);
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_EQ(step.question, boxes.shown[0].text);
        EXPECT_EQ("Results", boxes.shown[0].caption);
        EXPECT_EQ("Drop", boxes.shown[0].yes);
        EXPECT_EQ("Cancel", boxes.shown[0].no);
        EXPECT_EQ(step.left, page->m_RunList->GetCount());
        EXPECT_EQ(static_cast<int>(step.left), doc->m_ResultStore->idx_end());
    }
    // A whole-landscape run's one entry goes without a question; "Drop all" still asks.
    close_all();
    doc = open_model(make_model(dir + "/one.qca", {"--layer", swiss_layer(kSwissMap)}));
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(run_by_keys(1));
    ASSERT_TRUE(run_by_keys(2));
    page = view()->m_ResultsPanel;
    {
        MessageBoxAnswers boxes;
        click_on(page->m_DropRun, [&] { return page->m_RunList->GetCount() == 1; });
        EXPECT_TRUE(boxes.shown.empty());
    }
    ASSERT_TRUE(run_by_keys(2));
    MessageBoxAnswers boxes({wxID_YES});
    click_on(page->m_DropAll, [&] { return page->m_RunList->GetCount() == 0; });
    ASSERT_EQ(1u, boxes.shown.size());
    EXPECT_EQ("Drop all 2 result sets of 2 runs?", boxes.shown[0].text);
}

} // namespace

namespace {

class LayerRefusal : public DocumentFlow {};

void retype(wxTextCtrl* field, char const* text) {
    field->SetFocus();
    wait_until([&] { return wxWindow::FindFocus() == field; }, 3);
    field->SelectAll();
    settle(0.1);
    type_text(text);
    wait_until([&] { return field->GetValue() == text; }, 5);
}

// The map in degrees and a background of the no-data value's magnitude are refused at OK
// with what qtr_cmd logs for them; the dialog stays for a correction.
TEST_F(LayerRefusal, TheDialogRefusesWhatEveryRunWouldRefuse) {
    std::string const geo = QTR_SHARED_DATA_DIR "/newyork_landcover_geo.tif";
    if (!fs::exists(geo))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    // What qtr_cmd says of each.
    struct Case {
        std::string map;
        char const* size;  // as the file holds it, so that the load gets as far as its check
        char const* typed; // the background typed into the dialog
        char const* corrected;
    } const cases[] = {
        {geo, "rows=1090,cols=1916", nullptr, nullptr},
        {kSwissMap, "rows=151,cols=210", "9999", "-999"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.map);
        std::string const model = make_model(
            dir + "/cmd.qca",
            {"--layer", "path=" + c.map +
                            ",driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF "
                            "grid (.tif),driver_lib=GDAL,band=1,nodata=-9999,background=" +
                            std::string(c.typed ? c.typed : "-999") + "," + c.size + ",cell=100"});
        std::string const out = dir + "/cmd.out";
        run_command("'" QTR_CMD_PROGRAM "' -m '" + model + "' -o '" + dir + "/res' > '" + out +
                    "' 2>&1");
        std::string said;
        for (std::string const marker : {"The cells of ", "Background value and NO_DATA"}) {
            std::string const text = read_file(out);
            auto const at = text.find(marker);
            if (at != std::string::npos)
                said = text.substr(at, text.find('\n', at) - at);
        }
        ASSERT_FALSE(said.empty()) << read_file(out);

        std::vector<ShownBox> refused;
        bool still_open = false;
        std::shared_ptr<qtr::ILayer_INFO<int>> result;
        int answer = 0;
        {
            DialogDriver driver;
            // An edit of a layer that names the map, as the input page opens it.
            auto layer = qtr::Mk_LayerInfoINT32(nullptr, false);
            layer->set_DriverID(L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D");
            layer->set_DriverName(L"GeoTIFF grid (.tif)");
            layer->set_DriverLib(L"GDAL");
            layer->set_NameEXTERNAL(qtr::from_utf8(c.map).c_str());
            layer->set_NoDataValue(-9999);
            layer->set_BackgroundValue(-999);
            layer->set_BandCount(1);
            layer->set_Band(1);
            qtr::CDLG_SelectInputLayer dialog(nullptr, layer);
            driver.parts.push_back([&](wxDialog&) {
                if (c.typed)
                    retype(dialog.m_TXT_Background, c.typed);
                {
                    MessageBoxAnswers boxes({wxID_OK});
                    EXPECT_TRUE(dialog.m_BTN_OK->IsEnabled());
                    click(dialog.m_BTN_OK);
                    EXPECT_TRUE(wait_until([&] { return !boxes.shown.empty(); }, 10));
                    settle(0.3);
                    refused = boxes.shown;
                }
                still_open = dialog.IsShown();
                if (c.corrected) {
                    retype(dialog.m_TXT_Background, c.corrected);
                    click(dialog.m_BTN_OK);
                } else {
                    click(dialog.m_BTN_Cancel);
                }
            });
            answer = dialog.ShowModal();
            result = dialog.m_LayerINFO;
        }
        wxLog::FlushActive();
        wxString logged;
        for (auto const& record : program_log().records)
            logged += record.text + "\n";
        ASSERT_EQ(1u, refused.size()) << answer << " " << logged;
        EXPECT_EQ(wxString::FromUTF8(said), refused[0].text);
        EXPECT_EQ("ERROR", refused[0].caption);
        EXPECT_TRUE(still_open);
        if (c.corrected) {
            EXPECT_EQ(wxID_OK, answer);
            ASSERT_NE(nullptr, result);
            EXPECT_EQ(-999, result->get_BackgroundValue());
        } else {
            EXPECT_EQ(wxID_CANCEL, answer);
        }
    }
}

} // namespace
