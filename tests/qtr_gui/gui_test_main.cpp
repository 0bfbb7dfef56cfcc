// The main of the GUI tests: the real application starts as the program does, then the
// tests run inside its event loop.

#include "gui_test_support.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/splash.h>
#include <wx/toplevel.h>

#include <cstring>

namespace gui_test {

namespace {

CRecordingLog* g_ProgramLog = nullptr;

void fail_OnAssert(wxString const& file, int line, wxString const& func, wxString const& cond,
                   wxString const& msg) {
    ADD_FAILURE_AT(file.ToStdString().c_str(), line)
        << "toolkit assertion " << cond.ToStdString() << " in " << func.ToStdString() << ": "
        << msg.ToStdString();
}

// Asked last: a dialog that no test expected is cancelled rather than left waiting for a
// user, and fails the test.
class CUnexpectedDialogHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (real_dialogs_allowed())
            return wxID_NONE;
        ADD_FAILURE() << "unexpected dialog \"" << dialog->GetTitle().ToStdString() << "\"";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

bool splash_Gone() {
    for (auto* window : wxTopLevelWindows)
        if (dynamic_cast<wxSplashScreen*>(window))
            return false;
    return true;
}

// Start-up has settled when the splash is gone and the frame fills the work area, placed
// by the window manager at a place that no longer moves; clicks made earlier miss.
bool wait_Settled() {
    wxRect last;
    int steady = 0;
    std::string missing = "the splash is still up";
    bool const settled = wait_until(
        [&] {
            if (!splash_Gone())
                return false;
            wxRect now;
            missing = not_placed(*frame(), &now);
            if (missing.empty() && !frame()->IsMaximized())
                missing = "not maximised";
            steady = missing.empty() && now == last ? steady + 1 : 0;
            last = now;
            return steady >= 10;
        },
        60);
    if (!settled)
        std::fprintf(stderr, "the main frame did not settle within 60 s: %s\n", missing.c_str());
    return settled;
}

} // namespace

bool g_RealDialogs = false;

bool real_dialogs_allowed() {
    return g_RealDialogs;
}

RealDialogs::RealDialogs() : m_Previous(g_RealDialogs) {
    g_RealDialogs = true;
}

RealDialogs::~RealDialogs() {
    g_RealDialogs = m_Previous;
}

CRecordingLog& program_log() {
    return *g_ProgramLog;
}

} // namespace gui_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Discovery at build time lists the tests without a display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    qtr_gui_EntrySteps();
    wxSetAssertHandler(&gui_test::fail_OnAssert);
    wxApp::SetInstance(new CQTR_App);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the toolkit did not start\n");
        return 1;
    }
    int status = 1;
    if (wxTheApp->CallOnInit()) {
        // The default target would turn what is logged outside a view into message boxes.
        gui_test::g_ProgramLog = new gui_test::CRecordingLog;
        delete wxLog::SetActiveTarget(gui_test::g_ProgramLog);
        {
            wxGUIEventLoop loop;
            wxEventLoopActivator activate(&loop);
            gui_test::CUnexpectedDialogHook unexpected;
            unexpected.Register();
            if (gui_test::wait_Settled())
                status = RUN_ALL_TESTS();
            unexpected.Unregister();
            gui_test::close_all();
            if (auto* frame = gui_test::frame())
                frame->Destroy();
            gui_test::wait_until([] { return wxTopLevelWindows.empty(); }, 5);
        }
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return status;
}
