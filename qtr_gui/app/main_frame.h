#pragma once

#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

// Window and command ids of the main frame.
enum {
    ID_TOOLBAR_MAIN = 20000,
    ID_FRAME_MAIN = 20300,
    ID_CHOOSE_PATCH_METRICS = 20301,
    ID_CHOOSE_CLASS_METRICS = 20302,
    ID_CHOOSE_LANDSCAPE_METRICS = 20303,
    ID_ANALYSIS_RUN = 20304,
    ID_RESULTS_VIEW = 20305,
    ID_STATUSBAR_MAIN = 20310,
    ID_GOTOWEBSITE = 20311,
};

// The frame's title while no document is open.
inline constexpr char STARTUP_TITLE[] = "Quiltra 5.2.930[x64]";

// The one top-level window: menus, toolbar, status bar, recent files and one content
// window, the logo or the open document's view.
class CQTR_MainFrame : public wxDocParentFrame {
    wxDECLARE_CLASS(CQTR_MainFrame);
    wxDECLARE_EVENT_TABLE();

public:
    CQTR_MainFrame(wxDocManager* manager, wxFrame* parent, wxWindowID id, wxString const& title,
                   wxPoint const& pos, wxSize const& size, long style);
    ~CQTR_MainFrame() override;

    bool Create(wxDocManager* manager, wxFrame* parent, wxWindowID id, wxString const& title,
                wxPoint const& pos, wxSize const& size, long style);
    void Init();
    void CreateControls();
    wxMenuBar* InitMenuBar();
    wxToolBar* InitToolBar();
    wxStatusBar* InitStatusBar();

    static wxBitmap GetBitmapResource(wxString const& name);

    void ShowLogoPanel();
    void RegisterChildWindow(wxWindow* window);
    wxWindow* ChildWindow() const { return m_childWindow; }

    void OnMRUFile(wxCommandEvent& event);
    virtual void OnGOTOWEBSITEClick(wxCommandEvent& event);
    virtual void OnHELPCONTENTSClick(wxCommandEvent& event);
    // The about box brings its own handler.
    virtual void OnABOUTClick(wxCommandEvent& event);

    wxMenu* m_fileMenu = nullptr;
    wxMenu* m_analysisMenu = nullptr;
    wxMenu* m_helpMenu = nullptr;
    wxStatusBar* m_statusBar = nullptr;

private:
    void remove_ChildWindow();

    wxWindow* m_childWindow = nullptr;
};
