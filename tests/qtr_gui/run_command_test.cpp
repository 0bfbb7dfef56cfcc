// The document's run command in the real window: check, run dialog, keeping and saving
// the sets, the time line.

#include "dialogs_driver.h"
#include "message_boxes.h"

#include "qtr_gui/app/main_frame.h"
#include "qtr_gui/panels/results_page.h"

#include "core/engine/engine.h"
#include "core/engine/result_store.h"
#include "core/model/model_ids.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "qtr_gui/dialogs/dlg_run.h"

#include <wx/tokenzr.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Tests that read the real map skip where it is not beside the project, as the other
// end-to-end tests do.
constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";

namespace {

using namespace gui_test;
namespace fs = std::filesystem;

constexpr char const* SWISS_LAYER =
    "path=" QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif,"
    "driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF grid (.tif),"
    "driver_lib=GDAL,band=1,nodata=-9999,background=-999,rows=151,cols=210,cell=100";

// The activity log's lines without their time stamps.
std::vector<wxString> log_lines() {
    std::vector<wxString> lines;
    // The delimiter is white space, so the tokenizer's default mode skips empty lines and only
    // lines with text are returned.
    wxStringTokenizer rows(activity_log(), "\n");
    while (rows.HasMoreTokens())
        lines.push_back(rows.GetNextToken());
    return lines;
}
// Compares the end only, so whatever the log puts in front of a message does not matter. Each call
// reads the whole log again, and counts therefore add up over several runs in one test.
int count_ending(wxString const& text) {
    int n = 0;
    for (auto const& line : log_lines())
        n += line.EndsWith(text);
    return n;
}
// For messages whose end varies, such as the time line, where the text after "Run completed in"
// depends on how long the run took.
int count_containing(wxString const& text) {
    int n = 0;
    for (auto const& line : log_lines())
        n += line.Contains(text);
    return n;
}

// Gives each test a scratch folder and helpers that write a model there, open it and start a run.
// The tests then judge a run by the activity log, the document's result store and the files in
// that folder.
class RunCommand : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_Dir = scratch_dir();
    }
    std::string m_Dir;
    // Returns the current document, not what CreateDocument answered, so callers check the pointer
    // before they use it.
    CQTR_DocCategorical* open_model(std::string const& path) {
        doc_manager()->CreateDocument(path, wxDOC_SILENT);
        return document();
    }
    // A GeoTIFF model with automatic saving to `base` (or none).
    std::string runnable_model(std::string const& base) {
        std::vector<std::string> args{"--layer", SWISS_LAYER};
        // An empty base adds neither argument. Otherwise the option that turns saving on and the
        // string that holds the base always go in together.
        if (!base.empty())
            args.insert(args.end(), {"--option", "50017=1", "--string", "60006=" + base});
        return make_model(m_Dir + "/m.qca", args);
    }
    // Key presses go to the window that has the focus, so the frame is raised, focused and given
    // time to settle first. The run opens a modal dialog, so a DialogDriver must be in place
    // before this is called.
    void run_by_keys() {
        frame()->Raise();
        frame()->SetFocus();
        settle(0.2);
        press_key('a', wxMOD_ALT);
        press_key('r');
    }
};

TEST_F(RunCommand, TheTimeLineShowsHoursAndMinutesOnlyWhenThereAreAny) {
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    struct Case {
        double seconds;
        wchar_t const* line;
    } const cases[] = {
        {0, L"Run completed in  0.00s, please review the results."},
        {5.5, L"Run completed in  5.50s, please review the results."},
        {65.25, L"Run completed in  1m : 5.25s, please review the results."},
        {3725.5, L"Run completed in  1h : 2m : 5.50s, please review the results."},
        {7205, L"Run completed in  2h : 0m : 5.00s, please review the results."},
    };
    // 65.25 s is one minute and 5.25 s. 3725.5 s is 3600 + 120 + 5.5, so one hour, two minutes and
    // 5.50 s. 7205 s has no whole minutes left after its two hours, yet "0m" is still shown
    // because hours are present.
    for (Case const& c : cases) {
        document()->log_Time(c.seconds);
        // Pending messages must be written out before the log's text is read.
        wxLog::FlushActive();
        // The expected text starts at "Run completed in", so the hour line that also ends in 5.50s
        // is not counted for the 5.5 case.
        EXPECT_EQ(1, count_ending(c.line)) << c.seconds << activity_log();
    }
}

