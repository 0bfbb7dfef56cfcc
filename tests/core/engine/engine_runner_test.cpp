/*
 * These tests drive CEngineRunner, the thread that carries an engine's work, and check what it
 * leaves behind: the caller's ResultSets, the reporter's status and the log lines. Each test hands
 * FakeEngine a lambda that plays the part of Proceed and so decides whether the run finishes, is
 * cancelled or throws. RunnerTest::run starts the thread and joins it, so the results may be read
 * once it returns. The last test starts the runner itself, because it has to look at the results
 * before the join.
 */
#include "core/engine/engine_runner.h"
#include "core/services/checkpoint_history.h"
#include "core/services/qtr_exception.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

using namespace qtr;

namespace {

// An engine whose Proceed is scripted; its reporter is real.
class FakeEngine : public IQTR_Engine {
public:
    explicit FakeEngine(std::function<ResultSets(IProgressReporter&)> proceed)
        : m_Proceed(std::move(proceed)), m_Reporter(Mk_ProgressReporter(false)) {}
    bool Cells_ON() override { return false; }
    bool Patch_ON() override { return true; }
    bool Class_ON() override { return true; }
    bool Lands_ON() override { return true; }
    std::shared_ptr<IProgressReporter> get_ProgressReporter() override { return m_Reporter; }
    ResultSets Proceed() override {
        // Set before the script runs, so a script that throws without touching the reporter leaves
        // it at running. The ENGINE_FINISHED those tests then see must come from the runner.
        m_Reporter->set_Status(ENGINE_RUNNING);
        return m_Proceed(*m_Reporter);
    }
    SRunOutcome get_RunOutcome() const override { return SRunOutcome(); }

private:
    std::function<ResultSets(IProgressReporter&)> m_Proceed;
    std::shared_ptr<IProgressReporter> m_Reporter;
};

class RunnerTest : public ::testing::Test {
protected:
    // Runs the engine on a worker thread the way the windowed document does.
    void run(std::shared_ptr<IQTR_Engine> engine, ResultSets& results) {
        auto* runner = new CEngineRunner(engine, results);
        ASSERT_EQ(runner->Create(), wxTHREAD_NO_ERROR);
        ASSERT_EQ(runner->Run(), wxTHREAD_NO_ERROR);
        // Wait joins the worker, after which nothing writes to results from the other thread. It
        // is meant for joinable threads, which do not delete themselves, hence the delete that
        // follows.
        EXPECT_EQ(runner->Wait(), static_cast<wxThread::ExitCode>(nullptr));
        delete runner;
    }
    // Declared ahead of m_Logs, so wxWidgets is initialised before the log member is built and
    // shut down after it is gone.
    wxInitializer m_Wx;
    qtr_test::ScopedLog m_Logs;
};

ResultSets three() {
    return {Mk_ResultsetSTD(1, L"a"), Mk_ResultsetSTD(1, L"b"), Mk_ResultsetSTD(1, L"c")};
}

} // namespace

