// Model documents in the window: New by simulated input, the view's window tree, opening
// from the command line, bad files, editing, saving, closing.

#include "gui_test_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/panels/analysis_parameters.h"
#include "qtr_gui/panels/connectivity_page.h"
#include "qtr_gui/panels/inputs_page.h"
#include "qtr_gui/panels/metric_page.h"
#include "qtr_gui/panels/pages.h"
#include "qtr_gui/panels/results_page.h"

#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/services/change_tracker.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"

#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace gui_test;
namespace fs = std::filesystem;

// These ids must stay in step with test_model, which writes two of them as text: "30003=275.5" is
// SEARCH_RADIUS and "50017=1" is AUTO_SAVE. A change on one side alone makes the checks in
// expect_test_model_open look at a property the file never set.
constexpr int TRAVERSABILITY = 10377;
constexpr int SEARCH_RADIUS = 30003;
constexpr int AUTO_SAVE = 50017;
constexpr int L_PD = 10236;
char const* const LOAD_FAILED = "Model file cannot be loaded, please check that it exists and "
                                "is a Quiltra 4 model file.";

class Documents : public GuiTest {};

wxString title() {
    return frame()->GetTitle();
}

// The result is whatever document is open afterwards, not what CreateDocument returned. A refused
// file gives null when nothing was open, while an open cancelled at the save question gives the
// earlier document. wxDOC_SILENT takes the path as given, with no chooser.
CQTR_DocCategorical* open_model(std::string const& path) {
    doc_manager()->CreateDocument(path, wxDOC_SILENT);
    return document();
}

// A model with a numeric, an option and xTRAVERSABILITY among its metrics. (The store
// finds a model by the name a new model has, so the name stays the default.) Its source
// of cell probabilities is set, so that opening it leaves the document unmodified.
std::string test_model(std::string const& path) {
    // expect_test_model_open relies on these values: 275.5, the option 50017 and lPD have to
    // survive the load, whereas xTRAVERSABILITY is selected here and expected to be off once the
    // model is open.
    return make_model(path, {"--numeric", "30003=275.5", "--option", "50017=1", "--option",
                             "50050=1", "--metric", "xTRAVERSABILITY", "--metric", "lPD"});
}

