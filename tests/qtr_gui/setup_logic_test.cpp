// The setup pages' model logic against a real model, a real result store and real files,
// without a display.

#include "qtr_gui/panels/connectivity_logic.h"
#include "qtr_gui/panels/inputs_logic.h"
#include "qtr_gui/panels/page_guard.h"
#include "qtr_gui/panels/results_save.h"

#include "core/engine/result_store.h"
#include "core/engine/resultset_std.h"
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/services/layer_info.h"
#include "core/services/qtr_exception.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged, without any newline conversion. A file that cannot be opened gives an
// empty string, not an error.
std::string read_Text(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A grid's set with patch and landscape values, and class values only when asked.
std::shared_ptr<qtr::IResultsetSTD> grid_Set(int run, std::wstring const& name, bool classes) {
    // Made on the first call and kept until the program ends, so the later sets share it. The cast
    // to void stops the warning about an unused variable.
    static auto const catalogue = qtr::Mk_Metrics();
    (void)catalogue;
    auto set = qtr::Mk_ResultsetSTD(run, name);
    // The name is registered once, and the number returned stands for it in the string values
    // below.
    int const src = set->reg_String(name);
    // The first two numbers set the level: 2 and 1 for a patch value, -1 in the second place for a
    // class value, and -1 in both for the landscape.
    set->add_res_str(2, 1, 10001, src);
    set->add_res_int(2, 1, 10002, 7);
    if (classes) {
        set->add_res_str(2, -1, 10099, src);
        set->add_res_dbl(2, -1, 10101, 1.5);
    }
    set->add_res_str(-1, -1, 10233, src);
    return set;
}

// Holds three grids in two runs: a.tif and b.tif in run 1, c.tif in run 2. Only a.tif lacks class
// values.
class RunSave : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters, because the tests name the selected set by its position: 0 and 1
        // belong to run 1, 2 to run 2.
        store->append(grid_Set(1, L"a.tif", false));
        store->append(grid_Set(1, L"b.tif", true));
        store->append(grid_Set(2, L"c.tif", true));
    }
    // Gives the path without an extension; the run's files add .patch, .class and .land to it.
    std::wstring base(std::string const& name = "run") const { return dir.file(name); }

    // Members are built in the order they are declared, so the installed environment with its log
    // is in place before the store is made.
    qtr_test::Installed env;
    qtr_test::TempDir dir;
    std::shared_ptr<qtr::IResultStore> store = qtr::Mk_ResultStore();
};

// The selected set decides which run is written, not which levels. Position 0 stands for run 1, so
// both of its grids go into the files and c.tif from run 2 does not.
TEST_F(RunSave, EveryLevelOfTheRunIsWrittenWhateverTheSelectedSetHolds) {
    ASSERT_EQ(qtr::enumBaseCheck::FREE, qtr::check_SaveBase(base()));
    // The selected entry is the first grid, which holds no class value.
    ASSERT_TRUE(qtr::write_Run(*store, 0, base(), false));
    EXPECT_EQ((std::vector<std::string>{"run.class", "run.land", "run.patch"}),
              qtr_test::names_In(dir.path()));
    std::string const cls = read_Text(dir.path() / "run.class");
    // The class rows come from b.tif although the selected a.tif has none; a save that looked at
    // the selected set alone would leave this file out.
    EXPECT_NE(std::string::npos, cls.find("b.tif"));
    EXPECT_EQ(std::string::npos, cls.find("c.tif"));
    // The header lines once, the rows of both grids.
    std::string const patch = read_Text(dir.path() / "run.patch");
    EXPECT_NE(std::string::npos, patch.find("a.tif"));
    EXPECT_NE(std::string::npos, patch.find("b.tif"));
    // Level 2 is where the failing saves below leave their messages, so it must be empty after a
    // good one.
    EXPECT_TRUE(env.log->texts(2).empty());
}

