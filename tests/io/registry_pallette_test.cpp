/*
 * Checks the driver registry, the input palettes filled from it and the disk services that hand
 * the palettes out. Row i of DRIVERS and of CHOOSERS is compared with the driver at position i, so
 * both tables must follow registration order and hold ten rows. The palette tests take the same
 * DRIVERS table and the registry that registry() returns as their yardstick, so a driver that is
 * added or moved shows up in several tests at once.
 */
#include "io_test_support.h"

#include "io/input_pallette.h"

#include <gtest/gtest.h>

using namespace qtr_io_test;

namespace {

// The texts a driver must report word for word, plus one flag from which the loop derives several
// expectations.
struct DriverRow {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* ext;
    const wchar_t* type;
    const wchar_t* description;
    // Stands for six expectations at once: the four automatic size, no-data and cell-size answers,
    // band support, and a library name of "GDAL" rather than "built-in".
    bool gdal;
};

// Stored in model and batch files: these must never change.
const DriverRow DRIVERS[] = {
    {L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2", L"Raw ASCII grid", L".asc", L"IDF_ASCII",
     L"Loads and saves datasets as ASCII files (text)", false},
    {L"55A839EB-189A-49ee-BC95-71B8AF2AE677", L"Raw 8-bit integer grid", L".raw", L"IDF_8BIT",
     L"Loads and saves datasets as raw 8-bit files (binary)", false},
    {L"564E0049-69F4-45ac-964F-BC78C263EEA0", L"Raw 16-bit integer grid", L".raw", L"IDF_16BIT",
     L"Loads and saves datasets as raw 16-bit files (binary)", false},
    {L"BB7019CB-319D-41ef-89E7-9C9A0C0F37A2", L"Raw 32-bit integer grid", L".raw", L"IDF_32BIT",
     L"Loads and saves datasets as raw 32-bit files (binary)", false},
    {L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D", L"GeoTIFF grid (.tif)", L".tif", L"IDF_GeoTIFF",
     L"Loads and saves datasets as GeoTIFF files", true},
    {L"2214AF15-F60D-4170-A311-D1C1F35170D7", L"VTP binary terrain format grid (.bt)", L".bt",
     L"IDF_BT", L"Loads and saves datasets as BT files", true},
    {L"E3C172E2-A738-439e-9878-4D377F7DB0DE", L"ESRI header labelled grid (.bil)", L".bil",
     L"IDF_EHDR", L"Loads and saves datasets as ESRI header labelled grids", true},
    {L"C9A6B42C-54C2-4685-A72C-7CEE9846FA7C", L"ERDAS Imagine grid (.img)", L".img", L"IDF_EIMG",
     L"Loads and saves datasets as ERDAS Imagine grid files", true},
    {L"AA451857-AC48-4537-A49E-A93975C78B9E", L"PCRaster grid (.map)", L".map", L"IDF_PCRaster",
     L"Loads and saves datasets in PCRaster format", true},
    {L"655B3392-8C56-4075-9F2C-5FACD445C01E", L"SAGA GIS binary format grid (.sdat)", L".sdat",
     L"IDF_SagaGIS", L"Loads and saves datasets in SAGA GIS Binary format", true},
};

} // namespace