TEST_F(Documents, NewBySimulatedInputBuildsTheViewsWindowTree) {
    // The keys are handled by the event loop, so the view does not exist yet when this call
    // returns. The wait below has to come before any use of view().
    file_menu_by_keys('n');
    ASSERT_TRUE(wait_until([] { return view() != nullptr; }));
    settle(0.2);
    auto* v = view();

    struct Named {
        char const* name;
        int id;
    };
    // The lookup goes by name because the ids are not unique: the class and landscape pages share
    // 10031, 10095, 10193, 10310 and 10257. Searching by id could find the class page where the
    // landscape page was meant.
    Named const windows[] = {
        {"ID_NOTEBOOK_OPTIONS_CATEGORICAL", 20600},
        {"ID_NOTEBOOK_RIGHT", 20003},
        {"ID_NOTEBOOK_CELL", 20006},
        {"ID_NOTEBOOK_PATCH", 20007},
        {"ID_NOTEBOOK_CLASS", 20008},
        {"ID_NOTEBOOK_LANDSCAPE", 20009},
        {"ID_NOTEBOOK_OUTPUTS", 20010},
        {"ID_TEXTCTRL_LOGGER", 20012},
        {"ID_PNL_RESULTS", 10303},
        {"ID_CPNL_INPUTS", 10380},
        {"ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL", 10339},
        {"ID_CPNL_CELL_CONNECTEDNESS", 10075},
        {"ID_CPNL_PATCH_AREA_EDGE", 10098},
        {"ID_CPNL_PATCH_SHAPE", 10235},
        {"ID_CPNL_PATCH_CORE_AREA", 10363},
        {"ID_CPNL_PATCH_CONTRAST", 10449},
        {"ID_CPNL_PATCH_AGGREGATION", 10409},
        {"ID_CPNL_CLASS_AREA_EDGE", 10031},
        {"ID_CPNL_CLASS_SHAPE", 10095},
        {"ID_CPNL_CLASS_CORE_AREA", 10193},
        {"ID_CPNL_CLASS_CONTRAST", 10310},
        {"ID_CPNL_CLASS_AGGREGATION", 10257},
        {"ID_CPNL_LANDSCAPE_AREA_EDGE", 10031},
        {"ID_CPNL_LANDSCAPE_SHAPE", 10095},
        {"ID_CPNL_LANDSCAPE_CORE_AREA", 10193},
        {"ID_CPNL_LANDSCAPE_CONTRAST", 10310},
        {"ID_CPNL_LANDSCAPE_AGGREGATION", 10257},
        {"ID_CPNL_LANDSCAPE_DIVERSITY", 10103},
    };
    for (auto const& w : windows) {
        wxWindow* found = find_named(w.name);
        ASSERT_NE(nullptr, found) << w.name;
        EXPECT_EQ(w.id, found->GetId()) << w.name;
    }
    // The logo is gone: the frame shows the outer splitter, which holds the inner one.
    auto* outer = dynamic_cast<wxSplitterWindow*>(frame()->ChildWindow());
    ASSERT_NE(nullptr, outer);
    EXPECT_EQ(20001, outer->GetId());
    EXPECT_EQ("ID_SPLITTER_WINDOW", outer->GetName());
    EXPECT_TRUE(outer->IsSplit());
    auto* inner = dynamic_cast<wxSplitterWindow*>(outer->GetWindow2());
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(20002, inner->GetId());
    EXPECT_EQ("ID_SPLITTER_WINDOW", inner->GetName());

    struct Titles {
        char const* book;
        std::vector<char const*> pages;
    };
    // Titles are compared by index, so the order of the tabs is part of the check. The page count
    // is asserted first, which keeps GetPageText within range and also catches a page added at the
    // end.
    Titles const books[] = {
        {"ID_NOTEBOOK_RIGHT",
         {"Cell metrics", "Patch metrics", "Class metrics", "Landscape metrics", "Results"}},
        {"ID_NOTEBOOK_OPTIONS_CATEGORICAL", {"Input layers", "Analysis parameters"}},
        {"ID_NOTEBOOK_CELL", {"Connectivity"}},
        {"ID_NOTEBOOK_PATCH", {"Area - Edge", "Shape", "Core area", "Contrast", "Aggregation"}},
        {"ID_NOTEBOOK_CLASS", {"Area - Edge", "Shape", "Core area", "Contrast", "Aggregation"}},
        {"ID_NOTEBOOK_LANDSCAPE",
         {"Area - Edge", "Shape", "Core area", "Contrast", "Aggregation", "Diversity"}},
        {"ID_NOTEBOOK_OUTPUTS", {"Activity log"}},
    };
    for (auto const& b : books) {
        auto* book = dynamic_cast<wxBookCtrlBase*>(find_named(b.book));
        ASSERT_NE(nullptr, book) << b.book;
        ASSERT_EQ(b.pages.size(), book->GetPageCount()) << b.book;
        for (std::size_t i = 0; i < b.pages.size(); ++i)
            EXPECT_EQ(b.pages[i], book->GetPageText(i)) << b.book << " " << i;
    }
    // Indexes start at 0, so 1 is the second tab, "Patch metrics".
    // AnalysisCommandsSelectTheirPages depends on this starting page for the order of its
    // commands.
    EXPECT_EQ(1, v->m_Toolbook->GetSelection());
    EXPECT_EQ("Patch metrics", v->m_Toolbook->GetPageText(v->m_Toolbook->GetSelection()));

    // The welcome line, then one time-stamped line.
    wxString const log = activity_log();
    // The version text stands here and again in the next line, where its length is used to cut it
    // off; the two literals must change together. Of what remains only the ending is compared, as
    // the time stamp varies, and the single line break shows that nothing else was logged.
    EXPECT_TRUE(log.StartsWith("Welcome to Quiltra 5.2.930[x64] !\n")) << log;
    wxString const rest = log.Mid(wxString("Welcome to Quiltra 5.2.930[x64] !\n").length());
    EXPECT_TRUE(rest.EndsWith(": Categorical analysis session started.\n")) << rest;
    EXPECT_EQ(1u, rest.Freq('\n')) << rest;

    // Every page holds the document's model; the pages that announce hold the view.
    ASSERT_EQ(5u, v->m_Children.size());
    // Both counters guard the loop itself: a page missing from its notebook, or one that no longer
    // keeps an owner, would otherwise just go unchecked.
    int pages = 0, owners = 0;
    for (auto* child : v->m_Children) {
        auto* notebook = dynamic_cast<CQTR_NotebookModel*>(child);
        ASSERT_NE(nullptr, notebook);
        for (auto* p : notebook->Pages()) {
            ++pages;
            // The casts run from the particular kinds of page to the general one, and each match
            // ends with continue. A page that fits none of the first three must be a
            // CPageProtocol, so a new kind of page stops the test until it gets a branch of its
            // own.
            if (auto* metrics = dynamic_cast<qtr::CMetricPageModel*>(p)) {
                EXPECT_EQ(document()->m_Model, metrics->m_Model);
                if (auto* owned = dynamic_cast<qtr::CMetricPageOwner*>(p)) {
                    ++owners;
                    EXPECT_EQ(static_cast<qtr::IUpdateableWND*>(v), owned->m_Owner);
                }
                continue;
            }
            if (auto* inputs = dynamic_cast<qtr::CPNL_InputsCategorical*>(p)) {
                EXPECT_EQ(document()->m_Model, inputs->m_Model);
                continue;
            }
            if (auto* params = dynamic_cast<qtr::CPNL_AnalysisParametersCategorical*>(p)) {
                EXPECT_EQ(document()->m_Model, params->m_Model);
                continue;
            }
            auto* page = dynamic_cast<qtr::CPageProtocol*>(p);
            ASSERT_NE(nullptr, page);
            EXPECT_EQ(document()->m_Model, page->m_Model);
            EXPECT_EQ(qtr::UPDATE_ALL, page->m_LastShowCode);
            if (page->m_KeepsOwner) {
                ++owners;
                EXPECT_EQ(static_cast<qtr::IUpdateableWND*>(v), page->m_Owner);
            }
        }
    }
    // The 19 is the sum of the tabs listed above: 2 for setup, 1 for cell, 5 for patch, 5 for
    // class and 6 for landscape. The results page and the activity log are not part of it; the
    // results page is checked separately through the store it shares with the document.
    EXPECT_EQ(19, pages);
    EXPECT_EQ(5, owners);
    EXPECT_EQ(document()->m_ResultStore, v->m_ResultsPanel->m_ResultStore);
    // Building the pages and filling them from the model must not count as an edit, or an
    // untouched new document would ask to be saved on closing.
    EXPECT_FALSE(document()->IsModified());
}

