// The results page after a real run: "Save run as..." against the command-line program,
// the conflict dialog, the drops and the bases that cannot take results.

#include "dialogs_driver.h"
#include "message_boxes.h"
#include "setup_test_support.h"
#include "support/temp_dir.h"

#include "qtr_gui/dialogs/dlg_result_file_conflict.h"
#include "qtr_gui/panels/results_page.h"
#include "qtr_gui/panels/results_save.h"

#include "core/engine/result_store.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace gui_test;
namespace fs = std::filesystem;

// The fixture skips its tests when this map is absent, and the first test looks for its file name
// in the saved .land file.
constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";

// Builds the key=value text that make_model takes after --layer. The rows and cols passed in have
// to be those of the grid at that path: 151 by 210 for the map, 80 by 100 for the corner.
std::string geotiff_Layer(std::string const& path, int rows, int cols) {
    return "path=" + path +
           ",driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF grid (.tif),"
           "driver_lib=GDAL,band=1,nodata=-9999,background=-999,rows=" +
           std::to_string(rows) + ",cols=" + std::to_string(cols) + ",cell=100";
}

// Answers the conflict dialog as its buttons would.
class ExpectConflict : public wxExpectModalBase<qtr::CDLG_ResultFileConflict> {
public:
    // The tests pass 0 to cancel, 1 to be asked for another name and 2 to overwrite.
    explicit ExpectConflict(int choice) : m_Choice(choice) {}

protected:
    int OnInvoked(qtr::CDLG_ResultFileConflict* dialog) const override {
        if (m_Choice == 0)
            return wxID_CANCEL;
        // No button handler runs when a dialog is answered this way, so the choice is put into the
        // dialog by hand before OK is returned.
        dialog->m_Choice = m_Choice;
        return wxID_OK;
    }

private:
    int m_Choice;
};

// Counts the log lines that end with the text, so whatever stands before it in a line does not
// matter. The log keeps growing during a test, so callers compare a count from before with one
// from after.
int log_Count(wxString const& text) {
    // Messages still pending in the log target would otherwise be missed.
    wxLog::FlushActive();
    int n = 0;
    wxStringTokenizer rows(activity_log(), "\n");
    while (rows.HasMoreTokens())
        n += rows.GetNextToken().EndsWith(text);
    return n;
}

// Opens a model of two layers, so each run adds two entries to the run list: first the whole map,
// then its corner. The entry numbers and counts in the tests rest on that order.
class SetupResults : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        if (!fs::exists(kSwissMap))
            GTEST_SKIP() << "the real land-cover maps are not beside the project";
        dir = scratch_dir();
        // A second grid: a corner of the first.
        ASSERT_EQ(0, run_command("gdal_translate -q -srcwin 20 10 100 80 " +
                                 std::string(kSwissMap) + " " + dir + "/corner.tif"));
        // The corner's size follows from the cut above, where -srcwin gives offsets and then width
        // before height: 100 columns and 80 rows.
        make_model(dir + "/m.qca", {"--layer", geotiff_Layer(kSwissMap, 151, 210), "--layer",
                                    geotiff_Layer(dir + "/corner.tif", 80, 100)});
        // With wxDOC_SILENT the path is opened directly, without a file dialog that would wait for
        // an answer.
        doc_manager()->CreateDocument(dir + "/m.qca", wxDOC_SILENT);
        ASSERT_NE(nullptr, document());
        page = view()->m_ResultsPanel;
        store = document()->m_ResultStore;
    }

    // A run through the run dialog, started from the menu.
    void run_Analysis(unsigned entries = 2) {
        // The argument is the length of the list after the run, not the number of entries added: a
        // second run needs 4, but a run after everything was dropped needs 2 again.
        DialogDriver driver;
        driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
        // Posted instead of sent directly, so that control reaches the wait below even if the menu
        // handler stays inside a modal dialog.
        wxTheApp->CallAfter([] {
            wxCommandEvent run(wxEVT_MENU, 20304);
            run.SetEventObject(frame());
            frame()->ProcessWindowEvent(run);
        });
        ASSERT_TRUE(wait_until([&] { return page->m_RunList->GetCount() == entries; }, 90));
    }

    void click_Button(int id) {
        wxWindow* button = page->FindWindow(id);
        // Ends the helper before click_on is handed a null pointer.
        ASSERT_NE(nullptr, button) << id;
        click_on(button);
    }
    // A drop button whose question is answered "Drop".
    void drop_Confirmed(int id, wxString const& question) {
        // The answers must be in place before the click, because the question comes up while the
        // click is handled.
        MessageBoxAnswers boxes({wxID_YES});
        click_Button(id);
        // Exactly one question is expected; this also guards the reads of shown[0] below.
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_EQ(question, boxes.shown[0].text);
        EXPECT_EQ("Drop", boxes.shown[0].yes);
    }

    std::string dir;
    qtr::CPNL_ResultsCategorical* page = nullptr;
    std::shared_ptr<qtr::IResultStore> store;
};

