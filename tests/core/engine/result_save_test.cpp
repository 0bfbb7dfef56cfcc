/*
 * Checks that saving a run is all or nothing: result sets go through a store into files, and these
 * take the result names only after all of them have been written in full. Tests compare the
 * returned SSaveReport with what the folder really holds, including earlier results, backups and
 * leftover temporaries. Failures are provoked with resource limits, signals, folder permissions, a
 * hook on the backup move and a store wrapper that acts right after writing. Limits, signal
 * handlers and the hook belong to the whole process, so they are put back once the save returns.
 */
#include "core/engine/engine.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_save.h"
#include "core/engine/result_store.h"
#include "core/engine/resultset_std.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include "core/engine/out_files.h"
#include "core/services/wide_narrow.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace qtr;
using qtr_test::read_File;
using qtr_test::TempDir;
using qtr_test::write_File;
namespace fs = std::filesystem;

namespace {

// Only the level switches of an engine matter to a save.
class LevelsEngine : public IQTR_Engine {
public:
    // With these defaults a save lists four files: patch, class, land and adj. The adjacency file
    // has no switch here; it comes from the adjacency object that grid_Set registers.
    bool cells = false, patch = true, cls = true, land = true;
    bool Cells_ON() override { return cells; }
    bool Patch_ON() override { return patch; }
    bool Class_ON() override { return cls; }
    bool Lands_ON() override { return land; }
    std::shared_ptr<IProgressReporter> get_ProgressReporter() override { return nullptr; }
    ResultSets Proceed() override { return {}; }
    SRunOutcome get_RunOutcome() const override { return {}; }
};

// A set of one grid with `patches` patches of one class, and its adjacency text.
std::shared_ptr<IResultsetSTD> grid_Set(int run, std::wstring const& name, int patches) {
    auto set = Mk_ResultsetSTD(run, name);
    // The name is registered once and its id is stored at patch, class and landscape level, so
    // each of those files contains the name as text. The tests search for it to learn which set a
    // file came from.
    int const src = set->reg_String(name);
    for (int p = 1; p <= patches; ++p) {
        set->add_res_str(2, p, 10001, src);
        set->add_res_int(2, p, 10002, p);
    }
    // Records above patch level pass -1 for the patch, and the landscape record passes -1 for the
    // class as well.
    set->add_res_str(2, -1, 10099, src);
    set->add_res_str(-1, -1, 10233, src);
    // The text starts with the set's name, so the adjacency file can be traced to its set like the
    // others.
    set->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(run, name + L"\nClass ID / ID\n"));
    return set;
}

