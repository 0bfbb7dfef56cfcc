#include "qtr_cmd/run.h"

#include "cmd_fakes.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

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
        engine->run_counter = &session->run_counter;
        engine->results = [](int run) {
            return ResultSets{make_Set(run, L"a.tif", 2, true), make_Set(run, L"b.tif", 1, true)};
        };
        session->engine = engine;
        previous_session = set_Session(session);
        model = Mk_ModelCAT(MODEL_TYPE_CAT);
        session->set_AM(model);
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
        std::vector<std::wstring> out;
        bool in = false;
        for (auto const& t : log->texts()) {
            if (t.rfind(L"Run completed in ", 0) == 0)
                break;
            if (in)
                out.push_back(t);
            if (t == L"Results were saved in the following files:")
                in = true;
        }
        return out;
    }
    std::wstring last_line() const { return log->lines.empty() ? L"" : log->lines.back().text; }

    TempDir dir{"run"};
    std::shared_ptr<RecordingLog> log;
    std::shared_ptr<ILog> previous_log;
    std::shared_ptr<TestSession> session;
    std::shared_ptr<ISession> previous_session;
    std::shared_ptr<ScriptedEngine> engine;
    std::shared_ptr<IModel_CAT> model;
};

TEST_F(DoAnalysisTest, WritesAndListsPatchClassAndAdjacencyInThatOrder) {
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
    EXPECT_EQ(last_line().rfind(L"Run completed in 0h : 0m : ", 0), 0u);
    EXPECT_TRUE(log->has(SEV_INFO, L"Results were saved in the following files:"));
}

TEST_F(DoAnalysisTest, ExistingResultsMoveToTheNextFreeBackup) {
    write_File(file("land"), "old land");
    write_File(file("land_bk1"), "older land");
    EXPECT_EQ(DoAnalysis(model), 0);
    EXPECT_EQ(read_File(file("land_bk1")), "older land");
    EXPECT_EQ(read_File(file("land_bk2")), "old land");
    EXPECT_NE(read_File(file("land")).find("a.tif"), std::string::npos);
    EXPECT_EQ(listed().size(), 4u);
}

struct OutcomeCase {
    char const* what;
    SRunOutcome outcome;
    bool results;
    int code;
    bool written;
};

TEST_F(DoAnalysisTest, ExitCodeFollowsTheRunOutcome) {
    OutcomeCase const cases[] = {
        {"every grid analysed", {true, false, false, 2}, true, 0, true},
        {"one grid failed, another analysed", {true, false, false, 1}, true, 0, true},
        {"halted after one grid", {false, true, false, 1}, true, 9, true},
        {"memory ran out after one grid", {false, true, false, 1, true}, true, 10, true},
        {"no grid analysed", {true, false, false, 0}, false, 9, false},
        {"halted before any grid", {false, true, false, 0}, false, 9, false},
        {"grids analysed into rasters only", {true, false, false, 1}, false, 0, false},
        {"refused for memory before any grid", {false, true, false, 0, true}, false, 10, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d("outcome");
        set_Base(d.path() / "run");
        write_File(d.path() / "run.patch", "old");
        log->lines.clear();
        engine->outcome = c.outcome;
        if (!c.results)
            engine->results = nullptr;
        EXPECT_EQ(DoAnalysis(model), c.code);
        EXPECT_EQ(fs::exists(d.path() / "run.patch_bk1"), c.written);
        if (!c.written) {
            EXPECT_EQ(read_File(d.path() / "run.patch"), "old");
            EXPECT_EQ(log->lines.size(), 1u); // only the time
        }
        EXPECT_EQ(last_line().rfind(L"Run completed in ", 0), 0u);
    }
}

TEST_F(DoAnalysisTest, NoEngineRunsNothing) {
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
    EXPECT_EQ(DoAnalysis(model), 7);
    EXPECT_EQ(engine->proceeded, 1);
    EXPECT_THAT(log->texts(SEV_ERROR),
                ::testing::Contains(::testing::HasSubstr(L"must be an existing folder.")));
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(DoAnalysisTest, NoFreeBackupNumberWritesNothing) {
    write_File(file("patch"), "old");
    for (int n = 1; n <= 1000; ++n)
        write_File(dir.path() / ("run.patch_bk" + std::to_string(n)), "");
    EXPECT_EQ(DoAnalysis(model), 7);
    EXPECT_TRUE(log->has(SEV_ERROR, L"Too many backups for file '" + W(file("patch")) + L"'"));
    EXPECT_EQ(read_File(file("patch")), "old");
    EXPECT_FALSE(fs::exists(file("class")));
}

// Lowers a resource limit for the scope of one call.
class ScopedLimit {
public:
    ScopedLimit(int resource, rlim_t soft) : m_Resource(resource) {
        ::getrlimit(m_Resource, &m_Old);
        rlimit lim = m_Old;
        lim.rlim_cur = soft;
        m_Ok = ::setrlimit(m_Resource, &lim) == 0;
    }
    ~ScopedLimit() { ::setrlimit(m_Resource, &m_Old); }
    bool ok() const { return m_Ok; }

private:
    int m_Resource;
    rlimit m_Old{};
    bool m_Ok = false;
};

TEST_F(DoAnalysisTest, ResultFileThatCannotBeCreatedStopsTheSave) {
    write_File(file("class"), "old class");
    int const lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    int code = 0;
    {
        // Room for the patch file only.
        ScopedLimit limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowest_free + 1));
        ASSERT_TRUE(limit.ok());
        code = DoAnalysis(model);
    }
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(log->has(SEV_ERROR, L"Error(s) encountered while trying to create output files."));
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(log->has(L"Results were saved in the following files:"));
    EXPECT_EQ(read_File(file("class_bk1")), "old class");
}

