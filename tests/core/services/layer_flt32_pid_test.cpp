/*
 * Checks the float layer and the patch-number layer, which share the framed geometry of the
 * integer layer but treat values differently. Both add one row or column on each side of the
 * dataset and start with the negated background value in every cell. The float layer keeps
 * fractions set through cell access but yields whole numbers after a row import and in a dump. The
 * patch layer holds plain numbers without a census and answers several layer calls without doing
 * anything.
 */
#include "core/services/check_map.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_pid.h"
#include "layer_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using qtr_test::int_info;

// Returned as the concrete record, so a test can keep it and change it after the layer is built.
std::shared_ptr<qtr::CLayer_INFO<float>> float_info(int rows, int cols) {
    auto info = std::make_shared<qtr::CLayer_INFO<float>>(L"", L"");
    info->set_RowCount(rows);
    info->set_ColCount(cols);
    return info;
}

// A file that cannot be opened gives an empty string, which then fails the comparison in the test.
std::string read_all(std::filesystem::path const& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LayerFLT32, GeometryFillAndClear) {
    auto info = float_info(2, 3);
    auto layer = qtr::Mk_LayerFLT32(info);
    EXPECT_EQ(layer->GetDataType(), 2);
    EXPECT_EQ(layer->GetStorageType(), 1);
    EXPECT_EQ(layer->get_RowCount(), 4);
    EXPECT_EQ(layer->get_ColCount(), 5);
    EXPECT_EQ(layer->usr_col_end(), 4);
    // Goes over all 4 by 5 cells, frame included, and compares exactly; the values used, such as
    // 0.5 and -999, have exact float forms.
    auto every_cell_is = [&](float v) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c)
                if (layer->get_Cell(r, c) != v)
                    return false;
        return true;
    };
    EXPECT_TRUE(every_cell_is(-999.0f));
    layer->fill(0.5f);
    EXPECT_TRUE(every_cell_is(0.5f));
    layer->clear();
    EXPECT_TRUE(every_cell_is(-999.0f));
    // The layer reads the background from the shared record when it clears, so a change made after
    // construction takes effect: 5 gives cells of -5.
    info->set_BackgroundValue(5.0f);
    layer->clear();
    EXPECT_TRUE(every_cell_is(-5.0f));
    EXPECT_FALSE(layer->is_WithinBorders(4, 0));
    EXPECT_TRUE(layer->is_WithinBorders(3, 4));
    EXPECT_EQ(layer->Mk_CheckMap()->get_Width(), 5u);
}

TEST(LayerFLT32, ImportTruncatesAndCellAccessKeepsFractions) {
    auto layer = qtr::Mk_LayerFLT32(float_info(1, 5));
    // Fractions are cut toward zero, so -1.9 becomes -1 and not -2. 3.0e9 exceeds the int range
    // and NaN has no int form, so neither would survive a detour through int.
    float const row[5] = {1.9f, -1.9f, 7.0f, 3.0e9f, NAN};
    layer->import_Row(1, row);
    float out[5];
    layer->export_Row(1, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 7.0f);
    EXPECT_EQ(out[3], 3.0e9f); // whole already, kept as it is
    EXPECT_TRUE(std::isnan(out[4]));
    (*layer)(1, 1) = 2.75f;
    EXPECT_EQ(layer->get_Cell(1, 1), 2.75f);
    layer->set_Cell(1, 2, -0.25f);
    EXPECT_EQ((*layer)(1, 2), -0.25f);
}

TEST(LayerFLT32, DumpWritesTruncatedWholeNumbers) {
    qtr_test::TempDir dir;
    auto layer = qtr::Mk_LayerFLT32(float_info(1, 3));
    layer->set_Cell(1, 1, 3.7f);
    layer->set_Cell(1, 2, -0.5f);
    layer->set_Cell(1, 3, -2.75f);
    // Row and column bounds are inclusive. The stream is closed first so that all text is in the
    // file before it is read. -0.5 is written as 0, without a minus sign.
    layer->dump((dir.path() / "f.txt").wstring(), 1, 1, 1, 3)->close();
    EXPECT_EQ(read_all(dir.path() / "f.txt"), "3, 0, -2\n\n");
}

TEST(LayerPID, StoresPatchNumbersAndAnswersEmpty) {
    auto layer = qtr::Mk_LayerPID(int_info(2, 2));
    EXPECT_EQ(layer->GetDataType(), 1);
    EXPECT_EQ(layer->get_RowCount(), 4);
    EXPECT_EQ(layer->get_Cell(0, 0), -999);
    EXPECT_EQ(layer->get_Cell(1, 1), -999);
    // Patch number 0 reads back as the no-data value 9999, while a cell not yet set still shows
    // -999.
    layer->set_Cell(1, 1, 0);
    layer->set_Cell(1, 2, 17);
    EXPECT_EQ(layer->get_Cell(1, 1), 9999);
    EXPECT_EQ(layer->get_Cell(1, 2), 17);
    int const row[2] = {5, 6};
    // The import reports success but stores nothing: the cell checked next still has its starting
    // value.
    EXPECT_TRUE(layer->import_Row(2, row));
    EXPECT_EQ(layer->get_Cell(2, 1), -999);
    int out[2];
    layer->export_Row(1, out);
    EXPECT_EQ(out[0], 9999);
    EXPECT_EQ(out[1], 17);
    EXPECT_EQ(layer->get_Census(), nullptr);
    EXPECT_EQ(layer->make_CloneINT32(false), nullptr);
    qtr::CStencil* none = nullptr;
    EXPECT_EQ(layer->copy_WND(layer.get(), none, true), 0.0);
    qtr::CCheckMap map(4, 4);
    layer->ApplyMASK(map, true);
    // The map has no bit set and clearing is asked for, yet the patch number stays. Unlike the
    // mask, transform does act on this layer and turns 17 into 2.
    EXPECT_EQ(layer->get_Cell(1, 2), 17);
    layer->transform(*qtr::Mk_TransformerINT32({17}, 2));
    EXPECT_EQ(layer->get_Cell(1, 2), 2);
}

TEST(LayerPID, DumpWritesStoredValues) {
    qtr_test::TempDir dir;
    auto layer = qtr::Mk_LayerPID(int_info(1, 2));
    layer->set_Cell(1, 1, 4);
    // Row 0 belongs to the frame, hence the first line with two starting values.
    layer->dump((dir.path() / "p.txt").wstring(), 0, 1, 1, 2)->close();
    EXPECT_EQ(read_all(dir.path() / "p.txt"), "-999, -999\n4, -999\n\n");
}

// The frame adds 2 to each count, so INT_MAX no longer fits an int, and -5 becomes -3, which is no
// valid size. Both end in length_error before a layer exists.
TEST(LayerSizes, FramedCountsThatDoNotFitAnIntFailCleanly) {
    EXPECT_THROW(qtr::Mk_LayerPID(int_info(INT_MAX, 1)), std::length_error);
    EXPECT_THROW(qtr::Mk_LayerFLT32(float_info(1, INT_MAX)), std::length_error);
    EXPECT_THROW(qtr::Mk_LayerPID(int_info(-5, 2)), std::length_error);
}

} // namespace
