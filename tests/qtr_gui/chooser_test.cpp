// The windowed user interaction with the real GTK choosers, driven by typed paths.

#include "gui_test_support.h"

#include "qtr_gui/app/gui_services.h"

#include "core/services/wide_narrow.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace gui_test;
namespace fs = std::filesystem;

// Gives each test a new folder tree with one model in each of two subfolders. The working folder
// belongs to the whole process, so it is saved in SetUp and put back in TearDown.
class Choosers : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Short paths under the test's own home: GTK completes every typed character.
        dir = wxGetHomeDir().ToStdString() + "/c";
        // Files left by an earlier test would otherwise still be offered by GTK's completion. The
        // base SetUp runs first, and the tree is then built under the home folder.
        fs::remove_all(dir);
        fs::create_directories(dir + "/first");
        fs::create_directories(dir + "/second");
        std::ofstream(dir + "/first/a.qca") << "a";
        std::ofstream(dir + "/second/b.qca") << "b";
        start = fs::current_path();
    }
    void TearDown() override {
        // Put back before the base class tears down, since a chooser may have left the process
        // inside the test's tree.
        fs::current_path(start);
        GuiTest::TearDown();
    }
    std::wstring ask(qtr::CGUI& gui, std::wstring const& folder, std::int64_t style,
                     std::wstring const& cancel = L"Nothing chosen.") {
        return gui.Ask_FileName(L"Pick a model", folder, L"", L"Models (*.qca)|*.qca", cancel,
                                style);
    }
    // Counts records of message level whose whole text equals `text`; a warning with the same
    // words does not count.
    int messages(wxString const& text) const {
        int n = 0;
        for (auto const& r : program_log().records)
            n += r.level == wxLOG_Message && r.text == text;
        return n;
    }
    std::string dir;
    fs::path start;
    RealDialogs real;
};

TEST_F(Choosers, StartInTheRememberedFolderAndRememberTheAcceptedFilesFolder) {
    qtr::CGUI gui;
    ChooserDriver driver;
    // One answer per chooser, in order; the empty one cancels.
    driver.answers = {dir + "/first/a.qca", ""};
    EXPECT_EQ(qtr::from_utf8(dir + "/first/a.qca"), ask(gui, qtr::from_utf8(dir), wxFD_OPEN));
    EXPECT_EQ(qtr::from_utf8(dir + "/first"), gui.last_Folder());

    // The next chooser, given no folder, starts in the accepted file's folder. Cancelled,
    // it answers nothing, logs the caller's text once and keeps the folder.
    program_log().records.clear();
    // (A save chooser, whose empty name cannot be accepted by a late key.)
    EXPECT_EQ(L"", ask(gui, L"", wxFD_SAVE, L"No model picked."));
    // Pending log output is delivered first, so that the count sees it.
    wxLog::FlushActive();
    EXPECT_EQ(1, messages("No model picked."));
    EXPECT_EQ(qtr::from_utf8(dir + "/first"), gui.last_Folder());
    ASSERT_EQ(2u, driver.folders.size());
    EXPECT_EQ(wxString(dir), driver.folders[0]);
    // The second call passed an empty folder, so this start can only come from the folder
    // remembered after the first.
    EXPECT_EQ(wxString(dir + "/first"), driver.folders[1]);
}

TEST_F(Choosers, TheStyleKeepsFourFlagsAndMovesTheWorkingFolder) {
    qtr::CGUI gui;
    ChooserDriver driver;
    driver.answers = {dir + "/second/new.qca"};
    long const asked = wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_SHOW_HIDDEN | wxFD_PREVIEW;
    EXPECT_EQ(qtr::from_utf8(dir + "/second/new.qca"), ask(gui, qtr::from_utf8(dir), asked));
    ASSERT_EQ(1u, driver.styles.size());
    // Limits the comparison to chooser flags, as a dialog's style also carries window bits. Of the
    // four flags asked for, saving and the overwrite prompt remain, hidden files and preview are
    // dropped, and changing the folder is added.
    long const kept = wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST |
                      wxFD_MULTIPLE | wxFD_SHOW_HIDDEN | wxFD_PREVIEW | wxFD_CHANGE_DIR;
    EXPECT_EQ(wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, driver.styles[0] & kept);
    // Both sides are resolved, so a symbolic link in the home path makes no difference.
    EXPECT_EQ(fs::canonical(dir + "/second"), fs::canonical(fs::current_path()));
}

TEST_F(Choosers, ACancelledFolderChooserLogsOnce) {
    qtr::CGUI gui;
    ChooserDriver driver;
    driver.answers = {""};
    program_log().records.clear();
    EXPECT_EQ(L"", gui.Ask_FolderName(L"Pick a folder", qtr::from_utf8(dir), L"No folder."));
    wxLog::FlushActive();
    EXPECT_EQ(1, messages("No folder."));
    // The folder passed in is not remembered on cancel: a new CGUI still answers an empty one.
    EXPECT_EQ(L"", gui.last_Folder());
    // The folder chooser tells nothing of its start before it is shown.
    EXPECT_EQ(1u, driver.folders.size());
}

// Stands in for the user: the hook calls OnInvoked instead of showing the box, and the returned id
// becomes the result of ShowModal.
class ExpectOkBox : public wxExpectModalBase<wxMessageDialog> {
protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        long const style = dialog->GetMessageDialogStyle();
        EXPECT_TRUE(style & wxOK);
        EXPECT_TRUE(style & wxCENTRE);
        EXPECT_FALSE(style & (wxCANCEL | wxYES_NO));
        EXPECT_EQ("Plain text", dialog->GetMessage());
        EXPECT_EQ("A caption", dialog->GetCaption());
        return wxID_OK;
    }
};

TEST_F(Choosers, AMessageOfStyleZeroIsAnOkBox) {
    qtr::CGUI gui;
    // Fails as well when no message box is opened at all, so the checks in OnInvoked cannot be
    // skipped unnoticed.
    wxTEST_DIALOG(gui.ShowMessage(L"Plain text", L"A caption", 0), ExpectOkBox());
}

} // namespace