// Saves one run from the page and computes the same model file again with the command-line
// program, then compares the two sets of files by content.
TEST_F(SetupResults, SaveRunAsWritesWhatTheCommandLineProgramWrites) {
    run_Analysis();
    EXPECT_EQ(0, page->m_RunList->GetSelection());
    EXPECT_GT(page->m_PatchGrid->GetNumberRows(), 0);
    EXPECT_EQ(1, page->m_LandGrid->GetNumberRows());

    wxCommandEvent show(wxEVT_MENU, 20305);
    frame()->ProcessWindowEvent(show);
    ASSERT_TRUE(wait_until([&] { return page->IsShownOnScreen(); }));
    settle(0.3);
    EXPECT_TRUE(page->GetScreenRect().Contains(page->m_PatchGrid->GetScreenRect()));
    EXPECT_TRUE(screenshot(page, "setup_results_after_run"));

    // The second entry selected: the whole run is saved all the same.
    page->m_RunList->SetSelection(1);
    // The adjacency box starts off and has to be ticked for a .adj file; the next test leaves it
    // off and gets only .class, .land and .patch.
    ASSERT_FALSE(page->m_SaveAdj->GetValue());
    click_on(page->m_SaveAdj, [&] { return page->m_SaveAdj->GetValue(); });
    wxTEST_DIALOG(click_Button(ID_SAVE_SELECTED_RUN), ExpectFile(dir + "/gui"));

    // Both programs get a base without an extension, so the outputs differ only in "gui" and "cmd"
    // and can be paired by extension.
    ASSERT_EQ(0, run_command(std::string(QTR_CMD_PROGRAM) + " -m " + dir + "/m.qca -o " + dir +
                             "/cmd > /dev/null 2>&1"));
    for (char const* ext : {".patch", ".class", ".land"}) {
        ASSERT_TRUE(fs::exists(dir + "/gui" + ext)) << ext;
        EXPECT_EQ(read_file(dir + "/cmd" + ext), read_file(dir + "/gui" + ext)) << ext;
    }
    ASSERT_TRUE(fs::exists(dir + "/gui.adj"));
    // The page's own .adj is required above, but it is compared only if the command-line run wrote
    // one too.
    if (fs::exists(dir + "/cmd.adj")) {
        EXPECT_EQ(read_file(dir + "/cmd.adj"), read_file(dir + "/gui.adj"));
    }
    EXPECT_FALSE(fs::exists(dir + "/gui.cell"));
    // Both grids, the header lines once.
    std::string const land = read_file(dir + "/gui.land");
    EXPECT_NE(std::string::npos, land.find("corner.tif"));
    EXPECT_NE(std::string::npos, land.find("swiss_landcover_100m.tif"));
    // The header is the first line with its newline. Searching from position 1 passes over the
    // header itself, so a hit means that it was written again for the second grid.
    std::string const header = land.substr(0, land.find('\n') + 1);
    EXPECT_EQ(land.find(header, 1), std::string::npos);
}

TEST_F(SetupResults, AnExistingCellFileAloneAsksAndEachAnswerDoesWhatItSays) {
    run_Analysis();
    // A folder of its own keeps the model and the corner grid out of the listings below.
    std::string const base = dir + "/out/res";
    fs::create_directories(dir + "/out");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the click.
    std::ofstream(base + ".cell") << "cell";

    // Cancel: nothing written.
    wxTEST_DIALOG(click_Button(ID_SAVE_SELECTED_RUN), ExpectFile(base), ExpectConflict(0));
    EXPECT_EQ(std::vector<std::string>{"res.cell"}, qtr_test::names_In(dir + "/out"));

    // Another name, as often as asked; then a free one is written without a question.
    wxTEST_DIALOG(click_Button(ID_SAVE_SELECTED_RUN), ExpectFile(base), ExpectConflict(1),
                  ExpectFile(base), ExpectConflict(1), ExpectFile(dir + "/out/other"));
    EXPECT_EQ((std::vector<std::string>{"other.class", "other.land", "other.patch", "res.cell"}),
              qtr_test::names_In(dir + "/out"));

    // Overwrite: the written files replaced, the cell file and others left, no backups.
    std::ofstream(base + ".patch") << "old";
    // The adjacency box is off in this test, so this file is not among those replaced.
    std::ofstream(base + ".adj") << "old adj";
    wxTEST_DIALOG(click_Button(ID_SAVE_SELECTED_RUN), ExpectFile(base), ExpectConflict(2));
    EXPECT_EQ((std::vector<std::string>{"other.class", "other.land", "other.patch", "res.adj",
                                        "res.cell", "res.class", "res.land", "res.patch"}),
              qtr_test::names_In(dir + "/out"));
    // Both bases were saved from the same run, so equal contents show that nothing of "old"
    // remains.
    EXPECT_EQ(read_file(dir + "/out/other.patch"), read_file(base + ".patch"));
    EXPECT_EQ("cell", read_file(base + ".cell"));
    EXPECT_EQ("old adj", read_file(base + ".adj"));
}

