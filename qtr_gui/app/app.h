#pragma once

#include "core/session/session.h"

#include <wx/app.h>
#include <wx/docview.h>

#include <memory>

class CQTR_MainFrame;

// The windowed program's application: builds the core's services before the toolkit's
// GUI starts, then the document manager, the splash and the main frame.
class CQTR_App : public wxApp {
    wxDECLARE_EVENT_TABLE();

public:
    CQTR_App();
    void Init();
    bool OnInit() override;
    int OnExit() override;

    // Opens the model file named by the first parameter, made absolute, if there is one.
    void OpenCommandLineFile(int argc, wxChar** argv);

    wxDocManager* m_docManager = nullptr;
    CQTR_MainFrame* m_mainFrame = nullptr;
    std::shared_ptr<qtr::ISession> m_session;
};

wxDECLARE_APP(CQTR_App);

// What the program does before the toolkit takes over: asserts off, debug and trace
// messages dropped, GTK diagnostics left to the application.
void qtr_gui_EntrySteps();

// The program's entry: the steps above, then the toolkit's entry.
int qtr_gui_Main(int argc, char** argv);