TEST_F(RunCommand, AModelThatFailsItsCheckShowsTheBoxAndAddsNothing) {
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    // Compared with the end index afterwards, so the test does not depend on what a new document's
    // store starts with.
    int const before = document()->m_ResultStore->idx_end();
    wxTEST_DIALOG(document()->AnalysisRun(),
                  ExpectMessageBox("Model cannot run in its current state, please review log "
                                   "messages for details.",
                                   wxMessageBoxCaptionStr));
    EXPECT_EQ(before, document()->m_ResultStore->idx_end());
    wxLog::FlushActive();
    EXPECT_EQ(0, count_containing("Run completed in"));
}

TEST_F(RunCommand, CancelBeforeProceedLogsTheCancelAndKeepsNothing) {
    auto* doc = open_model(runnable_model(m_Dir + "/res"));
    ASSERT_NE(nullptr, doc);
    // AnalysisRun does not return until its modal dialog closes, so the answer has to be queued
    // beforehand. Without a queued part the dialog would wait for input that never comes.
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(wxID_CANCEL)); });
    doc->AnalysisRun();
    wxLog::FlushActive();
    EXPECT_EQ(1, count_ending("Run cancelled by user."));
    EXPECT_EQ(0, count_containing("Run completed in"));
    // The indices form a half-open range, so equal ends mean an empty store. Later tests use
    // "begin less than end" for a store that kept something.
    EXPECT_EQ(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());
    EXPECT_FALSE(fs::exists(m_Dir + "/res.patch"));
}

// Run by keys, Proceed by a click: the window writes what qtr_cmd writes.
TEST_F(RunCommand, ARunInTheWindowWritesTheSameFilesAsTheCommandLineProgram) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const dir = m_Dir;
    std::string const base = dir + "/gui";
    auto* doc = open_model(runnable_model(base));
    ASSERT_NE(nullptr, doc);
    DialogDriver driver;
    // Proceed is clicked first and the picture taken right after, so that it shows the dialog with
    // the run under way.
    driver.parts.push_back([](wxDialog& d) {
        click(d.FindWindow(10499));
        screenshot(&d, "run_command_dialog");
    });
    run_by_keys();
    // The run was started through the menu and not by a direct call, so its end is found by
    // polling the log, for at most 60 seconds.
    ASSERT_TRUE(wait_until([] { return count_containing("Run completed in") == 1; }, 60));
    auto const lines = log_lines();
    // lines.size() stands for "not found". If the saved line is missing, saved keeps that value
    // and the comparison below fails. The completed line is known to exist from the wait above, so
    // its index is a real one.
    std::size_t saved = lines.size(), completed = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].EndsWith("Results saved using base file name: " + base + "."))
            saved = i;
        if (lines[i].Contains("Run completed in"))
            completed = i;
    }
    // The files are written before the time line is logged, so a reader of the log who sees the
    // time line can expect saving to be over.
    EXPECT_LT(saved, completed);
    EXPECT_EQ(0, count_ending("Run cancelled by user."));
    EXPECT_LT(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());

    // The view refreshes the results page's run list after the run.
    auto* list = view()->m_ResultsPanel->m_RunList;
    ASSERT_EQ(1u, list->GetCount());
    EXPECT_TRUE(list->GetString(0).StartsWith("R-001 [")) << list->GetString(0);
    EXPECT_TRUE(list->GetString(0).EndsWith("swiss_landcover_100m.tif]")) << list->GetString(0);

    // The program runs the same model file under another base name in the same folder, so the two
    // outputs can be compared byte for byte.
    ASSERT_EQ(0, run_command(std::string(QTR_CMD_PROGRAM) + " -m " + dir + "/m.qca -o " + dir +
                             "/cmd > /dev/null 2>&1"));
    // File kinds that the program did not write are skipped. The counter makes sure that at least
    // three kinds were really compared, as the loop would otherwise pass with nothing to compare.
    int compared = 0;
    for (char const* ext : {".patch", ".class", ".land", ".adj"}) {
        std::string const mine = base + ext;
        std::string const theirs = dir + "/cmd" + ext;
        if (!fs::exists(theirs))
            continue;
        ++compared;
        ASSERT_TRUE(fs::exists(mine)) << mine;
        EXPECT_EQ(read_file(theirs), read_file(mine)) << ext;
    }
    // Collected only for the failure message, to show which files did get written.
    std::string listing;
    for (auto const& entry : fs::recursive_directory_iterator(dir))
        listing += entry.path().string() + "\n";
    EXPECT_GE(compared, 3) << listing;

    // Save As through the real chooser (typed, so under the short home folder); the saved
    // model runs in qtr_cmd to the same bytes again.
    std::string const saved_dir = wxGetHomeDir().ToStdString() + "/sa";
    // The folder lies outside the scratch folder, so one left by an earlier run of the tests may
    // still hold a saved.qca. Removing it first makes the existence check below prove that this
    // SaveAs wrote the file.
    fs::remove_all(saved_dir);
    fs::create_directories(saved_dir);
    {
        // The chooser is modal too, so its answer is queued before SaveAs. The block ends the
        // driver as soon as the document is saved.
        ChooserDriver chooser;
        chooser.answers = {saved_dir + "/saved.qca"};
        ASSERT_TRUE(doc->SaveAs());
    }
    ASSERT_TRUE(fs::exists(saved_dir + "/saved.qca"));
    // Equal bytes here mean that the saved model kept every setting that these result files depend
    // on.
    ASSERT_EQ(0, run_command(std::string(QTR_CMD_PROGRAM) + " -m " + saved_dir + "/saved.qca -o " +
                             dir + "/again > /dev/null 2>&1"));
    // No counter is needed this time: the skip depends on the same /cmd files, and the first loop
    // has already counted them.
    for (char const* ext : {".patch", ".class", ".land", ".adj"}) {
        std::string const theirs = dir + "/cmd" + ext;
        if (!fs::exists(theirs))
            continue;
        ASSERT_TRUE(fs::exists(dir + "/again" + ext)) << ext;
        EXPECT_EQ(read_file(theirs), read_file(dir + "/again" + ext)) << ext;
    }
}

