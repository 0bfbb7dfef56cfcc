/*
 * Shows what an analysis will compute, starts it on a worker thread when Proceed is pressed, and
 * follows it until it ends. The worker and the dialog meet only in the reporter and the runner's
 * ended flag: a timer on the GUI thread polls them and updates the labels and the gauge. Cancel
 * and closing leave at once before the start; afterwards they only ask the engine to stop, and the
 * dialog stays open until the timer sees the end. ShowModal returns wxID_CANCEL, wxID_ABORT or
 * wxID_OK for never started, failed to start and ended.
 */
#include "qtr_gui/dialogs/dlg_run.h"

#include "core/model/model_ids.h"
#include "core/services/log.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {
constexpr int ID_RUN_TIMER = 44444;
constexpr int ID_BTN_PROCEED = 10499;
} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CDLG_RunBASE, wxDialog);

wxBEGIN_EVENT_TABLE(CDLG_RunBASE, wxDialog)
    EVT_BUTTON(ID_BTN_PROCEED, CDLG_RunBASE::OnBTN_PROCEEDClick)
        EVT_BUTTON(wxID_CANCEL, CDLG_RunBASE::OnCANCELClick)
            EVT_TIMER(ID_RUN_TIMER, CDLG_RunBASE::OnTimer) wxEND_EVENT_TABLE()

                CDLG_RunBASE::CDLG_RunBASE()
    : m_Timer(this, ID_RUN_TIMER) {
    Init();
}

CDLG_RunBASE::CDLG_RunBASE(wxWindow* parent, wxWindowID id, wxString const& caption,
                           wxPoint const& pos, wxSize const& size, long style)
    : m_Timer(this, ID_RUN_TIMER) {
    // Must come before Create, which fills the pointers that Init sets to null.
    Init();
    Create(parent, id, caption, pos, size, style);
}

CDLG_RunBASE::~CDLG_RunBASE() {
    m_Timer.Stop();
}

