/*
 * Checks the record that describes a layer: its defaults, its copies and its conversion between
 * int and float. Copies carry over the geometry and driver fields, while the external name is
 * dropped by the clones and, on request, by the factory. Going from float to int cuts the no-data
 * and background values toward zero and throws when one does not fit.
 */
#include "core/services/layer_info.h"
#include "support/layer_info_compare.h"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using qtr::CLayer_INFO;
using qtr::ILayer_INFO;

// Every field but the external name and the two values.
template <class A, class B>
void expect_same_fields(ILayer_INFO<A> const& a, ILayer_INFO<B> const& b) {
    // The two records may differ in value type, so the no-data and background values are left to
    // each test, which knows how they should convert.
    qtr_test::expect_SameLayerInfo(
        a, b, qtr_test::LF_NAME_EXTERNAL | qtr_test::LF_NO_DATA | qtr_test::LF_BACKGROUND);
}

// Position, cell size and counts start at -1, so a reader has to set them before building a layer.
// The driver library is the one text with a default, used when the third argument is left out.
TEST(LayerInfo, FreshRecordHoldsTheDefaults) {
    CLayer_INFO<int> i(L"{GUID}", L"ASCII");
    EXPECT_EQ(i.get_XLL(), -1.0);
    EXPECT_EQ(i.get_YUR(), -1.0);
    EXPECT_EQ(i.get_CellSize(), -1.0);
    EXPECT_EQ(i.get_RowCount(), -1);
    EXPECT_EQ(i.get_ColCount(), -1);
    EXPECT_EQ(i.get_Band(), 1);
    EXPECT_EQ(i.get_BandCount(), 1);
    EXPECT_TRUE(i.get_AllowClassZero());
    EXPECT_EQ(i.get_NoDataValue(), 9999);
    EXPECT_EQ(i.get_BackgroundValue(), 999);
    EXPECT_STREQ(i.get_NameEXTERNAL(), L"");
    EXPECT_STREQ(i.get_DriverID(), L"{GUID}");
    EXPECT_STREQ(i.get_DriverName(), L"ASCII");
    EXPECT_STREQ(i.get_DriverLib(), L"built-in");
    CLayer_INFO<float> f(L"", L"", L"gdal");
    EXPECT_EQ(f.get_NoDataValue(), 9999.0f);
    EXPECT_EQ(f.get_BackgroundValue(), 999.0f);
    EXPECT_STREQ(f.get_DriverLib(), L"gdal");
}

TEST(LayerInfo, MkLayerInfoINT32CopiesWithOrWithoutTheExternalName) {
    // A null source is allowed and gives a record with empty driver ID and name.
    auto def = qtr::Mk_LayerInfoINT32(nullptr, false);
    EXPECT_STREQ(def->get_DriverLib(), L"built-in");
    EXPECT_STREQ(def->get_DriverID(), L"");
    EXPECT_STREQ(def->get_DriverName(), L"");

    auto src = std::make_shared<CLayer_INFO<int>>(L"x", L"y");
    // Supplies the external name checked below. The two values are set after it, so that they are
    // not overwritten.
    qtr_test::fill_Distinct(*src);
    src->set_NoDataValue(-5);
    src->set_BackgroundValue(12);
    auto full = qtr::Mk_LayerInfoINT32(src, false);
    expect_same_fields(*full, *src);
    EXPECT_STREQ(full->get_NameEXTERNAL(), L"/data/land.tif");
    EXPECT_EQ(full->get_NoDataValue(), -5);
    EXPECT_EQ(full->get_BackgroundValue(), 12);
    // The flag true leaves the external name behind; everything else matches the source.
    auto bare = qtr::Mk_LayerInfoINT32(src, true);
    expect_same_fields(*bare, *src);
    EXPECT_STREQ(bare->get_NameEXTERNAL(), L"");
}

TEST(LayerInfo, ClonesDropTheExternalNameAndKeepTheRest) {
    CLayer_INFO<int> src(L"id", L"name");
    qtr_test::fill_Distinct(src);
    src.set_NoDataValue(-7);
    // The clone methods return raw pointers that the caller owns, so each goes straight into a
    // unique_ptr.
    std::unique_ptr<ILayer_INFO<int>> ii(src.get_CloneINT32());
    std::unique_ptr<ILayer_INFO<float>> fi(src.get_CloneFLT32());
    expect_same_fields(*ii, src);
    expect_same_fields(*fi, src);
    EXPECT_STREQ(ii->get_NameEXTERNAL(), L"");
    EXPECT_STREQ(fi->get_NameEXTERNAL(), L"");
    EXPECT_EQ(fi->get_NoDataValue(), -7.0f);
    // Cloning a clone must lose nothing further.
    std::unique_ptr<ILayer_INFO<float>> ff(fi->get_CloneFLT32());
    expect_same_fields(*ff, src);
}

// -2.9 gives -2, not -3. -2147483520 is the float next above INT_MIN, as floats of that size lie
// 128 apart, and it has to convert without an error.
TEST(LayerInfo, FloatToIntCloneTruncatesTowardZero) {
    const struct {
        float no_data, background;
        int want_no_data, want_background;
    } cases[] = {
        {9999.7f, -12.5f, 9999, -12},
        {2.9f, -2.9f, 2, -2},
        {-2147483520.0f, 0.0f, -2147483520, 0},
    };
    for (auto const& c : cases) {
        CLayer_INFO<float> f(L"", L"");
        f.set_NoDataValue(c.no_data);
        f.set_BackgroundValue(c.background);
        std::unique_ptr<ILayer_INFO<int>> i(f.get_CloneINT32());
        EXPECT_EQ(i->get_NoDataValue(), c.want_no_data);
        EXPECT_EQ(i->get_BackgroundValue(), c.want_background);
    }
}

TEST(LayerInfo, FloatToIntCloneRefusesValuesOutOfRange) {
    CLayer_INFO<float> f(L"", L"");
    f.set_NoDataValue(3.0e9f);
    // The exception leaves get_CloneINT32 before delete runs; the delete frees the clone if no
    // exception comes.
    EXPECT_THROW(delete f.get_CloneINT32(), boost::numeric::positive_overflow);
    // This is exactly INT_MIN, which an int could hold, but the conversion refuses it as well. In
    // the positive direction 2147483648 is one past INT_MAX.
    f.set_NoDataValue(-2147483648.0f);
    EXPECT_THROW(delete f.get_CloneINT32(), boost::numeric::negative_overflow);
    // A valid no-data value makes sure the next error comes from the background value.
    f.set_NoDataValue(1.0f);
    f.set_BackgroundValue(2147483648.0f);
    EXPECT_THROW(delete f.get_CloneINT32(), boost::numeric::positive_overflow);
}

} // namespace
