#include "core/services/check_map.h"
#include "core/services/layer_int32.h"
#include "layer_fixtures.h"
#include "support/recording_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using qtr_test::exported;
using qtr_test::int_info;
using qtr_test::int_layer;
using qtr_test::stored;
using Rows = std::vector<std::vector<int>>;

TEST(LayerINT32, FramedGeometryAndInitialCells) {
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
    EXPECT_FALSE(map->IsSet(5, 4));
}

struct ImportCase {
    const char* name;
    int no_data, background;
    std::vector<int> row;
    std::vector<int> cells;  // stored indices
    std::vector<int> values; // exported class values
};

TEST(LayerINT32, ImportCodesAndExportRevertsClasses) {
    const ImportCase cases[] = {
        {"no-data, background, negative class",
         9999,
         999,
         {5, -9999, 999, -7},
         {3, -2, 2, -4},
         {5, -999, 999, -7}},
        {"no-data of either sign", 9999, 999, {9999, -9999, 4}, {-2, -2, 3}, {-999, -999, 4}},
        {"class zero and negative background", 9999, 999, {0, -999, 0}, {3, -2, 3}, {0, -999, 0}},
        {"negative description values", -9999, -999, {9999, 999, -5}, {-2, 2, -3}, {-999, 999, -5}},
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
        layer->set_ExportRAW(true);
        EXPECT_EQ(exported(*layer, 1), c.cells);
        // The frame keeps the background form.
        EXPECT_EQ(layer->get_Cell(0, 0), -2);
        EXPECT_EQ(layer->get_Cell(1, 0), -2);
        EXPECT_EQ(layer->get_Cell(1, static_cast<int>(c.row.size()) + 1), -2);
    }
}

TEST(LayerINT32, IndicesFollowTheOrderValuesArriveIn) {
    auto a = int_layer({{5, 7}, {7, 5}});
    auto b = int_layer({{7, 5}, {5, 7}});
    EXPECT_EQ(stored(*a), (Rows{{3, 4}, {4, 3}}));
    EXPECT_EQ(stored(*b), (Rows{{3, 4}, {4, 3}}));
    EXPECT_EQ(exported(*a, 1), (std::vector<int>{5, 7}));
    EXPECT_EQ(exported(*b, 1), (std::vector<int>{7, 5}));
}

TEST(LayerINT32, NoDataEqualToBackgroundGivesAnEmptyLayerAndALogLine) {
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
    EXPECT_EQ(qtr::Mk_LayerINT32(int_info(INT_MAX, INT_MAX)), nullptr);
    EXPECT_EQ(qtr::Mk_LayerINT32(int_info(INT_MAX, 1)), nullptr); // framed rows overflow
    EXPECT_EQ(qtr::Mk_LayerINT32(nullptr), nullptr);
    // 2,147,483,647 cells would be accepted; a small layer certainly is.
    EXPECT_NE(qtr::Mk_LayerINT32(int_info(1, 1)), nullptr);
}

TEST(LayerINT32, TransformReclassesBackgroundKeepingTheSign) {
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
    map->SetMapPoint(2, 1); // user cell (row 1, column 2)
    layer->ApplyMASK(*map, true);
    EXPECT_EQ(stored(*layer), (Rows{{-2, 3, -2}, {-2, -2, -2}}));
    EXPECT_EQ(layer->get_Cell(0, 2), -2);
    auto census = layer->get_Census();
    EXPECT_EQ(census->cell_count(), 1u);
    EXPECT_EQ((*census)[3].cells_in, 1);
    EXPECT_EQ((*census)[4].cells_in, 0);
}

TEST(LayerINT32, ApplyMaskWithoutClearAndWithAnOffsetMap) {
    auto layer = int_layer({{5, 7}, {7, 5}});
    // A 1 by 1 map over user cell (row 2, column 1); cells beyond the map count as set.
    qtr::CCheckMap map(1, 1, 2, 1);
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
    auto os = layer->dump(path, 0, 2, 0, 2);
    ASSERT_TRUE(os && os->is_open());
    os->close();
    EXPECT_EQ(qtr_test::read_File(dir.path() / "dump.txt"),
              "-999, -999, -999\n-999, 5, -7\n-999, -999, 999\n\n");
}

} // namespace
