// The run dialog over a scripted engine on the real runner thread and the real progress
// reporter: each step of the engine waits until the test releases it.

#include "dialogs_driver.h"

#include "qtr_gui/dialogs/dlg_run.h"

#include "core/engine/progress_reporter.h"
#include "core/engine/resultset_std.h"
#include "core/model/model_ids.h"
#include "core/services/qtr_exception.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace gui_test;
using namespace qtr;
using ResultSets = std::vector<std::shared_ptr<IResultsetSTD>>;
using Step = std::function<void(IProgressReporter&, ResultSets&)>;

// Runs its steps in order on the worker thread, each held at a gate until the test thread lets it
// through. m_Calls and m_Done tell the test how far the worker got. The steps talk to the real
// reporter, so the dialog reacts as it does to a real run.
class SteppedEngine : public IQTR_Engine {
public:
    explicit SteppedEngine(std::vector<Step> steps)
        : m_Steps(std::move(steps)), m_Reporter(Mk_ProgressReporter(false)) {}
    bool Cells_ON() override { return false; }
    bool Patch_ON() override { return true; }
    bool Class_ON() override { return true; }
    bool Lands_ON() override { return true; }
    std::shared_ptr<IProgressReporter> get_ProgressReporter() override { return m_Reporter; }
    SRunOutcome get_RunOutcome() const override { return SRunOutcome(); }

    // As the landed engines do: a stop ends the run with the sets finished so far.
    ResultSets Proceed() override {
        ++m_Calls;
        ResultSets done;
        try {
            for (std::size_t i = 0; i < m_Steps.size(); ++i) {
                {
                    // The lock covers the wait only. The step runs without it, so the test can
                    // call release while a step is still busy.
                    std::unique_lock<std::mutex> lock(m_Mutex);
                    // Step i needs a count above i: after release(2), steps 0 and 1 run and step 2
                    // waits. The condition is tested before sleeping, so a release that came
                    // earlier is not lost.
                    m_Gate.wait(lock, [&] { return m_Released > i; });
                }
                m_Steps[i](*m_Reporter, done);
                // Set only after the step returned, so a step that was interrupted or threw is not
                // counted.
                m_Done = static_cast<int>(i) + 1;
            }
        } catch (user_interruption const&) {
        }
        // Reached after a normal end and after a user interruption. Any other exception leaves
        // Proceed before this line and goes on to the runner.
        m_Reporter->set_Status(ENGINE_FINISHED);
        return done;
    }

    // Takes the total number of steps allowed so far, not a number to add: release(3) after
    // release(2) lets one more through. The lock is dropped before notifying, so the woken worker
    // can take it at once.
    void release(std::size_t steps) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Released = steps;
        }
        m_Gate.notify_all();
    }
    void release_all() { release(m_Steps.size()); }

    // Atomic, because the worker writes these two while the test thread reads them.
    std::atomic<int> m_Calls{0};
    std::atomic<int> m_Done{0};

private:
    std::vector<Step> m_Steps;
    std::shared_ptr<IProgressReporter> m_Reporter;
    std::mutex m_Mutex;
    std::condition_variable m_Gate;
    // Guarded by m_Mutex, since the test thread writes it and the worker reads it.
    std::size_t m_Released = 0;
};

Step status(enumEngineStatus s) {
    return [s](IProgressReporter& r, ResultSets&) { r.set_Status(s); };
}
// The message comes first on purpose: it is the progress call at which a requested stop ends the
// run, so a stopped step adds no set. Only the pointer is captured, so name must outlive the run,
// as string literals do. Sets are numbered from 1.
Step finish_grid(wchar_t const* name) {
    return [name](IProgressReporter& r, ResultSets& done) {
        r.set_Message(name);
        done.push_back(Mk_ResultsetSTD(static_cast<int>(done.size()) + 1, name));
    };
}