// Three files already use the base name. The patch file is replaced, while the cell file and, with
// the adjacency box off, the adjacency file keep their contents.
TEST_F(RunSave, OverwriteReplacesTheWrittenFilesAndKeepsNoBackups) {
    std::ofstream(dir.path() / "run.cell") << "cell";
    std::ofstream(dir.path() / "run.patch") << "old";
    std::ofstream(dir.path() / "run.adj") << "old adj";
    ASSERT_EQ(qtr::enumBaseCheck::TAKEN, qtr::check_SaveBase(base()));
    ASSERT_TRUE(qtr::write_Run(*store, 2, base(), false));
    // The whole folder is compared, so a backup or temporary file left behind under any name would
    // fail here.
    EXPECT_EQ(
        (std::vector<std::string>{"run.adj", "run.cell", "run.class", "run.land", "run.patch"}),
        qtr_test::names_In(dir.path()));
    EXPECT_EQ("cell", read_Text(dir.path() / "run.cell"));
    EXPECT_EQ("old adj", read_Text(dir.path() / "run.adj"));
    EXPECT_NE(std::string::npos, read_Text(dir.path() / "run.patch").find("c.tif"));

    // With the adjacency box on the file is made, empty without matrices.
    ASSERT_TRUE(qtr::write_Run(*store, 2, base(), true));
    // The sets hold no matrices, so the "old adj" text gives way to an empty file.
    EXPECT_EQ("", read_Text(dir.path() / "run.adj"));
}

// Tries two bases that must fail: one in a folder that does not exist, and one whose result names
// are already folders.
TEST_F(RunSave, ABaseThatCannotTakeResultsIsLoggedAndWritesNothing) {
    std::wstring const missing = dir.file("none/run");
    EXPECT_EQ(qtr::enumBaseCheck::REFUSED, qtr::check_SaveBase(missing));
    // The check logs two lines, first the reason and then the general failure text, which the next
    // checks read by position.
    ASSERT_EQ(2u, env.log->texts(2).size());
    EXPECT_NE(std::wstring::npos, env.log->texts(2)[0].find(L"must be an existing folder."));
    EXPECT_EQ(qtr::SAVE_FAILED_TEXT, env.log->texts(2)[1]);
    EXPECT_FALSE(qtr::write_Run(*store, 0, missing, false));
    // The temporary folder is still empty, so the refused save did not create the missing folder
    // either.
    EXPECT_EQ(std::vector<std::string>{}, qtr_test::names_In(dir.path()));

    // Result names taken by folders: the user is asked, then nothing is written.
    env.log->lines.clear();
    // A folder under a result's name cannot be opened as a file for writing, so the check passes
    // on to a save that is bound to fail.
    for (char const* ext : {"patch", "class", "land"})
        fs::create_directory(dir.path() / (std::string("run.") + ext));
    // The check goes by the name alone here: a folder called run.patch makes the base taken just
    // as a file would.
    EXPECT_EQ(qtr::enumBaseCheck::TAKEN, qtr::check_SaveBase(base()));
    EXPECT_FALSE(qtr::write_Run(*store, 1, base(), false));
    // The log was cleared before the check, so this one line shows that a taken base logs nothing
    // by itself and that the failed save reports once, not once for each file.
    EXPECT_EQ(std::vector<std::wstring>{qtr::SAVE_FAILED_TEXT}, env.log->texts(2));
    EXPECT_EQ((std::vector<std::string>{"run.class", "run.land", "run.patch"}),
              qtr_test::names_In(dir.path()));
    // The folders must survive as they were, with no partly written file inside them.
    for (char const* ext : {"patch", "class", "land"})
        EXPECT_TRUE(fs::is_empty(dir.path() / (std::string("run.") + ext)));
}