// Lowers a resource limit for the life of the object.
class ScopedLimit {
public:
    ScopedLimit(int resource, rlim_t soft) : m_Resource(resource) {
        ::getrlimit(m_Resource, &m_Old);
        // Only the soft limit changes. The hard limit stays as it was, which is what lets an
        // unprivileged process raise the soft one again in the destructor.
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

// A store that lets the test act in the middle of writing the files.
class StoreWithHook : public IResultStore {
public:
    // Everything is forwarded to the inner store, so sets appended through the wrapper are also
    // seen by whoever shares that store.
    StoreWithHook(std::shared_ptr<IResultStore> inner, std::function<void()> hook)
        : m_Inner(std::move(inner)), m_Hook(std::move(hook)) {}
    int idx_bgn() const override { return m_Inner->idx_bgn(); }
    int idx_end() const override { return m_Inner->idx_end(); }
    std::shared_ptr<IResultsetSTD> operator[](int i) override { return (*m_Inner)[i]; }
    std::shared_ptr<IResultsetSTD> get_ResultSet(int i) override {
        return m_Inner->get_ResultSet(i);
    }
    void append(std::shared_ptr<IResultsetSTD> set) override { m_Inner->append(set); }
    void append(ResultSets& sets) override { m_Inner->append(sets); }
    ResultSets get_RunResults(int run) override { return m_Inner->get_RunResults(run); }
    // The hook runs when the inner store has written its text but before the caller gets control
    // back, so the new files do not yet have their result names. The inner result is passed on
    // unchanged.
    bool save_run(COutFiles& files, int run) override {
        bool const saved = m_Inner->save_run(files, run);
        m_Hook();
        return saved;
    }
    bool has_adj(int run) override { return m_Inner->has_adj(run); }
    void drop_run(int run) override { m_Inner->drop_run(run); }
    void drop_all() override { m_Inner->drop_all(); }

private:
    std::shared_ptr<IResultStore> m_Inner;
    std::function<void()> m_Hook;
};

class ResultSave : public ::testing::Test {
protected:
    void SetUp() override { qtr_test::use_Catalogue(); }
    // The set belongs to run 1. A larger patch count lengthens the patch file, which is how
    // FileNotWrittenInFullSavesNothing gets past its size limit.
    SSaveReport save(std::wstring const& base, int patches = 2) {
        ResultSets sets{grid_Set(1, L"a.tif", patches)};
        return save_Results(engine, sets, *store, base);
    }
    std::wstring file(std::string const& ext) const { return dir.file("run." + ext); }

    TempDir dir;
    LevelsEngine engine;
    std::shared_ptr<IResultStore> store = Mk_ResultStore();
};

TEST_F(ResultSave, WritesTheSwitchedOnLevelsInListingOrder) {
    engine.land = false;
    engine.cells = true;
    SSaveReport const r = save(dir.file("run"));
    EXPECT_TRUE(r.attempted);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.written, (std::vector<std::wstring>{file("patch"), file("class"), file("adj")}));
    EXPECT_NE(read_File(dir.path() / "run.patch").find("a.tif"), std::string::npos);
    EXPECT_NE(read_File(dir.path() / "run.adj").find("Class ID / ID"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "run.land"));
    // The cell file is opened, never written or listed.
    EXPECT_EQ(read_File(dir.path() / "run.cell"), "");
    // Saving also puts the set into the store, where it stays afterwards.
    EXPECT_EQ(store->idx_end() - store->idx_bgn(), 1);
}

// _bk1 is taken, so the old land file becomes _bk2 and the older backup keeps its number.
TEST_F(ResultSave, OldResultsMoveToTheNextFreeBackup) {
    write_File(dir.path() / "run.land", "old land");
    write_File(dir.path() / "run.land_bk1", "older land");
    SSaveReport const r = save(dir.file("run"));
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(read_File(dir.path() / "run.land_bk1"), "older land");
    EXPECT_EQ(read_File(dir.path() / "run.land_bk2"), "old land");
    EXPECT_NE(read_File(dir.path() / "run.land").find("a.tif"), std::string::npos);
    EXPECT_EQ(r.written.size(), 4u);
}

TEST_F(ResultSave, ARunSavedWithoutBackupsReplacesOnlyItsOwnFiles) {
    // Run 4 has two sets and run 5 has one. Saving run 4 must therefore bring in b.tif and leave
    // out c.tif, although all three are in the same store.
    ResultSets sets{grid_Set(4, L"a.tif", 1), grid_Set(4, L"b.tif", 1), grid_Set(5, L"c.tif", 1)};
    store->append(sets);
    write_File(dir.path() / "run.patch", "old patch");
    write_File(dir.path() / "run.land", "old land");
    SSaveLevels levels;
    levels.patch = levels.adj = true;
    // The last argument turns backups off: the old patch file is replaced outright, while the old
    // land file stays because its level is not among those asked for.
    SSaveReport const r = save_Run(*store, 4, dir.file("run"), levels, false);
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.written, (std::vector<std::wstring>{file("patch"), file("adj")}));
    std::string const patch = read_File(dir.path() / "run.patch");
    EXPECT_NE(patch.find("b.tif"), std::string::npos);
    EXPECT_EQ(patch.find("c.tif"), std::string::npos);
    EXPECT_EQ(read_File(dir.path() / "run.land"), "old land");
    EXPECT_FALSE(fs::exists(dir.path() / "run.patch_bk1"));

