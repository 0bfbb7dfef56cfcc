/*
 * Drives cmd_Main inside the test process through run_Entry, passing it arguments and an
 * SCmdStartup whose start-up steps can be replaced one by one. The first tests make one step fail
 * and check the exit code and the stream that receives the message. The fixture tests keep the
 * standard steps except for the session, which gets a scripted engine shared with the test, so
 * that engine->proceeded shows afterwards whether a run took place. Their model is saved to a real
 * file first, because the entry loads it by path, and the base name stored in it or given on the
 * command line decides where results go.
 */
#include "qtr_cmd/entry.h"

#include "cmd_fakes.h"
#include "qtr_cmd/console.h"
#include "support/run_program.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/qtr_exception.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace qtr;
using namespace qtr_cmd_test;

namespace {

using Outcome = qtr_test::ProgramRun;

Outcome run_Entry(std::vector<std::string> const& args, SCmdStartup const& startup) {
    return qtr_test::run_Entry(
        "qtr_cmd", [&](int argc, char** argv) { return cmd_Main(argc, argv, startup); }, args);
}

// Every start-up step, failing in each of the ways the entry tells apart.
TEST(EntryStartup, FailuresMapToTheirExitCodes) {
    struct Case {
        char const* what;
        std::function<void(SCmdStartup&)> inject;
        int code;
        char const* line;
    } const cases[] = {
        {"program exception from the services",
         [](SCmdStartup& s) {
             // The return type is spelled out because a body that does nothing but throw would be
             // deduced as returning void, which does not fit a factory.
             s.mk_IOServices = []() -> std::shared_ptr<IIO_Services> {
                 throw qtr_exception(L"IO error: ", L"no disk \u00e9");
             };
         },
         6, "IO error: no disk \xc3\xa9"},
        {"memory exhausted making the session",
         [](SCmdStartup& s) {
             s.mk_Session = [](auto, auto) -> std::shared_ptr<ISession> { throw std::bad_alloc(); };
         },
         10,
         "The application cannot allocate enough memory to continue analysis. See help for "
         "memory requirements."},
        {"unexpected error making the user interface",
         [](SCmdStartup& s) {
             s.mk_UI = []() -> std::shared_ptr<IUI> { throw std::runtime_error("ui"); };
         },
         100, "The application cannot continue due to an unexpected error."},
        {"toolkit that does not start",
         [](SCmdStartup& s) { s.init_Toolkit = [](int&, wchar_t**) { return false; }; }, 8,
         "Quiltra failed to initialize framework subsystems. Execution stopped."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh standard start-up, so an injected failure does not carry
        // over into the next one.
        SCmdStartup startup = SCmdStartup::standard();
        c.inject(startup);
        // This model does not exist, yet the expected codes are those of the failing steps and not
        // the code for a model that cannot be loaded: start-up has to fail before the model is
        // opened.
        Outcome const r = run_Entry({"-m", "/nowhere/model.qca"}, startup);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        // With a log in place the failure is reported on standard output alone; the next test
        // covers the case where there is no log yet.
        EXPECT_EQ(r.err, "");
    }
}

TEST(EntryStartup, FailureBeforeTheLogGoesToStandardError) {
    SCmdStartup startup = SCmdStartup::standard();
    // The exception text holds a byte that is not valid UTF-8, so the expected output shows it as
    // the three bytes of U+FFFD, ef bf bd.
    startup.mk_Log = []() -> std::shared_ptr<ILog> { throw std::runtime_error("log \xff failed"); };
    Outcome const r = run_Entry({"-m", "x"}, startup);
    EXPECT_EQ(r.exit_code, 100);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The application cannot continue due to an unexpected error.\n"
                     "log \xef\xbf\xbd failed\n");
}

// A model file on disk, and the entry run with a session whose engine the test scripts.
class EntryRun : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_shared<ScriptedEngine>();
        engine->results = [](int run) { return ResultSets{make_Set(run, L"a.tif", 2, false)}; };
        startup = SCmdStartup::standard();
        // The lambda captures the fixture, which therefore has to outlive every use of startup.
        // Sessions are made per call, but the engine is the fixture's own, which lets a test read
        // its counters after the run. The engine's run_counter points into the session and is
        // valid only as long as that session lives.
        startup.mk_Session = [this](auto, auto) {
            auto session = std::make_shared<TestSession>();
            session->engine = engine;
            engine->run_counter = &session->run_counter;
            return session;
        };
        model_path = dir.path() / "m\u00f6del.qca";
        save_Model(model_path, L"");
    }
    // The log is global, so it is reset here even if save_Model stopped early and left its own log
    // installed.
    void TearDown() override { set_Log(nullptr); }

    // Writes a model with patch, class and landscape statistics, three metrics and one layer,
    // replacing a file already at that path. SetUp stores an empty base name; a test that needs a
    // stored one calls this again with the same path.
    void save_Model(fs::path const& path, std::wstring const& base) {
        auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
        model->set_AnalysisType(ANALYSIS_NSTD);
        for (int id :
             {DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS})
            model->set_OptionStatus(id, true);
        for (int id : {10004, 10101, 10234})
            model->set_MetricStatus(id, true);
        model->set_StringProperty(OUTPUT_FOLDER_PATH, base);
        auto info = Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(W(dir.path() / "grid.tif").c_str());
        model->get_GrdBatch()->add_Layer(info);
        set_Log(std::make_shared<RecordingLog>());
        // A failed ASSERT returns from this helper alone, skipping the reset below and leaving the
        // calling test running.
        ASSERT_EQ(Mk_SQLite3DB()->SaveAs(model, W(path), true), 1);
        set_Log(nullptr);
    }
    Outcome run(std::vector<std::string> args) { return run_Entry(std::move(args), startup); }
    std::string S(fs::path const& p) { return p.string(); }

    TempDir dir{"entry"};
    std::shared_ptr<ScriptedEngine> engine;
    SCmdStartup startup;
    fs::path model_path;
};