// One run as the document makes it: the runner object only, its thread created by
// Proceed and joined afterwards whenever it exists.
struct TestRun {
    // The runner is given the engine and the results, so both are declared before it and are ready
    // when it is made.
    explicit TestRun(std::vector<Step> steps, enumAnalysisType type = ANALYSIS_NSTD)
        : engine(std::make_shared<SteppedEngine>(std::move(steps))),
          model(Mk_ModelCAT(MODEL_TYPE_CAT)), runner(new CEngineRunner(engine, results)) {
        model->set_AnalysisType(type);
    }
    // The gate is opened first, so that a worker still waiting can come to its end. The runner is
    // deleted here, while the engine and the results it uses still exist.
    ~TestRun() {
        engine->release_all();
        delete runner;
    }
    // Shows the dialog, lets part act inside its modal loop, and returns its answer. The worker is
    // joined before this returns, so callers can read results without a lock. created, if given,
    // tells whether a thread was made at all.
    int show(DialogPart part, bool* created = nullptr) {
        DialogDriver driver;
        driver.parts.push_back(std::move(part));
        CDLG_Run dialog(*runner, cpu_timer, model, engine->get_ProgressReporter());
        // Lets the part reach the dialog's controls. The dialog is a local object, so the pointer
        // holds only while it is shown and is cleared below.
        this->dialog = &dialog;
        int const answer = dialog.ShowModal();
        if (created)
            *created = dialog.thread_Created();
        // Without a thread there is nothing to join. With one, the steps must be released before
        // the wait, or a worker held at the gate would never end.
        if (dialog.thread_Created()) {
            engine->release_all();
            runner->Wait();
        }
        this->dialog = nullptr;
        return answer;
    }
    IProgressReporter& reporter() { return *engine->get_ProgressReporter(); }
    // Spins without running the loop, so that no timer tick comes in between.
    void wait_ended_without_tick() {
        // The caller must have released all steps beforehand, or this loop would not end.
        while (!runner->has_Ended())
            std::this_thread::yield();
    }

    std::shared_ptr<SteppedEngine> engine;
    std::shared_ptr<IModel_CAT> model;
    ResultSets results;
    CEngineRunner* runner;
    boost::timer::cpu_timer cpu_timer;
    CDLG_Run* dialog = nullptr;
};

void proceed(wxDialog& d) {
    click(d.FindWindow(10499));
}
void cancel(wxDialog& d) {
    click(d.FindWindow(wxID_CANCEL));
}
// Goes through the dialog pointer, so it may be called only while show is running.
wxButton* cancel_button(TestRun& run) {
    return run.dialog->m_BTN_Cancel;
}

// Counts records at error level whose text matches exactly, after pending messages have been
// flushed into the log.
int error_lines(wxString const& text) {
    wxLog::FlushActive();
    int n = 0;
    for (auto const& r : program_log().records)
        n += r.level == wxLOG_Error && r.text == text;
    return n;
}

class RunDialog : public GuiTest {
protected:
    // A test that installs a starter may end early, so it is removed here before the next test
    // creates threads.
    void TearDown() override {
        set_ThreadStarter(nullptr);
        GuiTest::TearDown();
    }
};

TEST_F(RunDialog, CancelBeforeProceedNeverStartsTheRun) {
    // Repeated with a new run each time, because a thread started at the wrong moment might not
    // show in a single pass.
    for (int i = 0; i < 50; ++i) {
        TestRun run({status(ENGINE_RUNNING), finish_grid(L"a")});
        // Starts as true, so the false checked below must have been written by show.
        bool created = true;
        EXPECT_EQ(wxID_CANCEL, run.show([](wxDialog& d) { cancel(d); }, &created)) << i;
        EXPECT_FALSE(created);
        EXPECT_EQ(0, run.engine->m_Calls);
        EXPECT_EQ(ENGINE_NEW, run.reporter().get_Status());
        EXPECT_TRUE(run.results.empty());
    }
}