    // A name held by a folder cannot be replaced: nothing is written.
    fs::create_directory(dir.path() / "run.class");
    levels.cls = true;
    // The patch name could have been replaced, but the folder at run.class stops the whole save
    // first, so the patch text is still that of run 4.
    SSaveReport const refused = save_Run(*store, 5, dir.file("run"), levels, false);
    EXPECT_TRUE(refused.not_created);
    EXPECT_EQ(read_File(dir.path() / "run.patch"), patch);
    // With backups the folder is moved aside like a file.
    EXPECT_TRUE(save_Run(*store, 5, dir.file("run"), levels, true).complete());
    EXPECT_TRUE(fs::is_directory(dir.path() / "run.class_bk1"));
}

TEST_F(ResultSave, FileThatTakesAResultNameMeanwhileIsMovedAsideNeverReplaced) {
    write_File(dir.path() / "run.patch", "old patch");
    write_File(dir.path() / "run.class", "old class");
    // Another writer puts a patch file in place once the old one has been moved aside.
    set_BackupMoveHook([&](std::wstring const& candidate) {
        if (candidate == file("class_bk1"))
            write_File(dir.path() / "run.patch", "intruder");
    });
    SSaveReport const r = save(dir.file("run"));
    set_BackupMoveHook(nullptr);
    EXPECT_TRUE(r.complete());
    EXPECT_NE(read_File(dir.path() / "run.patch").find("a.tif"), std::string::npos);
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk1"), "old patch");
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk2"), "intruder");
    EXPECT_EQ(read_File(dir.path() / "run.class_bk1"), "old class");
}

TEST_F(ResultSave, NothingToSaveTouchesNothing) {
    write_File(dir.path() / "run.patch", "old");
    // An empty list and a list holding only a null set both count as nothing to save. The report
    // says not attempted, and the old file is not even moved to a backup.
    for (ResultSets sets : {ResultSets{}, ResultSets{nullptr}}) {
        SSaveReport const r = save_Results(engine, sets, *store, dir.file("run"));
        EXPECT_FALSE(r.attempted);
        EXPECT_TRUE(r.written.empty());
    }
    EXPECT_EQ(read_File(dir.path() / "run.patch"), "old");
    EXPECT_FALSE(fs::exists(dir.path() / "run.patch_bk1"));
}