TEST_F(Documents, AnalysisCommandsSelectTheirPages) {
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    struct Command {
        int id;
        int page;
    };
    // The order matters: the view starts on page 1, so the command for page 1 comes last. The
    // selection goes 1, 3, 4, 2, 1, and each command has to move it; run first, 20301 would pass
    // even if it did nothing.
    for (auto const& c :
         {Command{20303, 3}, Command{20305, 4}, Command{20302, 2}, Command{20301, 1}}) {
        wxCommandEvent command(wxEVT_MENU, c.id);
        command.SetEventObject(frame());
        // The event is handled before this call returns, so the selection can be read at once,
        // without a wait.
        frame()->ProcessWindowEvent(command);
        EXPECT_EQ(c.page, view()->m_Toolbook->GetSelection()) << c.id;
    }
}

TEST_F(Documents, TabChangesReachTheSetupPagesAndStopAtTheView) {
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    auto* v = view();
    auto* options = dynamic_cast<CQTR_NotebookModel*>(v->m_Children[0]);
    std::vector<qtr::CPageProtocol*> setup;
    for (auto* p : options->Pages())
        if (auto* page = dynamic_cast<qtr::CPageProtocol*>(p))
            setup.push_back(page);
    // Building the view may already have shown the pages, so the test compares with a count taken
    // now instead of a fixed number. The count of the first page stands for all of them.
    int const before = setup.empty() ? 0 : setup[0]->m_ShowCount;
    // SetSelection sends the page-changing and page-changed events, which ChangeSelection would
    // not; without them the pages would hear nothing of the new tab.
    v->m_NotebookOptions->SetSelection(1);
    for (auto* page : setup) {
        EXPECT_EQ(before + 1, page->m_ShowCount);
        EXPECT_EQ(nullptr, page->m_LastShowOwner);
        EXPECT_EQ(qtr::UPDATE_ALL, page->m_LastShowCode);
    }
    EXPECT_EQ(1, v->m_NotebookOptions->GetSelection());

    // The class notebook's change goes ahead and nothing after the view sees it.
    int seen = 0;
    // Notebook events climb from the notebook through its parents to the frame and then the
    // application, so a counter at both places would see one that got past the view. It calls Skip
    // so that counting at the frame does not itself stop the event. The lambda has a name because
    // Unbind needs the same object that was bound, and it must be unbound before `seen` goes out
    // of scope.
    auto count = [&](wxBookCtrlEvent& event) {
        ++seen;
        event.Skip();
    };
    frame()->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, count);
    wxTheApp->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, count);
    auto* classes = dynamic_cast<wxNotebook*>(find_named("ID_NOTEBOOK_CLASS"));
    ASSERT_NE(nullptr, classes);
    classes->SetSelection(3);
    frame()->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGING, count);
    wxTheApp->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGING, count);
    // The two results belong together: the tab did change, so the view did not veto the event, and
    // yet neither counter saw it.
    EXPECT_EQ(3, classes->GetSelection());
    EXPECT_EQ(0, seen);
}

