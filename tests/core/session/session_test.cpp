/*
 * Exercises the session object, which is reached through several interfaces but is itself the
 * implementation behind each of them. A fake set of disk services records what the session passes
 * on, which separates forwarded requests from those the session answers on its own. The tests also
 * run the session with null services, swap the process-wide session, and look up engines, palettes
 * and batch lines. The last group checks unique file names against real files in a temporary
 * folder.
 */
#include "core/model/batch_entry.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/unique_file_name.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "io/input_pallette.h"
#include "layer_fixtures.h"
#include "support/null_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using qtr_test::int_info;

// Disk services stand-in: records what the session forwards.
class FakeServices : public qtr_test::NullIOServices {
public:
    // This fixed text must not show up in a result: the unique-name test installs this class and
    // expects a real numbered path, which proves that the session builds the name itself.
    std::wstring Mk_UniqueFileName(std::wstring const&, std::wstring const&) override {
        return L"from the disk services";
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        // Keeps the request and hands out a known layer, so a test can compare pointers and see
        // that nothing was replaced on the way.
        loaded = info;
        return layer;
    }
    std::int32_t Save_LayerINT32(std::shared_ptr<qtr::ILayer_INT32> l,
                                 std::wstring const& name) override {
        saved_int = l;
        saved_name = name;
        // The integer save returns 1 and the float save 10, so a test can tell which call was
        // forwarded.
        return 1;
    }
    std::int32_t Save_LayerFLT32(std::shared_ptr<qtr::ILayer_FLT32>,
                                 std::wstring const& name) override {
        saved_name = name;
        return 10;
    }
    std::shared_ptr<qtr::ILayer_FLT32> Mk_LayerFLT32(qtr::ILayer_INFO<int> const* info) override {
        float_from = info;
        // Only the row and column counts carry over from the integer geometry; the names stay
        // empty.
        auto f = std::make_shared<qtr::CLayer_INFO<float>>(L"", L"");
        f->set_RowCount(info->get_RowCount());
        f->set_ColCount(info->get_ColCount());
        return qtr::Mk_LayerFLT32(f);
    }

    std::shared_ptr<qtr::ILayer_INT32> layer = qtr::Mk_LayerINT32(int_info(1, 1));
    std::shared_ptr<qtr::ILayer_INFO<int>> loaded;
    std::shared_ptr<qtr::ILayer_INT32> saved_int;
    std::wstring saved_name;
    // Borrowed and used for comparison only, so the caller's geometry must outlive the check.
    qtr::ILayer_INFO<int> const* float_from = nullptr;
};

TEST(SessionHolder, EmptyUntilInstalledAndSetReturnsThePrevious) {
    // The session slot is shared by the whole process. It is emptied here, which makes the first
    // install return null, and refilled at the end so that later tests find what was there before.
    auto saved = qtr::set_Session(nullptr);
    EXPECT_EQ(qtr::get_Session(), nullptr);
    auto first = qtr::Mk_Session(nullptr, nullptr);
    auto second = qtr::Mk_Session(nullptr, nullptr);
    EXPECT_EQ(qtr::set_Session(first), nullptr);
    EXPECT_EQ(qtr::set_Session(second), first);
    EXPECT_EQ(qtr::get_Session(), second);
    qtr::set_Session(saved);
}