TEST_F(RunDialog, TicksShowMessagesAndTheGauge) {
    // Six steps: start, labels, position 45, position 0, position -1, one finished set. The
    // numbers given to release below count along this list.
    TestRun run({status(ENGINE_RUNNING),
                 [](IProgressReporter& r, ResultSets&) {
                     r.set_FileName(L"grid_a.asc");
                     r.set_Message(L"Patch metrics");
                 },
                 [](IProgressReporter& r, ResultSets&) {
                     r.set_Range(0, 100);
                     r.set_Position(45);
                 },
                 [](IProgressReporter& r, ResultSets&) { r.set_Position(0); },
                 [](IProgressReporter& r, ResultSets&) { r.set_Position(-1); }, finish_grid(L"a")});
    wxString file, progress;
    std::vector<int> gauge;
    int const answer = run.show([&](wxDialog& d) {
        proceed(d);
        EXPECT_FALSE(run.dialog->m_BTN_Proceed->IsEnabled());
        run.engine->release(2);
        // Both labels change on the same tick.
        EXPECT_TRUE(
            wait_until([&] { return run.dialog->m_LBL_CurrentFile->GetLabel() != ":    - - -"; }));
        file = run.dialog->m_LBL_CurrentFile->GetLabel();
        progress = run.dialog->m_LBL_Progress->GetLabel();
        // The tick that put the message on the label also took it from the reporter, so none is
        // pending.
        EXPECT_FALSE(run.reporter().got_Message());
        for (std::size_t step : {3u, 4u, 5u}) {
            run.engine->release(step);
            // The step has to be finished first, and the pause then leaves time for a timer tick
            // to bring the new position to the gauge.
            wait_until([&] { return run.engine->m_Done == static_cast<int>(step); });
            settle(0.7);
            gauge.push_back(run.dialog->m_GAUGE_Progress->GetValue());
        }
        screenshot(&d, "run_dialog_running");
        // The last step is still held. Without this the run would not end and the dialog would
        // stay open.
        run.engine->release_all();
    });
    EXPECT_EQ(wxID_OK, answer);
    EXPECT_EQ(": grid_a.asc", file);
    EXPECT_EQ("Patch metrics", progress);
    // 45 is set; 0 and -1 pulse, which leaves the value alone.
    EXPECT_EQ((std::vector<int>{45, 45, 45}), gauge);
    EXPECT_EQ(1u, run.results.size());
}

// Once the run started, every way of asking to stop lets the run end and keeps what ran.
TEST_F(RunDialog, StopsAskedForAfterProceedEndWithOkAndKeepTheFinishedSets) {
    enum Moment { RUNNING, BEFORE_STATUS_1, AFTER_END, CLOSE_RUNNING, CLOSE_STOPPING, ESCAPE };
    // One set is kept where the first grid was finished and the second was still held at the gate.
    // None is kept if the stop came before the first step, and both are kept if the worker had
    // already ended.
    struct Case {
        char const* name;
        Moment moment;
        std::size_t sets; // kept at the end
    } const cases[] = {
        {"cancel_running", RUNNING, 1},        {"cancel_before_status_1", BEFORE_STATUS_1, 0},
        {"cancel_after_end", AFTER_END, 2},    {"close_running", CLOSE_RUNNING, 1},
        {"close_stopping", CLOSE_STOPPING, 1}, {"escape_running", ESCAPE, 1},
    };
    for (Case const& c : cases) {
        TestRun run({status(ENGINE_RUNNING), finish_grid(L"first"), finish_grid(L"second")});
        int const answer = run.show([&](wxDialog& d) {
            proceed(d);
            if (c.moment == BEFORE_STATUS_1) {
                cancel(d);
            } else if (c.moment == AFTER_END) {
                run.engine->release_all();
                run.wait_ended_without_tick();
                // Handed straight to the button without a turn of the event loop, so the dialog
                // has not yet noticed that the worker ended.
                wxCommandEvent click_cancel(wxEVT_BUTTON, wxID_CANCEL);
                click_cancel.SetEventObject(cancel_button(run));
                cancel_button(run)->GetEventHandler()->ProcessEvent(click_cancel);
                // The checks below are meant for a worker that is still held at the gate, which is
                // not the case here.
                return;
            } else {
                run.engine->release(2);
                wait_until([&] { return run.engine->m_Done == 2; });
                if (c.moment == RUNNING || c.moment == CLOSE_STOPPING)
                    cancel(d);
                if (c.moment == ESCAPE) {
                    cancel_button(run)->SetFocus();
                    press_key(WXK_ESCAPE);
                }
                if (c.moment == CLOSE_RUNNING || c.moment == CLOSE_STOPPING) {
                    // Close answers false because the dialog refuses to close while the worker
                    // runs. It treats the attempt as a request to stop.
                    EXPECT_FALSE(d.Close()) << c.name;
                }
            }
            // The request is on record, but the engine makes no progress call until it is
            // released, so the status stays as it is and the button is off.
            EXPECT_EQ(ENGINE_CANCEL_REQUESTED, run.reporter().get_Status()) << c.name;
            EXPECT_FALSE(cancel_button(run)->IsEnabled()) << c.name;
            // The dialog waits for the engine's next progress call.
            settle(0.7);
            EXPECT_TRUE(d.IsShown()) << c.name;
            if (c.moment == ESCAPE) {
                // Once a stop is under way, a second Escape must not close the dialog over a
                // running worker.
                press_key(WXK_ESCAPE);
                EXPECT_TRUE(d.IsShown()) << c.name;
            }
            run.engine->release_all();
        });
        EXPECT_EQ(wxID_OK, answer) << c.name;
        EXPECT_EQ(c.sets, run.results.size()) << c.name;
        // Proceed sets this status after the interruption as well, so it replaces the cancel
        // request.
        EXPECT_EQ(ENGINE_FINISHED, run.reporter().get_Status()) << c.name;
    }
}

