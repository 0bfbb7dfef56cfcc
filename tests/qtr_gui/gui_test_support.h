#pragma once

// What the GUI tests share: waiting on the event loop, the main objects of the running
// program, answering modal dialogs and making model files.

#include "qtr_gui/app/app.h"
#include "qtr_gui/app/doc_categorical.h"
#include "qtr_gui/app/main_frame.h"
#include "qtr_gui/app/view_categorical.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>
#include <string>
#include <vector>

class CTestModalHook;
#define wxTEST_DIALOG_HOOK_CLASS CTestModalHook
#include <wx/testing.h>

// Fails the test on an expectation the program did not meet and cancels a dialog nobody
// expected, which would otherwise wait for a user.
class CTestModalHook : public wxTestingModalHook {
public:
    CTestModalHook(char const* file, int line, char const* func)
        : wxTestingModalHook(file, line, func) {}

protected:
    int Enter(wxDialog* dialog) override {
        int const answer = wxTestingModalHook::Enter(dialog);
        return answer == wxID_NONE ? wxID_CANCEL : answer;
    }
    void ReportFailure(wxString const& message) override { ADD_FAILURE() << message.ToStdString(); }
};

// A message box with this text and caption, answered with `answer`.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog> {
public:
    ExpectMessageBox(wxString text, wxString caption, int answer = wxID_OK)
        : m_Text(std::move(text)), m_Caption(std::move(caption)), m_Answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(m_Text, dialog->GetMessage());
        EXPECT_EQ(m_Caption, dialog->GetCaption());
        return m_Answer;
    }

private:
    wxString m_Text;
    wxString m_Caption;
    int m_Answer;
};

namespace gui_test {

// Runs the event loop (yield, idle time, then events) until `done` holds or the time is
// up; answers whether it held.
bool wait_until(std::function<bool()> const& done, double seconds = 10.0);
// Lets the loop run for a while, for things that must not happen.
void settle(double seconds = 0.3);
// Runs `what` once after a while, from a timer of its own. A driver polling a dialog in its
// modal loop waits this way: a chain of CallAfter keeps the loop busy, and the toolkit then
// takes in none of the window manager's events (a dialog's frame and place) until it stops.
void later(int milliseconds, std::function<void()> what);
// Picks an item of the frame's File menu by its keys (Alt+F, then the item's mnemonic).
void file_menu_by_keys(char mnemonic);

CQTR_App& app();
CQTR_MainFrame* frame();
wxDocManager* doc_manager();
CQTR_DocCategorical* document();
CQTR_ViewCategorical* view();

// Closes every document without asking, its unsaved runs let go, and waits until the logo
// is back.
void close_all();

// A window below `root` (the frame when null) with this name, or null.
wxWindow* find_named(wxString const& name, wxWindow* root = nullptr);

// A scratch folder for the current test, emptied first.
std::string scratch_dir();
// Makes a model file with the test-support program; extra arguments as it takes them.
std::string make_model(std::string const& path, std::vector<std::string> const& args = {});
// Runs a command line; answers its exit status.
int run_command(std::string const& command);
// Saves what the X server shows of `window` as NAME.png in the tests' picture folder and
// answers whether the picture has the window's size. Taken from the server, since the
// toolkit's screen context keeps showing a notebook's first tab after another one has
// come to the front.
bool page_picture(wxWindow* window, std::string const& name);
// The output of `sqlite3 FILE .dump`.
std::string sqlite_dump(std::string const& path);
std::string read_file(std::string const& path);

// What the program logged while the test ran, through the test's log target.
struct LoggedLine {
    wxLogLevel level;
    wxString text;
};
class CRecordingLog : public wxLog {
public:
    std::vector<LoggedLine> records;

protected:
    void DoLogRecord(wxLogLevel level, wxString const& text, wxLogRecordInfo const&) override {
        records.push_back({level, text});
    }
};
// The target installed for the whole run (active whenever no view is).
CRecordingLog& program_log();

// The text of the view's activity log.
wxString activity_log();

// What still keeps a shown top-level window from being where the user sees it, empty once
// the window manager has framed and placed it; `frame` is then where the server shows it,
// frame and all. The toolkit's own rectangle of a top-level window lags behind that: until
// it has taken in the window manager's events it can hold the window at 0,0 without its
// frame while the server shows it framed and centred.
std::string not_placed(wxTopLevelWindow& window, wxRect* frame = nullptr);
// Where the server shows a top-level window, frame and all; the toolkit's rectangle while
// the window manager has not placed it.
wxRect frame_rect(wxTopLevelWindow& window);

// Counts the polls in which a dialog stayed placed (see not_placed) in one place. Input
// goes to a dialog only once it has stopped moving; it is raised half-way so that it takes
// the keyboard.
class SettleWatch {
public:
    void restart() {
        m_Steady = 0;
        m_Last = wxRect();
        m_Since = wxGetLocalTimeMillis();
        m_Missing.clear();
    }
    bool settled(wxDialog& dialog) {
        wxRect frame;
        m_Missing = not_placed(dialog, &frame);
        poll(frame, m_Missing.empty());
        if (m_Steady == 5)
            dialog.Raise();
        return m_Steady >= 15;
    }
    // Whether the dialog has not settled in a generous time, and what it lacked last.
    bool overdue() const { return wxGetLocalTimeMillis() - m_Since > 30000; }
    std::string const& missing() const { return m_Missing; }
    // The same for a control, by where it is on screen.
    bool settled(wxRect const& now, bool shown) {
        poll(now, shown);
        return m_Steady >= 15;
    }

private:
    void poll(wxRect const& now, bool shown) {
        m_Steady = shown && now == m_Last ? m_Steady + 1 : 0;
        m_Last = now;
    }