TEST(Session, FacetsAreTheSessionItselfAndHoldTheirState) {
    auto ui = std::make_shared<qtr_test::NullUI>();
    auto services = std::make_shared<FakeServices>();
    auto session = qtr::Mk_Session(ui, services);
    EXPECT_EQ(session->Get_UI(), ui);
    // The cast to the concrete class gives one object whose interface pointers can be compared
    // with what each accessor returns.
    auto* self = dynamic_cast<qtr::CSession*>(session.get());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(session->IO_Services(), static_cast<qtr::IIO_Services*>(self));
    // The services passed in stay behind the session: callers get the session's own interface, not
    // the fake's address.
    EXPECT_NE(static_cast<void*>(session->IO_Services()), static_cast<void*>(services.get()));
    EXPECT_EQ(session->ActiveModel(), static_cast<qtr::IActiveModel*>(self));
    EXPECT_EQ(session->BatchLiner(), static_cast<qtr::IBatchLiner*>(self));
    EXPECT_EQ(session->EngineFactory(), static_cast<qtr::IEngineFactory*>(self));

    // A property that was never set reads as empty text, and a second set replaces the first.
    EXPECT_EQ(session->get_Property(qtr::SESSION_PROPERTY_NONE), L"");
    session->set_Property(qtr::SESSION_PROPERTY_NONE, L"one");
    session->set_Property(qtr::SESSION_PROPERTY_NONE, L"two");
    EXPECT_EQ(session->get_Property(qtr::SESSION_PROPERTY_NONE), L"two");

    EXPECT_EQ(session->ActiveModel()->get_AM(), nullptr);
    session->ActiveModel()->set_AM(nullptr);
    EXPECT_EQ(session->ActiveModel()->get_AM(), nullptr);
    // Neither call has a result to check; they only have to work without a model or an installed
    // session.
    session->reset_RunID(5);
    session->Log(2, L"ignored", 0);
}

TEST(Session, ForwardsLoadsSavesAndIntegerGeometryFloatLayers) {
    auto services = std::make_shared<FakeServices>();
    auto session = qtr::Mk_Session(nullptr, services);
    qtr::IIO_Services* io = session->IO_Services();
    auto info = int_info(2, 3);

    EXPECT_EQ(io->Load_LayerINT32(info), services->layer);
    EXPECT_EQ(services->loaded, info);
    EXPECT_EQ(io->Save_LayerINT32(services->layer, L"out.asc"), 1);
    EXPECT_EQ(services->saved_int, services->layer);
    // A null layer is fine here, because the fake looks at the name alone.
    EXPECT_EQ(io->Save_LayerFLT32(nullptr, L"out.flt"), 10);
    EXPECT_EQ(services->saved_name, L"out.flt");

    auto f = io->Mk_LayerFLT32(info);
    EXPECT_EQ(services->float_from, info.get());
    ASSERT_TRUE(f);
    // Both counts are two larger than the 2 and 3 asked for, as the layer adds a frame cell on
    // each side.
    EXPECT_EQ(f->get_RowCount(), 4);
    EXPECT_EQ(f->get_ColCount(), 5);
}

TEST(Session, MakesIntegerAndFloatLayersItself) {
    auto session = qtr::Mk_Session(nullptr, std::make_shared<FakeServices>());
    qtr::IIO_Services* io = session->IO_Services();
    auto layer = io->Mk_LayerINT32(int_info(2, 3));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->get_RowCount(), 4);
    // A geometry that cannot be used gives a null layer instead of an exception, so callers must
    // test the result.
    EXPECT_EQ(io->Mk_LayerINT32(int_info(2, 2, 5, -5)), nullptr);
    auto finfo = std::make_shared<qtr::CLayer_INFO<float>>(L"", L"");
    finfo->set_RowCount(1);
    finfo->set_ColCount(1);
    auto f = io->Mk_LayerFLT32(finfo);
    ASSERT_TRUE(f);
    // A new float layer starts out filled with -999, not 0.
    EXPECT_EQ(f->get_Cell(0, 0), -999.0f);
}

TEST(Session, WithoutDiskServicesRequestsFailCleanly) {
    auto session = qtr::Mk_Session(nullptr, nullptr);
    EXPECT_EQ(session->BatchLiner()->export_Entry(int_info(1, 1)), L""); // no driver id
    EXPECT_EQ(session->BatchLiner()->export_Entry(nullptr), L"");
    // Without disk services a load returns null and a save returns 10, so both failures reach the
    // caller as plain results.
    EXPECT_EQ(session->IO_Services()->Load_LayerINT32(int_info(1, 1)), nullptr);
    EXPECT_EQ(session->IO_Services()->Save_LayerINT32(nullptr, L"x"), 10);
}