TEST(DriverRegistry, HoldsTheTenDriversInTheirStoredOrderAndIdentity) {
    auto reg = qtr_io::Mk_IODrv_Registry();
    // Fatal on a mismatch, because the loop below indexes DRIVERS and the registry up to 9.
    ASSERT_EQ(reg->Drv_Count(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto d = reg->Drv_Get(i);
        EXPECT_TRUE(d);
        // An empty driver has already been reported by the expectation above; skipping it lets the
        // remaining positions still be checked.
        if (!d)
            continue;
        DriverRow const& row = DRIVERS[i];
        EXPECT_EQ(d->ID(), row.id);
        EXPECT_EQ(d->Name(), row.name);
        EXPECT_EQ(d->FileExt(), row.ext);
        EXPECT_EQ(d->FileType(), row.type);
        EXPECT_EQ(d->Description(), row.description);
        // Compares pointers, not contents: looking a driver up by identifier must give the very
        // object found by position.
        EXPECT_EQ(reg->Drv_Get(std::wstring(row.id)), d);

        EXPECT_EQ(d->Auto_ColCount(), row.gdal);
        EXPECT_EQ(d->Auto_RowCount(), row.gdal);
        EXPECT_EQ(d->Auto_NoData(), row.gdal);
        EXPECT_EQ(d->Auto_CellSize(), row.gdal);
        EXPECT_EQ(d->Has_Bands(), row.gdal);
        // Holds for the GDAL drivers too, so the background value is the one setting that no
        // driver claims to find by itself.
        EXPECT_FALSE(d->Auto_Background());

        using T = qtr_io::IIODrv;
        for (int t = 0; t < 4; ++t) {
            // Only dataset types 1 and 2 can be loaded and saved; 0 and 3 probe the values on
            // either side of them.
            bool known = t == 1 || t == 2;
            EXPECT_EQ(d->Can_Load(static_cast<T::enumDatasetType>(t)), known);
            EXPECT_EQ(d->Can_Save(static_cast<T::enumDatasetType>(t)), known);
            // The loop counter is reused as a property number here: 0, 1 and 2 must be true and 3
            // must be false, for every driver.
            EXPECT_EQ(d->get_PropBOOL(static_cast<T::enumDriverProperty>(t)), t < 3);
        }

        auto info = d->Mk_LayerInfoINT32();
        EXPECT_STREQ(info->get_DriverID(), row.id);
        EXPECT_STREQ(info->get_DriverName(), row.name);
        EXPECT_STREQ(info->get_DriverLib(), row.gdal ? L"GDAL" : L"built-in");
        EXPECT_STREQ(info->get_FileEXT(), row.ext);
        // The usual defaults 9999 and 999 do not fit into 8 bits, so this one driver must offer
        // 127 and 99 instead.
        const bool byte_grid = std::wstring(row.type) == L"IDF_8BIT";
        EXPECT_EQ(info->get_NoDataValue(), byte_grid ? 127 : 9999);
        EXPECT_EQ(info->get_BackgroundValue(), byte_grid ? 99 : 999);

        auto flt = d->Mk_LayerInfoFLT32();
        EXPECT_STREQ(flt->get_DriverID(), row.id);
        EXPECT_STREQ(flt->get_FileEXT(), row.ext);
        // No exception for the 8-bit driver here: its float description starts with 9999 like the
        // others, although its integer one starts with 127.
        EXPECT_EQ(flt->get_NoDataValue(), 9999.0f);
    }
}

// What each driver's file chooser shows, in registration order.
struct ChooserRow {
    const wchar_t* title;
    const wchar_t* filter;
    const wchar_t* cancel;
};
// Row i belongs to the driver at position i. Each filter is a list of label and pattern pairs
// separated by bars, the driver's own extension first and all files second.
const ChooserRow CHOOSERS[] = {
    {L"Pick an ASCII file", L"ASCII files (*.asc)|*.asc|All files (*.*)|*.*",
     L"ASCII file selection cancelled."},
    {L"Pick a Raw 8-bit file", L"Raw 8-bit files (*.raw)|*.raw|All files (*.*)|*.*",
     L"Raw 8-bit file selection cancelled."},
    {L"Pick a Raw 16-bit file", L"Raw 16-bit files (*.raw)|*.raw|All files (*.*)|*.*",
     L"Raw 16-bit file selection cancelled."},
    {L"Pick a Raw 32-bit file", L"Raw 32-bit files (*.raw)|*.raw|All files (*.*)|*.*",
     L"Raw 32-bit file selection cancelled."},
    {L"Pick a GeoTIFF file", L"GeoTIFF files (*.tif)|*.tif|All files (*.*)|*.*",
     L"GeoTIFF file selection cancelled."},
    {L"Pick a VTP binary terrain format grid",
     L"VTP binary terrain format grids (*.bt)|*.bt|All files (*.*)|*.*",
     L"VTP binary terrain format grid selection cancelled."},
    {L"Pick an ESRI .bil file", L"ESRI .bil files (*.bil)|*.bil|All files (*.*)|*.*",
     L"ESRI .bil file selection cancelled."},
    {L"Pick an ERDAS Imagine file", L"ERDAS Imagine .img files (*.img)|*.img|All files (*.*)|*.*",
     L"ERDAS Imagine .img file selection cancelled."},
    {L"Pick a PCRaster file", L"PCRaster files (*.map)|*.map|All files (*.*)|*.*",
     L"PCRaster file selection cancelled."},
    {L"Pick a SAGA GIS Binary file", L"SAGA GIS Binary files (*.sdat)|*.sdat|All files (*.*)|*.*",
     L"SAGA GIS Binary file selection cancelled."},
};

TEST(DriverRegistry, EachDriverAsksForAFileWithItsOwnTexts) {
    auto reg = qtr_io::Mk_IODrv_Registry();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        // A fresh interface for each driver, so that texts recorded for the previous one cannot
        // satisfy the checks.
        auto ui = std::make_shared<ScriptedUI>();
        ui->answer = L"chosen";
        // The scripted answer must come back unchanged, with no extension or folder added.
        EXPECT_EQ(reg->Drv_Get(i)->Dataset_Select(ui), L"chosen");
        EXPECT_EQ(ui->last_title, CHOOSERS[i].title);
        EXPECT_EQ(ui->last_filter, CHOOSERS[i].filter);
        EXPECT_EQ(ui->last_cancel, CHOOSERS[i].cancel);
        EXPECT_EQ(ui->last_style, 17);
    }
}

