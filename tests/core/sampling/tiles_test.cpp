/*
 * Checks how a landscape is cut into square tiles, how the grid of tile ids gets a free file name,
 * and how the engine analyses tile by tile. The partitioner tests draw parts with get_Next until
 * it returns null, then save the id grid and read it back from the saves recorded in w.io. The
 * claim tests work in a real scratch folder, because a name is held by a file created under it.
 * The engine tests set rows, cell size and properties, then the batch, and call Proceed last;
 * messages, result sets, log lines and saves are compared afterwards.
 */
#include "core/engine/resultset_std.h"
#include "core/model/model_ids.h"
#include "core/sampling/partition.h"
#include "core/sampling/tiles_engine.h"
#include "core/sampling/tiles_partitioner.h"
#include "core/services/wide_narrow.h"

#include "core/services/layer_fixtures.h"
#include "sampling_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace qtr;
using qtr_test::SamplingWorld;
using qtr_test::sources;
using Grid = std::vector<std::vector<int>>;

namespace {

namespace fs = std::filesystem;

Grid filled(int rows, int cols, int value) {
    return Grid(static_cast<std::size_t>(rows),
                std::vector<int>(static_cast<std::size_t>(cols), value));
}

// The unnamed stream is closed at the end of the statement, so the file is on disk when the
// function returns.
void touch(fs::path const& p) {
    std::ofstream(p) << "x";
}

// The tile-id grid as saved: raw cells of the user area, row by row.
Grid saved_ids(ILayer_INT32 const& layer) {
    return qtr_test::stored(layer);
}

std::vector<int> const xuni_levels{DO_XUNI_PATCH_LEVEL_STATS, DO_XUNI_CLASS_LEVEL_STATS,
                                   DO_XUNI_LANDS_LEVEL_STATS};

struct TileWorld : SamplingWorld {
    TileWorld() : SamplingWorld(ANALYSIS_XUNI, xuni_levels) {
        // At 100 percent even a tile of pure background is within the limit, so an engine test
        // that sets no limit of its own loses no tile to it.
        model->set_DoubleProperty(BORDER_PERCENT_XUNI, 100.0);
    }
    // A landscape whose external name lies in the scratch folder, so that the id grid's
    // free-name search looks there.
    std::shared_ptr<ILayer_INT32> landscape(Grid const& rows) {
        auto layer = qtr_test::int_layer(rows);
        layer->get_LayerINFO()->set_NameEXTERNAL(from_path(dir.path() / "land").c_str());
        return layer;
    }
    // The tests expect numbering to start at tiles00001, which holds only while no earlier case
    // has left an id grid in this folder.
    qtr_test::TempDir dir;
};

// Side 3 goes three times into 10 rows and twice into 7 columns, which gives 6 tiles; row 10 and
// column 7 stay uncovered.
TEST(TilePartitioner, LayoutRowByRowWithUncoveredStripsInTheIdGrid) {
    TileWorld w;
    auto land = w.landscape(filled(10, 7, 5));
    CLayerPartitioner_XUNI p(land, 3, 100.0);
    ASSERT_EQ(p.get_TileCOUNT(), 6);
    // Corners count from 1. Tile 3 starts the second tile row, so its corner is row 1 + 3 = 4,
    // column 1.
    struct {
        int id, row, col;
    } const want[] = {{1, 1, 1}, {2, 1, 4}, {3, 4, 1}, {4, 4, 4}, {5, 7, 1}, {6, 7, 4}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.get_Tiles()[i].id, want[i].id);
        EXPECT_EQ(p.get_Tiles()[i].row, want[i].row);
        EXPECT_EQ(p.get_Tiles()[i].col, want[i].col);
    }
    // The current index is -1 until the first get_Next, then runs one behind the tile id, from 0
    // to 5.
    EXPECT_EQ(p.get_TileCURRENT(), -1);
    for (int id = 1; id <= 6; ++id) {
        auto part = p.get_Next();
        ASSERT_TRUE(part && part->is_Valid());
        EXPECT_EQ(part->get_ID(), id);
        EXPECT_EQ(p.get_TileCURRENT(), id - 1);
        auto tile = part->as_Layer();
        // The end row is one past the last row of the tile, so the difference is the side itself.
        EXPECT_EQ(tile->usr_row_end() - tile->usr_row_bgn(), 3);
        EXPECT_EQ(tile->get_Census()->cell_count(), 9u);
    }
    EXPECT_EQ(p.get_Next(), nullptr);
    // A second call past the end must give null again, not start over or run beyond the last tile.
    EXPECT_EQ(p.get_Next(), nullptr);

