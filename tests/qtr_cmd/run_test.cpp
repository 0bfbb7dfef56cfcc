/*
 * Drives DoAnalysis with a scripted engine in a temporary folder and checks its exit code, log
 * lines and the files it leaves behind. The fixtures swap in their own log and session, which the
 * code under test reaches without being passed them, and put the previous ones back after each
 * test. Separate tests call the steps around a run directly: reporting a save, formatting the run
 * time, loading a batch of grids and deciding whether a base name is needed. The expected exit
 * codes are written as plain numbers, so changing a code's value makes these tests fail.
 */
#include "qtr_cmd/run.h"

#include "qtr_cmd/exit_codes.h"

#include "cmd_fakes.h"

#include "core/engine/result_save.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <iterator>

using namespace qtr;
using namespace qtr_cmd_test;

namespace {

// The model, a test session with a scripted engine and a log that keeps every line.
class DoAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = std::make_shared<RecordingLog>();
        previous_log = set_Log(log);
        session = std::make_shared<TestSession>();
        engine = std::make_shared<ScriptedEngine>();
        // The engine gets a raw pointer into the session, so the session must stay alive for as
        // long as the engine may use the counter.
        engine->run_counter = &session->run_counter;
        // The factory receives the run number and builds fresh sets on each call. Two grids per
        // run let the tests see that both end up in one table file.
        engine->results = [](int run) {
            return ResultSets{make_Set(run, L"a.tif", 2, true), make_Set(run, L"b.tif", 1, true)};
        };
        session->engine = engine;
        previous_session = set_Session(session);
        model = Mk_ModelCAT(MODEL_TYPE_CAT);
        session->set_AM(model);
        // The base is a path prefix, not a folder: outputs are named by appending an extension, as
        // in run.patch.
        set_Base(dir.path() / "run");
    }
    void TearDown() override {
        set_Session(previous_session);
        set_Log(previous_log);
    }
    void set_Base(fs::path const& base) { model->set_StringProperty(OUTPUT_FOLDER_PATH, W(base)); }
    fs::path file(std::string const& ext) const { return dir.path() / ("run." + ext); }
    // The lines between the listing header and the time line.
    std::vector<std::wstring> listed() const {
        // Returns an empty list when the header was never logged, which is how a test sees that no
        // file was announced.
        std::vector<std::wstring> out;
        bool in = false;
        for (auto const& t : log->texts()) {
            if (t.rfind(L"Run completed in ", 0) == 0)
                break;
            // Testing the flag before looking for the header keeps the header itself out of the
            // result. For header, run.patch, run.adj, time line, the result is run.patch and
            // run.adj.
            if (in)
                out.push_back(t);
            if (t == L"Results were saved in the following files:")
                in = true;
        }
        return out;
    }
    std::wstring last_line() const { return log->lines.empty() ? L"" : log->lines.back().text; }

    // Declared first and therefore destroyed last, after the log, session, engine and model.
    TempDir dir{"run"};
    std::shared_ptr<RecordingLog> log;
    std::shared_ptr<ILog> previous_log;
    std::shared_ptr<TestSession> session;
    std::shared_ptr<ISession> previous_session;
    std::shared_ptr<ScriptedEngine> engine;
    std::shared_ptr<IModel_CAT> model;
};

TEST_F(DoAnalysisTest, WritesAndListsPatchClassAndAdjacencyInThatOrder) {
    // With this level switched off, run.land must be missing from both the listing and the folder.
    engine->land = false;
    EXPECT_EQ(DoAnalysis(model), 0);
    EXPECT_EQ(listed(),
              (std::vector<std::wstring>{W(file("patch")), W(file("class")), W(file("adj"))}));
    EXPECT_FALSE(fs::exists(file("land")));
    EXPECT_FALSE(fs::exists(file("cell")));
    std::string const patch = read_File(file("patch"));
    EXPECT_NE(patch.find("a.tif"), std::string::npos);
    EXPECT_NE(patch.find("b.tif"), std::string::npos);
    EXPECT_NE(read_File(file("adj")).find("Class ID / ID"), std::string::npos);
    // Only the prefix is compared because the seconds vary; the test does expect the run to take
    // less than a minute.
    EXPECT_EQ(last_line().rfind(L"Run completed in 0h : 0m : ", 0), 0u);
    EXPECT_TRUE(log->has(SEV_INFO, L"Results were saved in the following files:"));
}