    int m_Steady = 0;
    wxRect m_Last;
    wxLongLong m_Since = wxGetLocalTimeMillis();
    std::string m_Missing;
};

// Real input on the program's own windows. Before any, the books above the control are
// turned to its page, its scrolled window is scrolled to bring it near the top, and it must
// be shown and still.
void reveal(wxWindow* control);
// Where a control is on screen, from its place in its scrolled window: its own screen
// rectangle lags behind a scroll.
wxRect on_screen(wxWindow* control);
// A real click on a button, check box or radio: the pointer to its middle (to the
// indicator of a box or radio), then a click. Fails the test, naming the control, unless
// the control raises its event (a disabled control must raise none, a radio already on must
// stay on) and then `done` holds.
bool click_on(wxWindow* control, std::function<bool()> const& done = {});
// A real click into a text field, its text selected and replaced by typing; fails the test
// unless `done` holds afterwards.
bool type_into(wxWindow* field, wxString const& text, std::function<bool()> const& done);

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
        m_Settle.restart();
        later(20, [this, target, answer] { drive(target, answer); });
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
        if (!m_Settle.settled(*target)) {
            if (!m_Settle.overdue()) {
                later(20, [this, target, answer] { drive(target, answer); });
                return;
            }
            ADD_FAILURE() << "the chooser did not settle within 30 s: "
                          << (m_Settle.missing().empty() ? "it kept moving" : m_Settle.missing());
        }
        if (answer.empty()) {
            press(target, WXK_ESCAPE, 0);
            return;
        }
        // A save chooser's name field holds the proposed name: replace all of it.
        if (target->HasFlag(wxFD_SAVE))
            wxUIActionSimulator().Char('a', wxMOD_CONTROL);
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
        later(at == 0 ? 300 : 10, [this, target, answer, at] { type(target, answer, at + 1); });
    }

    // The key again every two seconds while the chooser is still up: GTK may swallow one
    // while its completion is busy with the typed path.
    void press(wxWeakRef<wxDialog> target, int key, int step) {
        if (!target || !target->IsShown() || step > 600)
            return;
        if (step % 100 == 5)
            wxUIActionSimulator().Char(key);
        later(20, [this, target, key, step] { press(target, key, step + 1); });
    }

    wxDialog* m_Current = nullptr;
    std::size_t m_Next = 0;
    SettleWatch m_Settle;
};

// While one exists, dialogs that no hook answers run for real (choosers driven by input).
class RealDialogs {
public:
    RealDialogs();
    ~RealDialogs();
    RealDialogs(RealDialogs const&) = delete;
    RealDialogs& operator=(RealDialogs const&) = delete;

private:
    bool m_Previous;
};
bool real_dialogs_allowed();

// The fixture of every GUI test: the program is up and settled; whatever the test left
// open is closed afterwards.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace gui_test