TEST_F(EntryRun, OutputOptionGivesTheBaseNameAndTheRunWritesThere) {
    Outcome const r = run({"-m", S(model_path), "--output_folder", S(dir.path() / "r\u00e9s")});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(engine->proceeded, 1);
    EXPECT_TRUE(r.has_line("Results were saved in the following files:")) << r.out;
    EXPECT_TRUE(r.has_line(S(dir.path() / "r\u00e9s.patch"))) << r.out;
    EXPECT_TRUE(fs::exists(dir.path() / "r\u00e9s.land"));
    // The text stops after the minutes because the seconds vary from run to run.
    EXPECT_NE(r.out.find("Run completed in 0h : 0m : "), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so the banner has to be the
    // very first output.
    EXPECT_EQ(r.out.rfind("Quiltra v", 0), 0u);
}

TEST_F(EntryRun, HaltedRunExitsNine) {
    engine->outcome = {false, true, false, 0};
    engine->results = nullptr;
    // The base name must be given here: the stored one is empty, and without -o the run would end
    // with code 4 before reaching the engine.
    EXPECT_EQ(run({"-m", S(model_path), "-o", S(dir.path() / "run")}).exit_code, 9);
}

TEST_F(EntryRun, ModelCheckRefusalRunsNothing) {
    // The stored base name is empty and automatic saving is forced on.
    Outcome const r = run({"-m", S(model_path)});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_TRUE(r.has_line("Autosaving results requires a base file path.")) << r.out;
    EXPECT_EQ(engine->proceeded, 0);
}

TEST_F(EntryRun, MissingResultFolderStopsBeforeTheRun) {
    // The folder "gone" is never created, so the base name is well formed but its parent is
    // missing.
    fs::path const base = dir.path() / "gone" / "run";
    save_Model(model_path, W(base));
    Outcome const r = run({"-m", S(model_path)});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_NE(r.out.find("must be an existing folder.\n"), std::string::npos) << r.out;
    EXPECT_EQ(engine->proceeded, 0);
    EXPECT_EQ(r.out.find("Run completed"), std::string::npos);
}

TEST_F(EntryRun, StoredBaseNameIsUsedWithoutTheOption) {
    save_Model(model_path, W(dir.path() / "stored"));
    EXPECT_EQ(run({"-m", S(model_path)}).exit_code, 0);
    // The .class file follows from the class-level option that save_Model turns on.
    EXPECT_TRUE(fs::exists(dir.path() / "stored.class"));
}

TEST_F(EntryRun, MissingModelIsNotCreatedAndTheBatchIsStillRead) {
    fs::path const missing = dir.path() / "missing.qca";
    struct Case {
        std::vector<std::string> extra;
        int code;
    } const cases[] = {
        {{}, 2},
        {{"-b", S(dir.path() / "none.qbt")}, 3},
    };
    // With both files missing the run reports both problems, and the batch failure sets the exit
    // code: 3 instead of 2.
    for (auto const& c : cases) {
        std::vector<std::string> args{"-m", S(missing), "-o", S(dir.path() / "run")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Outcome const r = run(args);
        EXPECT_EQ(r.exit_code, c.code);
        EXPECT_TRUE(r.has_line("Model file cannot be loaded, please check that it exists and is a "
                               "Quiltra model file."))
            << r.out;
        // Comparing two booleans checks both directions: the batch message has to appear with code
        // 3 and be absent with code 2.
        EXPECT_EQ(r.has_line("Cannot load batch file, check for existence, format and permissions "
                             "and try again"),
                  c.code == 3);
        // Opening an SQLite database creates the file by default, so loading a wrong path could
        // otherwise leave an empty model behind.
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_EQ(engine->proceeded, 0);
    }
}

TEST_F(EntryRun, CommandLineOutcomes) {
    struct Case {
        std::vector<std::string> args;
        int code;
        char const* text;
    } const cases[] = {
        {{}, 1, "Usage: "},
        {{"-h"}, 0, "--model"},
        {{"-x"}, 1, "Unknown option 'x'"},
        {{"-m"}, 1, "Usage: "},
        {{"-m", S(model_path), "--colour", "red"}, 1, "Unknown long option 'colour'"},
    };
    for (auto const& c : cases) {
        Outcome const r = run(c.args);
        EXPECT_EQ(r.exit_code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        // The engine is shared by all the cases and its count is not reset, so a run started by
        // one case would also fail the cases after it.
        EXPECT_EQ(engine->proceeded, 0);
    }
}

} // namespace