// Runs the command-line step of start-up with these arguments.
void open_from_command_line(std::vector<wxString> args) {
    // The program's own name goes first, as in a real argument list. With {"m.qca"} the call gets
    // a count of 2 and an array of three pointers, the last one null and not counted.
    args.insert(args.begin(), "qtr_gui");
    // These pointers lead into the strings of `storage`, which therefore must not grow or go away
    // before OpenCommandLineFile returns.
    std::vector<wxChar*> argv;
    std::vector<std::wstring> storage(args.begin(), args.end());
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    app().OpenCommandLineFile(static_cast<int>(args.size()), argv.data());
}

void expect_test_model_open(std::string const& absolute) {
    auto* doc = document();
    ASSERT_NE(nullptr, doc);
    EXPECT_EQ(wxString(absolute), doc->GetFilename());
    EXPECT_EQ(qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT)->get_Name(), doc->m_Model->get_Name());
    EXPECT_FALSE(doc->m_Model->get_Name().empty());
    EXPECT_EQ(qtr::MODEL_TYPE_CAT, doc->m_Model->GetModelType());
    EXPECT_DOUBLE_EQ(275.5, doc->m_Model->get_DoubleProperty(SEARCH_RADIUS, 0));
    EXPECT_TRUE(doc->m_Model->get_OptionStatus(AUTO_SAVE, 0));
    EXPECT_TRUE(doc->m_Model->get_MetricStatus(L_PD, 0));
    // The file made by test_model selects this metric, so its being off is the work of the load.
    // AFileSavedByTheWindowReadsBackAndSavesTheSame leaves out the same row for that reason.
    EXPECT_FALSE(doc->m_Model->get_MetricStatus(TRAVERSABILITY, 0));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(title().Contains("*")) << title();
    // Entry 0 of the file history is the most recent one. It has to hold the absolute path even
    // when the command line gave a relative one, since a relative entry would lead elsewhere from
    // another folder.
    EXPECT_EQ(wxString(absolute), doc_manager()->GetFileHistory()->GetHistoryFile(0));
    EXPECT_EQ(doc->m_Model, qtr::get_Session()->ActiveModel()->get_AM());
    // The opened model reached every page.
    auto* page = dynamic_cast<qtr::CMetricPageModel*>(
        dynamic_cast<CQTR_NotebookModel*>(view()->m_Children[4])->Pages().back());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(doc->m_Model, page->m_Model);
}

TEST_F(Documents, TheCommandLineOpensARelativePathFromItsFolder) {
    std::string const dir = scratch_dir();
    test_model(dir + "/m.qca");
    // The current folder belongs to the whole process, so it is put back right after the open. The
    // checks then run from a different folder and pass only if the path was made absolute during
    // the call.
    fs::path const previous = fs::current_path();
    fs::current_path(dir);
    open_from_command_line({"m.qca"});
    fs::current_path(previous);
    expect_test_model_open(dir + "/m.qca");
}

