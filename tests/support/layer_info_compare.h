/*
 * Serves tests that copy or convert a layer description and need to know which fields survived.
 * fill_Distinct gives the source recognisable values, and expect_SameLayerInfo compares the result
 * getter by getter, going on after a mismatch so that one run shows every differing field.
 * LayerField bits name the fields that are meant to differ. A new field needs a line in all three
 * places, or it goes unchecked.
 */
#pragma once

// Fills and compares layer descriptions field by field. Written out here, not taken from the
// description's own field list, so that a field the list forgets still fails a test.

#include "core/services/layer_info.h"

#include <gtest/gtest.h>

namespace qtr_test {

// Fields a comparison may leave out, or'ed together.
enum LayerField : unsigned {
    // One bit per field, so that or'ed values do not disturb each other: LF_XLL | LF_YLL is 1024 +
    // 2048 = 3072.
    LF_NAME_EXTERNAL = 1u << 0,
    LF_NAME_INTERNAL = 1u << 1,
    LF_NAME_CPF = 1u << 2,
    LF_FILE_ORG = 1u << 3,
    LF_FILE_EXT = 1u << 4,
    LF_IO_INFO = 1u << 5,
    LF_DESCRIPTION = 1u << 6,
    LF_DRIVER_LIB = 1u << 7,
    LF_DRIVER_NAME = 1u << 8,
    LF_DRIVER_ID = 1u << 9,
    LF_XLL = 1u << 10,
    LF_YLL = 1u << 11,
    LF_XUR = 1u << 12,
    LF_YUR = 1u << 13,
    LF_CELL_SIZE = 1u << 14,
    LF_ROW_COUNT = 1u << 15,
    LF_COL_COUNT = 1u << 16,
    LF_BAND = 1u << 17,
    LF_BAND_COUNT = 1u << 18,
    LF_ALLOW_CLASS_ZERO = 1u << 19,
    LF_NO_DATA = 1u << 20,
    LF_BACKGROUND = 1u << 21,
};

// Every field a value of its own, so that a field mistaken for another shows.
template <class T> void fill_Distinct(qtr::ILayer_INFO<T>& i) {
    i.set_NameEXTERNAL(L"/data/land.tif");
    i.set_NameINTERNAL(L"land");
    i.set_NameCPF(L"/data/land.qcd");
    i.set_FileORG(L"/data/origin.tif");
    i.set_FileEXT(L".tif");
    i.set_IOInfo(L"io");
    i.set_Description(L"desc");
    i.set_DriverLib(L"lib");
    i.set_DriverName(L"GeoTIFF");
    i.set_DriverID(L"{ID}");
    // Halves are exact in binary, so these survive even a trip through float and can be compared
    // without a tolerance.
    i.set_XLL(1.5);
    i.set_YLL(2.5);
    i.set_XUR(3.5);
    i.set_YUR(4.5);
    i.set_CellSize(30.0);
    i.set_RowCount(7);
    i.set_ColCount(9);
    i.set_Band(2);
    i.set_BandCount(3);
    i.set_AllowClassZero(false);
    // For an unsigned T this wraps, to 251 in eight bits for example, and still differs from the
    // background value.
    i.set_NoDataValue(T(-5));
    i.set_BackgroundValue(T(12));
}

// The value types may differ, to compare across a conversion. A wrapped no-data value is then
// unequal, 251 against -5, and calls for LF_NO_DATA in `skip`.
template <class A, class B>
void expect_SameLayerInfo(qtr::ILayer_INFO<A> const& a, qtr::ILayer_INFO<B> const& b,
                          unsigned skip = 0) {
    auto const with = [skip](LayerField f) { return (skip & f) == 0; };
    if (with(LF_NAME_EXTERNAL)) {
        // Compares the characters, not the addresses; a null pointer equals only another null
        // pointer.
        EXPECT_STREQ(a.get_NameEXTERNAL(), b.get_NameEXTERNAL());
    }
    if (with(LF_NAME_INTERNAL)) {
        EXPECT_STREQ(a.get_NameINTERNAL(), b.get_NameINTERNAL());
    }
    if (with(LF_NAME_CPF)) {
        EXPECT_STREQ(a.get_NameCPF(), b.get_NameCPF());
    }
    if (with(LF_FILE_ORG)) {
        EXPECT_STREQ(a.get_FileORG(), b.get_FileORG());
    }
    if (with(LF_FILE_EXT)) {
        EXPECT_STREQ(a.get_FileEXT(), b.get_FileEXT());
    }
    if (with(LF_IO_INFO)) {
        EXPECT_STREQ(a.get_IOInfo(), b.get_IOInfo());
    }
    if (with(LF_DESCRIPTION)) {
        EXPECT_STREQ(a.get_Description(), b.get_Description());
    }
    if (with(LF_DRIVER_LIB)) {
        EXPECT_STREQ(a.get_DriverLib(), b.get_DriverLib());
    }
    if (with(LF_DRIVER_NAME)) {
        EXPECT_STREQ(a.get_DriverName(), b.get_DriverName());
    }
    if (with(LF_DRIVER_ID)) {
        EXPECT_STREQ(a.get_DriverID(), b.get_DriverID());
    }
    if (with(LF_XLL)) {
        EXPECT_EQ(a.get_XLL(), b.get_XLL());
    }
    if (with(LF_YLL)) {
        EXPECT_EQ(a.get_YLL(), b.get_YLL());
    }
    if (with(LF_XUR)) {
        EXPECT_EQ(a.get_XUR(), b.get_XUR());
    }
    if (with(LF_YUR)) {
        EXPECT_EQ(a.get_YUR(), b.get_YUR());
    }
    if (with(LF_CELL_SIZE)) {
        EXPECT_EQ(a.get_CellSize(), b.get_CellSize());
    }
    if (with(LF_ROW_COUNT)) {
        EXPECT_EQ(a.get_RowCount(), b.get_RowCount());
    }
    if (with(LF_COL_COUNT)) {
        EXPECT_EQ(a.get_ColCount(), b.get_ColCount());
    }
    if (with(LF_BAND)) {
        EXPECT_EQ(a.get_Band(), b.get_Band());
    }
    if (with(LF_BAND_COUNT)) {
        EXPECT_EQ(a.get_BandCount(), b.get_BandCount());
    }
    if (with(LF_ALLOW_CLASS_ZERO)) {
        EXPECT_EQ(a.get_AllowClassZero(), b.get_AllowClassZero());
    }
    if (with(LF_NO_DATA)) {
        EXPECT_EQ(a.get_NoDataValue(), b.get_NoDataValue());
    }
    if (with(LF_BACKGROUND)) {
        EXPECT_EQ(a.get_BackgroundValue(), b.get_BackgroundValue());
    }
}

} // namespace qtr_test