TEST_F(SetupResults, BasesThatCannotTakeResultsAreToldAndTheProgramGoesOn) {
    run_Analysis();
    wxString const failed(qtr::SAVE_FAILED_TEXT);
    struct Case {
        // The first base lies in a folder that does not exist. The second has a folder name of 300
        // characters, beyond the 255 that common file systems allow, so the system's own error is
        // expected.
        std::string base;
        wxString first_line; // the end of the line logged before the sentence
        wxString box;
    } const cases[] = {
        {dir + "/missing/res", "must be an existing folder.", failed},
        {dir + "/" + std::string(300, 'd') + "/res", "File name too long", ""},
    };
    for (auto const& c : cases) {
        // Taken anew for each case, since lines of earlier cases stay in the log.
        int const before = log_Count(failed);
        wxString box = c.box;
        if (box.empty()) {
            // The file system's own words, as the exception holds them.
            try {
                // Calls the check directly to learn the wording, which depends on the platform. If
                // it does not throw, the box text stays empty and the assertion below stops the
                // test.
                qtr::check_SaveBase(wxString(c.base).ToStdWstring());
            } catch (std::exception const& e) {
                box = wxString::FromUTF8(e.what());
            }
        }
        ASSERT_FALSE(box.empty());
        wxTEST_DIALOG(click_Button(ID_SAVE_SELECTED_RUN), ExpectFile(c.base),
                      ExpectMessageBox(box, wxMessageBoxCaptionStr));
        EXPECT_EQ(before + 1, log_Count(failed)) << c.base;
        wxLog::FlushActive();
        EXPECT_TRUE(activity_log().Contains(c.first_line)) << c.base;
    }
    // Only the two files made by the fixture are there, so neither attempt left anything behind.
    EXPECT_EQ((std::vector<std::string>{"corner.tif", "m.qca"}), qtr_test::names_In(dir));
    // Still running: the page answers the next click.
    drop_Confirmed(ID_DROP_ALL, "Drop all result sets of run R-001?");
    EXPECT_EQ(0u, page->m_RunList->GetCount());
}

TEST_F(SetupResults, DropSelectedRunRemovesItsEntriesAndSelectsTheNextOne) {
    run_Analysis();
    run_Analysis(4);
    // The last entry of run 2 selected: its run goes, the new last entry is selected.
    page->m_RunList->SetSelection(3);
    drop_Confirmed(ID_DROP_SELECTED_RUN, "Drop all 2 result sets of run R-002?");
    ASSERT_EQ(2u, page->m_RunList->GetCount());
    // Place 3 no longer exists in a list of two, so the selection falls back to the last place, 1.
    EXPECT_EQ(1, page->m_RunList->GetSelection());
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(page->m_RunList->GetString(i).StartsWith("R-001 ["));
    EXPECT_EQ(2, store->idx_end());

    page->m_RunList->SetSelection(0);
    drop_Confirmed(ID_DROP_SELECTED_RUN, "Drop all 2 result sets of run R-001?");
    EXPECT_EQ(0u, page->m_RunList->GetCount());
    EXPECT_EQ(0, store->idx_end());
    EXPECT_EQ(nullptr, page->m_PatchGrid->GetTable());

    // An entry of the oldest run selected: the entry now at its place is selected and shown.
    run_Analysis();
    // Run numbers go on after a drop: these two runs are R-003 and R-004, although the list began
    // empty again.
    run_Analysis(4);
    page->m_RunList->SetSelection(1);
    drop_Confirmed(ID_DROP_SELECTED_RUN, "Drop all 2 result sets of run R-003?");
    ASSERT_EQ(2u, page->m_RunList->GetCount());
    EXPECT_EQ(1, page->m_RunList->GetSelection());
    EXPECT_TRUE(page->m_RunList->GetString(1).StartsWith("R-004 ["))
        << page->m_RunList->GetString(1);
    // Place 1 now holds the second entry of R-004, the corner grid; its path in the land table
    // shows that the grids were refilled and not just the selection moved.
    EXPECT_EQ(wxString(dir + "/corner.tif"), page->m_LandGrid->GetCellValue(0, 0));

    drop_Confirmed(ID_DROP_ALL, "Drop all result sets of run R-004?");
    EXPECT_EQ(0u, page->m_RunList->GetCount());
    EXPECT_EQ(0, store->idx_end());
    for (wxGrid* grid : {page->m_PatchGrid, page->m_ClassGrid, page->m_LandGrid})
        EXPECT_EQ(0, grid->GetNumberRows());
}

} // namespace