// A second run moves the first one's files aside.
TEST_F(RunCommand, ASecondRunKeepsTheFirstFilesAsBackups) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const base = m_Dir + "/twice";
    auto* doc = open_model(runnable_model(base));
    ASSERT_NE(nullptr, doc);
    for (int run = 1; run <= 2; ++run) {
        // Each run opens its own dialog, so each pass makes a new driver with a single part.
        DialogDriver driver;
        driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
        doc->AnalysisRun();
        wxLog::FlushActive();
        // The log is not cleared between the passes, so the count grows with the run number.
        EXPECT_EQ(run, count_containing("Run completed in"));
    }
    // One name with "_bk1" in it is enough here. That every file gets exactly one backup is
    // checked by the second-run case of the test that saves with cells.
    bool backup = false;
    for (auto const& entry : fs::directory_iterator(m_Dir))
        backup = backup || entry.path().filename().string().find("_bk1") != std::string::npos;
    std::string listing;
    for (auto const& entry : fs::recursive_directory_iterator(m_Dir))
        listing += entry.path().string() + "\n";
    EXPECT_TRUE(backup) << listing << activity_log();
}

TEST_F(RunCommand, AMissingBaseFolderKeepsTheSetsAndSaysWhy) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    // The folder "missing" is never made. The run must still finish and keep its sets, must not
    // log them as saved, and must not create the folder itself.
    std::string const base = m_Dir + "/missing/res";
    auto* doc = open_model(runnable_model(base));
    ASSERT_NE(nullptr, doc);
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
    program_log().records.clear();
    doc->AnalysisRun();
    wxLog::FlushActive();
    EXPECT_EQ(1, count_containing("Run completed in"));
    EXPECT_EQ(0, count_containing("Results saved using base file name"));
    EXPECT_LT(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());
    EXPECT_FALSE(fs::exists(m_Dir + "/missing"));
}

} // namespace

