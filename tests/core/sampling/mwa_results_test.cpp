/*
 * These tests drive moving-window runs over small in-memory grids and check where the rasters go,
 * what they hold and how they are split into batches. Three levels are exercised: the choice of
 * the numbered output folder, the result set that routes single values into rasters, and the
 * engine that runs both from start to end. The result-set tests share a fixture that has already
 * prepared the model and opened a batch. The engine tests read their evidence from the log, the
 * recorded progress messages and the rasters saved by the world's input/output object.
 */
#include "core/engine/progress_reporter.h"
#include "core/metrics/metrics.h"
#include "core/sampling/mwa_engine.h"
#include "core/sampling/mwa_output.h"
#include "core/sampling/mwa_resultset.h"
#include "core/tables/table_class_descriptors.h"

#include "mwa_world.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>

using namespace qtr;
using namespace qtr_test;
namespace fs = std::filesystem;

namespace {

// Keeps a copy of each progress message in order of arrival, then passes the text on to the base
// class so that its own handling still takes place.
class RecordingReporter : public CProgressReporter {
public:
    void set_Message(wchar_t const* text) override {
        messages.emplace_back(text);
        CProgressReporter::set_Message(text);
    }
    std::vector<std::wstring> messages;
};

class RecordingEngine : public CEngine_XMWA {
public:
    RecordingEngine(std::shared_ptr<IModel_CAT> model, int& run_id)
        : CEngine_XMWA(std::move(model), run_id) {
        // The default initialiser of the reporter member has run by the time this body executes,
        // so the engine receives a live object. Doing the same from the base-class initialiser
        // would read the member before it exists.
        m_Reporter = reporter;
    }
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
};

std::vector<std::wstring> processing(std::vector<std::wstring> const& messages) {
    std::vector<std::wstring> out;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test that keeps the order of the messages.
    for (auto const& m : messages)
        if (m.rfind(L"Processing ", 0) == 0)
            out.push_back(m);
    return out;
}

Rows uniform(int rows, int cols, int value) {
    return Rows(static_cast<std::size_t>(rows),
                std::vector<int>(static_cast<std::size_t>(cols), value));
}

// Numbers 1 to 3 are occupied beforehand and each case decides what sits at number 4. Anything
// bearing that name pushes the result to 5. The dangling link is the subtle case: an existence
// check that follows links would report its missing target and wrongly treat 4 as free.
TEST(MwaFolders, TheNextFreeNumberAndWhatCountsAsTaken) {
    struct Case {
        char const* what;
        std::function<void(fs::path const&)> occupy; // the fourth name
        char const* expected;
    } const cases[] = {
        {"a folder", [](fs::path const& p) { fs::create_directory(p); }, "land.tif_mw5"},
        {"a plain file", [](fs::path const& p) { std::ofstream(p) << "x"; }, "land.tif_mw5"},
        {"a dangling link",
         [](fs::path const& p) { fs::create_symlink(p.parent_path() / "gone", p); },
         "land.tif_mw5"},
        {"nothing", [](fs::path const&) {}, "land.tif_mw4"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the folders made by one case from occupying numbers in
        // the next.
        MwaWorld w;
        for (int i = 1; i <= 3; ++i)
            fs::create_directory(w.dir.path() / ("land.tif_mw" + std::to_string(i)));
        c.occupy(w.dir.path() / "land.tif_mw4");
        CResultsetMWA results(w.model);
        ASSERT_TRUE(results.prep_BaseFolder(from_path(w.dir.path() / "land.tif")));
        EXPECT_EQ(results.get_BaseFolder(), from_path(w.dir.path() / c.expected));
        EXPECT_TRUE(fs::is_directory(w.dir.path() / c.expected));
    }
}

// "Survey" keeps its capital because it is an existing parent folder, while "Land.TIF" becomes
// "land.tif_mw1". The "%d" in the second name must come through unchanged, which fails if the path
// is ever used as a format string.
TEST(MwaFolders, OnlyTheNewNameIsLowerCasedAndNothingIsReadAsAFormat) {
    MwaWorld w;
    fs::create_directories(w.dir.path() / "Survey");
    CResultsetMWA results(w.model);
    ASSERT_TRUE(results.prep_BaseFolder(from_path(w.dir.path() / "Survey" / "Land.TIF")));
    EXPECT_EQ(results.get_BaseFolder(), from_path(w.dir.path() / "Survey" / "land.tif_mw1"));
    CResultsetMWA percent(w.model);
    ASSERT_TRUE(percent.prep_BaseFolder(from_path(w.dir.path() / "a%d.tif")));
    EXPECT_EQ(percent.get_BaseFolder(), from_path(w.dir.path() / "a%d.tif_mw1"));
}

TEST(MwaFolders, WithEveryNumberTakenTheRunEndsAsAnUnknownError) {
    MwaWorld w;
    // 9999 is the last number the search may use, so filling 1 to 9999 leaves nothing to pick.
    for (int i = 1; i <= 9999; ++i)
        fs::create_directory(w.dir.path() / ("land.tif_mw" + std::to_string(i)));
    CResultsetMWA results(w.model);
    EXPECT_FALSE(results.prep_BaseFolder(from_path(w.dir.path() / "land.tif")));
    EXPECT_EQ(results.get_BaseFolder(), L"");
    // The same exhausted folder is now met by a whole run, which must stop with a logged message,
    // save no raster and not move on to a fifth digit.
    w.grid("land.tif", uniform(5, 5, 1));
    w.select({cPLAND, lSHDI});
    CEngine_XMWA engine(w.model, w.run_counter);
    engine.Proceed();
    EXPECT_TRUE(w.logs.log->has(L"Unknown error encountered. Model execution halted."));
    EXPECT_FALSE(fs::exists(w.dir.path() / "land.tif_mw10000"));
    EXPECT_TRUE(w.io->saved.empty());
}

TEST(MwaOutputs, NamedByCaptionAndClassInTheNumberedFolder) {
    for (char const* folder : {"plain", "Pr\xc3\xa9s"}) {
        SCOPED_TRACE(folder);
        MwaWorld w;
        fs::create_directories(w.dir.path() / folder);
        std::string const grid = std::string(folder) + "/Land.tif";
        w.grid(grid, {{3, 3, 12, 12}, {3, 12, 12, 3}, {12, 3, 3, 3}});
        w.select({cPLAND, lSHDI});
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.Proceed();
        std::string const out = std::string(folder) + "/land.tif_mw1";
        EXPECT_TRUE(fs::is_directory(w.dir.path() / out));
        EXPECT_TRUE(w.logs.log->has(L"Target folder for MWA output file: " +
                                    from_path(w.dir.path() / out)));
        // One batch, whose rasters are written side by side.
        std::vector<std::wstring> saved = w.io->save_order;
        // Sorting makes the comparison independent of write order. It compares text, not numbers,
        // so "pland_12.tif" comes before "pland_3.tif".
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved,
                  (std::vector<std::wstring>{w.out(out, "pland_12.tif"), w.out(out, "pland_3.tif"),
                                             w.out(out, "shdi.tif")}));
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
        // A second run never touches the first one's rasters.
        engine.Proceed();
        // The first run left "land.tif_mw1" behind, so running the same engine again has to settle
        // on number 2.
        EXPECT_TRUE(w.io->saved.count(w.out(std::string(folder) + "/land.tif_mw2", "shdi.tif")));
    }
}

// A primed result set over a 3 x 3 grid of classes 1 and 2 with cPLAND and lSHDI.
struct PrimedSet {
    // The order matters: the grid and the metric selection must exist before the model is prepared
    // for the layer, and the batch is primed and started before a target cell is set.
    explicit PrimedSet(MwaWorld& w) {
        w.grid("r.tif", {{1, 1, 2}, {1, 2, 2}, {2, 2, 2}});
        w.select({cPLAND, lSHDI});
        auto info = w.model->get_GrdBatch()->get_Layer(0);
        layer = w.io->Load_LayerINT32(info);
        w.model->Prepare(layer);
        results = std::make_shared<CResultsetMWA>(w.model);
        results->prime_Batch(layer, CBatchSizer(3, 3, 3, 3), true, true);
        results->start_Batch();
        auto const table = w.model->ClassDescriptors();
        // Results are addressed by a class's index in the descriptor table, not by its value in
        // the grid, so the index of class 1 is looked up here.
        one = table->by_id(1)->get_IDX();
        results->set_TargetCell(2, 2);
    }
    std::shared_ptr<ILayer_INT32> layer;
    std::shared_ptr<CResultsetMWA> results;
    int one = 0;
};

// A cell that received no real value reads -999, so each case states both what arrives and what
// must not.
TEST(MwaResultset, RoutesRealValuesToTheTargetCellOfTheirRaster) {
    struct Case {
        char const* what;
        std::function<void(IResultSink&, int one)> write;
        float pland_1;
        float shdi;
    } const cases[] = {
        {"one value each",
         [](IResultSink& s, int one) {
             s.add_res_dbl(one, -1, cPLAND, 40.0);
             s.add_res_dbl(-1, -1, lSHDI, 0.5);
         },
         40.0f, 0.5f},
        {"the later value wins",
         [](IResultSink& s, int one) {
             s.add_res_dbl(one, -1, cPLAND, 40.0);
             s.add_res_dbl(one, -1, cPLAND, 60.0);
         },
         60.0f, -999.0f},
        {"a catalogue index routes like the identifier",
         [](IResultSink& s, int) { s.add_res_dbl(-1, -1, lSHDI - 10000, 0.25); }, -999.0f, 0.25f},
        {"integer, text and empty values",
         [](IResultSink& s, int one) {
             // Only the real-valued call may reach a raster; these integer, text and empty results
             // leave both cells at -999.
             s.add_res_int(one, -1, cPLAND, 7);
             s.add_res_str(one, -1, cPLAND, L"7");
             s.add_res_str(-1, -1, lSHDI, 3);
             s.add_res_nop(-1, -1, lSHDI);
         },
         -999.0f, -999.0f},
        {"a metric or class without an output",
         [](IResultSink& s, int one) {
             // Four ways to miss: an unselected metric, an unknown class index, a landscape metric
             // given a class, and a class metric given none (-1).
             s.add_res_dbl(one, -1, cCA, 1.0);
             s.add_res_dbl(99, -1, cPLAND, 1.0);
             s.add_res_dbl(one, -1, lSHDI, 1.0);
             s.add_res_dbl(-1, -1, cPLAND, 1.0);
         },
         -999.0f, -999.0f},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        MwaWorld w;
        PrimedSet p(w);
        c.write(*p.results, p.one);
        // The rasters are looked up only after the flush, which must leave nothing unwritten.
        p.results->flush_Batch();
        EXPECT_EQ(p.results->get_BatchUnwritten(), 0);
        // Target (2, 2) in framed coordinates is the user cell (1, 1).
        EXPECT_EQ(w.raster("r.tif_mw1", "pland_1.tif").at(1, 1), c.pland_1);
        EXPECT_EQ(w.raster("r.tif_mw1", "shdi.tif").at(1, 1), c.shdi);
        EXPECT_EQ(w.raster("r.tif_mw1", "shdi.tif").at(0, 0), -999.0f);
    }
}

// The exception is a plain character pointer, so a handler for std::exception would not catch it.
TEST(MwaResultset, ABadMetricNumberIsRefusedAsABareText) {
    MwaWorld w;
    PrimedSet p(w);
    EXPECT_THROW(p.results->add_res_dbl(-1, -1, 20000, 1.0), char const*);
}

// 25 classes and 10 class-level metrics give 250 outputs.
std::pair<std::uint64_t, std::uint64_t> hundred_Rasters() {
    // A 100 x 100 landscape counts 39 KiB: free = 2 x 39 + 100 x 39 KiB.
    return {std::uint64_t(1) << 30, std::uint64_t(3978) * 1024};
}

TEST(MwaEngine, PassesHoldBatchesOfTheSizersAnswer) {
    MwaWorld w;
    Rows rows(100, std::vector<int>(100));
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            rows[r][c] = 1 + (r / 4 * 7 + c / 3) % 25;
    // Blocks are 4 rows high and 3 columns wide, with classes 1 to 25. Each row has 34 column
    // blocks, so every class occurs.
    w.grid("big.tif", rows);
    w.model->set_OptionStatus(DO_XMWA_LANDS_LEVEL_STATS, false);
    w.select({cCA, cPLAND, cNP, cPD, cLPI, cTE, cED, cLSI, cPLADJ, cAI});
    set_MemInfoSource(&hundred_Rasters);
    RecordingEngine engine(w.model, w.run_counter);
    engine.Proceed();
    // A 3 x 3 window fits at 98 x 98 = 9604 positions. With 100 outputs per batch, 250 outputs
    // take three passes of 100, 100 and 50.
    EXPECT_EQ(processing(engine.reporter->messages),
              (std::vector<std::wstring>{L"Processing 9604 windows (pass 1 of 3).",
                                         L"Processing 9604 windows (pass 2 of 3).",
                                         L"Processing 9604 windows (pass 3 of 3)."}));
    EXPECT_TRUE(w.logs.log->has(L"Number of outputs per batch: 100"));
    // The sizes the user knows, without the layers' frames.
    EXPECT_TRUE(w.logs.log->has(L"Landscape size: 100 rows, 100 columns (39k)"));
    EXPECT_TRUE(w.logs.log->has(L"Window size: 3 rows, 3 columns (0k)"));
    ASSERT_EQ(w.io->save_order.size(), 250u);
    // Batches follow the output list: metric by metric, class by class within one. The
    // rasters of a batch are written side by side, in no set order.
    auto batch_of = [&](std::string const& name) {
        auto const& order = w.io->save_order;
        auto const at = std::find(order.begin(), order.end(), w.out("big.tif_mw1", name));
        // Integer division turns the save position into a batch number: "pd_25.tif" is among
        // positions 0 to 99 and gives 0, "lpi_1.tif" among 100 to 199 gives 1. A raster that was
        // not saved gives -1.
        return at == order.end() ? -1 : static_cast<int>(at - order.begin()) / 100;
    };
    EXPECT_EQ(batch_of("ca_1.tif"), 0);
    EXPECT_EQ(batch_of("pd_25.tif"), 0);
    EXPECT_EQ(batch_of("lpi_1.tif"), 1);
    EXPECT_EQ(batch_of("lsi_25.tif"), 1);
    EXPECT_EQ(batch_of("pladj_1.tif"), 2);
    EXPECT_EQ(batch_of("ai_25.tif"), 2);
    // The rasters of the first batch are handed on, never made again.
    EXPECT_EQ(w.io->rasters_made, 100);
    // Every batch holds values, not only the first.
    EXPECT_EQ(w.raster("big.tif_mw1", "ai_25.tif").at(0, 0), -999.0f);
    // The window centred here covers rows and columns 0 to 2, all of class 1, so the area is nine
    // cells of 0.01. The corner cell (0, 0) has no complete window and stays at -999.
    EXPECT_EQ(w.raster("big.tif_mw1", "ca_1.tif").at(1, 1), 0.09f);
    EXPECT_NE(w.raster("big.tif_mw1", "lpi_1.tif").at(1, 1), -999.0f);
}

// With landscape metrics switched off and the one selected class metric unusable in a window, the
// output list is empty, and the run halts with the memory message.
TEST(MwaEngine, NoOutputRegisteredEndsInTheSizersMessage) {
    MwaWorld w;
    w.grid("none.tif", uniform(5, 5, 1));
    w.model->set_OptionStatus(DO_XMWA_LANDS_LEVEL_STATS, false);
    w.select({cLID}); // not computable in a window
    CEngine_XMWA engine(w.model, w.run_counter);
    engine.Proceed();
    EXPECT_TRUE(w.logs.log->has(
        L"[Not enough memory for the Moving Windows analysis.]. Model execution halted."));
    EXPECT_TRUE(w.io->saved.empty());
    // The halted run leaves no empty numbered folder behind.
    EXPECT_FALSE(fs::exists(w.dir.path() / "none.tif_mw1"));
}

} // namespace
