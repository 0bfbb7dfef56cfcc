/*
 * Checks how one base name becomes five result paths, and how files already holding those names
 * are renamed to numbered backups before new ones are written. Most tests seed a temporary folder,
 * build a CResultPaths over it, call solve_Conflicts, and then compare the folder with m_Messages
 * and the entries' backup_name. Tests that need a race install a hook with set_BackupMoveHook,
 * which is handed the candidate backup name before the move. They clear the hook before asserting,
 * so a failed assertion cannot leave it set for a later test.
 */
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using namespace qtr;
using qtr_test::read_File;
using qtr_test::TempDir;
using qtr_test::write_File;
namespace fs = std::filesystem;

namespace {
char const* const EXTS[] = {"cell", "patch", "class", "land", "adj"};

// The order has to match EXTS, because NamesFromBase compares the two lists by index.
std::vector<std::wstring> names_of(CResultPaths const& p) {
    return {p.get_PathCELL(), p.get_PathPATCH(), p.get_PathCLASS(), p.get_PathLAND(),
            p.get_PathADJ()};
}
} // namespace

// Each known extension gets one turn, in the order of EXTS. "run.land.cell" loses .cell and later
// .land, giving "run", while "run.cell.land" loses only .land because the turn of .cell has
// passed. The match is case-sensitive, and a base that is only an extension becomes empty.
TEST(ResultPaths, ClearsKnownExtensionsInOrder) {
    struct Case {
        std::wstring in, out;
    } const cases[] = {
        {L"run.cell", L"run"},
        {L"run.land.cell", L"run"},
        {L"run.cell.land", L"run.cell"},
        {L"run.CELL", L"run.CELL"},
        {L"run.adj", L"run"},
        {L"run.patch.class", L"run.patch"},
        {L"run", L"run"},
        {L".adj", L""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(CResultPaths::clear_BASE(c.in), c.out) << c.in;
}

// The constructor also drops a last extension it does not know, so "run.old" leads to "run.cell"
// and the rest. A base that ends in a slash is accepted and gives names that are only an
// extension, such as ".cell".
TEST(ResultPaths, NamesFromBase) {
    TempDir dir;
    std::wstring const d = dir.file("");
    struct Case {
        std::wstring base, stem;
    } const cases[] = {
        {d + L"/run", d + L"/run"},
        {d + L"/run.class", d + L"/run"},
        {d + L"/run.old", d + L"/run"},
        {d + L"/", d + L"/"},
        // A bare name is in the working folder.
        {L"run", L"run"},
        {L"run.land", L"run"},
    };
    for (auto const& c : cases) {
        CResultPaths p(c.base);
        EXPECT_TRUE(p.m_Messages.empty()) << c.base;
        auto const names = names_of(p);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(names[i], c.stem + L"." + std::wstring(EXTS[i], EXTS[i] + strlen(EXTS[i])))
                << c.base;
    }
}

// The folder part is quoted inside the message: a backslash becomes two, and a double quote gets a
// backslash before it.
TEST(ResultPaths, MissingFolderIsAMessage) {
    struct Case {
        std::wstring base, message;
    } const cases[] = {
        {L"gone/results", L"'\"gone\"' must be an existing folder."},
        {L"/no/such\\dir\"x/run", L"'\"/no/such\\\\dir\\\"x\"' must be an existing folder."},
    };
    for (auto const& c : cases) {
        CResultPaths p(c.base);
        EXPECT_EQ(p.m_Messages.size(), 1u);
        // Calling front() on an empty list is undefined, so the case is skipped here; an ASSERT
        // would end the whole test and lose the remaining cases.
        if (p.m_Messages.size() != 1u)
            continue;
        EXPECT_EQ(p.m_Messages.front(), c.message);
        for (auto const& n : names_of(p))
            EXPECT_EQ(n, L"");
        // With all five paths empty there is nothing to conflict with, yet solve_Conflicts still
        // refuses, so a caller has to look at its result and not only at chk_NoConflicts.
        EXPECT_TRUE(p.chk_NoConflicts());
        EXPECT_FALSE(p.solve_Conflicts());
    }
}

// The constructor is content when the folder part exists, even as a plain file. The mistake only
// shows when a file is opened below it, so the stream state must be tested too.
TEST(ResultPaths, FolderThatIsAFilePassesTheCheckAndFailsLater) {
    TempDir dir;
    write_File(dir.path() / "plain", "x");
    CResultPaths p(dir.file("plain/run"));
    EXPECT_TRUE(p.m_Messages.empty());
    COutFiles files(p, false, true, false, false, false);
    EXPECT_FALSE(files.m_Patch->good());
}

// Numbers are counted for each file separately: patch finds _bk1 taken and moves to _bk2, while
// land moves to _bk1 in the same call.
TEST(ResultPaths, BackupTakesTheLowestFreeNumberPerFile) {
    TempDir dir;
    write_File(dir.path() / "run.patch", "p");
    write_File(dir.path() / "run.patch_bk1", "old");
    write_File(dir.path() / "run.land", "l");
    CResultPaths p(dir.file("run"));
    EXPECT_FALSE(p.chk_NoConflicts());
    ASSERT_TRUE(p.solve_Conflicts());
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk2"), "p");
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk1"), "old");
    EXPECT_EQ(read_File(dir.path() / "run.land_bk1"), "l");
    EXPECT_FALSE(fs::exists(dir.path() / "run.class_bk1"));
    EXPECT_TRUE(p.chk_NoConflicts());
    EXPECT_TRUE(p.solve_Conflicts()); // nothing left to move
    EXPECT_FALSE(fs::exists(dir.path() / "run.patch_bk3"));
}

// The second save moves the text of save 1 to _bk1 and the third moves that of save 2 to _bk2, so
// a higher number means a newer backup.
TEST(ResultPaths, SavingThreeTimesKeepsEveryEarlierSave) {
    qtr_test::use_Catalogue();
    TempDir dir;
    for (int save = 1; save <= 3; ++save) {
        auto store = Mk_ResultStore();
        auto rs = Mk_ResultsetSTD(save, L"s");
        // The stored value is the save number, which lets the patch text show which save wrote it.
        rs->add_res_dbl(3, 1, 10004, save);
        rs->add_res_dbl(3, -1, 10101, save);
        rs->add_res_dbl(-1, -1, 10234, save);
        rs->reg_AdjMatrix(std::make_shared<qtr_test::FakeAdjMatrix>(save, L"adj\n"));
        store->append(rs);
        CResultPaths paths(dir.file("run"));
        // This has to come before COutFiles is built, since that opens files under the very names
        // being cleared here.
        if (!paths.solve_Conflicts()) {
            ADD_FAILURE() << "the conflicts were not solved";
            continue;
        }
        // Starts at 1 because the cell file is switched off below and so never exists in this
        // test.
        for (int i = 1; i < 5; ++i)
            EXPECT_FALSE(fs::exists(dir.path() / ("run." + std::string(EXTS[i]))));
        COutFiles files(paths, false, true, true, true, true);
        if (!store->save_run(files, save)) {
            ADD_FAILURE() << "the run was not saved";
            continue;
        }
    }
    auto value_line = [](int v) { return "      " + std::to_string(v) + ".0000\n"; };
    EXPECT_EQ(read_File(dir.path() / "run.patch"), "AREA\n" + value_line(3));
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk2"), "AREA\n" + value_line(2));
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk1"), "AREA\n" + value_line(1));
    for (char const* ext : {"class", "land", "adj"}) {
        EXPECT_TRUE(fs::exists(dir.path() / ("run." + std::string(ext) + "_bk1"))) << ext;
        EXPECT_TRUE(fs::exists(dir.path() / ("run." + std::string(ext) + "_bk2"))) << ext;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "run.cell_bk1"));
}

TEST(ResultPaths, TooManyBackupsUndoesEveryMove) {
    TempDir dir;
    for (char const* ext : {"cell", "patch", "class"})
        write_File(dir.path() / ("run." + std::string(ext)), ext);
    // Numbers 1 to 1000 are all that is tried. With every one taken for class, the call fails
    // after cell and patch have already been moved to _bk1, and both must come back.
    for (int n = 1; n <= 1000; ++n)
        write_File(dir.path() / ("run.class_bk" + std::to_string(n)), "");
    CResultPaths p(dir.file("run"));
    EXPECT_FALSE(p.solve_Conflicts());
    ASSERT_EQ(p.m_Messages.size(), 1u);
    EXPECT_EQ(p.m_Messages.front(), L"Too many backups for file '" + dir.file("run.class") + L"'");
    for (char const* ext : {"cell", "patch", "class"})
        EXPECT_EQ(read_File(dir.path() / ("run." + std::string(ext))), ext);
    EXPECT_FALSE(fs::exists(dir.path() / "run.cell_bk1"));
    EXPECT_FALSE(fs::exists(dir.path() / "run.patch_bk1"));
    EXPECT_FALSE(fs::exists(dir.path() / "run.class_bk1001"));
    // An undone move also clears backup_name, so the entries agree with the folder again.
    for (auto const& e : p.m_Entries)
        EXPECT_EQ(e.backup_name, L"");
}

TEST(ResultPaths, RefusedRenameIsReportedAndUndone) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    fs::create_directories(dir.path() / "ro");
    write_File(dir.path() / "ro" / "run.patch", "p");
    write_File(dir.path() / "ro" / "run.class", "c");
    CResultPaths p(dir.file("ro/run"));
    // A rename needs write permission on the folder, not on the file, so taking it away makes the
    // move fail while the files can still be seen.
    fs::permissions(dir.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(p.solve_Conflicts());
    // Given back before the assertions, so that the files can be read and the folder emptied even
    // when one of them fails.
    fs::permissions(dir.path() / "ro", fs::perms::owner_all);
    ASSERT_EQ(p.m_Messages.size(), 1u);
    EXPECT_EQ(p.m_Messages.front(), L"Cannot create backup for file '" + dir.file("ro/run.patch") +
                                        L"' -> " + dir.file("ro/run.patch_bk1") +
                                        L". Please check folder permissions.");
    EXPECT_EQ(read_File(dir.path() / "ro" / "run.patch"), "p");
}

TEST(ResultPaths, FailedMoveUndoesEarlierMoves) {
    TempDir dir;
    write_File(dir.path() / "run.patch", "p");
    write_File(dir.path() / "run.class", "c");
    // The class file vanishes between the test and its move, so the rename fails.
    set_BackupMoveHook([&](std::wstring const& candidate) {
        if (candidate == dir.file("run.class_bk1"))
            fs::remove(dir.path() / "run.class");
    });
    CResultPaths p(dir.file("run"));
    bool const solved = p.solve_Conflicts();
    set_BackupMoveHook(nullptr);
    EXPECT_FALSE(solved);
    ASSERT_EQ(p.m_Messages.size(), 1u);
    EXPECT_EQ(p.m_Messages.front(), L"Cannot create backup for file '" + dir.file("run.class") +
                                        L"' -> " + dir.file("run.class_bk1") +
                                        L". Please check folder permissions.");
    EXPECT_EQ(read_File(dir.path() / "run.patch"), "p");
    EXPECT_FALSE(fs::exists(dir.path() / "run.patch_bk1"));
    EXPECT_EQ(p.m_Entries[1].backup_name, L"");
}

TEST(ResultPaths, CandidateAppearingBeforeTheMoveIsNeverOverwritten) {
    TempDir dir;
    write_File(dir.path() / "run.patch", "new");
    fs::path const intruder = dir.path() / "run.patch_bk1";
    // The file appears after _bk1 was found free. The move must then notice the taken name and go
    // on to _bk2 instead of replacing it; the exists test keeps the hook from writing twice.
    set_BackupMoveHook([&](std::wstring const& candidate) {
        if (candidate == intruder.wstring() && !fs::exists(intruder))
            write_File(intruder, "someone else's");
    });
    CResultPaths p(dir.file("run"));
    bool const solved = p.solve_Conflicts();
    set_BackupMoveHook(nullptr);
    ASSERT_TRUE(solved);
    EXPECT_EQ(read_File(intruder), "someone else's");
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk2"), "new");
    EXPECT_EQ(p.m_Entries[1].backup_name, dir.file("run.patch_bk2"));
}

TEST(ResultPaths, UndoNeverReplacesAFileThatTookTheOriginalName) {
    TempDir dir;
    write_File(dir.path() / "run.patch", "old patch");
    write_File(dir.path() / "run.class", "old class");
    CResultPaths p(dir.file("run"));
    // Calls rename_to_bak directly, since solve_Conflicts would leave no gap between the move and
    // the undo in which to place the new file.
    ASSERT_TRUE(p.rename_to_bak(p.m_Entries[1]));
    // Between the move and the undo, a new patch file appears.
    write_File(dir.path() / "run.patch", "newcomer");
    EXPECT_FALSE(p.revert_changes());
    ASSERT_EQ(p.m_Messages.size(), 1u);
    EXPECT_EQ(p.m_Messages.front(),
              L"Unexpected error while reverting file backup '" + dir.file("run.patch_bk1") +
                  L"' -> " + dir.file("run.patch") + L". Please check folder permissions.");
    EXPECT_EQ(read_File(dir.path() / "run.patch"), "newcomer");
    EXPECT_EQ(read_File(dir.path() / "run.patch_bk1"), "old patch");
}

TEST(ResultPaths, MoveNoReplace) {
    TempDir dir;
    write_File(dir.path() / "a", "a");
    write_File(dir.path() / "b", "b");
    // A refused move leaves both files as they were; the next move still finds "a".
    EXPECT_EQ(move_NoReplace(dir.file("a"), dir.file("b")), enumMoveResult::TARGET_EXISTS);
    EXPECT_EQ(read_File(dir.path() / "b"), "b");
    EXPECT_EQ(move_NoReplace(dir.file("a"), dir.file("c")), enumMoveResult::MOVED);
    EXPECT_EQ(read_File(dir.path() / "c"), "a");
    EXPECT_EQ(move_NoReplace(dir.file("missing"), dir.file("d")), enumMoveResult::FAILED);
}
