/*
 * Checks how one comma-separated batch line is turned into an entry, mostly through a table that
 * pairs a line with the full contents expected afterwards. Refused lines are compared field by
 * field as well, because an entry keeps what was read before the failure. Two separate tests cover
 * the process locale and a null line.
 */
#include "core/model/batch_entry.h"

#include <clocale>
#include <gtest/gtest.h>
#include <stdexcept>

using qtr::CBatchEntry;

namespace {

// `nodata_given` tells a missing no-data value, which is stored as 0, from one present in the
// line.
struct Expect {
    const wchar_t* line;
    bool valid;
    double cell;
    int rows, cols, background, band, nodata, fields;
    const wchar_t* path;
    const wchar_t* type;
    bool nodata_given;
};

// Six fields are path, cell size, background, two grid sizes and file type; a seventh puts the
// band before the type, an eighth adds the no-data value after the band. An X in either case
// leaves cell size, grid size or no-data unset, but fails as background or band. An empty field or
// a wrong field count refuses the line before anything is stored, so the count stays 0. A failed
// conversion keeps path, type and count; the cell size is converted first, then the grid sizes,
// then the background.
const Expect kCases[] = {
    {L"/data/a.asc,30,999,10,10,IDF_ASCII", true, 30.0, 10, 10, 999, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 30, 999, 10, 10, IDF_ASCII", true, 30.0, 10, 10, 999, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.tif, X, 999, x, X, 2, x, IDF_GeoTIFF", true, 0.0, 0, 0, 999, 2, 0, 8, L"/data/a.tif",
     L"IDF_GeoTIFF", false},
    // The background is stored as its magnitude, the no-data value with its sign.
    {L"/data/a.asc, 30, -999, 10, 10, 1, -9999, IDF_ASCII", true, 30.0, 10, 10, 999, 1, -9999, 8,
     L"/data/a.asc", L"IDF_ASCII", true},
    {L"/data/a.asc, 30, 999, 10, 10, 3, IDF_ASCII", true, 30.0, 10, 10, 999, 3, 0, 7,
     L"/data/a.asc", L"IDF_ASCII", false},
    // A failed conversion keeps what came before it; the later fields keep their start values.
    {L"/data/a.asc, 30, x, 10, 10, IDF_ASCII", false, 30.0, 10, 10, 0, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 30, 999, 10, 10, 1, 9999, IDF_ASCII,", false, 0.0, 0, 0, 0, 1, 0, 0, L"", L"",
     false},
    {L"/data/a.asc, , 999, 10, 10, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 0, L"", L"", false},
    {L"a, 1, 2, 3, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 0, L"", L"", false},
    {L"a, 1, 2, 3, 4, 5, 6, 7, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 0, L"", L"", false},
    {L"", false, 0.0, 0, 0, 0, 1, 0, 0, L"", L"", false},
    {L"/data/a.asc, 1e2, 999, 10, 10, IDF_ASCII", true, 100.0, 10, 10, 999, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 2.5E-1, 999, 10, 10, IDF_ASCII", true, 0.25, 10, 10, 999, 1, 0, 6,
     L"/data/a.asc", L"IDF_ASCII", false},
    {L"/data/a.asc, 30 m, 999, 10, 10, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 30, 999, 10, 10, idf_ascii", true, 30.0, 10, 10, 999, 1, 0, 6, L"/data/a.asc",
     L"idf_ascii", false},
    {L"  /data/my maps/a.asc , 30, 999, 10, 10, IDF_ASCII", true, 30.0, 10, 10, 999, 1, 0, 6,
     L"/data/my maps/a.asc", L"IDF_ASCII", false},
    // Overflowing reals and magnitudes without a 32-bit value fail their conversion.
    {L"/data/a.asc, 1e400, 999, 10, 10, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 30, -2147483648, 10, 10, IDF_ASCII", false, 30.0, 10, 10, 0, 1, 0, 6,
     L"/data/a.asc", L"IDF_ASCII", false},
    // A no-data value keeps its sign, so the most negative one fits.
    {L"/data/a.asc, 30, 999, 10, 10, 1, -2147483648, IDF_ASCII", true, 30.0, 10, 10, 999, 1,
     -2147483647 - 1, 8, L"/data/a.asc", L"IDF_ASCII", true},
    {L"/data/a.asc, 30, 999, 10, 10, 1, 2147483648, IDF_ASCII", false, 30.0, 10, 10, 999, 1, 0, 8,
     L"/data/a.asc", L"IDF_ASCII", false},
    {L"/data/a.asc, 30, 999, 2147483648, 10, IDF_ASCII", false, 30.0, 0, 0, 0, 1, 0, 6,
     L"/data/a.asc", L"IDF_ASCII", false},
    {L"/data/a.asc, 30, 999, 10, 10, x, IDF_ASCII", false, 30.0, 10, 10, 999, 1, 0, 7,
     L"/data/a.asc", L"IDF_ASCII", false},
    {L"/data/a.asc, .5, 999, 10, 10, IDF_ASCII", true, 0.5, 10, 10, 999, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 30., 999, +10, 10, IDF_ASCII", true, 30.0, 10, 10, 999, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, 0x10, 999, 10, 10, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
    {L"/data/a.asc, inf, 999, 10, 10, IDF_ASCII", false, 0.0, 0, 0, 0, 1, 0, 6, L"/data/a.asc",
     L"IDF_ASCII", false},
};

void check(const Expect& c) {
    CBatchEntry e(c.line, false);
    // Narrows the line one character at a time, which is enough for the plain ASCII lines of the
    // table.
    SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line, c.line + wcslen(c.line)));
    // EXPECT lets all fields be compared even after a mismatch. For a background of "x" the entry
    // must be invalid and yet hold cell size 30 and 10 by 10 cells.
    EXPECT_EQ(e.m_Valid, c.valid);
    EXPECT_DOUBLE_EQ(e.m_CellSize, c.cell);
    EXPECT_EQ(e.m_RowCount, c.rows);
    EXPECT_EQ(e.m_ColCount, c.cols);
    EXPECT_EQ(e.m_Background, c.background);
    EXPECT_EQ(e.m_Band, c.band);
    EXPECT_EQ(e.m_NoData, c.nodata);
    EXPECT_EQ(e.m_FieldCount, c.fields);
    EXPECT_EQ(e.m_Path, c.path);
    EXPECT_EQ(e.m_FileType, c.type);
    EXPECT_EQ(e.m_NoDataGiven, c.nodata_given);
}

} // namespace

TEST(BatchEntry, ParsesTheLineForms) {
    for (const auto& c : kCases)
        check(c);
}

TEST(BatchEntry, DecimalPointDoesNotFollowTheLocale) {
    // A locale with a decimal comma must not change how "2.5" reads.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, since a later setlocale call may overwrite the text the pointer refers to.
    std::string saved = old ? old : "C";
    // setlocale gives null for a locale that is not installed, and the second name is tried only
    // then. With neither present the test fails, as a pass under the plain locale would prove
    // nothing.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_FAIL() << "no locale with a decimal comma installed: scripts/install-deps "
                        "generates de_DE.UTF-8";
    CBatchEntry e(L"/d/a.asc, 2.5, 999, 10, 10, IDF_ASCII", false);
    // The locale belongs to the whole process, so it is put back before the checks and does not
    // reach later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(e.m_Valid);
    // A conversion bound to the locale would stop at the point, since the decimal sign there is a
    // comma, and would not give 2.5.
    EXPECT_DOUBLE_EQ(e.m_CellSize, 2.5);
}

TEST(BatchEntry, NullLineIsAProgrammingError) {
    // A null pointer throws, unlike a malformed line, which gives an entry with m_Valid false.
    EXPECT_THROW(CBatchEntry(nullptr, false), std::logic_error);
}