bool CDLG_RunBASE::Create(wxWindow* parent, wxWindowID id, wxString const& caption,
                          wxPoint const& pos, wxSize const& size, long style) {
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    SetName(wxT("ID_TRUNDLG"));
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CDLG_RunBASE::Init() {
    m_LBL_AnalysisType = nullptr;
    m_LBL_CurrentFile = nullptr;
    m_LBL_CellLevel = nullptr;
    m_LBL_PatchLevel = nullptr;
    m_LBL_ClassLevel = nullptr;
    m_LBL_LandscapeLevel = nullptr;
    m_LBL_Progress = nullptr;
    m_GAUGE_Progress = nullptr;
    m_BTN_Proceed = nullptr;
    m_BTN_Cancel = nullptr;
}

void CDLG_RunBASE::CreateControls() {
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main);

    auto* box = new wxStaticBox(this, wxID_ANY, _("Run properties"));
    auto* box_sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    main->Add(box_sizer, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    box_sizer->Add(grid, 0, wxEXPAND | wxALL, 5);

    // Adds a caption and a value label as one row of the two-column grid, and returns the value
    // label so that it can be changed later.
    auto row = [this, grid](wxString const& label, wxString const& value) {
        grid->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                  5);
        auto* text = new wxStaticText(this, wxID_STATIC, value);
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return text;
    };
    m_LBL_AnalysisType = row(_("Analysis type"), _(": to be announced"));
    m_LBL_CurrentFile = row(_("Current file"), _(":    - - -"));
    m_LBL_CellLevel = row(_("Cell level"), _(": to be completed"));
    m_LBL_PatchLevel = row(_("Patch level"), _(": to be completed"));
    m_LBL_ClassLevel = row(_("Class level"), _(": to be completed"));
    m_LBL_LandscapeLevel = row(_("Landscape level"), _(": to be completed"));

    m_LBL_Progress = new wxStaticText(this, wxID_STATIC, _("Progress information"));
    main->Add(m_LBL_Progress, 0, wxEXPAND | wxALL, 5);

    // The range of 100 lets OnTimer pass a percentage straight to the gauge.
    m_GAUGE_Progress = new wxGauge(this, 10498, 100, wxDefaultPosition, wxSize(500, -1),
                                   wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_GAUGE_Progress->SetName(wxT("ID_GAUGE"));
    m_GAUGE_Progress->SetValue(0);
    main->Add(m_GAUGE_Progress, 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_BTN_Proceed = new wxButton(this, ID_BTN_PROCEED, _("Proceed"));
    m_BTN_Proceed->SetName(wxT("ID_BTN_PROCEED"));
    buttons->Add(m_BTN_Proceed, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_BTN_Cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    m_BTN_Cancel->SetName(wxT("wxID_CANCEL"));
    buttons->Add(m_BTN_Cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

namespace qtr {

namespace {

// One function for both steps of starting a thread: true creates it, false runs the one created
// before.
wxThreadError toolkit_Start(wxThread& thread, bool create) {
    return create ? thread.Create() : thread.Run();
}

// Returns a reference to the one stored starter, so set_ThreadStarter can assign through it. Being
// local, it is built on first use, whatever the order in which source files are initialised.
ThreadStarter& thread_Starter() {
    static ThreadStarter starter = toolkit_Start;
    return starter;
}

// What each level's label shows for one analysis type: a level option to read, or a
// fixed text (null: the label keeps its first text).
struct LevelCell {
    // 0 means no option; fill_Summary reads this field only when text is null.
    int option;
    wchar_t const* text;
};
struct TypeRow {
    wchar_t const* type;
    LevelCell levels[4];
};

// With neither text nor option, fill_Summary passes the label over and it still reads ": to be
// completed".
constexpr LevelCell KEPT{0, nullptr};
constexpr LevelCell NOT_AVAILABLE{0, L": not available"};
constexpr LevelCell opt(int id) {
    return LevelCell{id, nullptr};
}

// One row for each analysis type from 1 to 9, in that order, because fill_Summary takes row type -
// 1; the cells of a row run from cell level to landscape level. Type 2, for example, is the moving
// window row, with ": not available" for patches and an option to read for classes. A new type
// needs its row at the matching place and a wider range check.
TypeRow const SUMMARY[] = {
    {L": No sampling",
     {KEPT, opt(DO_NSTD_PATCH_LEVEL_STATS), opt(DO_NSTD_CLASS_LEVEL_STATS),
      opt(DO_NSTD_LANDS_LEVEL_STATS)}},
    {L": Exhaustive sampling - Moving window",
     {KEPT, NOT_AVAILABLE, opt(DO_XMWA_CLASS_LEVEL_STATS), opt(DO_XMWA_LANDS_LEVEL_STATS)}},
    {L": Exhaustive sampling - User provided tiles",
     {KEPT, opt(DO_XUPT_PATCH_LEVEL_STATS), opt(DO_XUPT_CLASS_LEVEL_STATS),
      opt(DO_XUPT_LANDS_LEVEL_STATS)}},
    {L": Exhaustive sampling - Uniform tiles",
     {KEPT, opt(DO_XUNI_PATCH_LEVEL_STATS), opt(DO_XUNI_CLASS_LEVEL_STATS),
      opt(DO_XUNI_LANDS_LEVEL_STATS)}},
    {L": Partial sampling - User provided points",
     {KEPT, opt(DO_PUPP_PATCH_LEVEL_STATS), opt(DO_PUPP_CLASS_LEVEL_STATS),
      opt(DO_PUPP_LANDS_LEVEL_STATS)}},
    {L": Partial sampling - Random points with overlap",
     {KEPT, opt(DO_RWOV_PATCH_LEVEL_STATS), opt(DO_RWOV_CLASS_LEVEL_STATS),
      opt(DO_RWOV_LANDS_LEVEL_STATS)}},
    {L": Partial sampling - Random points without overlap",
     {KEPT, opt(DO_RNOV_PATCH_LEVEL_STATS), opt(DO_RNOV_CLASS_LEVEL_STATS),
      opt(DO_RNOV_LANDS_LEVEL_STATS)}},
    {L": Partial sampling - Uniform points",
     {opt(DO_UNIK_CELL_LEVEL_STATS), NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE}},
    {L": Exhaustive sampling - Moving window with kernel weighting",
     {opt(DO_XMWK_CELL_LEVEL_STATS), NOT_AVAILABLE, NOT_AVAILABLE, NOT_AVAILABLE}},
};

} // namespace

// An empty starter brings back the toolkit's own, so the stored function can always be called.
void set_ThreadStarter(ThreadStarter starter) {
    thread_Starter() = starter ? std::move(starter) : ThreadStarter(toolkit_Start);
}

CDLG_Run::CDLG_Run(CEngineRunner& runner, boost::timer::cpu_timer& cpu_timer,
                   std::shared_ptr<IModel_CAT> model, std::shared_ptr<IProgressReporter> reporter,
                   wxWindow* parent)
    : CDLG_RunBASE(parent, 10497, _("Runnning ..."), wxDefaultPosition, wxSize(500, -1),
                   wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxTAB_TRAVERSAL),
      m_Reporter(std::move(reporter)), m_Model(std::move(model)), m_CpuTimer(cpu_timer),
      m_Runner(runner) {
    // Handlers bound at run time are tried before the event tables, so OnClose decides before
    // wxDialog's own close handling.
    Bind(wxEVT_CLOSE_WINDOW, &CDLG_Run::OnClose, this);
    // The base constructor has already made the labels and m_Model is set above, so both are ready
    // here; the model must not be null.
    fill_Summary();
}

CDLG_Run::~CDLG_Run() {
    m_Timer.Stop();
}

void CDLG_Run::fill_Summary() {
    int const type = static_cast<int>(m_Model->get_AnalysisType());
    // An unknown type has no row in SUMMARY; the labels then keep the texts they were built with.
    if (type < 1 || type > 9)
        return;
    TypeRow const& row = SUMMARY[type - 1];
    m_LBL_AnalysisType->SetLabel(row.type);
    wxStaticText* const labels[4] = {m_LBL_CellLevel, m_LBL_PatchLevel, m_LBL_ClassLevel,
                                     m_LBL_LandscapeLevel};
    // Levels count from 1 for get_MetricCount but from 0 in the arrays. With the class option on
    // and 12 metrics chosen, level 3 writes ": 12 metrics" to labels[2].
    for (int level = 1; level <= 4; ++level) {
        LevelCell const& cell = row.levels[level - 1];
        if (cell.text)
            labels[level - 1]->SetLabel(cell.text);
        else if (cell.option != 0) {
            if (m_Model->get_OptionStatus(cell.option, 0))
                labels[level - 1]->SetLabel(
                    wxString::Format(_(": %d metrics"), m_Model->get_MetricCount(level, true)));
            else
                labels[level - 1]->SetLabel(_(": not selected"));
        }
    }
}

void CDLG_Run::OnBTN_PROCEEDClick(wxCommandEvent&) {
    // A second click would try to create the same thread again.
    m_BTN_Proceed->Disable();
    m_CpuTimer.start();
    // The thread is created only now: a created thread that never runs cannot be
    // released safely, and Cancel before Proceed is the ordinary road.
    ThreadStarter const& start = thread_Starter();
    m_ThreadCreated = start(m_Runner, true) == wxTHREAD_NO_ERROR;
    // Run is tried only after a successful create. m_ThreadCreated stays true when just the run
    // fails, which keeps the two failures apart.
    m_RunStarted = m_ThreadCreated && start(m_Runner, false) == wxTHREAD_NO_ERROR;
    if (!m_RunStarted) {
        if (auto log = get_Log())
            log->Add(SEV_ERROR, L"Analysis stopped due to an unrecoverable error: the worker "
                                L"thread could not be started.");
        // No timer is running yet, so nothing else would end the dialog.
        EndModal(wxID_ABORT);
        return;
    }
    // Polls about three times a second. The controls are touched only from this timer's handler on
    // the GUI thread, not from the worker.
    m_Timer.Start(300, wxTIMER_CONTINUOUS);
}

// Leaves a finished status alone, so that OnTimer can still see it. The disabled button then marks
// the request as made, and both callers test it to avoid asking twice.
void CDLG_Run::request_Stop() {
    if (m_Reporter->get_Status() != ENGINE_FINISHED)
        m_Reporter->set_Status(ENGINE_CANCEL_REQUESTED);
    m_BTN_Cancel->Disable();
}

// Before the start there is no worker to wait for, so the dialog ends directly; later the end is
// left to OnTimer.
void CDLG_Run::OnCANCELClick(wxCommandEvent&) {
    if (!m_RunStarted) {
        EndModal(wxID_CANCEL);
        return;
    }
    if (m_BTN_Cancel->IsEnabled())
        request_Stop();
}

void CDLG_Run::OnClose(wxCloseEvent& event) {
    if (!m_RunStarted) {
        // Passes the event on to wxDialog, which turns a close into a Cancel click and so ends up
        // in OnCANCELClick.
        event.Skip();
        return;
    }
    if (m_BTN_Cancel->IsEnabled())
        request_Stop();
    // Keeps the dialog open while the worker runs; Veto may be called only when the event allows
    // it.
    if (event.CanVeto())
        event.Veto();
}

void CDLG_Run::OnTimer(wxTimerEvent&) {
    // The ended flag also closes a run whose stop was asked for just as it ended, which
    // left status 3 for good.
    if (m_Reporter->get_Status() == ENGINE_FINISHED || m_Runner.has_Ended()) {
        // Stopped first, so that no later tick calls EndModal a second time.
        m_Timer.Stop();
        // A run that was asked to stop ends here too, so wxID_OK means that the run is over, not
        // that it was completed.
        EndModal(wxID_OK);
        return;
    }
    if (m_Reporter->got_Message()) {
        m_LBL_CurrentFile->SetLabel(wxString::Format(wxT(": %s"), m_Reporter->get_FileName()));
        m_LBL_Progress->SetLabel(m_Reporter->get_Message());
    }
    // 0 or less shows as movement without a measure, 42 as 42, and 130 as 100, the end of the
    // gauge.
    int const position = m_Reporter->get_Position();
    if (position <= 0)
        m_GAUGE_Progress->Pulse();
    else
        m_GAUGE_Progress->SetValue(position > 100 ? 100 : position);
}

} // namespace qtr
