/*
 * Builds the application's main window and manages the single content window inside it.
 * Construction loads the recent files first and then builds the menu bar, toolbar, status bar and
 * logo; destruction writes the recent files back. The content slot, m_childWindow, is filled by
 * ShowLogoPanel or RegisterChildWindow, and both destroy the former occupant before they install a
 * new one. Tools reuse the command ids of the menu items, so one handler serves both.
 */
#include "qtr_gui/app/main_frame.h"

#include "qtr_gui/app/gui_services.h"
#include "qtr_gui/app/pictures.h"
#include "qtr_gui/dialogs/dlg_about.h"

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <memory>

wxIMPLEMENT_CLASS(CQTR_MainFrame, wxDocParentFrame);

// The run, results and metric commands have menu items but no handler here: the document framework
// offers menu events to the active view, whose own table handles them.
wxBEGIN_EVENT_TABLE(CQTR_MainFrame, wxDocParentFrame)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, CQTR_MainFrame::OnMRUFile)
        EVT_MENU(ID_GOTOWEBSITE, CQTR_MainFrame::OnGOTOWEBSITEClick)
            EVT_MENU(wxID_HELP_CONTENTS, CQTR_MainFrame::OnHELPCONTENTSClick)
                EVT_MENU(wxID_ABOUT, CQTR_MainFrame::OnABOUTClick) wxEND_EVENT_TABLE()

                    namespace {

    // The recent-files configuration, the file $HOME/.QUILTRA.
    std::unique_ptr<wxFileConfig> open_History() {
        return std::make_unique<wxFileConfig>("QUILTRA", "QTR4", wxEmptyString, wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    }

    void append_Item(wxMenu * menu, int id, wxString const& label, wxString const& help,
                     wxBitmap const& picture) {
        // The picture goes in before Append, because some platforms build the native item there
        // and ignore a later one. The menu owns the item from then on.
        auto* item = new wxMenuItem(menu, id, label, help, wxITEM_NORMAL);
        item->SetBitmap(picture);
        menu->Append(item);
    }

} // namespace

CQTR_MainFrame::CQTR_MainFrame(wxDocManager* manager, wxFrame* parent, wxWindowID id,
                               wxString const& title, wxPoint const& pos, wxSize const& size,
                               long style)
    : wxDocParentFrame(manager, parent, id, title, pos, size, style) {
    m_childWindow = nullptr;
    // Comes before Create, which puts the loaded recent files into the File menu.
    Init();
    Create(manager, parent, id, title, pos, size, style);
}

// Uses none of its arguments and does not call the base class's Create, since the base constructor
// has already made the window from them.
bool CQTR_MainFrame::Create(wxDocManager*, wxFrame*, wxWindowID, wxString const&, wxPoint const&,
                            wxSize const&, long) {
    CreateControls();
    // Small enough for any screen the program runs on; the open view does not raise it.
    SetMinSize(wxSize(600, 400));
    Maximize();
    Centre(wxBOTH);
    return true;
}

void CQTR_MainFrame::Init() {
    auto config = open_History();
    // The history's keys are read relative to the current path, so this group must be the one the
    // destructor saves to, or the list is lost between runs.
    config->SetPath("FileHistory");
    GetDocumentManager()->FileHistoryLoad(*config);
    config->SetPath("/");
}

CQTR_MainFrame::~CQTR_MainFrame() {
    auto config = open_History();
    config->SetPath("FileHistory");
    // The document manager is still used here, so it must outlive the frame.
    GetDocumentManager()->FileHistorySave(*config);
    config->SetPath("/");
    config->Flush();
}

void CQTR_MainFrame::CreateControls() {
    SetMenuBar(InitMenuBar());
    InitToolBar();
    InitStatusBar();
    // Comes last, so that the logo is laid out in the client area the bars leave free.
    ShowLogoPanel();
}

wxBitmap CQTR_MainFrame::GetBitmapResource(wxString const& name) {
    return qtr::picture_Resource(name);
}

wxMenuBar* CQTR_MainFrame::InitMenuBar() {
    auto* bar = new wxMenuBar;

    m_fileMenu = new wxMenu;
    append_Item(m_fileMenu, wxID_NEW, _("&New"), _("Creates a new Quiltra analysis"),
                GetBitmapResource("Document - N16.xpm"));
    m_fileMenu->AppendSeparator();
    append_Item(m_fileMenu, wxID_OPEN, _("&Open"), _("Opens a Quiltra analysis"),
                GetBitmapResource("Open - N16.xpm"));
    append_Item(m_fileMenu, wxID_CLOSE, _("&Close"), _("Close the current analysis"),
                GetBitmapResource("Close - N16.xpm"));
    m_fileMenu->AppendSeparator();
    append_Item(m_fileMenu, wxID_SAVE, _("&Save"), _("Save the current analysis parameters"),
                GetBitmapResource("Save - N16.xpm"));
    append_Item(m_fileMenu, wxID_SAVEAS, _("Save &As"),
                _("Save the currently open analysis under a different name"),
                GetBitmapResource("Save as - N16.xpm"));
    m_fileMenu->AppendSeparator();
    append_Item(m_fileMenu, wxID_EXIT, _("E&xit"), _("Exit Quiltra"),
                GetBitmapResource("Turn off - N16.xpm"));
    // Called once Exit is in place, so the recent files land below it. FileHistoryUseMenu ties
    // later additions to this menu; FileHistoryAddFilesToMenu shows those that Init loaded.
    GetDocumentManager()->FileHistoryUseMenu(m_fileMenu);
    GetDocumentManager()->FileHistoryAddFilesToMenu();

    m_analysisMenu = new wxMenu;
    append_Item(m_analysisMenu, ID_CHOOSE_PATCH_METRICS, _("Choose patch metrics"), wxEmptyString,
                qtr::picture_Bullet16(0));
    append_Item(m_analysisMenu, ID_CHOOSE_CLASS_METRICS, _("Choose class metrics"), wxEmptyString,
                qtr::picture_Bullet16(1));
    append_Item(m_analysisMenu, ID_CHOOSE_LANDSCAPE_METRICS, _("Choose landscape metrics"),
                wxEmptyString, qtr::picture_Bullet16(2));
    m_analysisMenu->AppendSeparator();
    append_Item(m_analysisMenu, ID_ANALYSIS_RUN, _("&Run"),
                _("Run analysis with the current parameters"),
                GetBitmapResource("start_From - N16.xpm"));
    m_analysisMenu->AppendSeparator();
    append_Item(m_analysisMenu, ID_RESULTS_VIEW, _("View results"), _("View results"),
                GetBitmapResource("Reports - N16.xpm"));

    m_helpMenu = new wxMenu;
    append_Item(m_helpMenu, ID_GOTOWEBSITE, _("&Quiltra Web Site"),
                _("Shows the Quiltra website in your favorite browser"),
                GetBitmapResource("Internet access - N16.xpm"));
    append_Item(m_helpMenu, wxID_HELP_CONTENTS, _("Online &documentation"),
                _("Shows the help online contents"), GetBitmapResource("Help book - N16.xpm"));
    m_helpMenu->AppendSeparator();
    append_Item(m_helpMenu, wxID_ABOUT, _("&About"), _("Shows version and copyright information"),
                GetBitmapResource("Info - N16.xpm"));

    // The bar takes ownership of the menus, and the frame that of the bar, so the member pointers
    // only borrow them.
    bar->Append(m_fileMenu, _("&File"));
    bar->Append(m_analysisMenu, _("&Analysis"));
    bar->Append(m_helpMenu, _("&Help"));
    return bar;
}

wxToolBar* CQTR_MainFrame::InitToolBar() {
    wxBitmap const new_n = GetBitmapResource("Document - N24.xpm");
    wxBitmap const open_n = GetBitmapResource("Open - N24.xpm");
    wxBitmap const open_d = GetBitmapResource("Open - D24.xpm");
    wxBitmap const save_n = GetBitmapResource("Save - N24.xpm");
    wxBitmap const save_d = GetBitmapResource("Save - D24.xpm");
    wxBitmap const saveas_n = GetBitmapResource("Save as - N24.xpm");
    wxBitmap const saveas_d = GetBitmapResource("Save as - D24.xpm");
    wxBitmap const run_n = GetBitmapResource("start_From - N24.xpm");
    wxBitmap const run_d = GetBitmapResource("start_From - D24.xpm");

    wxToolBar* bar =
        CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT, ID_TOOLBAR_MAIN, "ID_TOOLBAR_MAIN");
    bar->SetName("ID_TOOLBAR_MAIN");
    bar->SetToolBitmapSize(wxSize(24, 24));
    // New has no disabled picture of its own; given a null bitmap, the toolkit greys the normal
    // one.
    bar->AddTool(wxID_NEW, _("New"), new_n, wxNullBitmap, wxITEM_NORMAL, _("New file"),
                 _("Create a new file"));
    bar->AddTool(wxID_OPEN, _("Open"), open_n, open_d, wxITEM_NORMAL, _("Open file"),
                 _("Open an existing file"));
    bar->AddTool(wxID_SAVE, _("Save"), save_n, save_d, wxITEM_NORMAL, _("Save file"),
                 _("Save the current file"));
    bar->AddTool(wxID_SAVEAS, _("Save as"), saveas_n, saveas_d, wxITEM_NORMAL, _("Save file as"),
                 _("Save current file under a new name"));
    bar->AddTool(ID_ANALYSIS_RUN, _("Run"), run_n, run_d, wxITEM_NORMAL, _("Run analysis"),
                 _("Run the currently loaded analysis"));
    // The tools added above take effect only once Realize has run.
    bar->Realize();
    return bar;
}