TEST(Session, EnginesComeFromTheBuilderOfTheActiveModelsType) {
    auto session = qtr::Mk_Session(nullptr, nullptr);
    EXPECT_EQ(session->EngineFactory()->mk_Engine(), nullptr); // no active model

    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    session->ActiveModel()->set_AM(model);
    EXPECT_NE(session->EngineFactory()->mk_Engine(), nullptr); // a new model is type 1

    // The engine is looked up from the model's current analysis type on each call. Types 0 and 10
    // have no builder and give null, although the same model produced an engine a moment before.
    model->set_IntegerProperty(qtr::ANALYSIS_TYPE, 0);
    EXPECT_EQ(session->EngineFactory()->mk_Engine(), nullptr);
    model->set_IntegerProperty(qtr::ANALYSIS_TYPE, 10);
    EXPECT_EQ(session->EngineFactory()->mk_Engine(), nullptr);
}

TEST(Session, PallettesAreBuiltOnceFromItsOwnDriverRegistry) {
    auto session = qtr::Mk_Session(nullptr, nullptr);
    auto ints = session->IO_Services()->Get_InputPalletteINT32();
    auto floats = session->IO_Services()->Get_InputPalletteFLT32();
    ASSERT_NE(ints, nullptr);
    ASSERT_NE(floats, nullptr);
    EXPECT_EQ(ints->idx_end() - ints->idx_bgn(), 10u);
    EXPECT_EQ(floats->idx_end() - floats->idx_bgn(), 10u);
    // The selection is changed between the two requests, so a rebuilt palette would show up as a
    // lost selection as well as a different pointer.
    ints->Set_SelectionIDX(4);
    auto again = session->IO_Services()->Get_InputPalletteINT32();
    EXPECT_EQ(again, ints);
    EXPECT_EQ(again->Get_SelectionIDX(), 4);
}

TEST(Session, BatchLinesGoThroughItsDriverRegistry) {
    auto session = qtr::Mk_Session(nullptr, nullptr);
    qtr::CBatchEntry entry(L"/data/a.asc, 30, 999, 400, 600, 1, 9999, IDF_ASCII", false);
    auto info = session->BatchLiner()->import_Entry(entry);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_RowCount(), 400);
    EXPECT_EQ(info->get_ColCount(), 600);
    // Import followed by export keeps the fields but normalises the number format: 30 comes back
    // as 30.0000.
    EXPECT_EQ(session->BatchLiner()->export_Entry(info),
              L"/data/a.asc, 30.0000, 999, 400, 600, 1, 9999, IDF_ASCII");

    // Driver keys are matched with their case.
    qtr::CBatchEntry lower(L"/data/a.asc, 30, 999, 400, 600, idf_ascii", false);
    EXPECT_EQ(session->BatchLiner()->import_Entry(lower), nullptr);
}

// Each test gets its own fixture object and so its own empty folder, which means that numbers
// taken in one test never affect another.
class UniqueName : public ::testing::Test {
protected:
    std::wstring dir() const { return qtr::from_path(m_Dir.path()); }
    // The temporary stream closes at the end of the statement, so the file exists when the call
    // returns.
    void touch(fs::path const& p) { std::ofstream(p) << "x"; }
    qtr_test::TempDir m_Dir;
};

TEST_F(UniqueName, ExistingFileNamesItsFolderAndTakenNumbersAreSkipped) {
    touch(m_Dir.path() / "land.asc");
    touch(m_Dir.path() / "~qtr_tmp1B");
    touch(m_Dir.path() / "~qtr_tmp2B");
    auto session = qtr::Mk_Session(nullptr, std::make_shared<FakeServices>());
    // The base path is an existing file, so its folder is searched. Counting starts at 1, and 1
    // and 2 are taken, which gives 3.
    EXPECT_EQ(session->IO_Services()->Mk_UniqueFileName(dir() + L"/land.asc", L"~qtr_tmp%dB"),
              dir() + L"/~qtr_tmp3B");
    EXPECT_FALSE(fs::exists(m_Dir.path() / "~qtr_tmp3B")); // nothing is created
}