TEST(DriverRegistry, LooksUpOnlyExactPositionsAndIdentifiers) {
    auto reg = qtr_io::Mk_IODrv_Registry();
    // Position 10 is one past the last driver; it and a negative position give an empty pointer
    // rather than an exception.
    EXPECT_FALSE(reg->Drv_Get(10));
    EXPECT_FALSE(reg->Drv_Get(-1));
    EXPECT_EQ(reg->Drv_Get(std::wstring(L"BB7019CB-319D-41ef-89E7-9C9A0C0F37A2"))->FileType(),
              L"IDF_32BIT");
    // The same identifier in lower case or padded with blanks is not found: the lookup neither
    // folds case nor trims.
    for (std::wstring id :
         {L"bb7019cb-319d-41ef-89e7-9c9a0c0f37a2", L" BB7019CB-319D-41ef-89E7-9C9A0C0F37A2 ", L""})
        EXPECT_FALSE(reg->Drv_Get(id));
}

TEST(DriverRegistry, FloatCloneKeepsTheIntegerDescription) {
    auto d = driver(L"IDF_GeoTIFF");
    auto info = d->Mk_LayerInfoINT32();
    info->set_NameEXTERNAL(L"/data/a.tif");
    info->set_FileORG(L"/data/a.tif");
    // Differs from the float default of 9999, so the check below passes only if the clone took
    // over the value instead of starting afresh.
    info->set_NoDataValue(-9999);
    info->set_RowCount(7);
    auto flt = d->Mk_LayerInfoFLT32(info);
    EXPECT_STREQ(flt->get_DriverID(), info->get_DriverID());
    EXPECT_STREQ(flt->get_FileORG(), L"/data/a.tif");
    EXPECT_EQ(flt->get_NoDataValue(), -9999.0f);
    EXPECT_EQ(flt->get_RowCount(), 7);
}

// With no entries the two bounds coincide, the selection is -1, and fetching an entry gives an
// empty pointer.
TEST(InputPallette, StartsEmptyWithoutSelection) {
    auto p = qtr_io::Mk_InputPallette_INT32();
    EXPECT_EQ(p->idx_bgn(), 0u);
    EXPECT_EQ(p->idx_end(), 0u);
    EXPECT_EQ(p->Get_SelectionIDX(), -1);
    EXPECT_FALSE(p->Get_SelectedItem());
    EXPECT_FALSE((*p)[0]);
}

TEST(InputPallette, ListsTheRegistryInOrderAndKeepsItsSelection) {
    auto p = qtr_io::Mk_InputPallette_INT32();
    qtr_io::Fill_InputPallette(*registry(), *p);
    ASSERT_EQ(p->idx_end(), 10u);
    for (std::uint64_t i = p->idx_bgn(); i < p->idx_end(); ++i) {
        auto item = (*p)[i];
        ASSERT_TRUE(item);
        // The entry must hold the registry's own driver object, not a second one of the same kind.
        EXPECT_EQ(item->m_Driver, registry()->Drv_Get(static_cast<std::int32_t>(i)));
        EXPECT_STREQ(item->m_LayerINFO->get_DriverID(), DRIVERS[i].id);
        EXPECT_TRUE(item->m_Label.empty());
        EXPECT_FALSE(item->m_Layer);
    }
    EXPECT_STREQ((*p)[4]->m_LayerINFO->get_DriverLib(), L"GDAL");
    EXPECT_FALSE((*p)[10]);

    p->Set_SelectionIDX(3);
    EXPECT_EQ(p->Get_SelectedItem()->m_Driver->FileType(), L"IDF_32BIT");
    // The index is stored without a range check. With ten entries, 25 reads back as 25 while the
    // selected item is empty, so callers must test the item and not the index.
    p->Set_SelectionIDX(25);
    EXPECT_EQ(p->Get_SelectionIDX(), 25);
    EXPECT_FALSE(p->Get_SelectedItem());
    p->Set_SelectionIDX(-1);
    EXPECT_FALSE(p->Get_SelectedItem());

    // Entries are shared: a name set through one fetch is seen through the next.
    (*p)[2]->m_LayerINFO->set_NameEXTERNAL(L"/data/x.raw");
    EXPECT_STREQ((*p)[2]->m_LayerINFO->get_NameEXTERNAL(), L"/data/x.raw");
}

TEST(InputPallette, FloatEntriesCarryFloatDescriptions) {
    auto p = qtr_io::Mk_InputPallette_FLT32();
    qtr_io::Fill_InputPallette(*registry(), *p);
    ASSERT_EQ(p->idx_end(), 10u);
    auto ascii = (*p)[0];
    EXPECT_STREQ(ascii->m_LayerINFO->get_DriverID(), L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2");
    EXPECT_STREQ(ascii->m_LayerINFO->get_FileEXT(), L".asc");
}

TEST(DiskServices, HandOutOnePallettePerKind) {
    auto services = qtr::Mk_IOServicesDISK();
    auto a = services->Get_InputPalletteINT32();
    // The selection serves as a marker: it can be read through b only if both calls return the
    // same palette.
    a->Set_SelectionIDX(6);
    auto b = services->Get_InputPalletteINT32();
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->Get_SelectionIDX(), 6);
    // Still ten entries after the second request, so asking again must not append the drivers once
    // more.
    EXPECT_EQ(b->idx_end(), 10u);
    EXPECT_EQ(services->Get_InputPalletteFLT32(), services->Get_InputPalletteFLT32());
    EXPECT_EQ(services->Get_InputPalletteFLT32()->idx_end(), 10u);
}