TEST_F(ResultSave, FolderProblemsWriteNothingAndMoveNothingBack) {
    // 300 characters is more than the 255 bytes common file systems allow for one name, so
    // examining the path fails with an error instead of answering that it does not exist.
    std::string const long_part(300, 'n');
    struct Case {
        char const* what;
        std::function<void()> prepare;
        std::wstring base;
        std::wstring message;
    } const cases[] = {
        {"missing folder", [] {}, dir.file("gone/run"),
         L"'" + quoted_Path(dir.file("gone")) + L"' must be an existing folder."},
        {"path that cannot be examined", [] {}, dir.file(long_part + "/run"),
         L"'" + quoted_Path(dir.file(long_part)) + L"' cannot be examined: File name too long."},
        {"no free backup number",
         [&] {
             // Takes every number the backup search tries, so the old patch file has nowhere to
             // go.
             for (int n = 1; n <= 1000; ++n)
                 write_File(dir.path() / ("run.patch_bk" + std::to_string(n)), "");
         },
         dir.file("run"), L"Too many backups for file '" + file("patch") + L"'"},
        {"refused rename",
         [&] {
             // The file vanishes between the test and its move, so the rename fails.
             set_BackupMoveHook([&](std::wstring const& candidate) {
                 if (candidate == file("patch_bk1"))
                     fs::remove(dir.path() / "run.patch");
             });
         },
         dir.file("run"),
         L"Cannot create backup for file '" + file("patch") + L"' -> " + file("patch_bk1") +
             L". Please check folder permissions."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a folder with just the old patch file; otherwise the thousand
        // backups of one case would spoil the next. The folder itself is removed too, hence the
        // create that follows.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        write_File(dir.path() / "run.patch", "old");
        c.prepare();
        SSaveReport const r = save(c.base);
        // Cleared after every case, since a hook left in place would go on deleting run.patch in
        // later saves.
        set_BackupMoveHook(nullptr);
        EXPECT_TRUE(r.attempted);
        EXPECT_FALSE(r.complete());
        EXPECT_EQ(r.folder_problems, std::list<std::wstring>{c.message});
        EXPECT_TRUE(r.written.empty());
        EXPECT_FALSE(fs::exists(dir.path() / "run.class"));
        // The check made ahead of a run finds only faults of the folder. In the last two cases the
        // base is usable, and the trouble appears only when the old file is moved.
        EXPECT_EQ(check_ResultFolder(c.base).empty(), c.base == dir.file("run"));
        // No temporary is left behind.
        for (auto const& name : qtr_test::names_In(dir.path()))
            EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
}

TEST_F(ResultSave, FileThatCannotBeCreatedSavesNothing) {
    write_File(dir.path() / "run.class", "old class");
    write_File(dir.path() / "plain", "");
    // A folder part that is a file passes the folder check.
    SSaveReport const under_file = save(dir.file("plain/run"));
    EXPECT_TRUE(under_file.not_created);
    EXPECT_TRUE(under_file.written.empty());

    // dup returns the lowest descriptor not in use, which is the one the next opened file will
    // get.
    int const lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    // Declared outside the block so that the checks run after the limit is lifted; listing the
    // folder needs a descriptor of its own.
    SSaveReport r;
    {
        // Room for the patch file only.
        ScopedLimit limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowest_free + 1));
        ASSERT_TRUE(limit.ok());
        r = save(dir.file("run"));
    }
    EXPECT_TRUE(r.not_created);
    EXPECT_FALSE(r.complete());
    EXPECT_TRUE(r.written.empty());
    // The earlier results stay under their names, and no temporary is left.
    EXPECT_EQ(qtr_test::names_In(dir.path()), (std::vector<std::string>{"plain", "run.class"}));
    EXPECT_EQ(read_File(dir.path() / "run.class"), "old class");
}

TEST_F(ResultSave, FileNotWrittenInFullSavesNothing) {
    write_File(dir.path() / "run.patch", "old patch");
    SSaveReport r;
    {
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write returns an error, and the save can report it.
        auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ScopedLimit limit(RLIMIT_FSIZE, 4096);
        ASSERT_TRUE(limit.ok());
        // 2000 patches, each with the name a.tif, take well over 4096 bytes, while the other three
        // files stay small.
        r = save(dir.file("run"), 2000);
        std::signal(SIGXFSZ, old_handler);
    }
    EXPECT_FALSE(r.complete());
    // Only the patch file fell short, yet the complete ones are not put in place either, and the
    // old patch file keeps its name with no backup made.
    EXPECT_EQ(r.failed, std::vector<std::wstring>{file("patch")});
    EXPECT_TRUE(r.written.empty());
    EXPECT_EQ(qtr_test::names_In(dir.path()), std::vector<std::string>{"run.patch"});
    EXPECT_EQ(read_File(dir.path() / "run.patch"), "old patch");
}

TEST_F(ResultSave, InterruptedSaveLeavesTheEarlierResults) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        write_File(dir.path() / "run.patch", "old patch");
        // Ignoring the signal first gives a known state to compare with: std::signal returns the
        // handler it replaces, so the later call both checks that SIG_IGN is back and restores the
        // previous one.
        auto const previous = std::signal(sig, SIG_IGN);
        // The signal arrives when the text is written but not yet under the result names, the last
        // moment at which giving up can still leave the old files untouched.
        StoreWithHook hooked(store, [sig] { ::raise(sig); });
        ResultSets sets{grid_Set(1, L"a.tif", 2)};
        SSaveReport const r = save_Results(engine, sets, hooked, dir.file("run"), true);
        // The save's own handler is gone again.
        EXPECT_EQ(std::signal(sig, previous), SIG_IGN);
        EXPECT_EQ(r.interrupted, sig);
        EXPECT_FALSE(r.complete());
        EXPECT_TRUE(r.written.empty());
        EXPECT_EQ(qtr_test::names_In(dir.path()), std::vector<std::string>{"run.patch"});
        EXPECT_EQ(read_File(dir.path() / "run.patch"), "old patch");
    }
}

