/*
 * Checks that a model file marked version 4.01 has five of its option identifiers translated to
 * others on loading, while a file of the current version is read as it stands. The fixture saves a
 * new model, keeps a raw connection to that file, and lets a test change the version and the
 * option rows before the model is loaded through the store. A last test calls the importers
 * directly, without a file.
 */
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_file_import.h"
#include "core/model/model_ids.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/sqlite_access.h"
#include "core/services/wide_narrow.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace qtr;

namespace {

struct Moved {
    int stored;
    int current;
};

// The first identifier is the one a 4.01 file stores, the second the one its value must arrive at
// after loading.
const Moved kMoved[] = {
    {DO_STD_PATCH_LEVEL_STATS, DO_NSTD_PATCH_LEVEL_STATS},
    {DO_STD_CLASS_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS},
    {DO_STD_LANDS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS},
    {DO_MWA_CLASS_LEVEL_STATS, DO_XMWA_CLASS_LEVEL_STATS},
    {DO_MWA_LANDS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS},
};

class OlderFiles : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir / "old.qca";
        // The save has to succeed first: SQLite would otherwise create an empty file on opening,
        // and the helpers would find no tables in it.
        ASSERT_EQ(Mk_SQLite3DB()->SaveAs(Mk_ModelCAT(MODEL_TYPE_CAT), wide(file), true), 1);
        db.open(file.string().c_str());
    }
    std::wstring wide(const fs::path& p) const { return from_utf8(p.string()); }

    void set_version(const std::wstring& version) {
        sqlite3x::sqlite3_command c(
            db, L"UPDATE qtr_master SET value = ? WHERE property = 'model_version';");
        c.bind(1, version);
        c.executenonquery();
    }
    // A save writes a row for each option, so a row the older file would not have must be taken
    // out again.
    void drop_option(int id) {
        sqlite3x::sqlite3_command c(db, L"DELETE FROM qtr_table_options WHERE option_idx = ?;");
        c.bind(1, id);
        c.executenonquery();
    }
    // The table is unique on scenario and option name, so this replaces the row the save wrote
    // instead of adding a second one. Scenario 1 is the one scenario of the freshly saved file.
    void store_option(int id, bool value) {
        sqlite3x::sqlite3_command c(db, L"INSERT OR REPLACE INTO qtr_table_options(scenario_id, "
                                        L"option_idx, option_name, value) VALUES(1, ?, ?, ?);");
        c.bind(1, id);
        c.bind(2, Mk_Options()->get_NameOf(id));
        c.bind(3, value ? 1 : 0);
        c.executenonquery();
    }
    std::shared_ptr<IOptions> loaded_options() {
        model = Mk_ModelCAT(MODEL_TYPE_CAT);
        EXPECT_EQ(Mk_SQLite3DB()->Load(model, wide(file)), 1);
        return model->get_ActiveScenario()->Options();
    }

    qtr_test::Installed env;
    qtr_test::TempDir m_Dir{"modelfile_import"};
    const fs::path& dir = m_Dir.path();
    fs::path file;
    sqlite3x::sqlite3_connection db;
    std::shared_ptr<IModel_CAT> model;
};

} // namespace

TEST_F(OlderFiles, Version401MovesTheFiveLevelSwitches) {
    set_version(L"4.01");
    for (const Moved& m : kMoved) {
        store_option(m.stored, true);
        // Without its own row the new identifier can be true after loading only through the
        // translated one.
        drop_option(m.current);
    }
    auto options = loaded_options();
    for (const Moved& m : kMoved) {
        EXPECT_TRUE(options->get_Status(m.current)) << m.current;
        EXPECT_FALSE(options->get_Status(m.stored)) << m.stored;
    }
}

// No version is set here, so the file carries the one written by the save, and both identifiers of
// a pair stay separate switches.
TEST_F(OlderFiles, CurrentVersionKeepsTheStoredIdentifiers) {
    for (const Moved& m : kMoved)
        store_option(m.stored, true);
    auto options = loaded_options();
    for (const Moved& m : kMoved) {
        EXPECT_TRUE(options->get_Status(m.stored)) << m.stored;
        EXPECT_FALSE(options->get_Status(m.current)) << m.current;
    }
}

TEST_F(OlderFiles, Version401KeepsEveryOtherIdentifier) {
    set_version(L"4.01");
    for (int id : {DO_STD_CELL_LEVEL_STATS, DO_MWA_CELL_LEVEL_STATS, AUTO_SAVE_RESULTS})
        store_option(id, true);
    auto options = loaded_options();
    for (int id : {DO_STD_CELL_LEVEL_STATS, DO_MWA_CELL_LEVEL_STATS, AUTO_SAVE_RESULTS})
        EXPECT_TRUE(options->get_Status(id)) << id;
}

TEST_F(OlderFiles, OldAndNewRowForOneSwitchBothSetTheNewOne) {
    set_version(L"4.01");
    store_option(DO_NSTD_PATCH_LEVEL_STATS, true);
    store_option(DO_STD_PATCH_LEVEL_STATS, true);
    auto options = loaded_options();
    EXPECT_TRUE(options->get_Status(DO_NSTD_PATCH_LEVEL_STATS));
    EXPECT_FALSE(options->get_Status(DO_STD_PATCH_LEVEL_STATS));
}

TEST_F(OlderFiles, Version401SavedAgainIsWrittenAsCurrent) {
    set_version(L"4.01");
    store_option(DO_STD_CLASS_LEVEL_STATS, true);
    loaded_options();
    db.close();
    const fs::path again = dir / "again.qca";
    ASSERT_EQ(Mk_SQLite3DB()->SaveAs(model, wide(again), true), 1);

    sqlite3x::sqlite3_connection c(again.string().c_str());
    EXPECT_EQ(c.executestring("SELECT value FROM qtr_master WHERE property = 'model_version';"),
              "4.2");
    EXPECT_EQ(c.executeint("SELECT count(*) FROM qtr_table_options;"),
              int(Mk_Options()->get_IDS().size()));
    // Literal identifiers check the numbers that really stand in the file, apart from the
    // constants.
    EXPECT_EQ(c.executeint("SELECT value FROM qtr_table_options WHERE option_idx = 50021;"), 1);
    EXPECT_EQ(c.executeint("SELECT value FROM qtr_table_options WHERE option_idx = 50012;"), 0);
}

// import() changes nothing in the options; its result is kept in the importer and read through
// get_IDX() and get_NAME(). An identifier that has not moved, such as 50001, keeps even its stored
// name.
TEST(OptionImporter, NamesTheNewIdentifierAndLeavesTheOptionsAlone) {
    auto options = Mk_Options();
    COptionImporter_From4_01 old;
    old.import(options.get(), DO_MWA_LANDS_LEVEL_STATS, L"DO_MWA_LANDS_LEVEL_STATS");
    EXPECT_EQ(old.get_IDX(), DO_XMWA_LANDS_LEVEL_STATS);
    EXPECT_EQ(old.get_NAME(), L"DO_XMWA_LANDS_LEVEL_STATS");
    old.import(options.get(), 50001, L"WHATEVER");
    EXPECT_EQ(old.get_IDX(), 50001);
    EXPECT_EQ(old.get_NAME(), L"WHATEVER");
    EXPECT_FALSE(options->Changed());

    COptionImporter_SAME same;
    same.import(options.get(), DO_STD_PATCH_LEVEL_STATS, L"stored");
    EXPECT_EQ(same.get_IDX(), DO_STD_PATCH_LEVEL_STATS);
    EXPECT_EQ(same.get_NAME(), L"stored");
}