TEST_F(Documents, TheCommandLineOpensAPathUnderTheHomeFolder) {
    std::string const home = wxGetHomeDir().ToStdString();
    ASSERT_FALSE(home.empty());
    // The test writes into the home folder, so it stops here unless that is the one set up for the
    // tests. The "~" below reaches the program as typed, for no shell takes part in the call.
    ASSERT_NE(std::string::npos, home.find("qtr-gui")) << "not the wrapper's home: " << home;
    test_model(home + "/m.qca");
    open_from_command_line({"~/m.qca"});
    expect_test_model_open(home + "/m.qca");
}

// `make` gets the path and puts the bad thing there; for "missing" it leaves the path empty on
// purpose.
struct BadFile {
    char const* name;
    std::function<void(std::string const&)> make;
};

class BadFiles : public GuiTest, public ::testing::WithParamInterface<BadFile> {};

// GoogleTest finds this function by its name and prints the case's name with it, instead of the
// raw bytes of the struct.
void PrintTo(BadFile const& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(BadFiles, AreRefusedWithOneBoxAndTheLogoComesBack) {
    std::string const path = scratch_dir() + "/bad.qca";
    GetParam().make(path);
    // Noted after `make` has run, so the check at the end works both ways: a refused open must not
    // delete the file or folder it was given, nor create the one that was missing.
    bool const existed = fs::exists(path);
    wxTEST_DIALOG(open_model(path), ExpectMessageBox(LOAD_FAILED, "Error"));
    settle(0.2);
    EXPECT_EQ(nullptr, document());
    EXPECT_NE(nullptr, dynamic_cast<wxStaticBitmap*>(frame()->ChildWindow()));
    EXPECT_EQ(existed, fs::exists(path));
    // No document was made; whatever model is active, its edits must reach nothing.
    if (auto model = qtr::get_Session()->ActiveModel()->get_AM())
        model->set_MetricStatus(L_PD, !model->get_MetricStatus(L_PD, 0));
    qtr::get_ChangeTracker()->set_Modified(true);
    EXPECT_EQ(STARTUP_TITLE, title());
}

// The last lambda turns each case's name into the ending of its test name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(BadFile{"text", [](std::string const& p) { std::ofstream(p) << "model\n"; }},
                      BadFile{"empty", [](std::string const& p) { std::ofstream{p}; }},
                      BadFile{"missing", [](std::string const&) {}},
                      BadFile{"folder", [](std::string const& p) { fs::create_directory(p); }}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(Documents, APathOfAnotherExtensionOpensNothing) {
    std::string const path = test_model(scratch_dir() + "/m.txt");
    // The toolkit reports through its default target, which shows a box.
    wxLog* previous = wxLog::SetActiveTarget(new wxLogGui);
    // wxLogGui collects messages and shows them when flushed, so the flush has to happen inside
    // the macro, while the box is expected. The file holds a good model; only its extension is
    // wrong.
    wxTEST_DIALOG(
        {
            open_model(path);
            wxLog::FlushActive();
        },
        wxExpectModal<wxMessageDialog>(wxID_OK));
    // SetActiveTarget returns the target it replaces, here the wxLogGui made above, which the
    // caller then owns and deletes. The earlier target is active again before that happens.
    delete wxLog::SetActiveTarget(previous);
    EXPECT_EQ(nullptr, document());
    EXPECT_TRUE(doc_manager()->GetDocumentsVector().empty());
}

TEST_F(Documents, EditsMarkTheDocumentAndSaveClearsTheMark) {
    std::string const dir = scratch_dir();
    std::string const path = test_model(dir + "/m.qca");
    auto* doc = open_model(path);
    ASSERT_NE(nullptr, doc);
    ASSERT_FALSE(title().EndsWith("*"));

    // Another thread's notice changes nothing.
    std::thread([] { qtr::get_ChangeTracker()->set_Modified(true); }).join();
    // Gives a notice that the other thread might have queued the time to arrive; checked at once,
    // the document would look unmodified either way.
    settle(0.1);
    EXPECT_FALSE(doc->IsModified());

    doc->m_Model->set_MetricStatus(10237, true);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(title().EndsWith("*")) << title();
    // Neither setting the same value again nor telling the tracker "not modified" may take the
    // mark away, because the first edit is still unsaved.
    doc->m_Model->set_MetricStatus(10237, true);
    qtr::get_ChangeTracker()->set_Modified(false);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(title().EndsWith("*")) << title();

    // A save into a folder that is not there fails quietly and loses nothing.
    std::string const before = sqlite_dump(path);
    {
        // The hook fails the test on any dialog, so the failed save has to show itself through its
        // return value alone.
        CTestModalHook no_dialog(__FILE__, __LINE__, "no dialog");
        EXPECT_FALSE(doc->OnSaveDocument(dir + "/missing/m.qca"));
    }
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(before, sqlite_dump(path));
    EXPECT_FALSE(fs::exists(dir + "/missing"));

    EXPECT_TRUE(doc->Save());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(title().EndsWith("*")) << title();
    // Together with the cleared mark this shows that Save really wrote the edit; a Save that only
    // reset the flag would leave the dump as it was.
    EXPECT_NE(before, sqlite_dump(path));
}

TEST_F(Documents, SaveAsRenamesTheTitleAndTheRecentEntry) {
    // Typed into the real save chooser, under the test's own short home folder.
    std::string const dir = wxGetHomeDir().ToStdString() + "/s";
    // The home folder can outlast a run. A renamed.qca left there would satisfy the last check
    // even if SaveAs wrote nothing.
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto* doc = open_model(test_model(dir + "/old.qca"));
    ASSERT_NE(nullptr, doc);
    doc->m_Model->set_MetricStatus(10237, true);
    ASSERT_TRUE(title().EndsWith("*"));
    {
        RealDialogs real;
        ChooserDriver driver;
        driver.answers = {dir + "/renamed.qca"};
        EXPECT_TRUE(doc->SaveAs());
        EXPECT_EQ(1u, driver.folders.size());
    }
    EXPECT_EQ(dir + "/renamed.qca", doc->GetFilename().ToStdString());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(title().StartsWith("renamed")) << title();
    EXPECT_FALSE(title().EndsWith("*")) << title();
    EXPECT_EQ(wxString(dir + "/renamed.qca"), doc_manager()->GetFileHistory()->GetHistoryFile(0));
    EXPECT_TRUE(fs::exists(dir + "/renamed.qca"));
}

// The dump without the row of one metric's selection.
std::string without_line(std::string const& dump, std::string const& marker) {
    // The marker is looked for anywhere in a line, so every row holding those digits goes. Each
    // kept line gets a line break, even a last one that had none, so both dumps must pass through
    // here before they are compared.
    std::string out, line;
    std::istringstream in(dump);
    while (std::getline(in, line))
        if (line.find(marker) == std::string::npos)
            out += line + "\n";
    return out;
}

TEST_F(Documents, AFileSavedByTheWindowReadsBackAndSavesTheSame) {
    std::string const dir = scratch_dir();
    std::string const made = test_model(dir + "/made.qca");
    auto* doc = open_model(made);
    ASSERT_NE(nullptr, doc);
    // The model goes through two rounds, made to first and first to second. Equal dumps of first
    // and second show that a file written by the window loses and gains nothing when it is read
    // and written again.
    ASSERT_TRUE(doc->OnSaveDocument(dir + "/first.qca"));
    close_all();
    doc = open_model(dir + "/first.qca");
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(doc->OnSaveDocument(dir + "/second.qca"));
    std::string const first = sqlite_dump(dir + "/first.qca");
    EXPECT_EQ(first, sqlite_dump(dir + "/second.qca"));
    std::string const original = sqlite_dump(made);
    // The two dumps must differ here, or the comparison below would prove nothing about the row it
    // leaves out.
    ASSERT_NE(original, first);
    EXPECT_EQ(without_line(original, "10377"), without_line(first, "10377"));
}

std::string write_grid(std::string const& path) {
    std::ofstream out(path);
    // Blocks of 4 rows by 5 columns decide where class 1 lies, and the diagonals fill the rest
    // with 2 and 3. In row 0, column 0 gives 1, column 5 gives 3 (5 % 7 is not below 3) and column
    // 7 gives 2 (7 % 7 is 0). The 20 by 20 size is repeated in the batch entry that reads the
    // grid.
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c)
            out << ((r / 4 + c / 5) % 3 == 0 ? 1 : ((r + c) % 7 < 3 ? 2 : 3)) << ' ';
        out << '\n';
    }
    return path;
}