wxStatusBar* CQTR_MainFrame::InitStatusBar() {
    m_statusBar =
        CreateStatusBar(2, wxSTB_SIZEGRIP | wxBORDER_NONE, ID_STATUSBAR_MAIN, "ID_STATUSBAR_MAIN");
    return m_statusBar;
}

void CQTR_MainFrame::remove_ChildWindow() {
    if (!m_childWindow)
        return;
    // The window's whole tree goes with it, such as a view's notebooks and log text, so a view
    // that logs into that text must take its log target out of use beforehand. Clearing
    // m_childWindow makes a repeated call do nothing.
    RemoveChild(m_childWindow);
    m_childWindow->Destroy();
    m_childWindow = nullptr;
}

void CQTR_MainFrame::ShowLogoPanel() {
    remove_ChildWindow();
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(sizer, true);
    // This spacer takes the spare width and pushes the logo to the right. The fixed one after the
    // logo is 10 wide with a border of 5 on both sides, 20 in all: in a client area 800 wide the
    // logo's 32 pixels start at 800 - 20 - 32 = 748.
    sizer->Add(5, 5, 1, wxALIGN_CENTER | wxALL, 0);
    auto* logo = new wxStaticBitmap(this, wxID_STATIC, qtr::picture_Logo(), wxDefaultPosition,
                                    wxSize(32, 32));
    sizer->Add(logo, 0, wxALIGN_BOTTOM | wxALL, 0);
    sizer->Add(10, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_childWindow = logo;
    logo->Refresh();
    Layout();
}

// The window must already be a child of this frame and differ from the current one, which is
// destroyed first. The caller also adds it to the frame's sizer, as nothing here does.
void CQTR_MainFrame::RegisterChildWindow(wxWindow* window) {
    remove_ChildWindow();
    m_childWindow = window;
    Layout();
}

void CQTR_MainFrame::OnMRUFile(wxCommandEvent& event) {
    // Menu ids map to history positions from zero: wxID_FILE3 gives 2. An empty path opens
    // nothing, and wxDOC_SILENT keeps the file chooser from appearing.
    wxString const path = GetDocumentManager()->GetHistoryFile(event.GetId() - wxID_FILE1);
    if (!path.empty())
        GetDocumentManager()->CreateDocument(path, wxDOC_SILENT);
}

void CQTR_MainFrame::OnGOTOWEBSITEClick(wxCommandEvent&) {
    qtr::open_WebPage(qtr::website_Address());
}

void CQTR_MainFrame::OnHELPCONTENTSClick(wxCommandEvent&) {
    qtr::open_WebPage(qtr::documentation_Address());
}

void CQTR_MainFrame::OnABOUTClick(wxCommandEvent&) {
    qtr::CDLG_About dialog(this);
    dialog.ShowModal();
}