namespace {

// Ways a run with automatic saving on keeps its sets but writes nothing.
TEST_F(RunCommand, ABaseThatCannotBeUsedKeepsTheSetsAndWritesNothing) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // run. Unlike a missing folder, this path cannot be turned into a folder, because a plain file
    // already has the name.
    std::ofstream(m_Dir + "/plain") << "a file, not a folder";
    auto* doc = open_model(runnable_model(m_Dir + "/plain/res"));
    ASSERT_NE(nullptr, doc);
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
    doc->AnalysisRun();
    wxLog::FlushActive();
    EXPECT_EQ(1, count_containing("Run completed in"));
    EXPECT_EQ(0, count_containing("Results saved using base file name"));
    EXPECT_LT(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());
    // The run must not have replaced the file with a folder of the same name.
    EXPECT_TRUE(fs::is_regular_file(m_Dir + "/plain"));
}

// A thread that cannot start ends the command with its error line and nothing else.
TEST_F(RunCommand, AWorkerThatCannotStartLogsTheFailureOnly) {
    auto* doc = open_model(runnable_model(m_Dir + "/res"));
    ASSERT_NE(nullptr, doc);
    // Every start request now fails with a lack of resources, so the dialog gets past Proceed but
    // no worker ever runs.
    qtr::set_ThreadStarter([](wxThread&, bool) { return wxTHREAD_NO_RESOURCE; });
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
    doc->AnalysisRun();
    // The starter is shared by the whole process and this fixture has no teardown that resets it.
    // It is put back right after the run so that later tests get real threads again.
    qtr::set_ThreadStarter(nullptr);
    wxLog::FlushActive();
    EXPECT_EQ(1, count_ending("Analysis stopped due to an unrecoverable error: the worker "
                              "thread could not be started."));
    EXPECT_EQ(0, count_containing("Run cancelled by user."));
    EXPECT_EQ(0, count_containing("Run completed in"));
    // No worker ran, so the store stays empty, and neither the cancel line nor the time line may
    // appear, because nobody cancelled and nothing completed.
    EXPECT_EQ(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());
}

} // namespace

namespace {

// Same fields as SWISS_LAYER, but with the path and size given by the caller. The values 151, 210
// and 100 give "rows=151,cols=210,cell=100".
std::string tiff_layer(std::string const& path, int rows, int cols, int cell) {
    return "path=" + path +
           ",driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF grid (.tif),"
           "driver_lib=GDAL,band=1,nodata=-9999,background=-999,rows=" +
           std::to_string(rows) + ",cols=" + std::to_string(cols) + ",cell=" + std::to_string(cell);
}

// Cancel while the large grid is analysed: the run stops there, and the grid finished
// before it is kept, written and timed.
TEST_F(RunCommand, CancelInTheMiddleOfARealRunKeepsTheFinishedGrid) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const swiss = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";
    std::string const base = m_Dir + "/res";
    // The small grid comes before and after the large one. The first is finished by the time of
    // the cancel, the 4000 by 4000 grid keeps the run busy long enough to be cancelled, and the
    // third must never be reached.
    auto* doc = open_model(
        make_model(m_Dir + "/m.qca", {"--layer", tiff_layer(swiss, 151, 210, 100), "--layer",
                                      tiff_layer(QTR_LARGE_GRID, 4000, 4000, 10), "--layer",
                                      tiff_layer(swiss, 151, 210, 100), "--option", "50017=1",
                                      "--string", "60006=" + base}));
    ASSERT_NE(nullptr, doc);
    bool saw_large = false;
    DialogDriver driver;
    driver.parts.push_back([&](wxDialog& d) {
        // The only dialog that this run opens is the run dialog, which is what makes the cast
        // valid.
        auto& dialog = static_cast<qtr::CDLG_Run&>(d);
        click(d.FindWindow(10499));
        // The file name may show in either label, so both are polled, for up to 30 seconds. Cancel
        // is clicked even if the wait ran out, so that the test still ends; saw_large then reports
        // the failure.
        saw_large = wait_until(
            [&] {
                return dialog.m_LBL_CurrentFile->GetLabel().Contains("large_4000") ||
                       dialog.m_LBL_Progress->GetLabel().Contains("large_4000");
            },
            30);
        d.Update();
        settle(0.2);
        screenshot(&d, "run_command_cancel");
        click(d.FindWindow(wxID_CANCEL));
    });
    doc->AnalysisRun();
    wxLog::FlushActive();
    EXPECT_TRUE(saw_large);
    // "Run cancelled by user." is logged for a cancel before Proceed. A cancel during the run ends
    // with the shorter "Run cancelled.", and it must be the last line of the log.
    EXPECT_EQ(0, count_containing("Run cancelled by user."));
    EXPECT_EQ(0, count_containing("Run completed in"));
    ASSERT_FALSE(log_lines().empty());
    EXPECT_TRUE(log_lines().back().EndsWith("Run cancelled.")) << activity_log();
    EXPECT_EQ(1, count_ending("Results saved using base file name: " + base + "."));
    // The first and third layers have the same source name, so the name alone could not tell
    // whether the third was analysed. The count of one does.
    ASSERT_EQ(1, doc->m_ResultStore->idx_end() - doc->m_ResultStore->idx_bgn());
    EXPECT_EQ(qtr::from_utf8(swiss),
              (*doc->m_ResultStore)[doc->m_ResultStore->idx_bgn()]->get_SourceName());
    std::string const land = read_file(base + ".land");
    EXPECT_NE(std::string::npos, land.find("swiss_landcover_100m"));
    // The file must hold nothing of the grid that was interrupted, not even an unfinished row.
    EXPECT_EQ(std::string::npos, land.find("large_4000"));
}

} // namespace