TEST_F(RunSave, AFolderNameTheFileSystemRefusesThrowsForTheGuard) {
    // 300 characters exceed the 255 bytes that common Linux file systems allow for one name, so
    // the system reports an error instead of a plain "not there".
    std::wstring const base = dir.file(std::string(300, 'f') + "/run");
    std::exception_ptr error;
    try {
        qtr::check_SaveBase(base);
    } catch (...) {
        // The exception is kept as a pointer because exception_Text takes it in that form, and so
        // that a call which throws nothing is caught by the assertion below.
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_NE(std::wstring::npos, qtr::exception_Text(error).find(L"File name too long"))
        << qtr::exception_Text(error);
}

TEST(PageGuard, EveryExceptionHasAText) {
    struct Case {
        std::function<void()> raise;
        std::wstring text;
    };
    // One case for each kind of exception. The program's own type joins its two texts, the bytes
    // C3 A9 in a standard exception are read as UTF-8 and give one accented letter, and a thrown
    // string literal is no exception object, so its words are replaced by a fixed text.
    Case const cases[] = {
        {[] { throw qtr::qtr_exception(L"Table: ", L"bad row"); }, L"Table: bad row"},
        {[] { throw std::runtime_error("caf\xC3\xA9 failed"); }, L"caf\u00e9 failed"},
        {[] { throw "Bad id or index"; }, L"Unknown error."},
    };
    for (auto const& c : cases) {
        try {
            c.raise();
            // Reached just when the call returns without throwing, which would otherwise let the
            // case pass unnoticed.
            ADD_FAILURE();
        } catch (...) {
            EXPECT_EQ(c.text, qtr::exception_Text(std::current_exception()));
        }
    }
}

// Gives each test a fresh model, a temporary folder and a session of its own.
class InputsLogic : public ::testing::Test {
protected:
    // set_Session hands back the session that was current. It is kept and put back in TearDown, so
    // later tests in the same process do not run with this one.
    void SetUp() override { m_Old = qtr::set_Session(qtr::Mk_Session(nullptr, nullptr)); }
    void TearDown() override { qtr::set_Session(m_Old); }

    // Writes the text without newline conversion and returns the path in the wide form the import
    // takes. The stream is closed before the path is returned.
    std::wstring batch_File(std::string const& name, std::string const& text) {
        std::ofstream(dir.path() / name, std::ios::binary) << text;
        return dir.file(name);
    }
    // Indexes start at 0 in these tests, so the end index is also the number of layers.
    int layers() { return model->get_GrdBatch()->idx_end(); }

    qtr_test::TempDir dir;
    std::shared_ptr<qtr::IModel_CAT> model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    qtr_test::Installed env;

private:
    std::shared_ptr<qtr::ISession> m_Old;
};

// The tracker records one entry for each change it is told of. A successful import adds a single
// true, not one for each layer.
TEST_F(InputsLogic, BatchEditsTellTheTrackerOnceAndAFailedImportNot) {
    // This is the short form of a batch line: path, cell size, background, rows, columns and
    // driver. The long form used further down puts band and no-data value before the driver.
    std::wstring const two = batch_File("two.qbt", "a.asc, 30, 999, 4, 6, IDF_ASCII\n"
                                                   "b.asc, 30, 999, 4, 6, IDF_ASCII\n");
    qtr::import_Batch(*model, two);
    EXPECT_EQ(2, layers());
    EXPECT_EQ(std::vector<bool>{true}, env.tracker->calls);

    // A file that cannot be opened keeps the batch and tells nothing.
    qtr::import_Batch(*model, dir.file("missing.qbt"));
    EXPECT_EQ(2, layers());
    EXPECT_EQ(1u, env.tracker->calls.size());

    // One that holds no valid line replaces the batch by an empty one.
    qtr::import_Batch(*model, batch_File("none.qbt", "# nothing\nx.bin, 1, 0, 1, 1, NO_SUCH\n"));
    // The comment and the line with the unknown driver are both passed over. The file itself could
    // be read, so the import still counts as a change and the tracker gets its second call.
    EXPECT_EQ(0, layers());
    EXPECT_EQ(2u, env.tracker->calls.size());

    // The batch was left empty by the step before, so it is filled again. Clearing the tracker
    // afterwards leaves the call from remove_AllLayers as the single one counted.
    qtr::import_Batch(*model, two);
    env.tracker->calls.clear();
    qtr::remove_AllLayers(*model);
    EXPECT_EQ(0, layers());
    EXPECT_EQ(std::vector<bool>{true}, env.tracker->calls);
}

// The two lines use the short and the long form and differ in cell size, background, rows and
// columns, so a field lost or swapped on export would show.
TEST_F(InputsLogic, ExportedBatchImportsTheSameLayers) {
    qtr::import_Batch(*model, batch_File("two.qbt", "a.asc, 30, 999, 4, 6, IDF_ASCII\n"
                                                    "b.asc, 25, 0, 3, 5, 1, 7, IDF_ASCII\n"));
    std::wstring const out = dir.file("out.qbt");
    qtr::export_Batch(*model, out);
    // A second, empty model takes the import, so its layers can come from nowhere but the exported
    // file.
    auto other = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    qtr::import_Batch(*other, out);
    ASSERT_EQ(2, other->get_GrdBatch()->idx_end());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(qtr::layer_Details(model->get_GrdBatch()->get_Layer(i).get()),
                  qtr::layer_Details(other->get_GrdBatch()->get_Layer(i).get()));

    env.log->lines.clear();
    // An empty name is answered with a message in the log and no exception. The log is cleared
    // first, so the comparison sees that message alone.
    qtr::export_Batch(*model, L"");
    EXPECT_EQ(
        std::vector<std::wstring>{L"Empty batch file name. Select a name and try saving again."},
        env.log->texts(2));
}

TEST_F(InputsLogic, LayerDetailsAndFixedDepthTexts) {
    std::array<std::wstring, 7> const none = {L"- - -", L"- - -", L"- - -", L"- - -",
                                              L"- - -", L"- - -", L"- - -"};
    EXPECT_EQ(none, qtr::layer_Details(nullptr));
    // The line reads cell size 30, background 0, rows 4, columns 6, band 2 and no-data value 9999.
    // The details list them in another order: rows, columns, cell size, background, band, no-data
    // value.
    qtr::import_Batch(*model, batch_File("one.qbt", "a.asc, 30, 0, 4, 6, 2, 9999, IDF_ASCII\n"));
    auto const details = qtr::layer_Details(model->get_GrdBatch()->get_Layer(0).get());
    // The first detail is the driver's display text. It must be there, but its wording is left
    // open.
    EXPECT_FALSE(details[0].empty());
    EXPECT_EQ((std::array<std::wstring, 6>{L"4", L"6", L"30.00", L"0", L"2", L"9999"}),
              (std::array<std::wstring, 6>{details[1], details[2], details[3], details[4],
                                           details[5], details[6]}));
    auto bare = qtr::Mk_LayerInfoINT32(nullptr, true);
    // A layer without a driver name gives an empty text; the dashes are kept for the case of no
    // layer at all.
    EXPECT_EQ(L"", qtr::layer_Details(bare.get())[0]);

    struct Case {
        double value;
        std::wstring text;
    };
    // Negative numbers and NaN count as not set, whatever their size: -0.5 is treated like -1.
    // Zero is a real depth and is shown as "0.00".
    for (auto const& c : {Case{-1, L"Not set"}, Case{std::nan(""), L"Not set"}, Case{0, L"0.00"},
                          Case{2, L"2.00"}, Case{2.5, L"2.50"}, Case{-0.5, L"Not set"}})
        EXPECT_EQ(c.text, qtr::fixed_DepthText(c.value)) << c.value;
    // A new model's fixed depth is not set.
    EXPECT_EQ(L"Not set",
              qtr::fixed_DepthText(model->get_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 5)));
}

