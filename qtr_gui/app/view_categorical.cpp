#include "qtr_gui/app/view_categorical.h"

#include "qtr_gui/app/app.h"
#include "qtr_gui/app/doc_categorical.h"
#include "qtr_gui/app/main_frame.h"
#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/app/pictures.h"
#include "qtr_gui/panels/results_page.h"

#include "core/services/change_tracker.h"
#include "core/services/log.h"

#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <memory>

wxIMPLEMENT_DYNAMIC_CLASS(CQTR_ViewCategorical, wxView);

wxBEGIN_EVENT_TABLE(CQTR_ViewCategorical, wxView)
    EVT_MENU(ID_ANALYSIS_RUN, CQTR_ViewCategorical::OnAnalysisRunClick)
        EVT_MENU(ID_CHOOSE_PATCH_METRICS, CQTR_ViewCategorical::OnClick_CHOOSE_PATCH_METRICS)
            EVT_MENU(ID_CHOOSE_CLASS_METRICS, CQTR_ViewCategorical::OnClick_CHOOSE_CLASS_METRICS)
                EVT_MENU(ID_CHOOSE_LANDSCAPE_METRICS,
                         CQTR_ViewCategorical::OnClick_CHOOSE_LANDSCAPE_METRICS)
                    EVT_MENU(ID_RESULTS_VIEW, CQTR_ViewCategorical::OnClick_RESULTS_VIEW)
                        EVT_NOTEBOOK_PAGE_CHANGING(
                            ID_NOTEBOOK_CLASS,
                            CQTR_ViewCategorical::OnNOTEBOOK_AREA_DENSITY_EDGEPageChanging)
                            wxEND_EVENT_TABLE()

                                namespace {

    // Ends the busy cursor and thaws the frame however the build is left.
    class CBuildScope {
    public:
        explicit CBuildScope(wxWindow* frame) : m_Frame(frame) {
            wxBeginBusyCursor(wxHOURGLASS_CURSOR);
            m_Frame->Freeze();
        }
        ~CBuildScope() {
            m_Frame->Thaw();
            wxEndBusyCursor();
        }
        CBuildScope(CBuildScope const&) = delete;
        CBuildScope& operator=(CBuildScope const&) = delete;

    private:
        wxWindow* m_Frame;
    };

    // Keeps the share of its length that a splitter's first pane takes, `share` to begin
    // with and then the one the user drags the sash to: after each new size the sash goes
    // back to the share (or as near as the minimum pane size lets it), so that panes held
    // small at a small size come back when the frame grows again.
    void keep_Share(wxSplitterWindow * splitter, double share) {
        struct SShare {
            double share;
            bool dragging = false;
        };
        auto state = std::make_shared<SShare>(SShare{share});
        auto length = [splitter] {
            wxSize const size = splitter->GetClientSize();
            return splitter->GetSplitMode() == wxSPLIT_VERTICAL ? size.x : size.y;
        };
        splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [state](wxSplitterEvent& event) {
            state->dragging = true;
            event.Skip();
        });
        splitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [state, length](wxSplitterEvent& event) {
            if (state->dragging && length() > 0)
                state->share = double(event.GetSashPosition()) / length();
            state->dragging = false;
            event.Skip();
        });
        auto const apply = [splitter, state, length] {
            wxWeakRef<wxSplitterWindow> alive(splitter);
            splitter->CallAfter([alive, state, length] {
                if (alive && alive->IsSplit() && length() > 0)
                    alive->SetSashPosition(static_cast<int>(state->share * length() + 0.5));
            });
        };
        splitter->Bind(wxEVT_SIZE, [apply](wxSizeEvent& event) {
            event.Skip();
            apply();
        });
        // The frame may already have its final size, and then no size event comes.
        apply();
    }

} // namespace

CQTR_ViewCategorical::~CQTR_ViewCategorical() {
    if (m_LogTargetActive) {
        wxLog::SetActiveTarget(m_OldLogTarget);
        m_LogTargetActive = false;
    }
    delete m_OwnLogTarget;
}