namespace {

// Lowers the file-size limit, with SIGXFSZ ignored so that a write past it fails instead
// of ending the process; both come back afterwards.
class ScopedFileSizeLimit {
public:
    // The signal is ignored before the limit goes down, so that no write can meet the low limit
    // while the signal would still end the process. The limit covers every file the process
    // writes, so keep an object of this class only around the run itself.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Old);
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_Old;
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, but could not undo a lowered hard limit.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The reverse order of the constructor: the limit goes up first, and only then does the signal
    // get its old handler back.
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_OldHandler);
    }

private:
    rlimit m_Old{};
    void (*m_OldHandler)(int);
};

TEST_F(RunCommand, AWriteThatFailsPartWayIsReportedAndNotCalledSaved) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const base = m_Dir + "/res";
    auto* doc = open_model(runnable_model(base));
    ASSERT_NE(nullptr, doc);
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
    {
        // 512 bytes is too small for the results, so a write breaks off part-way. The block lifts
        // the limit before the log is flushed and the files are checked.
        ScopedFileSizeLimit const limit(512);
        doc->AnalysisRun();
    }
    wxLog::FlushActive();
    EXPECT_GE(count_containing("Results could not be written completely to: " + base), 1);
    EXPECT_EQ(0, count_containing("Results saved using base file name"));
    // A failed write does not undo the run: it still counts as completed and its sets stay in the
    // store. Only the files are given up, as the missing patch file below shows.
    EXPECT_EQ(1, count_containing("Run completed in"));
    EXPECT_LT(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());
    EXPECT_FALSE(fs::exists(base + ".patch"));
}

} // namespace