// A stop asked for just as the run ended leaves status 3 for good; the ended flag still
// closes the dialog.
TEST_F(RunDialog, StatusThreeAfterTheWorkerEndedStillCloses) {
    TestRun run({status(ENGINE_RUNNING), finish_grid(L"only")});
    int const answer = run.show([&](wxDialog& d) {
        proceed(d);
        run.engine->release_all();
        run.wait_ended_without_tick();
        // Set after the engine's own final status, so nothing overwrites it. A dialog that looked
        // only at the status would go on waiting.
        run.reporter().set_Status(ENGINE_CANCEL_REQUESTED);
    });
    EXPECT_EQ(wxID_OK, answer);
    EXPECT_EQ(ENGINE_CANCEL_REQUESTED, run.reporter().get_Status());
    EXPECT_EQ(1u, run.results.size());
}

TEST_F(RunDialog, AWorkerThatCannotStartIsAFailure) {
    wxString const line =
        "Analysis stopped due to an unrecoverable error: the worker thread could not be started.";
    for (bool const create_fails : {true, false}) {
        program_log().records.clear();
        // A created thread must be joined whatever Run answered; this one runs, so that
        // the join can end.
        set_ThreadStarter([create_fails](wxThread& thread, bool create) {
            // The starter is called once to create the thread and once to run it. In the first
            // case creation fails and no thread exists. In the second it is created and really
            // runs, but an error is reported all the same.
            if (create)
                return create_fails ? wxTHREAD_NO_RESOURCE : thread.Create();
            thread.Run();
            return wxTHREAD_MISC_ERROR;
        });
        TestRun run({status(ENGINE_RUNNING), finish_grid(L"a")});
        bool created = false;
        EXPECT_EQ(wxID_ABORT, run.show([](wxDialog& d) { proceed(d); }, &created));
        EXPECT_EQ(!create_fails, created);
        // The thread that ran although an error was reported still calls the engine once, and show
        // joins it because the thread had been created.
        EXPECT_EQ(create_fails ? 0 : 1, run.engine->m_Calls);
        EXPECT_EQ(1, error_lines(line)) << create_fails;
    }
}

TEST_F(RunDialog, AnEngineThatThrowsEndsWithOk) {
    struct Case {
        // One exception derives from std::exception and its text is logged. The other is a plain
        // int without a text, so a general line is expected.
        std::function<void()> raise;
        wxString start; // of the logged line
    } const cases[] = {
        {[] { throw std::runtime_error("broken engine"); }, "broken engine"},
        {[] { throw 17; }, "Unknown error encountered. Model execution halted."},
    };
    for (Case const& c : cases) {
        program_log().records.clear();
        TestRun run({status(ENGINE_RUNNING), [&c](IProgressReporter&, ResultSets&) { c.raise(); }});
        // A set already present must survive: the failed run adds none and removes none, so the
        // count stays at 1.
        run.results.push_back(Mk_ResultsetSTD(9, L"before"));
        int const answer = run.show([&](wxDialog& d) {
            proceed(d);
            run.engine->release_all();
        });
        EXPECT_EQ(wxID_OK, answer) << c.start;
        EXPECT_EQ(1u, run.results.size());
        wxLog::FlushActive();
        int found = 0;
        for (auto const& r : program_log().records)
            found += r.level == wxLOG_Error && r.text.StartsWith(c.start);
        EXPECT_EQ(1, found) << c.start;
    }
}

