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

// Reads the starting folder and style of each chooser, then answers it through the
// keyboard: the typed full path and Return, or Escape when the path is empty.
class ChooserDriver : public wxModalDialogHook {
public:
    ChooserDriver() { Register(); }
    ~ChooserDriver() override { Unregister(); }

    // The answers, one per chooser, in order.
    std::vector<wxString> answers;
    std::vector<wxString> folders;
    std::vector<long> styles;

protected:
    int Enter(wxDialog* dialog) override {
        // GTK choosers enter twice per ShowModal.
        if (dialog == m_Current)
            return wxID_NONE;
        m_Current = dialog;
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog))
            folders.push_back(file->GetDirectory());
        else if (auto* dir = dynamic_cast<wxDirDialog*>(dialog))
            folders.push_back(dir->GetPath());
        else
            folders.push_back("?");
        styles.push_back(dialog->GetWindowStyleFlag());
        wxString const answer = m_Next < answers.size() ? answers[m_Next] : wxString();
        ++m_Next;
        wxWeakRef<wxDialog> target(dialog);
        m_Steady = 0;
        m_Last = wxRect();
        wxTheApp->CallAfter([this, target, answer] { drive(target, answer); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dialog == m_Current)
            m_Current = nullptr;
    }

private:
    // Before any input the chooser must be shown and no longer moving; then it is raised
    // and given a moment to take the keyboard.
    void drive(wxWeakRef<wxDialog> target, wxString answer) {
        if (!target)
            return;
        wxRect const now = target->GetScreenRect();
        m_Steady = target->IsShownOnScreen() && now == m_Last ? m_Steady + 1 : 0;
        m_Last = now;
        if (m_Steady == 5)
            target->Raise();
        if (m_Steady < 15) {
            wxMilliSleep(20);
            wxTheApp->CallAfter([this, target, answer] { drive(target, answer); });
            return;
        }
        if (answer.empty()) {
            press(target, WXK_ESCAPE, 0);
            return;
        }
        type(target, answer, 0);
    }

    // One character at a time, with the loop running in between: the first "/" opens the
    // chooser's location field, which takes a moment to appear.
    void type(wxWeakRef<wxDialog> target, wxString answer, std::size_t at) {
        if (!target)
            return;
        if (at == answer.length()) {
            press(target, WXK_RETURN, 0);
            return;
        }
        wxUIActionSimulator().Text(wxString(answer[at]).utf8_str());
        wxMilliSleep(at == 0 ? 300 : 10);
        wxTheApp->CallAfter([this, target, answer, at] { type(target, answer, at + 1); });
    }

    // The key again every two seconds while the chooser is still up: GTK may swallow one
    // while its completion is busy with the typed path.
    void press(wxWeakRef<wxDialog> target, int key, int step) {
        if (!target || !target->IsShown() || step > 600)
            return;
        if (step % 100 == 5)
            wxUIActionSimulator().Char(key);
        wxMilliSleep(20);
        wxTheApp->CallAfter([this, target, key, step] { press(target, key, step + 1); });
    }

    wxDialog* m_Current = nullptr;
    std::size_t m_Next = 0;
    int m_Steady = 0;
    wxRect m_Last;
};

class Choosers : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Short paths under the test's own home: GTK completes every typed character.
        dir = wxGetHomeDir().ToStdString() + "/c";
        fs::remove_all(dir);
        fs::create_directories(dir + "/first");
        fs::create_directories(dir + "/second");
        std::ofstream(dir + "/first/a.qca") << "a";
        std::ofstream(dir + "/second/b.qca") << "b";
        start = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(start);
        GuiTest::TearDown();
    }
    std::wstring ask(qtr::CGUI& gui, std::wstring const& folder, std::int64_t style,
                     std::wstring const& cancel = L"Nothing chosen.") {
        return gui.Ask_FileName(L"Pick a model", folder, L"", L"Models (*.qca)|*.qca", cancel,
                                style);
    }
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
    driver.answers = {dir + "/first/a.qca", ""};
    EXPECT_EQ(qtr::from_utf8(dir + "/first/a.qca"), ask(gui, qtr::from_utf8(dir), wxFD_OPEN));
    EXPECT_EQ(qtr::from_utf8(dir + "/first"), gui.last_Folder());

    // The next chooser, given no folder, starts in the accepted file's folder. Cancelled,
    // it answers nothing, logs the caller's text once and keeps the folder.
    program_log().records.clear();
    // (A save chooser, whose empty name cannot be accepted by a late key.)
    EXPECT_EQ(L"", ask(gui, L"", wxFD_SAVE, L"No model picked."));
    wxLog::FlushActive();
    EXPECT_EQ(1, messages("No model picked."));
    EXPECT_EQ(qtr::from_utf8(dir + "/first"), gui.last_Folder());
    ASSERT_EQ(2u, driver.folders.size());
    EXPECT_EQ(wxString(dir), driver.folders[0]);
    EXPECT_EQ(wxString(dir + "/first"), driver.folders[1]);
}

TEST_F(Choosers, TheStyleKeepsFourFlagsAndMovesTheWorkingFolder) {
    qtr::CGUI gui;
    ChooserDriver driver;
    driver.answers = {dir + "/second/new.qca"};
    long const asked = wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_SHOW_HIDDEN | wxFD_PREVIEW;
    EXPECT_EQ(qtr::from_utf8(dir + "/second/new.qca"), ask(gui, qtr::from_utf8(dir), asked));
    ASSERT_EQ(1u, driver.styles.size());
    long const kept = wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST |
                      wxFD_MULTIPLE | wxFD_SHOW_HIDDEN | wxFD_PREVIEW | wxFD_CHANGE_DIR;
    EXPECT_EQ(wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, driver.styles[0] & kept);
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
    EXPECT_EQ(L"", gui.last_Folder());
    // The folder chooser tells nothing of its start before it is shown.
    EXPECT_EQ(1u, driver.folders.size());
}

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
    wxTEST_DIALOG(gui.ShowMessage(L"Plain text", L"A caption", 0), ExpectOkBox());
}

} // namespace
