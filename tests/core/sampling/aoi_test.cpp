/*
 * Checks how a grid of tile ids is cut into areas, how the cells of those areas are kept in a
 * private temporary file, and how the user-tile engine turns tiles into result sets. The scanner
 * returns a group, the group hands out patches by index, and a patch replays its cells from the
 * group's file into a visitor. The engine tests build a world with one landscape and one tile
 * grid, set properties and grid contents, and only then construct the engine and call Proceed.
 * They cover both roads, which must agree in results, messages and written files.
 */
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"
#include "core/metrics/metrics.h"
#include "core/model/model_ids.h"
#include "core/sampling/aoi.h"
#include "core/sampling/aoi_engine.h"
#include "core/sampling/partition.h"
#include "core/services/check_map.h"
#include "core/services/wide_narrow.h"

#include "core/services/layer_fixtures.h"
#include "sampling_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace qtr;
using qtr_test::SamplingWorld;
using qtr_test::sources;
using Grid = std::vector<std::vector<int>>;

namespace {

namespace fs = std::filesystem;

// Rows and columns count from 1 here, as the replays deliver them: the top left cell of a grid is
// {1, 1}.
struct Cell {
    int row, col;
    bool operator==(Cell const& o) const { return row == o.row && col == o.col; }
};

// Keeps the cells in the order of the calls, so a test can check the replay order as well as the
// set of cells.
struct Recorder : CCell_Visitor {
    void apply(int row, int col) override { cells.push_back({row, col}); }
    std::vector<Cell> cells;
};

// Starts with an empty recorder on each call, so two replays of one patch can be compared
// directly.
std::vector<Cell> replay(IAOI_Patch& patch) {
    Recorder r;
    patch.each_cell(r);
    return r.cells;
}

// Returns the keys in the container's own order without sorting them, so the comparison with an
// ascending list also tests that order.
std::vector<int> ids_of(IAOI_Group& group) {
    std::vector<int> out;
    for (auto const& entry : group.get_PatchCLASSES())
        out.push_back(entry.first);
    return out;
}

// Sets TMPDIR for the life of the object.
struct TmpDirGuard {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable changes.
    explicit TmpDirGuard(std::string const& value) {
        if (char const* old = std::getenv("TMPDIR"))
            saved = old, had = true;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    // A variable that was not set before is removed again; setting it to an empty string would
    // leave a different environment for the tests that follow.
    ~TmpDirGuard() {
        if (had)
            ::setenv("TMPDIR", saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    std::string saved;
    // Tells a variable that was set but empty from one that was not set at all; the saved string
    // is empty in both cases.
    bool had = false;
};

TEST(AOIScanner, AreasAreEightConnectedAndGroupedByAscendingId) {
    const struct {
        const char* name;
        Grid grid;
        std::vector<int> ids;
        // Runs parallel to ids: the entry at position i is the number of separate areas found for
        // ids[i].
        std::vector<std::size_t> areas_per_id;
    } cases[] = {
        {"diagonal blocks of 5 are one area",
         {{5, 5, -1, -1}, {5, 5, -1, -1}, {-1, -1, 5, 5}, {-1, -1, 5, 5}},
         {5},
         {1}},
        {"blocks of 5 apart are two areas", {{5, 5, -1, 5}, {5, 5, -1, 5}}, {5}, {2}},
        {"ids listed ascending", {{7, 7, 2}, {12, 12, 2}}, {2, 7, 12}, {1, 1, 1}},
        // 999 is the background value and 9999 no-data of the grid's description.
        {"background and no-data are no tile", {{999, 9999, 4}, {999, 999, 4}}, {4}, {1}},
        {"no tile id at all", {{-3, 999}, {9999, -1}}, {}, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first case the cells (2, 2) and (3, 3) touch only at a corner. Four-way filling
        // would give two areas of id 5 there, so the expected single area proves that diagonals
        // connect.
        auto group = Mk_AOI_Scanner()->Scan(qtr_test::int_layer(c.grid));
        ASSERT_TRUE(group->is_Good());
        EXPECT_EQ(ids_of(*group), c.ids);
        std::vector<std::size_t> counts;
        for (auto const& entry : group->get_PatchCLASSES())
            counts.push_back(entry.second.size());
        EXPECT_EQ(counts, c.areas_per_id);
    }
}

TEST(AOIScanner, ReplaysRepeatTheRegisteredCellsInFillOrderFromEightByteRecords) {
    // Id 3 fills from (1, 1): east first is pushed, south-east last, so the stack pops
    // south (2, 1)... the order below is the fill's.
    auto grid = qtr_test::int_layer({{3, 3, -1, 6}, {3, -1, -1, 6}});
    auto group = Mk_AOI_Scanner()->Scan(grid);
    // Two areas give the indices 0 and 1. The ids differ, so each area is also the only one of its
    // id.
    ASSERT_EQ(group->idx_end(), 2);
    auto first = group->patch_get(0);
    auto second = group->patch_get(1);
    EXPECT_EQ(first->get_ID(), 3);
    EXPECT_EQ(first->get_Count(), 3);
    EXPECT_EQ(second->get_ID(), 6);
    std::vector<Cell> const three = replay(*first);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (Cell{1, 1})); // the seed is registered first
    // Only the seed's place is fixed by this test. The other two cells are compared after sorting
    // by row and then column, so their order in the fill may change without a failure here.
    std::vector<Cell> sorted = three;
    std::sort(sorted.begin(), sorted.end(),
              [](Cell a, Cell b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    EXPECT_EQ(sorted, (std::vector<Cell>{{1, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(replay(*second), (std::vector<Cell>{{1, 4}, {2, 4}}));
    // Both areas are read from one file, so the reading position for the first must not depend on
    // where the replay of the second stopped.
    EXPECT_EQ(replay(*first), three); // unchanged after another area was replayed
    // Three records of 8 bytes, then the second area's two directly behind them.
    EXPECT_EQ(fs::file_size(to_path(group->get_FilePath())), 5u * 8u);
    // A separate stream reads the file while the group still exists, so the cells must have
    // reached the disk by the time Scan returns.
    std::ifstream in(to_path(group->get_FilePath()), std::ios::binary);
    std::int32_t rec[2];
    // The first area takes 3 records of 8 bytes, so byte 24 starts the second area. Its first
    // record holds row 1 and column 4 as two 32-bit integers.
    in.seekg(24);
    in.read(reinterpret_cast<char*>(rec), 8);
    EXPECT_EQ(rec[0], 1);
    EXPECT_EQ(rec[1], 4);
}

TEST(AOIGroup, TwoGroupsKeepTheirOwnPrivateFilesAndRemoveThem) {
    auto a = Mk_AOI_Scanner()->Scan(qtr_test::int_layer({{4, 4}}));
    auto b = Mk_AOI_Scanner()->Scan(qtr_test::int_layer({{-1, 8}, {-1, 8}}));
    // The path is copied into a string of its own because it is needed after the group is gone.
    std::wstring const path_a = a->get_FilePath();
    ASSERT_NE(path_a, b->get_FilePath());
    // The later group is replayed first and the earlier one after it, so a file shared by both
    // would show up as wrong cells in one of them.
    EXPECT_EQ(replay(*b->patch_get(0)), (std::vector<Cell>{{1, 2}, {2, 2}}));
    EXPECT_EQ(replay(*a->patch_get(0)), (std::vector<Cell>{{1, 1}, {1, 2}}));
    fs::path const file = to_path(path_a);
    // A search backwards from position 0 can match only at the start, which makes this a prefix
    // test; the rest of the name is left open.
    EXPECT_EQ(file.filename().string().rfind("~qtr_tmp_1A", 0), 0u);
    EXPECT_EQ(file.parent_path(), fs::temp_directory_path());
    auto const perms = fs::status(file).permissions();
    // No permission bit for the group or for others may be set, so the cells can be read by the
    // owner alone.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // Dropping the group must delete its file at once, not at the end of the process.
    a.reset();
    EXPECT_FALSE(fs::exists(file));
}

TEST(AOIGroup, ACellFileThatCannotBeCreatedIsReported) {
    qtr_test::TempDir dir;
    fs::path const plain = dir.path() / "not_a_folder";
    std::ofstream(plain) << "x";
    // TMPDIR now names a plain file, and no file can be created below a plain file. This makes the
    // failure certain whatever rights the user running the test has.
    TmpDirGuard tmp(plain.string());
    auto group = Mk_AOI_Group();
    EXPECT_FALSE(group->is_Good());
    // On failure the path reported is the temporary location that was tried, which lets a message
    // name the cause.
    EXPECT_EQ(group->get_FilePath(), from_path(plain));
}

TEST(AOIMask, MarksReplayedCellsShiftedByTheOriginAndIgnoresOthers) {
    // The origin is subtracted from each cell: row 11 and column 21 become 1 and 1, while row 9
    // would give -1 and column 23 would give 3, both outside the map.
    CCheckMap map(3, 3, 10, 20); // rows 10 to 12, columns 20 to 22
    CAOI_Mask mask(&map);
    mask.apply(11, 21);
    mask.apply(9, 21);  // above the map
    mask.apply(11, 23); // right of it
    // Counting the whole map shows that the two outside cells were dropped and did not wrap round
    // onto some other cell.
    int set = 0;
    for (std::uint64_t y = 0; y < 3; ++y)
        for (std::uint64_t x = 0; x < 3; ++x)
            set += map.IsSet(x, y);
    EXPECT_EQ(set, 1);
    EXPECT_TRUE(map.IsSet(1, 1));
}

// ---- The user-tile engine, on both roads ----

std::vector<int> const xupt_levels{DO_XUPT_PATCH_LEVEL_STATS, DO_XUPT_CLASS_LEVEL_STATS,
                                   DO_XUPT_LANDS_LEVEL_STATS};

// A landscape and a tile grid that exist as files in a scratch folder but hold only the letter x.
// The grid contents come from the world's io object: rows for the landscape and grids, keyed by
// path, for the tiles. Tests may replace the contents and properties until the engine runs.
struct UserTileWorld : SamplingWorld {
    UserTileWorld() : SamplingWorld(ANALYSIS_XUPT, xupt_levels) {
        // The snapshot of the whole-landscape road lies beside the landscape: name it
        // after a file of the scratch folder.
        std::ofstream(dir.path() / "land.tif") << "x";
        std::ofstream(dir.path() / "tiles.tif") << "x";
        land = from_path(dir.path() / "land.tif");
        tiles = from_path(dir.path() / "tiles.tif");
        // The property is one comma-separated line that begins with the path of the tile grid and
        // ends with its file type. The 999 in it is why cells of that value belong to no tile in
        // the tests below.
        model->set_StringProperty(XUPT_GRID_INFO, tiles + L", x, 999, x, x, 1, x, IDF_GeoTIFF");
        batch({land});
        params();
    }
    // Kept apart from the constructor because run_files applies the same values again after
    // setting the neighbourhood rule.
    void params() {
        model->set_DoubleProperty(lMAX_CLASS_NUMBER, 6);
        model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 45);
        model->set_DoubleProperty(pclSEARCH_RADIUS, 70);
    }
    qtr_test::TempDir dir;
    std::wstring land, tiles;
};

// The parameter is the road, so each TEST_P below runs once per road with the same expectations.
class UserTiles : public ::testing::TestWithParam<CEngine_XUPT::enumRoad> {};

TEST_P(UserTiles, ResultSetsComeByAscendingIdNamedAfterTheGridAndId) {
    UserTileWorld w;
    w.io->rows = {{1, 1, 2, 2}, {1, 2, 2, 1}, {3, 3, 1, 1}};
    // The tile ids are 2, 5, 7 and 12, with one cell of 999 in the last row. The id is padded to
    // four digits in the set's name, so 12 becomes 0012 and sorting by name gives the same order
    // as sorting by number.
    w.io->grids[w.tiles] = {{7, 7, 2, 2}, {7, 12, 2, 5}, {12, 12, 999, 5}};
    CEngine_XUPT engine(w.model, w.run_counter, GetParam());
    auto const sets = engine.Proceed();
    EXPECT_EQ(sources(sets), (std::vector<std::wstring>{w.land + L"\\0002", w.land + L"\\0005",
                                                        w.land + L"\\0007", w.land + L"\\0012"}));
    EXPECT_FALSE(w.logs.log->has(L"Analysis failed for file: " + w.land));
    // The landscape's description has its own name back.
    EXPECT_EQ(std::wstring(w.model->get_GrdBatch()->get_Layer(0)->get_NameEXTERNAL()), w.land);
}

TEST_P(UserTiles, SeparateBlocksOfOneIdAreOneTile) {
    // The rule must not influence how tiles are put together: with 4 as with 8, the areas of id 5
    // end up in one result set.
    for (int rule : {4, 8}) {
        SCOPED_TRACE(rule);
        UserTileWorld w;
        w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, rule);
        w.io->rows = {{1, 2, 1, 2}, {2, 1, 2, 1}};
        // Two blocks of 5 that touch diagonally, and one apart.
        w.io->grids[w.tiles] = {{5, -1, -1, 5}, {-1, 5, -1, 5}};
        CEngine_XUPT engine(w.model, w.run_counter, GetParam());
        EXPECT_EQ(sources(engine.Proceed()), (std::vector<std::wstring>{w.land + L"\\0005"}));
    }
}

TEST_P(UserTiles, TilesOverBackgroundOnlyAreCountedInTheClosingMessage) {
    UserTileWorld w;
    w.io->rows = {{-1, -1, 3}, {-1, -1, 3}};
    // Tiles 1 and 2 cover only cells of -1 and give no result set. Tile 3 covers the class 3
    // column, so the grid still succeeds and the message counts 2.
    w.io->grids[w.tiles] = {{1, 2, 3}, {1, 2, 3}};
    CEngine_XUPT engine(w.model, w.run_counter, GetParam());
    EXPECT_EQ(sources(engine.Proceed()), (std::vector<std::wstring>{w.land + L"\\0003"}));
    EXPECT_TRUE(w.logs.log->has(
        L"2 user provided tiles did not contain an identifiable landscape and were skipped"));
}

TEST_P(UserTiles, ATileGridThatGivesNoTileFailsTheGrid) {
    // Each case gives the messages in the order in which they must be logged. The closing failure
    // line is common to all cases and is added in the loop.
    const struct {
        const char* name;
        const wchar_t* driver; // the line's file type
        bool missing;
        Grid land;
        Grid tiles;
        std::vector<std::wstring> lines; // "{t}" the tile grid, "{l}" the landscape, "{line}"
    } cases[] = {
        {"unregistered driver",
         L"IDF_NOSUCHDRIVER",
         false,
         {{1, 2}, {2, 2}},
         {{1, 1}, {1, 1}},
         {L"Invalid tile grid specification: {line}"}},
        {"missing grid",
         L"IDF_GeoTIFF",
         true,
         {{1, 2}, {2, 2}},
         {{1, 1}, {1, 1}},
         {L"Cannot load user tile layer: {line}"}},
        {"larger",
         L"IDF_GeoTIFF",
         false,
         {{1, 2}, {2, 2}},
         {{1, 1, 9}, {1, 1, 9}, {9, 9, 9}},
         {L"The tile grid {t} (3 rows, 3 columns) does not fit the landscape {l} (2 rows, 2 "
          L"columns): it must have the landscape's rows and columns."}},
        {"smaller",
         L"IDF_GeoTIFF",
         false,
         {{1, 2}, {2, 2}},
         {{4}},
         {L"The tile grid {t} (1 rows, 1 columns) does not fit the landscape {l} (2 rows, 2 "
          L"columns): it must have the landscape's rows and columns."}},
        {"no tile id",
         L"IDF_GeoTIFF",
         false,
         {{1, 2}, {2, 2}},
         {{999, -4}, {999, 999}},
         {L"The tile grid {t} holds no tile id: every cell is background or no-data."}},
        {"every tile over background",
         L"IDF_GeoTIFF",
         false,
         {{-1, 3}, {-1, -1}},
         {{1, 999}, {1, 1}},
         {L"1 user provided tiles did not contain an identifiable landscape and were skipped",
          L"No user provided tile held a landscape to analyse."}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        UserTileWorld w;
        // The missing grid gets a name that has no entry in the io object, so loading it fails
        // although the usual tile grid is still registered below.
        std::wstring const grid = c.missing ? L"bad_tiles.tif" : w.tiles;
        std::wstring const line = grid + L", x, 999, x, x, 1, x, " + c.driver;
        w.model->set_StringProperty(XUPT_GRID_INFO, line);
        w.io->rows = c.land;
        // In the last case the only classified cell, at row 1 and column 2, lies under 999. Tile 1
        // therefore covers background alone, and both the count of 1 and the message about no
        // landscape are due.
        w.io->grids[w.tiles] = c.tiles;
        CEngine_XUPT engine(w.model, w.run_counter, GetParam());
        EXPECT_TRUE(engine.Proceed().empty());
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 0);
        std::vector<std::wstring> want;
        // The text is taken by value because the placeholders are replaced in place. The search
        // repeats until a key is gone, which ends because no inserted value contains a key; "{l}"
        // does not match inside "{line}" because of its closing brace.
        for (std::wstring text : c.lines) {
            for (auto const& [key, value] : {std::pair<std::wstring, std::wstring>{L"{t}", w.tiles},
                                             {L"{l}", w.land},
                                             {L"{line}", line}})
                for (std::size_t at; (at = text.find(key)) != std::wstring::npos;)
                    text.replace(at, key.size(), value);
            want.push_back(text);
        }
        want.push_back(L"Analysis failed for file: " + w.land);
        // Keeps the logged texts that are expected, in log order and with repeats. A message that
        // is missing, doubled or out of order fails the test, while unrelated messages are
        // ignored.
        std::vector<std::wstring> got;
        for (auto const& t : w.logs.log->texts())
            if (std::find(want.begin(), want.end(), t) != want.end())
                got.push_back(t);
        EXPECT_EQ(got, want);
    }
}

TEST(GridMisfit, AGridMustLieCellForCellOnTheLandscape) {
    struct Geo {
        int rows, cols;
        double xll, yll, cell;
    };
    // With cells of 100, half a cell is 50. An origin 49 to the east is accepted, and one exactly
    // 50 to the south is refused, so the limit itself already counts as a misfit.
    Geo const land{151, 210, 2485000, 1300000, 100};
    const struct {
        const char* name;
        Geo grid;
        const wchar_t* message; // empty: it fits
    } cases[] = {
        {"the same", land, L""},
        {"49 m east", {151, 210, 2485049, 1300000, 100}, L""},
        {"other rows and columns",
         {100, 150, 2485000, 1300000, 100},
         L"The tile grid g.tif (100 rows, 150 columns) does not fit the landscape l.tif (151 "
         L"rows, 210 columns): it must have the landscape's rows and columns."},
        {"5 km east",
         {151, 210, 2490000, 1300000, 100},
         L"The tile grid g.tif (origin 2490000, 1300000) does not lie on the landscape l.tif "
         L"(origin 2485000, 1300000): the origins differ by half a cell or more."},
        {"half a cell south",
         {151, 210, 2485000, 1299950, 100},
         L"The tile grid g.tif (origin 2485000, 1299950) does not lie on the landscape l.tif "
         L"(origin 2485000, 1300000): the origins differ by half a cell or more."},
        {"other cells",
         {151, 210, 2485000, 1300000, 50},
         L"The tile grid g.tif has cells of 50 m, the landscape l.tif cells of 100 m: it must "
         L"have the landscape's cells."},
        // A file without georeferencing reports the corner 0, 0: only its size counts.
        {"no georeferencing", {151, 210, 0, 0, 100}, L""},
    };
    // Every cell holds 1, so the cases differ only in size, origin and cell size. The name is set
    // because the messages quote it.
    auto make = [](Geo const& g, wchar_t const* name) {
        auto layer = qtr_test::int_layer(Grid(g.rows, std::vector<int>(g.cols, 1)));
        auto info = layer->get_LayerINFO();
        info->set_NameEXTERNAL(name);
        info->set_XLL(g.xll);
        info->set_YLL(g.yll);
        info->set_CellSize(g.cell);
        return layer;
    };
    auto const landscape = make(land, L"l.tif");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid_Misfit(L"tile grid", *make(c.grid, L"g.tif"), *landscape), c.message);
    }
}

TEST_P(UserTiles, ACellFileThatCannotBeCreatedFailsTheGrid) {
    UserTileWorld w;
    w.io->grids[w.tiles] = {{1, 1, 2}, {1, 2, 2}};
    fs::path const plain = w.dir.path() / "plain_file";
    std::ofstream(plain) << "x";
    // The world is built first, so its scratch folder does not depend on the redirected variable.
    // The redirection must be in place before Proceed, which creates the cell file.
    TmpDirGuard tmp(plain.string());
    CEngine_XUPT engine(w.model, w.run_counter, GetParam());
    EXPECT_TRUE(engine.Proceed().empty());
    EXPECT_TRUE(w.logs.log->has(L"Temporary cell file failure: " + from_path(plain)));
    EXPECT_TRUE(w.logs.log->has(L"Analysis failed for file: " + w.land));
}

INSTANTIATE_TEST_SUITE_P(Roads, UserTiles,
                         ::testing::Values(CEngine_XUPT::ROAD_BOX, CEngine_XUPT::ROAD_WHOLE),
                         [](auto const& info) {
                             // The name generator gives readable test names; the framework wants
                             // letters, digits and underscores there.
                             return std::string(info.param == CEngine_XUPT::ROAD_BOX ? "Box"
                                                                                     : "Whole");
                         });

// The parameterised tests run under the name Roads/UserTiles, so this plain suite of the same name
// does not clash with them. It loops over the roads itself.
TEST(UserTiles, NeitherRoadLeavesAFileBesideTheGrids) {
    // The box road makes no snapshot; the whole road's is dropped with the layer.
    for (auto road : {CEngine_XUPT::ROAD_BOX, CEngine_XUPT::ROAD_WHOLE}) {
        UserTileWorld w;
        w.io->grids[w.tiles] = {{1, 1, 2}, {1, 2, 2}};
        CEngine_XUPT engine(w.model, w.run_counter, road);
        EXPECT_EQ(engine.Proceed().size(), 2u);
        // The folder is listed while the world still exists, since its scratch folder goes with
        // it. Directory order is unspecified, hence the sort before comparing.
        std::vector<std::string> left;
        for (auto const& e : fs::directory_iterator(w.dir.path()))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"land.tif", "tiles.tif"})) << road;
    }
}

// ---- Both roads give byte-identical result files ----

std::string run_files(CEngine_XUPT::enumRoad road, Grid const& land, Grid const& tiles, int rule,
                      std::vector<int> const& metrics) {
    // Runs one analysis from a fresh world to the written files and returns everything comparable
    // as one text. A failure returns a short word instead, which would be equal on both roads; the
    // caller therefore also looks for a tile's name in the text.
    UserTileWorld w;
    w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, rule);
    w.params();
    // The metrics are switched on before the engine is built.
    for (int id : metrics)
        w.model->set_MetricStatus(id, true);
    w.io->rows = land;
    w.io->grids[w.tiles] = tiles;
    CEngine_XUPT engine(w.model, w.run_counter, road);
    auto sets = engine.Proceed();
    auto store = Mk_ResultStore();
    store->append(sets);
    CResultPaths paths(from_path(w.dir.path() / "run"));
    if (!paths.solve_Conflicts())
        return "paths";
    {
        // The inner block ends the life of the output object before the files are read back below.
        COutFiles files(paths, engine.Cells_ON(), engine.Patch_ON(), engine.Class_ON(),
                        engine.Lands_ON(), false);
        if (!store->save_run(files, 1))
            return "save";
    }
    std::string all;
    // The patch, class and land files are compared; a file for cells is not part of the text.
    for (char const* ext : {"patch", "class", "land"})
        all += std::string(ext) + ":\n" +
               qtr_test::read_File(w.dir.path() / (std::string("run.") + ext));
    // The log is appended too, so the roads must also give the same messages in the same order.
    for (auto const& t : w.logs.log->texts())
        all += to_utf8(t) + "\n";
    // Each run has its own scratch folder.
    std::string const folder = to_utf8(from_path(w.dir.path()));
    for (std::size_t at; (at = all.find(folder)) != std::string::npos;)
        all.replace(at, folder.size(), "DIR");
    return all;
}

TEST(UserTiles, BothRoadsWriteByteIdenticalResultFiles) {
    // Every metric of the catalogue that a plain model can compute.
    // Every metric of the catalogue that needs no table of its own.
    std::vector<int> metrics;
    {
        qtr_test::ScopedLog quiet;
        auto all = Mk_ModelCAT(MODEL_TYPE_CAT);
        for (int level : {2, 3, 4})
            for (auto const& m : all->get_MetricMAP(level)) {
                // A new world for each metric keeps one metric's status from affecting the next. A
                // metric is kept when Prepare succeeds with it alone switched on.
                UserTileWorld w;
                w.model->set_MetricStatus(m.first, true);
                auto layer = qtr_test::int_layer({{1, 2}, {2, 1}});
                if (w.model->Prepare(layer))
                    metrics.push_back(m.first);
                w.model->CleanUp();
            }
    }
    // Guards against an almost empty list, with which the comparison would prove very little.
    ASSERT_GT(metrics.size(), 30u);
    // The fixed seed repeats the same grids on every run with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 rng(20261226);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        int const rows = pick(3, 14);
        int const cols = pick(3, 14);
        Grid land(rows, std::vector<int>(cols));
        // Clustered classes: copy a neighbour most of the time.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int v = pick(1, 4);
                if (pick(0, 9) < 6 && (r > 0 || c > 0))
                    v = c > 0 && (r == 0 || pick(0, 1)) ? land[r][c - 1] : land[r - 1][c];
                if (pick(0, 14) == 0)
                    v = -v; // background
                land[r][c] = v;
            }
        // A tile grid of the landscape's size, blocks of a few ids that recur apart and
        // touch the border.
        int const trows = rows;
        int const tcols = cols;
        Grid tiles(trows, std::vector<int>(tcols));
        int const block = pick(2, 4);
        for (int r = 0; r < trows; ++r)
            for (int c = 0; c < tcols; ++c)
                tiles[r][c] = pick(0, 11) == 0 ? 999 : 1 + ((r / block) * 7 + (c / block) * 3) % 5;
        // Even rounds use rule 4 and odd rounds rule 8, twelve of each.
        int const rule = round % 2 ? 8 : 4;
        std::string const whole = run_files(CEngine_XUPT::ROAD_WHOLE, land, tiles, rule, metrics);
        std::string const box = run_files(CEngine_XUPT::ROAD_BOX, land, tiles, rule, metrics);
        // The backslash after the file name appears in the names of tile results but not in the
        // failure message, so finding it shows that the run did not end early.
        ASSERT_NE(whole.find("land.tif\\"), std::string::npos) << whole; // tiles were analysed
        ASSERT_EQ(box, whole);
    }
}

} // namespace