    p.save_TileLayer(0);
    ASSERT_EQ(w.io->saved_layers.size(), 1u);
    EXPECT_EQ(w.io->saved.at(0), from_path(w.dir.path() / "tiles00001"));
    Grid const ids = saved_ids(*w.io->saved_layers[0]);
    // Cells outside the tiles keep -1. Inside, integer division finds the tile: r = 4, c = 5 gives
    // (4 / 3) * 2 + 5 / 3 + 1 = 2 + 1 + 1 = 4.
    Grid expected(10, std::vector<int>(7, -1));
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 6; ++c)
            expected[r][c] = (r / 3) * 2 + c / 3 + 1;
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(land->get_Cell(0, 0), -1); // the frame is blanked as well
    EXPECT_TRUE(
        w.logs.log->has(L"Tile ID file saved as: " + from_path(w.dir.path() / "tiles00001")));
}

// The tile count is the whole number of sides that fit down times the number that fit across: 9
// rows and 12 columns at side 5 give 1 * 2 = 2. A side of zero or less must give an empty layout
// and not a division by zero.
TEST(TilePartitioner, TilesThatDoNotFitFormNoRowOrNoLayout) {
    const struct {
        const char* name;
        int rows, cols, side, tiles;
    } cases[] = {
        {"nine rows, side 5: one tile row", 9, 12, 5, 2},
        {"side larger than the area", 4, 4, 5, 0},
        {"side 0", 4, 4, 0, 0},
        {"negative side", 4, 4, -3, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TileWorld w;
        auto land = w.landscape(filled(c.rows, c.cols, 5));
        CLayerPartitioner_XUNI p(land, c.side, 100.0);
        EXPECT_EQ(p.get_TileCOUNT(), c.tiles);
        int handed = 0;
        while (p.get_Next())
            ++handed;
        EXPECT_EQ(handed, c.tiles);
        p.save_TileLayer(0);
        // An id grid is saved even when there are no tiles; it then holds -1 throughout.
        Grid const ids = saved_ids(*w.io->saved_layers.at(0));
        int marked = 0;
        for (auto const& row : ids)
            for (int v : row)
                marked += v != -1;
        // The first case marks 2 * 5 * 5 = 50 cells. In the others the zero tile count makes the
        // product 0, whatever the side.
        EXPECT_EQ(marked, c.tiles * c.side * c.side);
        if (c.tiles == 2) {
            EXPECT_EQ(ids[5], std::vector<int>(12, -1)); // rows 6 to 9 belong to no tile
        }
    }
}

TEST(TilePartitioner, BackgroundShareAtTheLimitIsValidOneCellMoreIsNot) {
    // One 3 x 3 tile; each background cell is 1/9 of it.
    const struct {
        int background_cells;
        // In percent. It is written as 100.0 / 9.0 because a shortened 11.11 would lie below the
        // share of one cell and turn the tile at the limit invalid.
        double limit;
        bool valid;
    } cases[] = {
        {0, 0.0, true},          {1, 0.0, false},  {1, 100.0 / 9.0, true},
        {2, 100.0 / 9.0, false}, {9, 100.0, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.background_cells);
        Grid g = filled(3, 3, 5);
        // Negative cells count as background here. They are placed row by row: k = 4 goes to row 4
        // / 3 = 1, column 4 % 3 = 1.
        for (int k = 0; k < c.background_cells; ++k)
            g[k / 3][k % 3] = -5;
        TileWorld w;
        CLayerPartitioner_XUNI p(w.landscape(g), 3, c.limit);
        auto part = p.get_Next();
        // A tile over the limit is still handed out, with id -1 and no layer. Null therefore means
        // only that the tiles are used up, and a caller must test is_Valid before using the layer.
        ASSERT_TRUE(part);
        EXPECT_EQ(part->is_Valid(), c.valid);
        EXPECT_EQ(part->get_ID(), c.valid ? 1 : -1);
        EXPECT_EQ(part->as_Layer() != nullptr, c.valid);
    }
}

TEST(TilePartitioner, TileLayersAreNamedWithAtLeastFourDigits) {
    TileWorld w;
    // Side 1 on a single row makes each cell a tile, the cheapest way to reach a five-digit id.
    // Four digits is a minimum width: 7 is padded to 0007, while 12345 is not cut.
    CLayerPartitioner_XUNI p(w.landscape(filled(1, 12345, 5)), 1, 100.0);
    std::vector<std::wstring> names;
    while (auto part = p.get_Next())
        names.push_back(part->as_Layer()->get_LayerINFO()->get_NameEXTERNAL());
    ASSERT_EQ(names.size(), 12345u);
    EXPECT_EQ(names[6], L"tile_0007");
    EXPECT_EQ(names.back(), L"tile_12345");
}

TEST(TilePartitioner, ATileLayerThatCannotBeMadeIsNeverUsed) {
    TileWorld w;
    auto land = w.landscape(filled(3, 3, 5));
    // A description whose no-data and background agree makes no layer.
    land->get_LayerINFO()->set_BackgroundValue(land->get_LayerINFO()->get_NoDataValue());
    CLayerPartitioner_XUNI p(land, 3, 100.0);
    // Construction succeeds and the failure comes out of get_Next. It has to be an exception,
    // since a loop would take null for the normal end of the tiles.
    EXPECT_THROW(p.get_Next(), std::bad_alloc);
}

TEST(IdGridPath, ANameTakenBareOrWithTheDriversExtensionIsSkippedAndTheClaimHoldsIt) {
    // A named string, because the cases keep only the pointer from c_str() and the text must
    // outlive them.
    std::wstring const geotiff = L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D";
    const struct {
        const char* name;
        const wchar_t* landscape;
        const wchar_t* extension;
        const wchar_t* driver;
        std::vector<const char*> present;
        const char* want;
        const char* next;
    } cases[] = {
        {"GeoTIFF beside tiles00001.tif",
         L"land.tif",
         L".tif",
         L"",
         {"land.tif", "tiles00001.tif"},
         "tiles00002.tif",
         "tiles00003.tif"},
        {"landscape named tiles00001.tif",
         L"tiles00001.tif",
         L".tif",
         L"",
         {"tiles00001.tif"},
         "tiles00002.tif",
         "tiles00003.tif"},
        {"ASCII beside tiles00001",
         L"land.asc",
         L"",
         L"",
         {"land.asc", "tiles00001"},
         "tiles00002",
         "tiles00003"},
        {"bare name taken beside GeoTIFF",
         L"land.tif",
         L".tif",
         L"",
         {"land.tif", "tiles00001"},
         "tiles00002.tif",
         "tiles00003.tif"},
        // A grid of the model's own batch has no extension in its description.
        {"model batch: the driver's extension",
         L"land.tif",
         L"",
         geotiff.c_str(),
         {"land.tif", "tiles00001.tif"},
         "tiles00002.tif",
         "tiles00003.tif"},
        {"nothing there",
         L"land.tif",
         L".tif",
         L"",
         {"land.tif"},
         "tiles00001.tif",
         "tiles00002.tif"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        qtr_test::TempDir dir;
        for (auto const* f : c.present)
            touch(dir.path() / f);
        CLayer_INFO<int> info(c.driver, L"GDAL");
        info.set_NameEXTERNAL(from_path(dir.path() / c.landscape).c_str());
        info.set_FileEXT(c.extension);
        // The first claim must both return the free name and create the file, so that the name is
        // taken before any grid is written.
        EXPECT_EQ(Claim_IdGridPath(info, L"tiles%05d"), from_path(dir.path() / c.want));
        EXPECT_TRUE(fs::exists(dir.path() / c.want));
        // The same call again has to step over the file just claimed: after tiles00001.tif comes
        // tiles00002.tif, with nothing else changed in the folder.
        EXPECT_EQ(Claim_IdGridPath(info, L"tiles%05d"), from_path(dir.path() / c.next));
    }
}

TEST(IdGridPath, ParallelClaimsNeverShareAName) {
    qtr_test::TempDir dir;
    CLayer_INFO<int> info(L"", L"GDAL");
    info.set_NameEXTERNAL(from_path(dir.path() / "land.tif").c_str());
    info.set_FileEXT(L".tif");
    // Sized before the threads start, so that each thread writes its own element and the vector
    // never moves; no lock is needed for the results.
    std::vector<std::wstring> claimed(16);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < claimed.size(); ++i)
        threads.emplace_back([&, i] { claimed[i] = Claim_IdGridPath(info, L"points%05d"); });
    // The names may be read only after every thread has ended.
    for (auto& t : threads)
        t.join();
    std::sort(claimed.begin(), claimed.end());
    // Equal names are neighbours once sorted, so one pass finds a duplicate.
    EXPECT_EQ(std::adjacent_find(claimed.begin(), claimed.end()), claimed.end());
    // Zero padding makes text order match number order. Sixteen different names ending at 00016
    // also show that no number was skipped.
    EXPECT_EQ(claimed.back(), from_path(dir.path() / "points00016.tif"));
}

TEST(IdGridPath, AFolderThatRefusesTheClaimWritesNoGrid) {
    TileWorld w;
    // This folder is never created, so the claim cannot make its file.
    fs::path const gone = w.dir.path() / "gone";
    auto land = w.landscape(filled(3, 3, 5));
    land->get_LayerINFO()->set_NameEXTERNAL(from_path(gone / "land.tif").c_str());
    CLayerPartitioner_XUNI p(land, 3, 100.0);
    while (p.get_Next()) {
    }
    p.save_TileLayer(0);
    // The failed claim must stop the work before the save call, so not even an attempt is
    // recorded.
    EXPECT_TRUE(w.io->saved.empty());
    EXPECT_TRUE(w.logs.log->has(L"Error(s) encountered while trying to create output tile grid."));
    // The name tried has no .tif although the landscape's name has one: the extension comes from
    // the layer description or its driver, not from the external name.
    EXPECT_TRUE(w.logs.log->has(from_path(gone / "tiles00001") + L": No such file or directory"));
}

TEST(IdGridPath, AFailedSaveGivesTheClaimedNameBack) {
    TileWorld w;
    w.io->save_result = 10;
    auto land = w.landscape(filled(3, 3, 5));
    CLayerPartitioner_XUNI p(land, 3, 100.0);
    while (p.get_Next()) {
    }
    p.save_TileLayer(0);
    // The failed save is recorded too, which supplies the name to look for. The claim had put a
    // file there, and leaving it would block that number for later runs.
    ASSERT_EQ(w.io->saved.size(), 1u);
    EXPECT_FALSE(fs::exists(to_path(w.io->saved[0])));
    EXPECT_TRUE(w.logs.log->has(L"Failed to save Tile ID file as: " + w.io->saved[0]));
}

TEST(EngineXUNI, SixTilesGiveSixProgressMessagesResultSetsAndTheSummary) {
    TileWorld w;
    w.io->rows = filled(10, 7, 5);
    // This cell is in row 10, column 7, outside the 9 by 6 cells that the tiles cover, so no tile
    // contains class 7.
    w.io->rows[9][6] = 7;
    w.io->cell_size = 30.0;
    w.model->set_IntegerProperty(TILE_SIZE_XUNI, 100); // 3.33 cells: side 3
    w.batch({from_path(w.dir.path() / "land.tif")});
    qtr_test::Watched<CEngine_XUNI> engine(w.model, w.run_counter);
    auto const sets = engine.Proceed();
    std::vector<std::wstring> tiles, names;
    for (int id = 1; id <= 6; ++id) {
        tiles.push_back(L"Processing tile " + std::to_wstring(id) + L" of 6.");
        names.push_back(L"tile_000" + std::to_wstring(id));
    }
    std::vector<std::wstring> progress;
    // Searching backwards from position 0 can match only at the start, so this keeps messages with
    // that prefix and drops the engine's other ones.
    for (auto const& m : engine.reporter->messages)
        if (m.rfind(L"Processing tile", 0) == 0)
            progress.push_back(m);
    EXPECT_EQ(progress, tiles);
    EXPECT_EQ(sources(sets), names);
    EXPECT_TRUE(w.logs.log->has(
        L"SUMMARY: 6 total number of tiles, 6 valid tiles processed, and 0 skipped."));
    ASSERT_EQ(w.io->saved.size(), 1u);
    EXPECT_EQ(w.io->saved[0], from_path(w.dir.path() / "tiles00001"));
    EXPECT_FALSE(
        w.logs.log->has(L"Analysis failed for file: " + from_path(w.dir.path() / "land.tif")));
}

TEST(EngineXUNI, InvalidAndEmptyTilesAreSkipped) {
    // Limit 0: tile 2 holds one background cell and gets no message; tile 3 is all
    // background under a limit of 100 in the second case.
    const struct {
        const char* name;
        double limit;
        // Ids of the tiles announced. This can be longer than the list of sets: with limit 100,
        // tile 3 is valid and announced but has no landscape to analyse, so it gives no set and
        // counts as skipped.
        std::vector<int> messages;
        std::vector<std::wstring> sets;
        const wchar_t* summary;
    } cases[] = {
        {"limit 0",
         0.0,
         {1, 3},
         {L"tile_0001", L"tile_0003"},
         L"SUMMARY: 3 total number of tiles, 2 valid tiles processed, and 1 skipped."},
        {"limit 100",
         100.0,
         {1, 2, 3},
         {L"tile_0001", L"tile_0002"},
         L"SUMMARY: 3 total number of tiles, 2 valid tiles processed, and 1 skipped."},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TileWorld w;
        w.model->set_DoubleProperty(BORDER_PERCENT_XUNI, c.limit);
        w.io->cell_size = 10.0;
        // 20 m on 10 m cells gives side 2, so the 2 by 6 grid makes three tiles side by side.
        w.model->set_IntegerProperty(TILE_SIZE_XUNI, 20);
        Grid g = filled(2, 6, 5);
        // First cell of tile 2, a background share of 1 in 4: too much for limit 0, allowed under
        // limit 100.
        g[0][2] = -5;
        if (c.limit == 100.0)
            g[0][4] = g[0][5] = g[1][4] = g[1][5] = -5;
        w.io->rows = g;
        w.batch({from_path(w.dir.path() / "land.tif")});
        qtr_test::Watched<CEngine_XUNI> engine(w.model, w.run_counter);
        auto const sets = engine.Proceed();
        std::vector<std::wstring> want;
        for (int id : c.messages)
            want.push_back(L"Processing tile " + std::to_wstring(id) + L" of 3.");
        std::vector<std::wstring> progress;
        for (auto const& m : engine.reporter->messages)
            if (m.rfind(L"Processing tile", 0) == 0)
                progress.push_back(m);
        EXPECT_EQ(progress, want);
        EXPECT_EQ(sources(sets), c.sets);
        EXPECT_TRUE(w.logs.log->has(c.summary));
    }
}

// Asks for a cancel right after the given progress message, as a user pressing Cancel
// while that tile is analysed.
class CancelAfter : public qtr_test::RecordingReporter {
public:
    explicit CancelAfter(std::wstring text) : m_Text(std::move(text)) {}
    void set_Message(wchar_t const* text) override {
        // The base class records the message first, so the one that triggers the cancel is kept as
        // well.
        RecordingReporter::set_Message(text);
        // Compares the text itself, not the pointers, because m_Text is a string object.
        if (m_Text == text)
            set_Status(ENGINE_CANCEL_REQUESTED);
    }

private:
    std::wstring m_Text;
};

TEST(EngineXUNI, CancelDuringATileKeepsEarlierTilesAndWritesNoIdGrid) {
    TileWorld w;
    w.io->rows = filled(10, 7, 5);
    // With the 30 m cells set by SamplingWorld this is side 3, hence the six tiles named in the
    // message below.
    w.model->set_IntegerProperty(TILE_SIZE_XUNI, 90);
    w.batch({from_path(w.dir.path() / "land.tif")});
    qtr_test::Watched<CEngine_XUNI> engine(w.model, w.run_counter);
    engine.set_Reporter(std::make_shared<CancelAfter>(L"Processing tile 3 of 6."));
    auto const sets = engine.Proceed();
    // The cancel arrives when tile 3 is announced, yet its set is present: the tile in hand is
    // finished, and tiles 4 to 6 are not begun.
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{L"tile_0001", L"tile_0002", L"tile_0003"}));
    EXPECT_TRUE(w.logs.log->has(L"Model execution cancelled by user."));
    EXPECT_TRUE(w.io->saved.empty());
}