TEST(InputsListName, TheListShowsTheFileNameOfEachPath) {
    struct Case {
        wchar_t const* path;
        wchar_t const* name;
    };
    // The name is what follows the last slash or backslash, so Windows paths work on other systems
    // too. A path that ends in a separator gives an empty name, and one without any is shown
    // whole.
    for (auto const& c : {Case{L"/data/survey/2019/swiss.tif", L"swiss.tif"},
                          Case{L"C:\\maps\\old\\a.asc", L"a.asc"}, Case{L"b.asc", L"b.asc"},
                          Case{L"/data/folder/", L""}, Case{L"", L""}})
        EXPECT_EQ(c.name, qtr::layer_ListName(c.path)) << c.path;
}

// Guards against a page that uses an id the model does not know, or knows as another kind. Paths
// must be registered as strings, the depth as a number and the switches as options.
TEST_F(InputsLogic, EverySettingOfThePagesIsOneANewModelRegistersOfItsKind) {
    auto const registered = [](std::vector<int> const& ids, int id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    auto const& strings = model->get_ActiveScenario()->Strings()->get_IDS();
    auto const& numerics = model->get_ActiveScenario()->Numerics()->get_IDS();
    auto const& options = model->get_ActiveScenario()->Options()->get_IDS();
    for (auto const& row : qtr::TABLE_ROWS)
        EXPECT_TRUE(registered(strings, row.setting)) << row.setting;
    EXPECT_TRUE(registered(numerics, qtr::pclEDGE_DEPTH_FIXED_VAL));
    EXPECT_TRUE(registered(options, qtr::pclEDGE_DEPTH_FIXED_USE));
    // The connectivity page's sources.
    for (int id :
         {qtr::xUSE_SOURCE_PROBABILITY_TABLE, qtr::xUSE_SOURCE_PROBABILITY_GRID,
          qtr::xUSE_SOURCE_PROBABILITY_NONE, qtr::xUSE_RESISTANCE_TABLE, qtr::xUSE_RESISTANCE_GRID})
        EXPECT_TRUE(registered(options, id)) << id;
    for (int id :
         {qtr::XCELL_CONNECTEDNESS_PROBABILITY_TABLE, qtr::XCELL_CONNECTEDNESS_PROBABILITY_GRID,
          qtr::XCELL_CONNECTEDNESS_RESISTANCE_TABLE, qtr::XCELL_CONNECTEDNESS_RESISTANCE_GRID})
        EXPECT_TRUE(registered(strings, id)) << id;
}

} // namespace