namespace {

// The document's engine with other levels, or a Proceed that throws; the rest is the
// real engine's.
class StandInEngine : public qtr::IQTR_Engine {
public:
    // Two kinds of exception, because a handler for std::exception catches the first and only a
    // catch-all catches the second, which is a plain int.
    enum class Throw { none, standard, other };
    StandInEngine(std::shared_ptr<qtr::IQTR_Engine> real, bool cells, bool others,
                  Throw how = Throw::none)
        : m_Real(std::move(real)), m_Cells(cells), m_Others(others), m_Throw(how) {}
    // The cell level is answered from the flag alone, whatever the real engine would say.
    bool Cells_ON() override { return m_Cells; }
    // The other three levels can be switched off here but not on: with m_Others true the real
    // engine's answer stands.
    bool Patch_ON() override { return m_Others && m_Real->Patch_ON(); }
    bool Class_ON() override { return m_Others && m_Real->Class_ON(); }
    bool Lands_ON() override { return m_Others && m_Real->Lands_ON(); }
    // The real reporter is passed on, so the run dialog follows the real engine's progress.
    std::shared_ptr<qtr::IProgressReporter> get_ProgressReporter() override {
        return m_Real->get_ProgressReporter();
    }
    std::vector<std::shared_ptr<qtr::IResultsetSTD>> Proceed() override {
        // Throws before the real engine is called, so no grid has been analysed and there are no
        // sets to keep.
        if (m_Throw == Throw::standard)
            throw std::runtime_error("out of disk");
        if (m_Throw == Throw::other)
            throw 7;
        // The real engine works from its own settings. The flags above change only what callers
        // are told about the levels, not what is computed.
        return m_Real->Proceed();
    }
    qtr::SRunOutcome get_RunOutcome() const override { return m_Real->get_RunOutcome(); }

private:
    std::shared_ptr<qtr::IQTR_Engine> m_Real;
    bool m_Cells, m_Others;
    Throw m_Throw;
};

// Installs the stand-in as the session's engine for the open model, and removes it after.
class ScopedEngine {
public:
    ScopedEngine(bool cells, bool others, StandInEngine::Throw how = StandInEngine::Throw::none)
        : m_Session(dynamic_cast<qtr::CSession*>(qtr::get_Session().get())) {
        auto const real = m_Session->mk_Engine();
        auto const engine = std::make_shared<StandInEngine>(real, cells, others, how);
        // The maker hands out the same engine at every call. Tests that run twice therefore make a
        // new ScopedEngine for each run.
        m_Session->set_EngineMaker([engine] { return engine; });
    }
    ~ScopedEngine() { m_Session->set_EngineMaker(nullptr); }

private:
    // Not owned: the session has to outlive this object, whose destructor still calls it.
    qtr::CSession* m_Session;
};

TEST_F(RunCommand, AnEngineThatThrowsSaysTheRunFailedAndAddsNothing) {
    for (auto how : {StandInEngine::Throw::standard, StandInEngine::Throw::other}) {
        auto* doc = open_model(runnable_model(m_Dir + "/res"));
        ASSERT_NE(nullptr, doc);
        program_log().records.clear();
        int const before = doc->m_ResultStore->idx_end();
        bool busy_in_dialog = false;
        {
            // The engine is installed first and removed last, and the block ends all three helpers
            // before the log and the store are checked.
            ScopedEngine const engine(false, true, how);
            DialogDriver driver;
            driver.parts.push_back([&](wxDialog& d) {
                // Read inside the dialog and again after the run: the busy cursor must be on while
                // the dialog is open, and must be gone afterwards even though the engine threw.
                busy_in_dialog = wxIsBusy();
                click(d.FindWindow(10499));
            });
            // The failure is shown in a modal box after the dialog, so something has to answer it.
            // The recorded text and caption are checked below.
            MessageBoxAnswers boxes;
            doc->AnalysisRun();
            ASSERT_EQ(1u, boxes.shown.size());
            EXPECT_EQ("Run failed: no grid was analysed, please review log messages for details.",
                      boxes.shown[0].text);
            EXPECT_EQ("Error", boxes.shown[0].caption);
        }
        wxLog::FlushActive();
        EXPECT_TRUE(busy_in_dialog);
        EXPECT_FALSE(wxIsBusy());
        EXPECT_EQ(before, doc->m_ResultStore->idx_end());
        EXPECT_EQ(0, count_containing("Run completed in")) << activity_log();
        EXPECT_EQ(1, count_ending("Run failed: no grid was analysed.")) << activity_log();
        EXPECT_EQ(0, count_containing("Results saved using base file name"));
        EXPECT_EQ(0, count_containing("Run cancelled by user."));
        EXPECT_FALSE(fs::exists(m_Dir + "/res.patch"));
        // Closes the document so that the next pass opens its model afresh.
        close_all();
    }
}

// Saving with an engine that also computes cells: the cell file is made and tested like
// the others.
TEST_F(RunCommand, SavingWithCellsTestsTheCellFileToo) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    struct Case {
        char const* name;
        std::string base; // relative to the scratch folder; empty: no automatic saving
        bool others;
        char const* logged; // a line that must appear, or null
        bool saved;
        bool limited = false; // writes fail past a small file size
        int runs = 1;         // the later runs move the earlier files aside
    } const cases[] = {
        {"no automatic saving", "", true, nullptr, false},
        {"automatic saving", "res", true, nullptr, true},
        {"missing folder", "missing/res", true, nullptr, false},
        {"folder is a file", "plain/res", true,
         "Error(s) encountered while trying to create output files.", false},
        {"cells only, folder is a file", "plain/res", false,
         "Error(s) encountered while trying to create output files.", false},
        {"write fails part-way", "res", true, nullptr, false, true},
        {"second run", "res", true, nullptr, true, false, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that files and backups of one case cannot be taken for those
        // of the next.
        std::string const dir = scratch_dir();
        // Made in every case, though only two of them use it as a folder, so that the check at the
        // end applies to all.
        std::ofstream(dir + "/plain") << "a file, not a folder";
        std::string const base = c.base.empty() ? "" : dir + "/" + c.base;
        std::vector<std::string> args{"--layer", SWISS_LAYER};
        if (!base.empty())
            args.insert(args.end(), {"--option", "50017=1", "--string", "60006=" + base});
        auto* doc = open_model(make_model(dir + "/m.qca", args));
        ASSERT_NE(nullptr, doc);
        program_log().records.clear();
        for (int run = 0; run < c.runs; ++run) {
            ScopedEngine const engine(true, c.others);
            DialogDriver driver;
            driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
            // Declared last and so destroyed first: the limit is lifted before the driver and the
            // engine go, at the end of each pass. A null pointer means no limit.
            std::unique_ptr<ScopedFileSizeLimit> limit;
            if (c.limited)
                limit = std::make_unique<ScopedFileSizeLimit>(512);
            doc->AnalysisRun();
        }
        if (c.limited) {
            EXPECT_GE(count_containing("Results could not be written completely to: " + base), 1);
        }
        wxLog::FlushActive();
        EXPECT_EQ(c.runs, count_containing("Run completed in"));
        EXPECT_LT(doc->m_ResultStore->idx_bgn(), doc->m_ResultStore->idx_end());
        if (c.logged) {
            EXPECT_EQ(1, count_ending(c.logged)) << activity_log();
        }
        // Each run that saves logs one line, so the second-run case expects two. A case that
        // cannot save expects none, although its runs still count as completed.
        EXPECT_EQ(c.saved ? c.runs : 0, count_containing("Results saved using base file name"))
            << activity_log();
        if (c.base == "missing/res") {
            EXPECT_FALSE(fs::exists(dir + "/missing"));
        }
        EXPECT_TRUE(fs::is_regular_file(dir + "/plain"));
        if (!base.empty()) {
            // Both files exist exactly when the case saves. After a write that failed part-way
            // neither may be left, which also holds for the cell file.
            EXPECT_EQ(c.saved, fs::exists(base + ".cell"));
            EXPECT_EQ(c.saved, fs::exists(base + ".patch"));
        }
        if (c.runs > 1) {
            // Every file of the first run, the cell file among them, is kept as its first
            // backup, and only that one.
            std::vector<std::string> results;
            std::string listing;
            for (auto const& entry : fs::directory_iterator(dir)) {
                std::string const name = entry.path().filename().string();
                listing += name + " ";
                // rfind with position 0 matches only at the start of the name. With base "res",
                // "res.cell" is taken, "res.cell_bk1" is dropped as a backup, and "m.qca" and
                // "plain" do not match at all.
                if (name.rfind(c.base + ".", 0) == 0 && name.find("_bk") == std::string::npos)
                    results.push_back(entry.path().string());
            }
            // The loop below checks only the files that were found, so the cell file is asked for
            // by name first.
            EXPECT_NE(results.end(), std::find(results.begin(), results.end(), base + ".cell"))
                << listing;
            for (auto const& file : results) {
                // Two runs move each file aside once. A "_bk2" would mean that a file was moved
                // twice.
                EXPECT_TRUE(fs::is_regular_file(file + "_bk1")) << listing;
                EXPECT_FALSE(fs::exists(file + "_bk2")) << listing;
            }
        }
        close_all();
    }
}

} // namespace