TEST_F(RunnerTest, HandsOverTheResultSets) {
    ASSERT_TRUE(m_Wx.IsOk());
    // Starts with an old set, so the comparison at the end also shows that the runner replaces the
    // list and does not append to it.
    ResultSets results{Mk_ResultsetSTD(0, L"old")};
    auto const sets = three();
    auto engine = std::make_shared<FakeEngine>([&](IProgressReporter& r) {
        EXPECT_FALSE(wxThread::IsMain());
        r.set_Status(ENGINE_FINISHED);
        return sets;
    });
    run(engine, results);
    EXPECT_EQ(results, sets);
    EXPECT_EQ(engine->get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
    EXPECT_TRUE(m_Logs.log->lines.empty());
}

TEST_F(RunnerTest, CancelledRunHandsOverWhatWasFinished) {
    ResultSets results;
    auto const first = Mk_ResultsetSTD(1, L"a");
    auto engine = std::make_shared<FakeEngine>([&](IProgressReporter& r) {
        ResultSets done{first};
        // Storing the request does not throw by itself; the next progress call does. That is how
        // an engine learns of a cancel between two grids.
        r.set_Status(ENGINE_CANCEL_REQUESTED);
        try {
            r.set_Message(L"next grid");
        } catch (user_interruption const&) {
            r.set_Status(ENGINE_FINISHED);
            return done;
        }
        // Reached only if set_Message did not throw; the empty list then fails the comparison with
        // first.
        return ResultSets();
    });
    run(engine, results);
    EXPECT_EQ(results, ResultSets{first});
    EXPECT_EQ(engine->get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
}

TEST_F(RunnerTest, EscapingExceptionsAreLoggedWithTheHistory) {
    // Puts a recognisable number into the history, so the search for 4711 below proves that the
    // logged marks are more than an empty text.
    kvx::mark_PointCPH(4711);
    std::string const marks = kvx::get_CPH()->get_HistoryA(100);
    std::wstring const wide_marks(marks.begin(), marks.end());
    struct Case {
        std::function<void()> raise;
        std::wstring line;
    } const cases[] = {
        {[] { throw std::runtime_error("mutex broken"); }, L"mutex broken"},
        {[] { throw 42; }, L"Unknown error encountered. Model execution halted."},
    };
    for (auto const& c : cases) {
        m_Logs.log->lines.clear();
        auto const before = three();
        ResultSets results = before;
        auto engine = std::make_shared<FakeEngine>([&](IProgressReporter&) -> ResultSets {
            c.raise();
            return {};
        });
        run(engine, results);
        EXPECT_EQ(results, before) << c.line;
        EXPECT_EQ(m_Logs.log->lines.size(), 1u);
        // Leaves this case before lines[0] is indexed on a list that may be empty, while the
        // remaining case still runs.
        if (m_Logs.log->lines.size() != 1u)
            continue;
        EXPECT_EQ(m_Logs.log->lines[0].level, SEV_ERROR);
        // The message and the history stand together without a separator, as in "mutex brokenCPH:
        // " followed by the marks.
        EXPECT_EQ(m_Logs.log->lines[0].text, c.line + L"CPH: " + wide_marks);
        EXPECT_NE(wide_marks.find(L"4711"), std::wstring::npos);
        EXPECT_EQ(engine->get_ProgressReporter()->get_Status(), ENGINE_FINISHED) << c.line;
    }
}

// The dialog's timer closes on this flag, before any join, so the sets must be in place
// when it reads true, and it must come on every way out.
TEST_F(RunnerTest, EndedFlagComesLastAfterTheResults) {
    for (bool const throws : {false, true}) {
        ResultSets results;
        auto const sets = three();
        std::promise<void> release;
        // Shared because std::function needs a copyable callable, and a lambda holding a plain
        // std::future could only be moved.
        std::shared_future<void> released = release.get_future().share();
        auto engine = std::make_shared<FakeEngine>([&, released](IProgressReporter&) {
            released.wait();
            if (throws)
                throw std::runtime_error("late failure");
            return sets;
        });
        CEngineRunner runner(engine, results);
        EXPECT_FALSE(runner.has_Ended());
        ASSERT_EQ(runner.Create(), wxTHREAD_NO_ERROR);
        ASSERT_EQ(runner.Run(), wxTHREAD_NO_ERROR);
        // Certain to be false although the thread is running: the script is held at
        // released.wait() until the promise is set.
        EXPECT_FALSE(runner.has_Ended()) << throws;
        release.set_value();
        while (!runner.has_Ended())
            std::this_thread::yield();
        EXPECT_EQ(results, throws ? ResultSets() : sets) << throws;
        EXPECT_EQ(engine->get_ProgressReporter()->get_Status(), ENGINE_FINISHED);
        // Joins before the runner and the locals that the script holds by reference go out of
        // scope.
        runner.Wait();
    }
}
