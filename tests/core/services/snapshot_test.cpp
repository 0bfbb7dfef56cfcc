/*
 * Saves the cells of an integer layer to a snapshot file, changes them and loads them back. The
 * file lies in the dataset's folder and its name carries a number obtained through the installed
 * session, so the fixture installs a session before each test and restores the former one
 * afterwards. Loading depends on an earlier complete save, and dropping removes the file. The
 * remaining tests cover failures: lent cells, a missing folder, a full disk, a shortened file, no
 * session, and a patch id layer that offers no snapshots.
 */
#include "core/services/layer_int32.h"
#include "core/services/layer_pid.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "layer_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using qtr_test::int_info;
using qtr_test::stored;
using Rows = std::vector<std::vector<int>>;

// The snapshot asks the installed session for its file name.
class Snapshot : public ::testing::Test {
protected:
    // A new session for each test lets every test expect the number 1 in the name of its first
    // snapshot.
    void SetUp() override { m_Previous = qtr::set_Session(qtr::Mk_Session(nullptr, nullptr)); }
    void TearDown() override { qtr::set_Session(m_Previous); }

    // A 3 x 2 layer described as the dataset `dataset`.
    std::shared_ptr<qtr::ILayer_INT32> layer_for(std::wstring const& dataset) {
        auto info = int_info(3, 2);
        info->set_NameEXTERNAL(dataset.c_str());
        auto layer = qtr::Mk_LayerINT32(info);
        int const rows[3][2] = {{5, -7}, {9999, 999}, {0, 5}};
        // import_Row counts rows from 1, because row 0 belongs to the frame around the cells.
        for (int r = 0; r < 3; ++r)
            layer->import_Row(r + 1, rows[r]);
        return layer;
    }

    // Layers made in a test body are destroyed before the fixture, so their destructors still find
    // this folder when they drop their snapshots.
    qtr_test::TempDir m_Dir;

private:
    std::shared_ptr<qtr::ISession> m_Previous;
};

// A landscape reading the cells in place would see the loaded ones: no load meanwhile.
TEST_F(Snapshot, NoLoadWhileTheCellsAreLent) {
    fs::path const dataset = m_Dir.path() / "land.asc";
    std::ofstream(dataset) << "grid";
    auto layer = layer_for(qtr::from_path(dataset));
    ASSERT_TRUE(layer->SaveSNAPSHOT());
    // The value differs from the saved one, so the cell tells whether a load has taken place.
    layer->set_Cell(1, 1, 77);
    ASSERT_NE(layer->lend_Cells(), nullptr);
    // The refused load must also leave the cells alone, hence the check for 77 right after it.
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    EXPECT_EQ(layer->get_Cell(1, 1), 77);
    // Handing the cells back lifts the block, and the same snapshot can then be loaded.
    layer->return_Cells();
    EXPECT_TRUE(layer->LoadSNAPSHOT());
    EXPECT_NE(layer->get_Cell(1, 1), 77);
}

TEST_F(Snapshot, SaveChangeLoadRestoresTheCellsAndDropRemovesTheFile) {
    fs::path const dataset = m_Dir.path() / "land.asc";
    std::ofstream(dataset) << "grid";
    auto layer = layer_for(qtr::from_path(dataset));
    auto* mem = dynamic_cast<qtr::CLayer_INT32MEM*>(layer.get());
    ASSERT_NE(mem, nullptr);
    Rows const before = stored(*layer);

    ASSERT_TRUE(layer->SaveSNAPSHOT());
    fs::path const file = m_Dir.path() / "~qtr_tmp1B";
    EXPECT_EQ(mem->get_SnapshotName(), qtr::from_path(file));
    ASSERT_TRUE(fs::exists(file));
    // The frame adds one row or column on each side: (3 + 2) x (2 + 2) cells of 4 bytes make 80
    // bytes.
    EXPECT_EQ(fs::file_size(file), 5u * 4u * 4u); // framed rows x columns x 4 bytes

    // Starting at 0 overwrites frame cells as well, so the -2 expected at (0, 0) after the load
    // must have come from the file.
    for (int r = 0; r < layer->get_RowCount(); ++r)
        for (int c = 0; c < layer->get_ColCount(); ++c)
            layer->set_Cell(r, c, 77);
    ASSERT_TRUE(layer->LoadSNAPSHOT());
    EXPECT_EQ(stored(*layer), before);
    EXPECT_EQ(layer->get_Cell(0, 0), -2);

    // A later save overwrites the same file.
    layer->set_Cell(1, 1, -3);
    ASSERT_TRUE(layer->SaveSNAPSHOT());
    EXPECT_EQ(mem->get_SnapshotName(), qtr::from_path(file));
    // Memory now holds 3 and the file -3; only a load of the second save can bring -3 back.
    layer->set_Cell(1, 1, 3);
    ASSERT_TRUE(layer->LoadSNAPSHOT());
    EXPECT_EQ(layer->get_Cell(1, 1), -3);

    EXPECT_TRUE(layer->DropSNAPSHOT());
    EXPECT_FALSE(fs::exists(file));
    // After the drop there is nothing left to load, while the dataset itself must remain
    // untouched.
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    EXPECT_TRUE(fs::exists(dataset));
}

TEST_F(Snapshot, NothingToLoadOrDropBeforeTheFirstSave) {
    auto layer = layer_for(qtr::from_path(m_Dir.path() / "land.asc"));
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    // Dropping reports success when there is no file, so a caller need not know whether a save
    // took place.
    EXPECT_TRUE(layer->DropSNAPSHOT());
}