bool CQTR_ViewCategorical::OnCreate(wxDocument* doc, long) {
    m_Frame = wxGetApp().m_mainFrame;
    m_Doc = static_cast<CQTR_DocCategorical*>(doc);
    {
        CBuildScope scope(m_Frame);
        SetFrame(m_Frame);

        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_Frame->SetSizer(sizer, true);
        wxSize const client = m_Frame->GetClientSize();
        // The frame keeps its own small minimum: the view must not fix it at the size the
        // frame has now.
        wxSize const minimum = m_Frame->GetMinSize();

        auto* splitter1 = new wxSplitterWindow(m_Frame, ID_SPLITTER_WINDOW_1, wxPoint(0, 0), client,
                                               wxSP_3DSASH, "ID_SPLITTER_WINDOW");
        splitter1->SetSashGravity(0.0);
        splitter1->SetMinimumPaneSize(150);
        auto* splitter2 = new wxSplitterWindow(splitter1, ID_SPLITTER_WINDOW_2, wxPoint(0, 0),
                                               wxSize(400, 400), wxSP_3DSASH, "ID_SPLITTER_WINDOW");
        splitter2->SetSashGravity(0.0);
        splitter2->SetMinimumPaneSize(150);

        m_Frame->RegisterChildWindow(splitter1);

        m_NotebookOptions = CreateNotebookOptions(splitter1);
        m_Toolbook = CreateToolbook_RIGHT(splitter2);
        m_NotebookDown = CreateNotebook_DOWN(splitter2);

        splitter1->SplitVertically(m_NotebookOptions, splitter2, 475);
        splitter2->SplitHorizontally(m_Toolbook, m_NotebookDown, -250);

        // The splitters start at the frame's size, which must not become their minimum.
        splitter1->SetMinSize(wxSize(1, 1));
        splitter2->SetMinSize(wxSize(1, 1));
        // The default sash positions (the set-up pages 475 px wide, the log 250 px high) are
        // those of the 1280 x 1024 screen the layout was drawn for; at every other size the
        // panes keep those shares. The frame's own size now may still be the one it had
        // before the window manager maximised it, so it cannot tell.
        keep_Share(splitter1, 475.0 / 1280.0);
        keep_Share(splitter2, (1024.0 - 250.0) / 1024.0);

        sizer->Add(splitter1, 1, wxEXPAND, 5);
        Activate(true);
        m_Frame->SetSizer(sizer, false);
        m_Frame->SetMinSize(minimum);
        m_Frame->Layout();
    }
    // A new model must show on the pages as the run will see it; what the pages store
    // while showing it is no edit.
    {
        auto const tracker = qtr::get_ChangeTracker();
        if (tracker)
            tracker->pause();
        Data_Show(nullptr, qtr::UPDATE_ALL);
        if (tracker)
            tracker->resume();
    }
    return true;
}

void CQTR_ViewCategorical::OnUpdate(wxView*, wxObject*) {
    if (!m_Doc)
        return;
    SetModel(m_Doc->m_Model);
    Data_Show(nullptr, qtr::UPDATE_ALL);
}

void CQTR_ViewCategorical::OnDraw(wxDC*) {}

bool CQTR_ViewCategorical::OnClose(bool) {
    // The log text goes with the window tree, so its target must be gone first.
    if (m_LogTargetActive) {
        wxLog::SetActiveTarget(m_OldLogTarget);
        m_LogTargetActive = false;
    }
    if (m_Frame) {
        m_Frame->ShowLogoPanel();
        // The logo stands for no document: the closed one's name must not stay.
        m_Frame->SetTitle(STARTUP_TITLE);
    }
    m_Toolbook = nullptr;
    m_NotebookOptions = nullptr;
    m_ResultsPanel = nullptr;
    m_NotebookDown = nullptr;
    m_Children.clear();
    return true;
}

void CQTR_ViewCategorical::Data_Show(qtr::IUpdateableWND*, int code) {
    for (auto* child : m_Children)
        child->Data_Show(this, code);
}

void CQTR_ViewCategorical::Data_Save() {
    for (auto* child : m_Children)
        child->Data_Save();
}

void CQTR_ViewCategorical::SetModel(std::shared_ptr<qtr::IModel_CAT> model) {
    for (auto* child : m_Children)
        child->SetModel(model);
}

template <typename Notebook>
Notebook* CQTR_ViewCategorical::make_Notebook(wxWindow* parent, wxWindowID id, wxString const& name,
                                              long style) {
    auto* notebook = new Notebook;
    notebook->SetModel(m_Doc->m_Model);
    notebook->Create(parent, id, wxDefaultPosition, wxDefaultSize, style);
    notebook->SetName(name);
    m_Children.push_back(notebook);
    return notebook;
}

CQTR_NotebookOptionsCategorical* CQTR_ViewCategorical::CreateNotebookOptions(wxWindow* parent) {
    return make_Notebook<CQTR_NotebookOptionsCategorical>(parent, ID_NOTEBOOK_OPTIONS_CATEGORICAL,
                                                          "ID_NOTEBOOK_OPTIONS_CATEGORICAL", 0);
}

wxNotebook* CQTR_ViewCategorical::CreateNotebookCell(wxWindow* parent, long style) {
    return make_Notebook<CQTR_NotebookCell>(parent, ID_NOTEBOOK_CELL, "ID_NOTEBOOK_CELL", style);
}

wxNotebook* CQTR_ViewCategorical::CreateNotebookPatch(wxWindow* parent, long style) {
    return make_Notebook<CQTR_NotebookPatch>(parent, ID_NOTEBOOK_PATCH, "ID_NOTEBOOK_PATCH", style);
}