TEST_F(UniqueName, FolderOrMissingPathIsTheFolderItself) {
    EXPECT_EQ(qtr::unique_file_name(dir(), L"out_%d.txt"), dir() + L"/out_1.txt");
    // A path that does not exist is treated as a folder name, not as a file whose parent should be
    // used.
    EXPECT_EQ(qtr::unique_file_name(dir() + L"/new", L"out_%d.txt"), dir() + L"/new/out_1.txt");
    fs::create_directory(m_Dir.path() / "sub");
    touch(m_Dir.path() / "sub" / "out_1.txt");
    EXPECT_EQ(qtr::unique_file_name(dir() + L"/sub", L"out_%d.txt"), dir() + L"/sub/out_2.txt");
}

TEST_F(UniqueName, EmptyBaseIsRelativeToTheCurrentFolder) {
    // The current folder belongs to the process, so it is put back before the fixture removes the
    // temporary one. The checks in between are EXPECT, not ASSERT, so a failed one still reaches
    // that restore.
    auto const saved = fs::current_path();
    fs::current_path(m_Dir.path());
    EXPECT_EQ(qtr::unique_file_name(L"", L"~qtr_tmp%dB"), L"~qtr_tmp1B");
    touch("~qtr_tmp1B");
    EXPECT_EQ(qtr::unique_file_name(L"", L"~qtr_tmp%dB"), L"~qtr_tmp2B");
    fs::current_path(saved);
}

TEST_F(UniqueName, NonAsciiNamesAreKeptAsTheyAre) {
    fs::path const folder = qtr::to_path(dir() + L"/Überflutung_森林");
    fs::create_directory(folder);
    touch(folder / "~qtr_tmp1B");
    EXPECT_EQ(qtr::unique_file_name(dir() + L"/Überflutung_森林", L"~qtr_tmp%dB"),
              dir() + L"/Überflutung_森林/~qtr_tmp2B");
}

TEST_F(UniqueName, ANameWhoseExtendedFormExistsIsTaken) {
    // A driver that appends ".tif" on save would land on tiles00001.tif.
    touch(m_Dir.path() / "tiles00001.tif");
    // Without an extension only the bare name counts, so tiles00001 is free. With ".tif", number 1
    // is taken by its extended form and number 2 by its bare form, which leaves 3.
    touch(m_Dir.path() / "tiles00002");
    EXPECT_EQ(qtr::unique_file_name(dir(), L"tiles%05d"), dir() + L"/tiles00001");
    EXPECT_EQ(qtr::unique_file_name(dir(), L"tiles%05d", L".tif"), dir() + L"/tiles00003");
    EXPECT_TRUE(qtr::file_name_taken(dir() + L"/tiles00001", L".tif"));
    EXPECT_TRUE(qtr::file_name_taken(dir() + L"/tiles00002", L".tif"));
    EXPECT_FALSE(qtr::file_name_taken(dir() + L"/tiles00001"));
    EXPECT_FALSE(qtr::file_name_taken(dir() + L"/tiles00003", L".tif"));
}

TEST_F(UniqueName, FileSystemErrorsOtherThanMissingPropagate) {
    // A path through a symlink loop cannot be probed: ELOOP, not "does not exist".
    fs::create_symlink(m_Dir.path() / "loop", m_Dir.path() / "loop");
    // Reading the error as "missing" would hand out a name in a folder that cannot be reached, so
    // the exception has to get through to the caller.
    EXPECT_THROW(qtr::unique_file_name(qtr::from_path(m_Dir.path() / "loop" / "inner"), L"f%d"),
                 fs::filesystem_error);
}

} // namespace
