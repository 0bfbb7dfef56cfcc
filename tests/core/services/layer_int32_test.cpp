/*
 * Checks the integer layer, which stores census indices in place of class values, inside a frame
 * one cell wide. Importing a row registers each value with the layer's census and stores the
 * signed index; exporting turns indices back into values unless raw export is on. No-data cells
 * become background outside the landscape, stored as -2. Transform and mask calls then work on the
 * indices, and a mask also recounts the census. The later tests hold faster import paths, on
 * several threads or by runs of equal values, to the result of plain cell-by-cell registration.
 */
#include "core/services/check_map.h"
#include "core/services/layer_int32.h"
#include "core/services/parallel.h"
#include "core/services/qtr_exception.h"
#include "layer_fixtures.h"
#include "support/recording_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

using qtr_test::exported;
using qtr_test::int_info;
using qtr_test::int_layer;
using qtr_test::stored;
using Rows = std::vector<std::vector<int>>;

TEST(LayerINT32, FramedGeometryAndInitialCells) {
    // Three rows and four columns become five and six with the frame. The user window is
    // half-open: rows 1 to 3 and columns 1 to 4, with 4 and 5 as the end values.
    auto layer = qtr::Mk_LayerINT32(int_info(3, 4));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetDataType(), 1);
    EXPECT_EQ(layer->GetStorageType(), 1);
    EXPECT_EQ(layer->get_FrameWidth(), 1);
    EXPECT_EQ(layer->get_CellSize(), 30.0);
    EXPECT_EQ(layer->get_RowCount(), 5);
    EXPECT_EQ(layer->get_ColCount(), 6);
    EXPECT_EQ(layer->usr_row_bgn(), 1);
    EXPECT_EQ(layer->usr_row_end(), 4);
    EXPECT_EQ(layer->usr_col_bgn(), 1);
    EXPECT_EQ(layer->usr_col_end(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(layer->get_Cell(r, c), -2);
    // The borders tested are those of the framed layer, so frame cells count as within.
    EXPECT_TRUE(layer->is_WithinBorders(0, 0));
    EXPECT_TRUE(layer->is_WithinBorders(4, 5));
    EXPECT_FALSE(layer->is_WithinBorders(-1, 0));
    EXPECT_FALSE(layer->is_WithinBorders(5, 0));
    EXPECT_FALSE(layer->is_WithinBorders(0, 6));
    EXPECT_EQ(layer->get_Census()->idx_end(), 3);
    EXPECT_EQ(layer->make_CloneINT32(true), nullptr);
    auto map = layer->Mk_CheckMap();
    EXPECT_EQ(map->get_Width(), 6u);
    EXPECT_EQ(map->get_Height(), 5u);
    // The map covers the frame too. Its last cell, column 5 of row 4, reads as clear, which shows
    // that it lies inside, since positions beyond a map read as set.
    EXPECT_FALSE(map->IsSet(5, 4));
}

// One dataset row, the indices it should be stored as and the values it should export to.
struct ImportCase {
    const char* name;
    int no_data, background;
    std::vector<int> row;
    std::vector<int> cells;  // stored indices
    std::vector<int> values; // exported class values
};

TEST(LayerINT32, ImportCodesAndExportRevertsClasses) {
    // In the first case 5 opens index 3, -9999 is no-data and becomes -2, 999 is the background 2,
    // and -7 opens index 4 with a minus sign. On export -2 gives -999, so the original no-data
    // value does not come back.
    const ImportCase cases[] = {
        {"no-data, background, negative class",
         9999,
         999,
         {5, -9999, 999, -7},
         {3, -2, 2, -4},
         {5, -999, 999, -7}},
        {"no-data of either sign", 9999, 999, {9999, -9999, 4}, {-2, -2, 3}, {-999, -999, 4}},
        {"class zero and negative background", 9999, 999, {0, -999, 0}, {3, -2, 3}, {0, -999, 0}},
        // A negative no-data value makes only its own cells no-data: the cells of its
        // positive twin keep their class.
        {"negative description values",
         -9999,
         -999,
         {9999, -9999, 999, -5},
         {3, -2, 2, -4},
         {9999, -999, 999, -5}},
        {"no-data -1 keeps class 1", -1, 999, {1, -1, 2, 1}, {3, -2, 4, 3}, {1, -999, 2, 1}},
        {"no-data 0", 0, 999, {0, 1, 0, -1}, {-2, 3, -2, -3}, {-999, 1, -999, -1}},
        {"positive no-data of either sign", 1, 999, {1, -1, 2}, {-2, -2, 3}, {-999, -999, 2}},
        {"most negative no-data",
         INT_MIN,
         999,
         {INT_MIN, INT_MAX, -INT_MAX, 1},
         {-2, 3, -3, 4},
         {-999, INT_MAX, -INT_MAX, 1}},
        {"most negative as a class", 9999, 999, {INT_MIN, 5}, {-3, 4}, {INT_MIN, 5}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = int_layer({c.row}, c.no_data, c.background);
        EXPECT_TRUE(layer);
        if (!layer)
            continue;
        EXPECT_EQ(stored(*layer), Rows{c.cells});
        EXPECT_EQ(exported(*layer, 1), c.values);
        // With raw export on, the same call returns the stored indices themselves.
        layer->set_ExportRAW(true);
        EXPECT_EQ(exported(*layer, 1), c.cells);
        // The frame keeps the background form.
        EXPECT_EQ(layer->get_Cell(0, 0), -2);
        EXPECT_EQ(layer->get_Cell(1, 0), -2);
        EXPECT_EQ(layer->get_Cell(1, static_cast<int>(c.row.size()) + 1), -2);
    }
}

TEST(LayerINT32, IndicesFollowTheOrderValuesArriveIn) {
    // Both layers hold the same indices although their values are swapped, because whichever value
    // comes first gets index 3. Stored cells of two layers can be compared only if their censuses
    // agree.
    auto a = int_layer({{5, 7}, {7, 5}});
    auto b = int_layer({{7, 5}, {5, 7}});
    EXPECT_EQ(stored(*a), (Rows{{3, 4}, {4, 3}}));
    EXPECT_EQ(stored(*b), (Rows{{3, 4}, {4, 3}}));
    EXPECT_EQ(exported(*a, 1), (std::vector<int>{5, 7}));
    EXPECT_EQ(exported(*b, 1), (std::vector<int>{7, 5}));
}

TEST(LayerINT32, NoDataEqualToBackgroundGivesAnEmptyLayerAndALogLine) {
    // The census rejects values of equal magnitude with an exception; the factory turns this into
    // a null pointer, and the log line is what tells the caller why.
    const struct { int no_data, background; } cases[] = {{5, -5}, {5, 5}, {-999, 999}};
    for (auto const& c : cases) {
        qtr_test::ScopedLog scoped;
        EXPECT_EQ(qtr::Mk_LayerINT32(int_info(2, 2, c.no_data, c.background)), nullptr);
        EXPECT_EQ(scoped.log->lines.size(), 1u);
        if (scoped.log->lines.size() != 1u)
            continue;
        EXPECT_EQ(scoped.log->lines[0].level, 2);
        EXPECT_NE(scoped.log->lines[0].text.find(L"Background value and NO_DATA cannot share the "
                                                 L"same value (+/-"),
                  std::wstring::npos);
    }
}

TEST(LayerINT32, RefusesMoreUserCellsThanTheCensusCanCount) {
    // Refused before any allocation, so these sizes cost nothing.
    EXPECT_EQ(qtr::Mk_LayerINT32(int_info(65536, 32768)), nullptr); // 2^31 cells
    // Each count fits an int on its own, but neither the framed size nor the product does.
    EXPECT_EQ(qtr::Mk_LayerINT32(int_info(INT_MAX, INT_MAX)), nullptr);
    EXPECT_EQ(qtr::Mk_LayerINT32(int_info(INT_MAX, 1)), nullptr); // framed rows overflow
    EXPECT_EQ(qtr::Mk_LayerINT32(nullptr), nullptr);
    // 2,147,483,647 cells would be accepted; a small layer certainly is.
    EXPECT_NE(qtr::Mk_LayerINT32(int_info(1, 1)), nullptr);
}

TEST(LayerINT32, TransformReclassesBackgroundKeepingTheSign) {
    // Index 3 and index 5 go to 2 and index 4 stays. The match is on the magnitude and the sign is
    // kept, so the stored -3 becomes -2, still outside. An empty list of indices changes nothing.
    auto layer = int_layer({{5, -7, 8}, {-5, 999, 9999}});
    // 5 -> index 3, 7 -> 4, 8 -> 5.
    layer->transform(*qtr::Mk_TransformerINT32({3, 5}, 2));
    EXPECT_EQ(stored(*layer), (Rows{{2, -4, 2}, {-2, 2, -2}}));
    EXPECT_EQ(layer->get_Cell(0, 0), -2);
    auto same = int_layer({{5, -7}});
    same->transform(*qtr::Mk_TransformerINT32({}, 2));
    EXPECT_EQ(stored(*same), (Rows{{3, -4}}));
}

TEST(LayerINT32, ApplyMaskKeepsSetCellsAndRecounts) {
    auto layer = int_layer({{5, 5, 7}, {7, 5, 5}});
    auto map = layer->Mk_CheckMap();
    // Column first, then row, both as framed positions.
    map->SetMapPoint(2, 1); // user cell (row 1, column 2)
    layer->ApplyMASK(*map, true);
    // The one marked cell keeps its index 3; each other user cell becomes outside background, -2.
    EXPECT_EQ(stored(*layer), (Rows{{-2, 3, -2}, {-2, -2, -2}}));
    EXPECT_EQ(layer->get_Cell(0, 2), -2);
    auto census = layer->get_Census();
    // The census now counts the kept cell alone. Class 7 keeps its entry 4 with no cells, so
    // indices stay valid after masking.
    EXPECT_EQ(census->cell_count(), 1u);
    EXPECT_EQ((*census)[3].cells_in, 1);
    EXPECT_EQ((*census)[4].cells_in, 0);
}

TEST(LayerINT32, ApplyMaskWithoutClearAndWithAnOffsetMap) {
    auto layer = int_layer({{5, 7}, {7, 5}});
    // A 1 by 1 map over user cell (row 2, column 1); cells beyond the map count as set.
    qtr::CCheckMap map(1, 1, 2, 1);
    // With the flag false the cells stay as they are, but the census is still recounted over the
    // set positions: three of the four, as the map's single cell is clear. The second call, with
    // true, also turns that cell, row 2 and column 1, into -2.
    layer->ApplyMASK(map, false);
    EXPECT_EQ(stored(*layer), (Rows{{3, 4}, {4, 3}}));
    EXPECT_EQ(layer->get_Census()->cell_count(), 3u);
    layer->ApplyMASK(map, true);
    EXPECT_EQ(stored(*layer), (Rows{{3, 4}, {-2, 3}}));
}

TEST(LayerINT32, DumpWritesClassValuesWhateverTheExportFlag) {
    qtr_test::TempDir dir("dump");
    auto layer = int_layer({{5, -7}, {9999, 999}});
    layer->set_ExportRAW(true);
    std::wstring const path = dir.file("dump.txt");
    // Bounds are inclusive and in framed positions, so row 0 and column 0 of the output are frame.
    // Raw export is on, yet -4 is written as -7, and the no-data cell shows as -999. The stream
    // comes back open and is closed before the file is read.
    auto os = layer->dump(path, 0, 2, 0, 2);
    ASSERT_TRUE(os && os->is_open());
    os->close();
    EXPECT_EQ(qtr_test::read_File(dir.path() / "dump.txt"),
              "-999, -999, -999\n-999, 5, -7\n-999, -999, 999\n\n");
}

// The census's entries as (value, inside, outside), and its totals.
struct CensusState {
    // Each entry also ends with its own idx, so a wrong index shows up even where values and
    // counts agree.
    std::vector<std::vector<std::int64_t>> entries;
    std::uint64_t classes, cells;
    bool operator==(CensusState const& o) const {
        return entries == o.entries && classes == o.classes && cells == o.cells;
    }
};

CensusState census_state(qtr::ILayer_INT32 const& layer) {
    auto census = layer.get_Census();
    CensusState s{{}, census->class_count(), census->cell_count()};
    // Starts at 0 so that the reserved entries are compared along with the classes.
    for (int i = 0; i < census->idx_end(); ++i)
        s.entries.push_back({(*census)[i].class_value, (*census)[i].cells_in,
                             (*census)[i].cells_out, (*census)[i].idx});
    return s;
}

// A layer whose rows all arrive in one import_Rows call.
std::shared_ptr<qtr::ILayer_INT32> banded_layer(Rows const& rows, int no_data, int background) {
    auto layer = qtr::Mk_LayerINT32(int_info(
        static_cast<int>(rows.size()), static_cast<int>(rows.at(0).size()), no_data, background));
    // One buffer with the rows end to end, which is the layout import_Rows reads.
    std::vector<int> values;
    for (auto const& r : rows)
        values.insert(values.end(), r.begin(), r.end());
    layer->import_Rows(layer->usr_row_bgn(), static_cast<int>(rows.size()), values.data());
    return layer;
}

// Sets the thread count for a scope and puts it back to 0 in the destructor, so a test that
// returns early or throws does not leave its setting to the next one.
struct ThreadCount {
    explicit ThreadCount(unsigned n) { qtr::set_ThreadCount(n); }
    ~ThreadCount() { qtr::set_ThreadCount(0); }
};

TEST(LayerINT32, BandedImportCodesAndCountsAsRowByRow) {
    // Scattered values of many magnitudes, signs and no-data, new ones until the last row.
    Rows scattered;
    // A fixed seed with wrapping unsigned arithmetic gives the same grid on each run, so a failure
    // can be repeated.
    std::uint32_t seed = 12345;
    for (int r = 0; r < 90; ++r) {
        scattered.emplace_back();
        for (int c = 0; c < 7; ++c) {
            seed = seed * 1103515245u + 12345u;
            // The upper bits are used because the low bits of such a generator repeat after few
            // steps. pick runs from 0 to 22: below 7 it gives a no-data or background magnitude,
            // above that a class value that shifts with the row. Even picks are negated, so pick 8
            // in row 0 gives 8 * 311 - 1500 = 988, stored as -988.
            int const pick = static_cast<int>((seed >> 16) % 23);
            int v = pick < 3 ? 9999 : pick < 5 ? -9999 : pick < 7 ? 999 : pick * 311 - 1500 + r;
            scattered.back().push_back(pick % 2 == 0 ? -v : v);
        }
    }
    // Classes that first appear in late rows matter most: their indices must follow the row order
    // of the whole grid, not the order in which threads reach them. Apart from the scattered grid,
    // all cases have fewer rows than the 16 threads tried.
    const struct {
        const char* name;
        int no_data, background;
        Rows rows;
    } cases[] = {
        {"classes first met in later rows",
         9999,
         999,
         {{5, 5, 5},
          {5, 5, 5},
          {5, 7, 5},
          {5, 5, 5},
          {8, 5, -7},
          {5, 5, 5},
          {-9, 5, 5},
          {5, 4, 9}}},
        {"no-data, background and negative classes",
         -9999,
         -999,
         {{9999, 999, -5}, {-5, 5, 9999}, {-999, -9999, 6}, {6, -6, 2000}, {-2000, 5, 999}}},
        {"one row", 9999, 999, {{3, -4, 9999, 3, 4, 999, 70000, -70000}}},
        {"negative no-data and its positive twin",
         -1,
         999,
         {{1, -1, 1}, {2, 1, -1}, {-1, -1, -1}, {1, 1, 3}, {-2, 1, -1}}},
        {"extreme values",
         INT_MIN,
         999,
         {{1, 2}, {INT_MIN, INT_MAX}, {-INT_MAX, 1}, {2, 1024}, {1023, -1024}, {INT_MIN, 0}}},
        {"scattered", 9999, 999, scattered},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Built through import_Row, one row after the other, as the measure for all thread counts.
        auto const reference = int_layer(c.rows, c.no_data, c.background);
        ASSERT_TRUE(reference);
        for (unsigned threads : {1u, 2u, 5u, 16u}) {
            SCOPED_TRACE(threads);
            ThreadCount scoped(threads);
            auto const banded = banded_layer(c.rows, c.no_data, c.background);
            ASSERT_TRUE(banded);
            EXPECT_EQ(stored(*banded), stored(*reference));
            // Compares entry values, inside and outside counts, indices and totals, so equal cells
            // with a wrong count still fail.
            EXPECT_TRUE(census_state(*banded) == census_state(*reference));
            EXPECT_EQ(banded->get_Cell(0, 0), -2);
        }
    }
}

TEST(LayerINT32, BandedImportRefusesTheClassOverTheLimitAsRowByRow) {
    // Three classes fit; the fourth, first met in the last row, does not.
    Rows const rows = {{1, 1}, {2, 1}, {1, -3}, {1, 2}, {2, 4}};
    std::vector<int> values;
    for (auto const& r : rows)
        values.insert(values.end(), r.begin(), r.end());
    for (unsigned threads : {1u, 4u}) {
        ThreadCount scoped(threads);
        // The class is built directly, as the last argument sets the class limit of 3. Values 1, 2
        // and -3 fill it, and the 4 at the end of the fifth row is refused under any thread count
        // with the same message.
        qtr::CLayer_INT32MEM layer(int_info(5, 2), 1, 3);
        try {
            layer.import_Rows(1, 5, values.data());
            ADD_FAILURE() << "no refusal on " << threads << " threads";
        } catch (too_many_classes_in_layer const& e) {
            EXPECT_EQ(e.message, L"Too many classes in layer: 4");
        }
        // The same buffer without its last row holds exactly three classes: reaching the limit is
        // allowed, passing it is not.
        qtr::CLayer_INT32MEM fits(int_info(4, 2), 1, 3);
        EXPECT_NO_THROW(fits.import_Rows(1, 4, values.data()));
        EXPECT_EQ(fits.get_Census()->class_count(), 3u);
    }
}

TEST(LayerINT32, TransformOnSeveralThreadsReachesEveryCell) {
    // More cells than one thread's share, so that the work is split.
    const int rows = 700, cols = 500;
    Rows grid(rows, std::vector<int>(cols));
    // Cells where r + c is divisible by 3 hold -5, the others 6 or 7. Row 0 begins -5, 7, 6, which
    // fixes the indices 3, 4 and 5 used below.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid[r][c] = (r + c) % 3 == 0 ? -5 : (r * cols + c) % 2 + 6;
    ThreadCount scoped(4);
    auto layer = int_layer(grid);
    // 5 -> index 3, 7 -> 4, 6 -> 5.
    layer->transform(*qtr::Mk_TransformerINT32({3, 4}, 2));
    auto const cells = stored(*layer);
    // Wrong cells are counted rather than checked one by one, so a failure gives one message and
    // not up to 350,000. -5 is stored as -3 and ends as -2, 7 goes from 4 to 2, and 6 keeps index
    // 5.
    int wrong = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int const v = grid[r][c];
            wrong += cells[r][c] != (v == -5 ? -2 : v == 7 ? 2 : 5);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(layer->get_Cell(0, 0), -2);
    EXPECT_EQ(layer->get_Cell(rows + 1, cols + 1), -2);
}

} // namespace

namespace {

// Rows with runs of one value at the start, the end and across no-data values of either
// sign, a class met in a run, values about the census's table of small values, and new
// classes late.
Rows const kRunRows = {{5, 5, 5, 5, 7, 7, -7, -7, 9999, -9999, 9999, 999, 999, -999},
                       {-999, -999, 6, 6, 6, 6, 6, 6, 6, 6, 8, 8, 8, 8},
                       {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
                       {8, 1023, 1023, 1024, 1024, -1024, 70000, 70000, -70000, 8, 8, 1023, 8, 8},
                       {3, 4, 3, 4, 3, 3, 10, 10, 10, 11, 11, 12, 12, 12},
                       {-9999, -9999, -9999, 13, 13, 13, 13, -13, -13, 5, 5, 5, 14, 14}};

} // namespace

// Rows imported by runs against each cell registered on its own: the same stored cells and
// census, and, with a class limit, the refusal at the same cell with the same counts.
TEST(LayerINT32, RowImportCodesAndCountsAsCellByCell) {
    int const no_data = 9999, background = 999;
    int const rows = static_cast<int>(kRunRows.size());
    int const cols = static_cast<int>(kRunRows[0].size());
    // The rows hold 14 different class values, so the limits 4, 7 and 9 are each passed somewhere
    // in the grid, while 0 sets no limit and lets every row in.
    for (int limit : {0, 4, 7, 9}) {
        SCOPED_TRACE(testing::Message() << "class limit " << limit);
        qtr::CLayer_INT32MEM layer(int_info(rows, cols, no_data, background), 1, limit);
        qtr::CCensus reference(static_cast<unsigned long>(limit), no_data, background);
        // Starts at 0, a value no coded cell has. Cells the reference did not reach thus differ
        // from the layer's starting -2, which the search for the refused cell below relies on.
        std::vector<std::vector<int>> want(static_cast<std::size_t>(rows),
                                           std::vector<int>(static_cast<std::size_t>(cols)));
        int refused_at = -1;
        for (int r = 0; r < rows && refused_at < 0; ++r)
            for (int c = 0; c < cols; ++c) {
                int v = kRunRows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
                // The census does not do this step itself: the layer turns no-data of either sign
                // into outside background before registering, so the reference has to as well.
                if (v == no_data || v == -no_data)
                    v = -background;
                try {
                    want[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                        reference.register_cell(v, false);
                } catch (too_many_classes_in_layer const&) {
                    // The refused cell as one running number, row times 14 plus column: 43 would
                    // be row 3, column 1. The break leaves the row, and the condition of the outer
                    // loop then ends the whole pass.
                    refused_at = r * cols + c;
                    break;
                }
            }
        int got_refused_at = -1;
        for (int r = 0; r < rows && got_refused_at < 0; ++r) {
            try {
                layer.import_Row(layer.usr_row_bgn() + r,
                                 kRunRows[static_cast<std::size_t>(r)].data());
            } catch (too_many_classes_in_layer const&) {
                // The exception tells the row but not the column, so the row's start is taken and
                // the column of the first differing cell added. Cells before the refusal match the
                // reference; at the refused cell the layer still has -2 and the reference 0.
                got_refused_at = r * cols;
                // The cell refused is the first not stored: the row's later cells keep
                // what the layer started with.
                for (int c = 0; c < cols; ++c)
                    if (layer.get_Cell(layer.usr_row_bgn() + r, layer.usr_col_bgn() + c) !=
                        want[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) {
                        got_refused_at += c;
                        break;
                    }
            }
        }
        EXPECT_EQ(got_refused_at, refused_at);
        auto const census = layer.get_Census();
        // After a refusal too the totals must agree, including the refused cell, which the census
        // counts before it throws.
        EXPECT_EQ(census->cell_count(), reference.cell_count());
        EXPECT_EQ(census->class_count(), reference.class_count());
        // Stops the test on a mismatch, since the loop indexes both censuses up to the same end.
        ASSERT_EQ(census->idx_end(), reference.idx_end());
        for (int i = 0; i < reference.idx_end(); ++i) {
            EXPECT_EQ((*census)[i].class_value, reference[i].class_value) << "entry " << i;
            EXPECT_EQ((*census)[i].cells_in, reference[i].cells_in) << "entry " << i;
            EXPECT_EQ((*census)[i].cells_out, reference[i].cells_out) << "entry " << i;
        }
        // After a refusal the full rows before it are compared here; the refused row was already
        // checked up to the refused cell when its column was searched.
        int const last_row = refused_at < 0 ? rows : refused_at / cols;
        for (int r = 0; r < last_row; ++r)
            for (int c = 0; c < cols; ++c)
                EXPECT_EQ(layer.get_Cell(layer.usr_row_bgn() + r, layer.usr_col_bgn() + c),
                          want[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                    << "cell " << r << ", " << c;
    }
}