TEST(EngineXUNI, AGridOnWhichNoTileIsAnalysedFails) {
    const struct {
        const char* name;
        int tile_size;
        double limit;
        int background; // cells of the first row that are background
        std::vector<std::wstring> lines;
        // The first two cases fail before any tile exists and save nothing. In the third the
        // layout was made, so its id grid is saved although both tiles were skipped.
        std::size_t id_grids;
    } cases[] = {
        {"tile size below the cell size",
         5,
         100.0,
         0,
         {L"The tile size TILE_SIZE_XUNI (5 m) is smaller than the cell size (10 m): no tile can "
          L"be formed."},
         0},
        {"side larger than the area",
         2000000000,
         100.0,
         0,
         {L"A tile of 200000000 cells across (TILE_SIZE_XUNI = 2000000000 m) is larger than the "
          L"landscape (2 rows, 4 columns): no tile fits."},
         0},
        {"every tile above the limit",
         20,
         0.0,
         4,
         {L"SUMMARY: 2 total number of tiles, 0 valid tiles processed, and 2 skipped.",
          L"No tile was analysed: each held more background than BORDER_PERCENT_XUNI (0 %) "
          L"allows, or no landscape."},
         1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TileWorld w;
        w.io->rows = filled(2, 4, 5);
        // Four cells fill the first row, so each 2 by 2 tile is half background, above the limit
        // of 0.
        for (int k = 0; k < c.background; ++k)
            w.io->rows[0][k] = -5;
        w.io->cell_size = 10.0;
        w.model->set_IntegerProperty(TILE_SIZE_XUNI, c.tile_size);
        w.model->set_DoubleProperty(BORDER_PERCENT_XUNI, c.limit);
        std::wstring const land = from_path(w.dir.path() / "land.tif");
        w.batch({land});
        CEngine_XUNI engine(w.model, w.run_counter);
        EXPECT_TRUE(engine.Proceed().empty());
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 0);
        auto const texts = w.logs.log->texts();
        std::vector<std::wstring> want = c.lines;
        want.push_back(L"Analysis failed for file: " + land);
        // Keeps only the expected lines in the order logged. Other log lines are ignored, but a
        // missing, repeated or misplaced one fails the comparison, and the failure line must come
        // last.
        std::vector<std::wstring> got;
        for (auto const& t : texts)
            if (std::find(want.begin(), want.end(), t) != want.end())
                got.push_back(t);
        EXPECT_EQ(got, want);
        EXPECT_EQ(w.io->saved_layers.size(), c.id_grids);
    }
}

} // namespace