// What the summary shows for each analysis type, with every level option on or off.
TEST_F(RunDialog, SummaryFollowsTheAnalysisTypeAndTheLevelOptions) {
    struct Case {
        enumAnalysisType type;
        bool on;
        // "not available" means the type lacks that level, whatever the options say. "not
        // selected" means its option is off. Otherwise the count of chosen metrics is shown: with
        // everything on, ANALYSIS_XMWA has no patch level but shows one class metric and one
        // landscape metric.
        wchar_t const* labels[5]; // type, cell, patch, class, landscape
    } const cases[] = {
        {ANALYSIS_NSTD,
         true,
         {L": No sampling", L": to be completed", L": 2 metrics", L": 1 metrics", L": 1 metrics"}},
        {ANALYSIS_NSTD,
         false,
         {L": No sampling", L": to be completed", L": not selected", L": not selected",
          L": not selected"}},
        {ANALYSIS_XMWA,
         true,
         {L": Exhaustive sampling - Moving window", L": to be completed", L": not available",
          L": 1 metrics", L": 1 metrics"}},
        {ANALYSIS_XUPT,
         true,
         {L": Exhaustive sampling - User provided tiles", L": to be completed", L": 2 metrics",
          L": 1 metrics", L": 1 metrics"}},
        {ANALYSIS_XUNI,
         false,
         {L": Exhaustive sampling - Uniform tiles", L": to be completed", L": not selected",
          L": not selected", L": not selected"}},
        {ANALYSIS_PUPP,
         true,
         {L": Partial sampling - User provided points", L": to be completed", L": 2 metrics",
          L": 1 metrics", L": 1 metrics"}},
        {ANALYSIS_RWOV,
         true,
         {L": Partial sampling - Random points with overlap", L": to be completed", L": 2 metrics",
          L": 1 metrics", L": 1 metrics"}},
        {ANALYSIS_RNOV,
         true,
         {L": Partial sampling - Random points without overlap", L": to be completed",
          L": 2 metrics", L": 1 metrics", L": 1 metrics"}},
        {ANALYSIS_UNIK,
         true,
         {L": Partial sampling - Uniform points", L": 3 metrics", L": not available",
          L": not available", L": not available"}},
        {ANALYSIS_XMWK,
         false,
         {L": Exhaustive sampling - Moving window with kernel weighting", L": not selected",
          L": not available", L": not available", L": not available"}},
    };
    // The options of all types are switched together, so a summary that read another type's option
    // would not stand out by value; the type's own levels are told apart by the labels instead.
    int const options[] = {
        DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS,
        DO_XMWA_CLASS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS, DO_XUPT_PATCH_LEVEL_STATS,
        DO_XUPT_CLASS_LEVEL_STATS, DO_XUPT_LANDS_LEVEL_STATS, DO_XUNI_PATCH_LEVEL_STATS,
        DO_XUNI_CLASS_LEVEL_STATS, DO_XUNI_LANDS_LEVEL_STATS, DO_PUPP_PATCH_LEVEL_STATS,
        DO_PUPP_CLASS_LEVEL_STATS, DO_PUPP_LANDS_LEVEL_STATS, DO_RWOV_PATCH_LEVEL_STATS,
        DO_RWOV_CLASS_LEVEL_STATS, DO_RWOV_LANDS_LEVEL_STATS, DO_RNOV_PATCH_LEVEL_STATS,
        DO_RNOV_CLASS_LEVEL_STATS, DO_RNOV_LANDS_LEVEL_STATS, DO_UNIK_CELL_LEVEL_STATS,
        DO_XMWK_CELL_LEVEL_STATS};
    // Three cell, two patch, one class and one landscape metric.
    int const selected[] = {10377, 10378, 10379, 10004, 10009, 10101, 10234};
    for (Case const& c : cases) {
        // No steps are needed, because the dialog is only constructed and never shown. Its labels
        // must therefore be filled in by the constructor.
        TestRun run({}, c.type);
        // Every metric in the map is switched off first, so that the counts in the labels come
        // from the seven chosen ones alone.
        for (auto const& metric : run.model->get_MetricMAP(0))
            run.model->set_MetricStatus(metric.first, false);
        for (int id : selected)
            run.model->set_MetricStatus(id, true);
        for (int id : options)
            run.model->set_OptionStatus(id, c.on);
        // Confirms that the three cell metrics are counted before the labels are compared, so a
        // wrong selection is not taken for a wrong summary.
        ASSERT_EQ(3, run.model->get_MetricCount(1, true));
        CDLG_Run dialog(*run.runner, run.cpu_timer, run.model, run.engine->get_ProgressReporter());
        EXPECT_EQ("Runnning ...", dialog.GetTitle());
        EXPECT_EQ("ID_TRUNDLG", dialog.GetName());
        // In the same order as the labels of each case, as the two arrays are compared by index.
        wxStaticText* const shown[5] = {dialog.m_LBL_AnalysisType, dialog.m_LBL_CellLevel,
                                        dialog.m_LBL_PatchLevel, dialog.m_LBL_ClassLevel,
                                        dialog.m_LBL_LandscapeLevel};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(wxString(c.labels[i]), shown[i]->GetLabel()) << c.type << " " << i;
    }
}

} // namespace
