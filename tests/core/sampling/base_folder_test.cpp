/*
 * Checks the function that creates a numbered output folder beside a grid file and returns its
 * path. Only the folder part of the grid's path matters, as the grid file itself is never created
 * here. The function makes or reuses "_out" there, then takes the first free counter for the
 * pattern. Each test works on real folders in its own scratch directory.
 */
#include "core/sampling/base_folder.h"

#include "core/services/qtr_exception.h"
#include "core/services/wide_narrow.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qtr;
namespace fs = std::filesystem;

namespace {

// Returns the message of the project's own exception, or an empty text if nothing was thrown.
// Other exception types pass through and fail the test.
std::wstring throw_Text(std::wstring const& base, std::wstring const& pattern) {
    try {
        prep_BaseFolder(base, pattern);
    } catch (qtr_exception const& e) {
        return e.message;
    }
    return L"";
}

TEST(PrepBaseFolder, ReusesOutAndAddsTheNextCounter) {
    qtr_test::TempDir dir;
    std::wstring const base = from_path(dir.path() / "land.tif");
    EXPECT_EQ(prep_BaseFolder(base, L"uniform_%d"), from_path(dir.path() / "_out" / "uniform_1"));
    EXPECT_EQ(prep_BaseFolder(base, L"uniform_%d"), from_path(dir.path() / "_out" / "uniform_2"));
    // The counter belongs to the pattern: with uniform at 2, mwk still starts at 1.
    EXPECT_EQ(prep_BaseFolder(base, L"mwk_%d"), from_path(dir.path() / "_out" / "mwk_1"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "_out" / "uniform_2"));
}

TEST(PrepBaseFolder, FilesAndDanglingLinksCountAsTaken) {
    qtr_test::TempDir dir;
    fs::create_directories(dir.path() / "_out");
    std::ofstream(dir.path() / "_out" / "uniform_1") << "x";
    // A check that follows links would report this name as free, because the target does not
    // exist. The link itself must count.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "_out" / "uniform_2");
    EXPECT_EQ(prep_BaseFolder(from_path(dir.path() / "a.tif"), L"uniform_%d"),
              from_path(dir.path() / "_out" / "uniform_3"));
}

TEST(PrepBaseFolder, OnlyTheNewNameIsLowerCasedAndOnlyTheCounterIsFormatted) {
    qtr_test::TempDir dir;
    fs::path const parent = dir.path() / "Survey é";
    fs::create_directories(parent);
    std::wstring const made = prep_BaseFolder(from_path(parent / "Land.TIF"), L"Uni%s_%d%x");
    EXPECT_EQ(made, from_path(parent / "_out" / "uni%s_1%x"));
    EXPECT_TRUE(fs::is_directory(to_path(made)));
}

TEST(PrepBaseFolder, Refusals) {
    qtr_test::TempDir dir;
    EXPECT_EQ(throw_Text(L"", L"uniform_%d"), L"IO error: cannot create empty base folder.");
    fs::create_directories(dir.path() / "_out");
    // Counters 1 to 10000 are all taken, so the search must give up without trying 10001.
    for (int i = 1; i <= 10000; ++i)
        fs::create_directory(dir.path() / "_out" / ("uniform_" + std::to_string(i)));
    EXPECT_EQ(throw_Text(from_path(dir.path() / "a.tif"), L"uniform_%d"),
              L"Filesystem error: cannot create output folder");
    EXPECT_FALSE(fs::exists(dir.path() / "_out" / "uniform_10001"));
}

TEST(PrepBaseFolder, FileSystemErrorsPropagate) {
    qtr_test::TempDir dir;
    // A missing grid folder and "_out" as a plain file are not answers but errors.
    EXPECT_THROW(prep_BaseFolder(from_path(dir.path() / "gone" / "a.tif"), L"u_%d"),
                 fs::filesystem_error);
    std::ofstream(dir.path() / "_out") << "x";
    EXPECT_THROW(prep_BaseFolder(from_path(dir.path() / "a.tif"), L"u_%d"), fs::filesystem_error);
}

} // namespace
