#include "qtr_gui/app/app.h"

#include "qtr_gui/app/doc_categorical.h"
#include "qtr_gui/app/gui_services.h"
#include "qtr_gui/app/main_frame.h"
#include "qtr_gui/app/pictures.h"
#include "qtr_gui/app/view_categorical.h"
#include "qtr_gui/dialogs/dlg_select_input_layer.h"

#include "core/services/log.h"
#include "io/io_services_disk.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/splash.h>

#include <cstdlib>

// The application object lives in this file together with the entry that main calls,
// so that the linker keeps it.
wxIMPLEMENT_APP_NO_MAIN(CQTR_App);

wxBEGIN_EVENT_TABLE(CQTR_App, wxApp) wxEND_EVENT_TABLE()

    namespace {

    wxCmdLineEntryDesc const cmdLineDesc[] = {
        {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING,
         wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
    };

} // namespace

CQTR_App::CQTR_App() {
    Init();
}

void CQTR_App::Init() {
    qtr::set_Log(qtr::Mk_LogWXGUI());
    auto services = qtr::Mk_IOServicesDISK();
    auto ui = qtr::Mk_GUI();
    qtr::set_Session(qtr::Mk_Session(ui, services));
    m_session = qtr::get_Session();
}

bool CQTR_App::OnInit() {
    SetAppName("Quiltra");
    SetVendorName("quiltra.example.org");
    GTKSuppressDiagnostics(-1);

    m_docManager = new CQTR_DocManager;
    new wxDocTemplate(m_docManager, "Quiltra Categorical Model", "*.qca", wxEmptyString, "qtr",
                      "Quiltra Document", "Quiltra Categorical Model View",
                      CLASSINFO(CQTR_DocCategorical), CLASSINFO(CQTR_ViewCategorical),
                      wxTEMPLATE_VISIBLE);
    m_docManager->SetMaxDocsOpen(1);

    wxImage::AddHandler(new wxXPMHandler);

    new wxSplashScreen(qtr::picture_Splash(), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 2500,
                       nullptr, -1, wxDefaultPosition, wxDefaultSize,
                       wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
    wxYield();

    m_mainFrame = new CQTR_MainFrame(m_docManager, nullptr, ID_FRAME_MAIN, STARTUP_TITLE,
                                     wxDefaultPosition, wxSize(640, 480),
                                     wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX |
                                         wxMAXIMIZE_BOX | wxCLOSE_BOX | wxMAXIMIZE);
    m_mainFrame->SetIcon(qtr::picture_AppIcon());
    SetTopWindow(m_mainFrame);
    m_mainFrame->Show(true);

    OpenCommandLineFile(argc, argv);
    return true;
}

void CQTR_App::OpenCommandLineFile(int count, wxChar** args) {
    wxCmdLineParser parser(count, args);
    parser.SetDesc(cmdLineDesc);
    parser.Parse(false);
    if (parser.GetParamCount() < 1)
        return;
    wxFileName name(parser.GetParam(0));
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_LONG);
    m_docManager->CreateDocument(name.GetFullPath(), wxDOC_SILENT);
}

int CQTR_App::OnExit() {
    delete m_docManager;
    m_docManager = nullptr;
    // The layer dialog's palette holds raster drivers: let go before GDAL shuts down.
    qtr::release_SelectInputLayerState();
    return wxApp::OnExit();
}

void qtr_gui_EntrySteps() {
    // Scroll bars that float over a page cover the controls at its edge (the buttons at the
    // right of a form): each scroll bar takes its own room beside the page instead.
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    wxApp::GTKAllowDiagnosticsControl();
}

int qtr_gui_Main(int argc, char** argv) {
    qtr_gui_EntrySteps();
    return wxEntry(argc, argv);
}
