#pragma once

#include "io/iodrv.h"

#include <string>

namespace qtr_io {

// What tells one driver from another: stored identity texts, chooser texts, which
// properties it reads from the dataset, and for the GDAL drivers the output format.
struct TDriverIdentity {
    wchar_t const* id;
    wchar_t const* name;
    wchar_t const* file_ext;
    wchar_t const* file_type;
    wchar_t const* description;
    wchar_t const* library;
    wchar_t const* chooser_title;
    wchar_t const* chooser_filter;
    wchar_t const* chooser_cancel;
    bool auto_size; // rows, columns and cell size come from the file
    bool auto_nodata;
    bool has_bands;
    // GDAL's short name of the output format; empty for the built-in drivers.
    char const* gdal_format;
    // Whether an empty "INTERLEAVE" item of the source is copied into GDAL output.
    bool copy_empty_interleave;
    // Which operations record their check points: the GeoTIFF driver's own operations
    // record none (its loads still do), and only the GDAL base's own chooser marks.
    bool mark_operations;
    bool mark_chooser;
};

// The rows of the drivers' table, in registration order; the GDAL base comes last.
enum class EDriverRow {
#define QTR_DRIVER(row, ...) row,
#include "io/iodrv_table.def"
#undef QTR_DRIVER
};
TDriverIdentity const& driver_Row(EDriverRow row);

// The operations every format implements itself, declared in each driver class.
#define QTR_IODRV_FORMAT_OPERATIONS                                                                \
    using CIODrv_BASE::Dataset_Select;                                                             \
    std::shared_ptr<qtr::ILayer_INFO<int>> Dataset_Select(                                         \
        std::shared_ptr<qtr::IUI> ui, std::shared_ptr<qtr::ILayer_INFO<int>> info) override;       \
    std::shared_ptr<qtr::ILayer_INFO<int>> Refresh_LayerINFO(                                      \
        std::shared_ptr<qtr::ILayer_INFO<int>> info) override;                                     \
    std::shared_ptr<qtr::ILayer_INT32> Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,   \
                                                    std::shared_ptr<qtr::ISession> session)        \
        override;                                                                                  \
    bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer, std::wstring const& file_name,   \
                        enumDatasetType type) override;                                            \
    bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer, std::wstring const& file_name,   \
                        enumDatasetType type) override;                                            \
    /* Empty when the description can be loaded; complaints newest first. */                       \
    qtr::TComplaintList ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info);

// The answers and descriptions that follow from a driver's row alone.
class CIODrv_BASE : public IIODrv {
public:
    std::wstring ID() const override { return m_Row.id; }
    std::wstring Name() const override { return m_Row.name; }
    std::wstring FileExt() const override { return m_Row.file_ext; }
    std::wstring FileType() const override { return m_Row.file_type; }
    std::wstring Description() const override { return m_Row.description; }

    bool Auto_ColCount() const override { return m_Row.auto_size; }
    bool Auto_RowCount() const override { return m_Row.auto_size; }
    bool Auto_Background() const override { return false; }
    bool Auto_NoData() const override { return m_Row.auto_nodata; }
    bool Auto_CellSize() const override { return m_Row.auto_size; }
    bool Has_Bands() const override { return m_Row.has_bands; }
    // Every format here writes a float layer's rows in turn as it reads them out: the text
    // and raw grids row by row, the GDAL formats through a copy that fails on a row its
    // source cannot give.
    bool Saves_RowsInTurn() const override { return true; }

    bool get_PropBOOL(enumDriverProperty property) const override;
    bool Can_Load(enumDatasetType type) const override;
    bool Can_Save(enumDatasetType type) const override;

    std::wstring Dataset_Select(std::shared_ptr<qtr::IUI> ui) override;
    using IIODrv::Dataset_Select;

    bool Dataset_Save(std::shared_ptr<qtr::ILayer_FLT32> layer, enumDatasetType type) override;
    bool Dataset_Save(std::shared_ptr<qtr::ILayer_INT32> layer, enumDatasetType type) override;

    std::shared_ptr<qtr::ILayer_INFO<int>> Mk_LayerInfoINT32() override;
    std::shared_ptr<qtr::ILayer_INFO<float>> Mk_LayerInfoFLT32() override;
    std::shared_ptr<qtr::ILayer_INFO<float>>
    Mk_LayerInfoFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override;
    std::shared_ptr<qtr::ILayer_INFO<float>>
    Mk_LayerInfoFLT32(qtr::ILayer_INFO<int> const* info) override;

protected:
    explicit CIODrv_BASE(TDriverIdentity const& row) : m_Row(row) {}

    TDriverIdentity const& m_Row;
};

} // namespace qtr_io