TEST_F(DoAnalysisTest, FileNotWrittenInFullIsLeftOutOfTheList) {
    engine->results = [](int run) { return ResultSets{make_Set(run, L"big.tif", 2000, true)}; };
    int code = 0;
    {
        auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ScopedLimit limit(RLIMIT_FSIZE, 4096);
        ASSERT_TRUE(limit.ok());
        code = DoAnalysis(model);
        std::signal(SIGXFSZ, old_handler);
    }
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(
        log->has(SEV_ERROR, L"Results could not be written completely to: " + W(file("patch"))));
    EXPECT_EQ(listed(),
              (std::vector<std::wstring>{W(file("class")), W(file("land")), W(file("adj"))}));
}

TEST(RunTime, FormatsHoursMinutesAndSeconds) {
    struct Case {
        double seconds;
        wchar_t const* text;
    } const cases[] = {
        {3725.5, L"Run completed in 1h : 2m : 5.500000s, please review the results."},
        {0.0, L"Run completed in 0h : 0m : 0.000000s, please review the results."},
        {59.25, L"Run completed in 0h : 0m : 59.250000s, please review the results."},
        {7200.0, L"Run completed in 2h : 0m : 0.000000s, please review the results."},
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
    EXPECT_EQ(load_Batch(model, W(dir.path() / "b.qbt")), 1);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"/data/a.asc", L"/data/b.tif"}));
}

TEST_F(LoadBatchTest, FileWithoutUsableGridsFails) {
    write_File(dir.path() / "empty.qbt", "# nothing here\n\n");
    write_File(dir.path() / "bad.qbt", "not a grid line\n/data/a.asc, 30, 999\n");
    for (char const* name : {"empty.qbt", "bad.qbt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load_Batch(model, W(dir.path() / name)), 10);
        EXPECT_TRUE(names().empty());
    }
}

TEST_F(LoadBatchTest, MissingFileFailsAndKeepsTheBatch) {
    EXPECT_EQ(load_Batch(model, W(dir.path() / "missing.qbt")), 10);
    EXPECT_TRUE(log->has(SEV_ERROR, L"Selected batch file could not be opened for reading."));
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"/data/kept.tif"}));
}

TEST(BaseName, AskedForByTheTypesThatWriteTables) {
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    for (int type = 1; type <= 9; ++type) {
        model->set_AnalysisType(static_cast<enumAnalysisType>(type));
        bool const wanted = type == 1 || (type >= 3 && type <= 7);
        EXPECT_EQ(needs_BaseName(model), wanted) << type;
    }
}

} // namespace