TEST_F(Documents, AModelSavedByTheWindowRunsInTheCommandLineProgram) {
    std::string const dir = scratch_dir();
    auto* doc = open_model(make_model(dir + "/made.qca"));
    ASSERT_NE(nullptr, doc);
    // The grid and the metric go in through the document's model, as the pages will.
    qtr::CBatchEntry entry(qtr::from_utf8(write_grid(dir + "/g.asc") + ", 10, 999, 20, 20, "
                                                                       "IDF_ASCII")
                               .c_str(),
                           false);
    auto layer = qtr::get_Session()->BatchLiner()->import_Entry(entry);
    ASSERT_NE(nullptr, layer);
    doc->m_Model->get_GrdBatch()->add_Layer(layer);
    doc->m_Model->set_MetricStatus(L_PD, true);
    ASSERT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->OnSaveDocument(dir + "/saved.qca"));

    std::string const base = dir + "/run";
    // The program's normal and error output both go to cmd.out, which is printed if the exit code
    // is not 0.
    ASSERT_EQ(0, run_command("'" QTR_CMD_PROGRAM "' -m '" + dir + "/saved.qca' -o '" + base +
                             "' > '" + dir + "/cmd.out' 2>&1"))
        << read_file(dir + "/cmd.out");
    std::string const land = read_file(base + ".land");
    // Only the first line is searched, so a "PD" in the values or in the path of the grid cannot
    // pass for the metric's column.
    std::string const header = land.substr(0, land.find('\n'));
    EXPECT_NE(std::string::npos, header.find("PD")) << land << read_file(dir + "/cmd.out");
}