TEST_F(Snapshot, TwoLayersOfOneDatasetGetTheirOwnFiles) {
    fs::path const dataset = m_Dir.path() / "land.asc";
    std::ofstream(dataset) << "grid";
    auto a = layer_for(qtr::from_path(dataset));
    // Both layers share the dataset name, so only the number keeps one from overwriting the
    // other's snapshot.
    auto b = layer_for(qtr::from_path(dataset));
    ASSERT_TRUE(a->SaveSNAPSHOT());
    ASSERT_TRUE(b->SaveSNAPSHOT());
    EXPECT_TRUE(fs::exists(m_Dir.path() / "~qtr_tmp1B"));
    EXPECT_TRUE(fs::exists(m_Dir.path() / "~qtr_tmp2B"));
    a.reset(); // the destructor drops the snapshot
    EXPECT_FALSE(fs::exists(m_Dir.path() / "~qtr_tmp1B"));
    EXPECT_TRUE(fs::exists(m_Dir.path() / "~qtr_tmp2B"));
}

TEST_F(Snapshot, FileThatCannotBeCreatedIsReportedAsFailure) {
    // The description names a file in a folder that does not exist.
    auto layer = layer_for(qtr::from_path(m_Dir.path() / "missing" / "land.asc"));
    // The snapshot would go into the dataset's folder, and saving does not create that folder. The
    // failed save leaves nothing to load, yet dropping still succeeds.
    EXPECT_FALSE(layer->SaveSNAPSHOT());
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    EXPECT_TRUE(layer->DropSNAPSHOT());
}

TEST_F(Snapshot, FileThatCannotBeFullyWrittenIsReportedAsFailure) {
    fs::path const dataset = m_Dir.path() / "land.asc";
    std::ofstream(dataset) << "grid";
    auto layer = layer_for(qtr::from_path(dataset));
    // Let writes past 16 bytes fail (the snapshot needs 80) instead of ending the process.
    auto const old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the process raise
    // the soft one again afterwards.
    rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked later, because a failing ASSERT here would leave the test
    // with the limit still in force for the whole process.
    bool const saved_ok = layer->SaveSNAPSHOT();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The signal stays ignored until the limit has been lifted, so no write in between can end the
    // process.
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved_ok);
    // A partial file is no copy of the cells.
    layer->set_Cell(1, 1, 42);
    // The failed save must not count as a snapshot: the load is refused and the 42 set just before
    // survives.
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    EXPECT_EQ(layer->get_Cell(1, 1), 42);
    // Once the disk takes the whole array again, saving and loading work.
    ASSERT_TRUE(layer->SaveSNAPSHOT());
    // The second save stored 42, so the 7 written here must vanish with the load.
    layer->set_Cell(1, 1, 7);
    ASSERT_TRUE(layer->LoadSNAPSHOT());
    EXPECT_EQ(layer->get_Cell(1, 1), 42);
    EXPECT_TRUE(layer->DropSNAPSHOT());
}

TEST_F(Snapshot, FileCutShortIsReportedByLoad) {
    fs::path const dataset = m_Dir.path() / "land.asc";
    std::ofstream(dataset) << "grid";
    auto layer = layer_for(qtr::from_path(dataset));
    ASSERT_TRUE(layer->SaveSNAPSHOT());
    // Cuts the 80 bytes down to 8, so the file exists and opens but cannot fill the array.
    fs::resize_file(m_Dir.path() / "~qtr_tmp1B", 8);
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    // A damaged snapshot can still be dropped.
    EXPECT_TRUE(layer->DropSNAPSHOT());
}

TEST_F(Snapshot, WorksInAFolderWithANonAsciiName) {
    // The names pass through the wide string conversions in both directions, as the layer keeps
    // its dataset name as wide text while the file system takes a path.
    fs::path const folder = qtr::to_path(qtr::from_path(m_Dir.path()) + L"/Forêt_Ωmega");
    fs::create_directory(folder);
    fs::path const dataset = folder / qtr::to_path(L"carte_été.asc");
    std::ofstream(dataset) << "grid";
    auto layer = layer_for(qtr::from_path(dataset));
    Rows const before = stored(*layer);
    ASSERT_TRUE(layer->SaveSNAPSHOT());
    // The snapshot must land beside the dataset, which shows that the folder part of the name
    // survived the conversion.
    EXPECT_TRUE(fs::exists(folder / "~qtr_tmp1B"));
    layer->set_Cell(2, 2, 42);
    ASSERT_TRUE(layer->LoadSNAPSHOT());
    EXPECT_EQ(stored(*layer), before);
    EXPECT_TRUE(layer->DropSNAPSHOT());
    EXPECT_FALSE(fs::exists(folder / "~qtr_tmp1B"));
}

// Uses no fixture, since that would install a session. Without one there is no file name to be
// had, so saving must fail cleanly instead of following a null pointer.
TEST(SnapshotWithoutSession, SaveReportsFailure) {
    auto previous = qtr::set_Session(nullptr);
    auto layer = qtr::Mk_LayerINT32(int_info(2, 2));
    EXPECT_FALSE(layer->SaveSNAPSHOT());
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    qtr::set_Session(previous);
}

TEST(SnapshotPatchId, SnapshotOperationsReportFalse) {
    auto layer = qtr::Mk_LayerPID(int_info(2, 2));
    EXPECT_FALSE(layer->SaveSNAPSHOT());
    EXPECT_FALSE(layer->LoadSNAPSHOT());
    // Dropping gives false here, whereas an integer layer without a snapshot answers true.
    EXPECT_FALSE(layer->DropSNAPSHOT());
}

} // namespace