wxNotebook* CQTR_ViewCategorical::CreateNotebookClass(wxWindow* parent, long style) {
    return make_Notebook<CQTR_NotebookClass>(parent, ID_NOTEBOOK_CLASS, "ID_NOTEBOOK_CLASS", style);
}

wxNotebook* CQTR_ViewCategorical::CreateNotebookLandscape(wxWindow* parent, long style) {
    return make_Notebook<CQTR_NotebookLandscapeCategorical>(parent, ID_NOTEBOOK_LANDSCAPE,
                                                            "ID_NOTEBOOK_LANDSCAPE", style);
}

wxToolbook* CQTR_ViewCategorical::CreateToolbook_RIGHT(wxWindow* parent) {
    auto* book = new wxToolbook(parent, ID_NOTEBOOK_RIGHT, wxDefaultPosition, wxDefaultSize,
                                wxBK_LEFT, wxEmptyString);
    auto const pictures = qtr::pictures_Toolbook();
    auto* images =
        new wxImageList(pictures.front().GetWidth(), pictures.front().GetHeight(), true, 1);
    for (auto const& picture : pictures)
        images->Add(picture);
    book->AssignImageList(images);
    book->SetName("ID_NOTEBOOK_RIGHT");

    book->AddPage(CreateNotebookCell(book, wxNB_TOP), "Cell metrics", false, 3);
    book->AddPage(CreateNotebookPatch(book, wxNB_TOP), "Patch metrics", true, 0);
    book->AddPage(CreateNotebookClass(book, wxNB_TOP), "Class metrics", false, 1);
    book->AddPage(CreateNotebookLandscape(book, wxNB_TOP), "Landscape metrics", false, 2);
    book->AddPage(CreateResultsPanel(book), "Results", false, 7);
    return book;
}

qtr::CPNL_ResultsCategorical* CQTR_ViewCategorical::CreateResultsPanel(wxWindow* parent) {
    auto* page = new qtr::CPNL_ResultsCategorical(parent);
    m_ResultsPanel = page;
    page->m_ResultStore = m_Doc->m_ResultStore;
    CQTR_DocCategorical* doc = m_Doc;
    page->m_RunSaved = [doc](int run) { doc->mark_RunSaved(run); };
    return page;
}

wxNotebook* CQTR_ViewCategorical::CreateNotebook_DOWN(wxWindow* parent) {
    auto* notebook = new wxNotebook(parent, ID_NOTEBOOK_OUTPUTS, wxDefaultPosition, wxDefaultSize,
                                    0, wxNotebookNameStr);
    auto* images = new wxImageList(16, 16, true, 1);
    images->Add(qtr::picture_List16());
    notebook->AssignImageList(images);
    notebook->SetName("ID_NOTEBOOK_OUTPUTS");

    auto* text =
        new wxTextCtrl(notebook, ID_TEXTCTRL_LOGGER, wxEmptyString, wxDefaultPosition,
                       wxDefaultSize, wxTE_MULTILINE, wxDefaultValidator, "ID_TEXTCTRL_LOGGER");
    text->SetEditable(false);
    notebook->AddPage(text, _("Activity log"), false, 0);

    m_OwnLogTarget = new wxLogTextCtrl(text);
    m_OldLogTarget = wxLog::SetActiveTarget(m_OwnLogTarget);
    m_LogTargetActive = true;
    wxLog::SetTimestamp("%c");
    text->SetValue(_("Welcome to ") + STARTUP_TITLE + _(" !\n"));
    if (auto log = qtr::get_Log())
        log->Add(qtr::SEV_INFO, L"Categorical analysis session started.");
    return notebook;
}

void CQTR_ViewCategorical::select_Page(int index) {
    if (m_Toolbook)
        m_Toolbook->SetSelection(index);
}

void CQTR_ViewCategorical::OnClick_CHOOSE_PATCH_METRICS(wxCommandEvent&) {
    select_Page(1);
}

void CQTR_ViewCategorical::OnClick_CHOOSE_CLASS_METRICS(wxCommandEvent&) {
    select_Page(2);
}

void CQTR_ViewCategorical::OnClick_CHOOSE_LANDSCAPE_METRICS(wxCommandEvent&) {
    select_Page(3);
}

void CQTR_ViewCategorical::OnClick_RESULTS_VIEW(wxCommandEvent&) {
    select_Page(4);
}

void CQTR_ViewCategorical::OnAnalysisRunClick(wxCommandEvent&) {
    Data_Save();
    if (m_Doc)
        m_Doc->AnalysisRun();
    if (m_ResultsPanel)
        m_ResultsPanel->RefreshRunList(0);
}

void CQTR_ViewCategorical::OnNOTEBOOK_AREA_DENSITY_EDGEPageChanging(wxNotebookEvent&) {}