TEST_F(Documents, ClosingAModifiedDocumentAsksFirst) {
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    auto* doc = document();
    doc->m_Model->set_MetricStatus(L_PD, true);
    ASSERT_TRUE(doc->IsModified());

    // The same unsaved edit serves all four prompts: Cancel has to leave the document, its view
    // and its mark as they were, or the next step would have nothing to ask about. Only the No at
    // the end lets the document go.
    wxTEST_DIALOG(doc_manager()->CloseDocument(doc), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    EXPECT_EQ(doc, document());
    EXPECT_NE(nullptr, view());

    // New and Open over it, cancelled at the prompt, keep it.
    std::string const other = make_model(scratch_dir() + "/other.qca");
    wxTEST_DIALOG(doc_manager()->CreateDocument("", wxDOC_NEW),
                  wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    EXPECT_EQ(doc, document());
    wxTEST_DIALOG(open_model(other), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    EXPECT_EQ(doc, document());
    EXPECT_TRUE(doc->IsModified());

    wxTEST_DIALOG(doc_manager()->CloseDocument(doc), wxExpectModal<wxMessageDialog>(wxID_NO));
    settle(0.2);
    EXPECT_EQ(nullptr, document());
    EXPECT_NE(nullptr, dynamic_cast<wxStaticBitmap*>(frame()->ChildWindow()));
}

TEST_F(Documents, EachViewHandsBackTheLogTargetItFound) {
    wxLog* const before = wxLog::GetActiveTarget();
    ASSERT_EQ(&program_log(), before);
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    EXPECT_EQ(before, view()->m_OldLogTarget);
    // Opening another document closes the first before the second view exists.
    ASSERT_NE(nullptr, doc_manager()->CreateDocument("", wxDOC_NEW));
    // If the second view were made while the first was still open, it would keep the first view's
    // target as the old one and hand it back after that view was gone.
    EXPECT_EQ(before, view()->m_OldLogTarget);
    // Taken before close_all, after which document() is null; the last step of the test needs a
    // model whose document has been closed.
    auto model = document()->m_Model;
    close_all();
    EXPECT_EQ(before, wxLog::GetActiveTarget());

    // Emptied so that the count of 1 below covers this message alone. The flush that follows
    // delivers what the log may still hold back.
    program_log().records.clear();
    qtr::get_Log()->Add(qtr::SEV_INFO, L"after the close");
    wxLog::FlushActive();
    ASSERT_EQ(1u, program_log().records.size());
    EXPECT_EQ("after the close", program_log().records[0].text);
    // The closed document's model still tells the tracker, which reaches nothing.
    model->set_MetricStatus(L_PD, !model->get_MetricStatus(L_PD, 0));
}

} // namespace
