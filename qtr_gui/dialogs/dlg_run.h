#pragma once

#include "core/engine/engine_runner.h"
#include "core/model/model_cat.h"
#include "core/services/progress_reporter.h"

#include <boost/timer/timer.hpp>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

// Form of the run dialog: the run's summary, its progress and two buttons.
class CDLG_RunBASE : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CDLG_RunBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_RunBASE();
    CDLG_RunBASE(wxWindow* parent, wxWindowID id, wxString const& caption, wxPoint const& pos,
                 wxSize const& size, long style);
    ~CDLG_RunBASE() override;

    bool Create(wxWindow* parent, wxWindowID id, wxString const& caption, wxPoint const& pos,
                wxSize const& size, long style);
    void Init();
    void CreateControls();

    virtual void OnBTN_PROCEEDClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCANCELClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTimer(wxTimerEvent&) {}

    wxBitmap GetBitmapResource(wxString const&) { return wxNullBitmap; }
    wxIcon GetIconResource(wxString const&) { return wxNullIcon; }
    static bool ShowToolTips() { return true; }

    wxStaticText* m_LBL_AnalysisType;
    wxStaticText* m_LBL_CurrentFile;
    wxStaticText* m_LBL_CellLevel;
    wxStaticText* m_LBL_PatchLevel;
    wxStaticText* m_LBL_ClassLevel;
    wxStaticText* m_LBL_LandscapeLevel;
    wxStaticText* m_LBL_Progress;
    wxGauge* m_GAUGE_Progress;
    wxButton* m_BTN_Proceed;
    wxButton* m_BTN_Cancel;
    wxTimer m_Timer;
};

namespace qtr {

// Creates (create true) or runs the worker's system thread. One function, so that a
// test can make either step fail.
using ThreadStarter = std::function<wxThreadError(wxThread&, bool create)>;
// Replaces the starter; an empty one puts the toolkit's calls back.
void set_ThreadStarter(ThreadStarter starter);

// The modal dialog of one run. Before Proceed, Cancel, Escape and a close end it with
// Cancel; once Proceed has started the worker, they only ask the run to stop, and the
// dialog ends with OK when the run is over, so every run that started is kept.
class CDLG_Run : public CDLG_RunBASE {
public:
    CDLG_Run(CEngineRunner& runner, boost::timer::cpu_timer& cpu_timer,
             std::shared_ptr<IModel_CAT> model, std::shared_ptr<IProgressReporter> reporter,
             wxWindow* parent = nullptr);
    ~CDLG_Run() override;

    void OnBTN_PROCEEDClick(wxCommandEvent& event) override;
    void OnCANCELClick(wxCommandEvent& event) override;
    void OnTimer(wxTimerEvent& event) override;

    // Whether the worker's system thread exists, so it must be joined.
    bool thread_Created() const { return m_ThreadCreated; }
    // Whether Proceed started the worker.
    bool run_Started() const { return m_RunStarted; }

    std::shared_ptr<IProgressReporter> m_Reporter;
    std::shared_ptr<IModel_CAT> m_Model;
    boost::timer::cpu_timer& m_CpuTimer;
    CEngineRunner& m_Runner;

private:
    void fill_Summary();
    void request_Stop();
    void OnClose(wxCloseEvent& event);

    bool m_ThreadCreated = false;
    bool m_RunStarted = false;
};

} // namespace qtr