TEST_F(ResultSave, SavesOneAfterAnotherKeepWholeSets) {
    for (int n = 1; n <= 3; ++n) {
        // Each save has its own run number because the store keeps the earlier sets, and a save
        // must write only its own run.
        ResultSets sets{grid_Set(n, L"grid" + std::to_wstring(n) + L".tif", 1)};
        ASSERT_TRUE(save_Results(engine, sets, *store, dir.file("run")).complete());
    }
    // Every set is under one name: the newest under the base name, the others by number.
    for (auto const& [suffix, grid] : std::vector<std::pair<std::string, std::string>>{
             {"", "grid3.tif"}, {"_bk1", "grid1.tif"}, {"_bk2", "grid2.tif"}}) {
        // The second save moves grid1 to _bk1 and the third moves grid2 to _bk2. The number agrees
        // over all four extensions because every save wrote all four files.
        for (char const* ext : {"patch", "class", "land", "adj"}) {
            std::string const text = read_File(dir.path() / ("run." + std::string(ext) + suffix));
            EXPECT_NE(text.find(grid), std::string::npos) << ext << suffix;
        }
    }
}

// Only a part of the message is compared, since the reason after "cannot be written" depends on
// whether permissions or the file system refuse the write.
struct CheckCase {
    char const* what;
    std::string base;         // under the test folder unless absolute
    char const* message_part; // empty when the base can be used
};

TEST_F(ResultSave, BaseNameCheckedBeforeTheRun) {
    std::string const long_part(300, 'n');
    // Chosen around the usual limit of 255: 250 characters plus ".patch" make 256, so the result
    // name itself is too long. The case with 246 makes 252, which fits, but "_bk1000" brings it to
    // 259, so the check has to allow for the longest backup name.
    std::string const long_stem(250, 's');
    fs::create_directories(dir.path() / "ro");
    // Without write permission the folder can still be entered and examined, so the check must
    // find out separately that no file can be made there.
    fs::permissions(dir.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not bind root: a file system that refuses new files does.
    std::string const read_only = ::geteuid() == 0 ? "/sys/run" : "ro/run";
    CheckCase const cases[] = {
        {"usable folder", "run", ""},
        {"missing folder", "gone/run", "' must be an existing folder."},
        {"folder that cannot be examined", long_part + "/run",
         "' cannot be examined: File name too long."},
        {"read-only folder", read_only, "' cannot be written: "},
        {"result name too long", long_stem,
         ".patch' is longer than the file system allows: File name too long."},
        {"backup name too long", std::string(246, 'b'),
         "_bk1000' is longer than the file system allows"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path const base = c.base[0] == '/' ? fs::path(c.base) : dir.path() / c.base;
        auto const problems = check_ResultFolder(base.wstring());
        if (!*c.message_part) {
            EXPECT_TRUE(problems.empty());
        } else {
            // Exactly one problem is expected, even where several result names would be too long;
            // the assertion also guards the front() call below.
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems.front().find(qtr::from_utf8(c.message_part)), std::wstring::npos)
                << qtr::to_utf8(problems.front());
        }
    }
    // Checking leaves nothing behind.
    EXPECT_EQ(qtr_test::names_In(dir.path()), std::vector<std::string>{"ro"});
}

// The last part of the path must still be a name once a known extension is dropped:
// "/data/run.patch" leaves "run", but "res/.patch" leaves nothing. An empty base, a trailing
// slash, "." and ".." name no file either.
TEST(ResultBase, NamesAFile) {
    struct Case {
        wchar_t const* base;
        bool names;
    } const cases[] = {
        {L"out", true},   {L"res/run", true},     {L"/data/run.patch", true},
        {L"res/", false}, {L"res/.", false},      {L"res/..", false},
        {L"", false},     {L"res/.patch", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(base_NamesAFile(c.base), c.names) << qtr::to_utf8(c.base);
}

} // namespace