namespace {

// Works on a new model for each test and watches both the stored options and the calls to the
// tracker.
class ConnectivityLogic : public ::testing::Test {
protected:
    // The tracker is cleared last, so calls seen afterwards come from the function under test and
    // not from this preparation.
    void set(std::initializer_list<std::pair<int, bool>> options) {
        for (auto const& o : options)
            model->set_OptionStatus(o.first, o.second);
        env.tracker->calls.clear();
    }
    bool on(int id) { return model->get_OptionStatus(id, 0); }

    std::shared_ptr<qtr::IModel_CAT> model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    qtr_test::Installed env;
};

// The first call both shows and stores the default, so it changes the model; the second finds an
// option on and just reads it.
TEST_F(ConnectivityLogic, TheProbabilityDefaultIsStoredOnceAndTheLastOptionOnWins) {
    using S = qtr::enumSourceShown;
    // A new model holds none of the three: "none" is stored, once.
    EXPECT_EQ(S::NONE, qtr::show_ProbabilitySource(*model));
    EXPECT_TRUE(on(qtr::xUSE_SOURCE_PROBABILITY_NONE));
    EXPECT_FALSE(on(qtr::xUSE_SOURCE_PROBABILITY_TABLE));
    EXPECT_EQ(std::vector<bool>{true}, env.tracker->calls);
    EXPECT_EQ(S::NONE, qtr::show_ProbabilitySource(*model));
    EXPECT_EQ(1u, env.tracker->calls.size());

    struct Case {
        bool table, grid, none;
        S shown;
    };
    // "None" wins over the grid and the grid over the table. With table and grid on the grid is
    // shown; with grid and "none" on, "none" is shown.
    for (auto const& c : {Case{true, false, false, S::TABLE}, Case{true, true, false, S::GRID},
                          Case{true, false, true, S::NONE}, Case{false, true, true, S::NONE},
                          Case{true, true, true, S::NONE}}) {
        set({{qtr::xUSE_SOURCE_PROBABILITY_TABLE, c.table},
             {qtr::xUSE_SOURCE_PROBABILITY_GRID, c.grid},
             {qtr::xUSE_SOURCE_PROBABILITY_NONE, c.none}});
        EXPECT_EQ(c.shown, qtr::show_ProbabilitySource(*model)) << c.table << c.grid << c.none;
        // Options that contradict each other are shown but not repaired: with at least one of them
        // on, nothing is stored.
        EXPECT_TRUE(env.tracker->calls.empty());
    }
}

TEST_F(ConnectivityLogic, ProbabilityStoresNeverTouchTheResistanceChoice) {
    using S = qtr::enumSourceShown;
    // Unlike the probability source, the resistance source has no default to store: a new model
    // shows nothing on, and asking leaves it unchanged.
    EXPECT_EQ(S::NOTHING_ON, qtr::show_ResistanceSource(*model));
    EXPECT_TRUE(env.tracker->calls.empty());
    set({{qtr::xUSE_RESISTANCE_GRID, true}});
    EXPECT_EQ(S::GRID, qtr::show_ResistanceSource(*model));

    // The three flags stand for table, grid and "none" in that order, so this call turns on the
    // grid alone.
    qtr::store_ProbabilitySource(*model, false, true, false);
    EXPECT_TRUE(on(qtr::xUSE_SOURCE_PROBABILITY_GRID));
    EXPECT_FALSE(on(qtr::xUSE_SOURCE_PROBABILITY_TABLE));
    EXPECT_FALSE(on(qtr::xUSE_SOURCE_PROBABILITY_NONE));
    // The resistance options are a separate group, so the grid chosen above must still be on after
    // the probability source was stored.
    EXPECT_TRUE(on(qtr::xUSE_RESISTANCE_GRID));
    EXPECT_FALSE(on(qtr::xUSE_RESISTANCE_TABLE));
    // The same states again tell nobody.
    env.tracker->calls.clear();
    qtr::store_ProbabilitySource(*model, false, true, false);
    EXPECT_TRUE(env.tracker->calls.empty());
}

} // namespace