// One scripted end of a run and what must follow. When results is false the engine hands out no
// result sets; written tells whether a new run.patch replaces the one already there.
struct OutcomeCase {
    char const* what;
    SRunOutcome outcome;
    bool results;
    int code;
    bool written;
};

TEST_F(DoAnalysisTest, ExitCodeFollowsTheRunOutcome) {
    // In the outcome braces the second value means halted, the fourth counts analysed grids, the
    // fifth counts rasters not written and the sixth means memory ran out. One analysed grid is
    // enough for 0. Memory exhaustion (10) outranks a plain halt (9), and so do unwritten rasters
    // (7): three lost rasters followed by a halt give 7.
    OutcomeCase const cases[] = {
        {"every grid analysed", {true, false, false, 2}, true, 0, true},
        {"one grid failed, another analysed", {true, false, false, 1}, true, 0, true},
        {"halted after one grid", {false, true, false, 1}, true, 9, true},
        {"memory ran out after one grid", {false, true, false, 1, 0, true}, true, 10, true},
        {"no grid analysed", {true, false, false, 0}, false, 9, false},
        {"halted before any grid", {false, true, false, 0}, false, 9, false},
        {"grids analysed into rasters only", {true, false, false, 1}, false, 0, false},
        {"a raster not written", {true, false, false, 1, 1}, false, 7, false},
        {"rasters not written, then halted", {false, true, false, 0, 3}, false, 7, false},
        {"refused for memory before any grid", {false, true, false, 0, 0, true}, false, 10, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that a backup left by an earlier case cannot satisfy the
        // check below.
        TempDir d("outcome");
        set_Base(d.path() / "run");
        write_File(d.path() / "run.patch", "old");
        log->lines.clear();
        engine->outcome = c.outcome;
        // The factory is not restored afterwards, so cases that need results must stay ahead of
        // those that have none.
        if (!c.results)
            engine->results = nullptr;
        EXPECT_EQ(DoAnalysis(model), c.code);
        // The backup appears exactly when new tables are written: the seeded file is moved to
        // run.patch_bk1 instead of being lost.
        EXPECT_EQ(fs::exists(d.path() / "run.patch_bk1"), c.written);
        if (!c.written) {
            EXPECT_EQ(read_File(d.path() / "run.patch"), "old");
            EXPECT_EQ(log->lines.size(), 1u); // only the time
        }
        EXPECT_EQ(last_line().rfind(L"Run completed in ", 0), 0u);
    }
}

// An adjacency matrix whose text arrives together with a signal, as when the user
// presses Ctrl-C while the files are written.
class SignallingAdj : public IAdjMatrix {
public:
    SignallingAdj(int run, int sig) : m_Run(run), m_Signal(sig) {}
    int get_RunID() override { return m_Run; }
    // A handler installed for the signal has finished by the time raise returns, so the signal is
    // already noted when the text is handed back. Under the default action the signal would end
    // the test program here.
    std::wstring get_OutStr() override {
        ::raise(m_Signal);
        return L"Class ID / ID\n";
    }

private:
    int m_Run;
    int m_Signal;
};

TEST_F(DoAnalysisTest, SignalDuringTheSaveEndsTheRunWithNothingSaved) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        log->lines.clear();
        write_File(file("patch"), "old");
        // The set is made without a matrix of its own and then given the signalling one, so the
        // signal comes when the save asks for the matrix text.
        engine->results = [sig](int run) {
            auto set = make_Set(run, L"a.tif", 2, false);
            set->reg_AdjMatrix(std::make_shared<SignallingAdj>(run, sig));
            return ResultSets{set};
        };
        // Follows the shell convention for signals: SIGINT (2) gives 130 and SIGTERM (15) gives
        // 143.
        EXPECT_EQ(DoAnalysis(model), 128 + sig);
        // Comparing the whole log also shows that neither the file listing nor the time line
        // follows an interrupted save.
        EXPECT_EQ(log->texts(), std::vector<std::wstring>{L"The run was interrupted while its "
                                                          L"results were being saved: nothing "
                                                          L"was saved."});
        EXPECT_EQ(read_File(file("patch")), "old");
        // The single entry is the seeded run.patch, so no backup, partial or temporary file is
        // left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST_F(DoAnalysisTest, NoEngineRunsNothing) {
    // The fixture keeps its own pointer to the engine, so its call count can still be read below.
    session->engine = nullptr;
    EXPECT_EQ(DoAnalysis(model), 4);
    EXPECT_TRUE(log->has(SEV_ERROR, L"Unknown or unsupported analysis type."));
    EXPECT_EQ(engine->proceeded, 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(DoAnalysisTest, MissingFolderAfterTheRunIsReportedAndNothingWritten) {
    set_Base(dir.path() / "gone" / "run");
    // Unwritten results outrank a halted run.
    engine->outcome = {false, true, false, 1};
    // The engine still proceeds once, so the missing folder costs the results and not the
    // analysis. The halt alone would give 9.
    EXPECT_EQ(DoAnalysis(model), 7);
    EXPECT_EQ(engine->proceeded, 1);
    EXPECT_THAT(log->texts(SEV_ERROR),
                ::testing::Contains(::testing::HasSubstr(L"must be an existing folder.")));
    EXPECT_TRUE(listed().empty());
    // The missing folder must not be created on the way either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The save road's report as the program shows it, and whether it counts as written.
TEST(SaveReport, MapsToTheLogAndTheExitCode) {
    // Builds a report from positional arguments so that each case fits on a few lines; the last
    // two lists are the files written and the files that failed.
    auto report = [](bool attempted, std::list<std::wstring> problems, bool not_created,
                     std::vector<std::wstring> written, std::vector<std::wstring> failed) {
        SSaveReport r;
        r.attempted = attempted;
        r.folder_problems = std::move(problems);
        r.not_created = not_created;
        r.written = std::move(written);
        r.failed = std::move(failed);
        return r;
    };
    using Lines = std::vector<qtr_test::LogLine>;
    std::wstring const header = L"Results were saved in the following files:";
    struct Case {
        char const* what;
        SSaveReport report;
        int code;
        Lines lines;
    } const cases[] = {
        {"nothing to save", report(false, {}, false, {}, {}), 0, {}},
        {"every file written",
         report(true, {}, false, {L"r.patch", L"r.adj"}, {}),
         0,
         {{SEV_INFO, header}, {SEV_INFO, L"r.patch"}, {SEV_INFO, L"r.adj"}}},
        {"folder problems",
         report(true, {L"first", L"second"}, false, {}, {}),
         7,
         {{SEV_ERROR, L"first"}, {SEV_ERROR, L"second"}}},
        {"a file not created",
         report(true, {}, true, {}, {}),
         7,
         {{SEV_ERROR, L"Error(s) encountered while trying to create output files."}}},
        {"a file not written in full",
         report(true, {}, false, {L"r.class"}, {L"r.patch"}),
         7,
         {{SEV_ERROR, L"Results could not be written completely to: r.patch"},
          {SEV_INFO, header},
          {SEV_INFO, L"r.class"}}},
    };
    // Each case gets its own log, so the exact comparison of severity, text and order sees only
    // that report's lines. Failures come before the listing, and a failed file is not listed:
    // r.patch is reported as an error while r.class is still announced.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        qtr_test::ScopedLog scoped;
        bool const complete = log_SaveReport(c.report);
        EXPECT_EQ(complete ? CMD_OK : CMD_RESULTS_NOT_WRITTEN, c.code);
        EXPECT_EQ(scoped.log->lines, c.lines);
    }
}

TEST(RunTime, FormatsHoursMinutesAndSeconds) {
    // 3725.5 splits into 3600 + 2 * 60 + 5.5. 119.9999997 rounds to 120.000000 first and so
    // becomes 2m and 0s, while 59.9999994 rounds down to 59.999999 and stays below the minute.
    struct Case {
        double seconds;
        wchar_t const* text;
    } const cases[] = {
        {3725.5, L"Run completed in 1h : 2m : 5.500000s, please review the results."},
        {0.0, L"Run completed in 0h : 0m : 0.000000s, please review the results."},
        {59.25, L"Run completed in 0h : 0m : 59.250000s, please review the results."},
        {7200.0, L"Run completed in 2h : 0m : 0.000000s, please review the results."},
        // Rounded to the microsecond before the split: never "1m : 60.000000s".
        {119.9999997, L"Run completed in 0h : 2m : 0.000000s, please review the results."},
        {3599.9999999, L"Run completed in 1h : 0m : 0.000000s, please review the results."},
        {59.9999994, L"Run completed in 0h : 0m : 59.999999s, please review the results."},
        {61.0000004, L"Run completed in 0h : 1m : 1.000000s, please review the results."},
    };
    for (auto const& c : cases)
        EXPECT_EQ(fmt_RunCompleted(c.seconds), c.text) << c.seconds;
}

// The batch is read through a session that accepts every valid line.
class LoadBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = std::make_shared<RecordingLog>();
        previous_log = set_Log(log);
        previous_session = set_Session(std::make_shared<TestSession>());
        model = Mk_ModelCAT(MODEL_TYPE_CAT);
        // The batch starts with one known grid, so a test can tell whether loading replaced,
        // emptied or kept it.
        auto info = Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(L"/data/kept.tif");
        model->get_GrdBatch()->add_Layer(info);
    }
    void TearDown() override {
        set_Session(previous_session);
        set_Log(previous_log);
    }
    std::vector<std::wstring> names() {
        std::vector<std::wstring> out;
        auto batch = model->get_GrdBatch();
        // The batch supplies its own half-open index range, so nothing here assumes where
        // numbering starts.
        for (int i = batch->idx_bgn(); i < batch->idx_end(); ++i)
            out.push_back(batch->get_Layer(i)->get_NameEXTERNAL());
        return out;
    }
    TempDir dir{"batch"};
    std::shared_ptr<RecordingLog> log;
    std::shared_ptr<ILog> previous_log;
    std::shared_ptr<ISession> previous_session;
    std::shared_ptr<IModel_CAT> model;
};

TEST_F(LoadBatchTest, GridsOfTheFileReplaceTheBatch) {
    write_File(dir.path() / "b.qbt", "# two grids\n/data/a.asc, 30, 999, 10, 10, IDF_ASCII\n"
                                     "/data/b.tif, x, 999, x, x, IDF_GeoTIFF\n");
    // The result is 1 although the file holds two grids: it signals success and is not a count.
    EXPECT_EQ(load_Batch(model, W(dir.path() / "b.qbt")), 1);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"/data/a.asc", L"/data/b.tif"}));
}

TEST_F(LoadBatchTest, FileWithoutUsableGridsFails) {
    write_File(dir.path() / "empty.qbt", "# nothing here\n\n");
    // The second line has the right form but stops after three of the six fields, so it is not
    // usable either.
    write_File(dir.path() / "bad.qbt", "not a grid line\n/data/a.asc, 30, 999\n");
    for (char const* name : {"empty.qbt", "bad.qbt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load_Batch(model, W(dir.path() / name)), 10);
        // Unlike a file that cannot be opened, a readable file without usable grids leaves the
        // batch empty.
        EXPECT_TRUE(names().empty());
    }
}

TEST_F(LoadBatchTest, MissingFileFailsAndKeepsTheBatch) {
    // The code is the same 10 as for a file without grids; only the message and the surviving
    // batch tell the two failures apart.
    EXPECT_EQ(load_Batch(model, W(dir.path() / "missing.qbt")), 10);
    EXPECT_TRUE(log->has(SEV_ERROR, L"Selected batch file could not be opened for reading."));
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"/data/kept.tif"}));
}

TEST(BaseName, AskedForByTheTypesThatWriteTables) {
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    for (int type = 1; type <= 9; ++type) {
        model->set_AnalysisType(static_cast<enumAnalysisType>(type));
        // True for 1 and for 3 to 7, false for 2, 8 and 9. Type 2 is the moving window, whose
        // results are rasters.
        bool const wanted = type == 1 || (type >= 3 && type <= 7);
        EXPECT_EQ(needs_BaseName(model), wanted) << type;
    }
}

} // namespace
