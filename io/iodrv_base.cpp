/*
 * Answers whatever follows from a driver's table row alone, so that the format classes add only
 * their own selecting, loading and saving. Each driver passes its row to the constructor and keeps
 * a reference to it. New descriptions take their identity and extension from that row, and the
 * Dataset_Save calls go on to the format's own Dataset_SaveAs.
 */
#include "io/iodrv_base.h"

#include "core/services/ui.h"
#include "io/iodrv_util.h"

namespace qtr_io {

namespace {

// The header expands the same table into EDriverRow from the first argument of each entry, and
// this array takes the rest, so enumerator and row share one index.
TDriverIdentity const kRows[] = {
#define QTR_DRIVER(row, ...) {__VA_ARGS__},
#include "io/iodrv_table.def"
#undef QTR_DRIVER
};

// Holds only while GDAL is the last entry: with 11 rows its index must be 10.
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<int>(EDriverRow::GDAL) + 1,
              "one row per driver");

} // namespace

TDriverIdentity const& driver_Row(EDriverRow row) {
    return kRows[static_cast<int>(row)];
}

bool CIODrv_BASE::get_PropBOOL(enumDriverProperty property) const {
    return known_property(property);
}

bool CIODrv_BASE::Can_Load(enumDatasetType type) const {
    return known_dataset_type(type);
}

bool CIODrv_BASE::Can_Save(enumDatasetType type) const {
    return known_dataset_type(type);
}

std::wstring CIODrv_BASE::Dataset_Select(std::shared_ptr<qtr::IUI> ui) {
    return ui->Ask_FileName(m_Row.chooser_title, L"", L"", m_Row.chooser_filter,
                            m_Row.chooser_cancel, 17);
}

bool CIODrv_BASE::Dataset_Save(std::shared_ptr<qtr::ILayer_FLT32> layer, enumDatasetType type) {
    // The empty name makes Dataset_SaveAs use the description's NameEXTERNAL.
    return Dataset_SaveAs(layer, L"", type);
}

bool CIODrv_BASE::Dataset_Save(std::shared_ptr<qtr::ILayer_INT32> layer, enumDatasetType type) {
    return Dataset_SaveAs(layer, L"", type);
}

std::shared_ptr<qtr::ILayer_INFO<int>> CIODrv_BASE::Mk_LayerInfoINT32() {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(m_Row.id, m_Row.name, m_Row.library);
    info->set_FileEXT(m_Row.file_ext);
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<float>> CIODrv_BASE::Mk_LayerInfoFLT32() {
    auto info = std::make_shared<qtr::CLayer_INFO<float>>(m_Row.id, m_Row.name, m_Row.library);
    info->set_FileEXT(m_Row.file_ext);
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<float>>
CIODrv_BASE::Mk_LayerInfoFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return Mk_LayerInfoFLT32(static_cast<qtr::ILayer_INFO<int> const*>(info.get()));
}

std::shared_ptr<qtr::ILayer_INFO<float>>
CIODrv_BASE::Mk_LayerInfoFLT32(qtr::ILayer_INFO<int> const* info) {
    if (!info)
        return nullptr;
    // The shared pointer takes ownership of the raw clone, so nothing else may delete it.
    return std::shared_ptr<qtr::ILayer_INFO<float>>(info->get_CloneFLT32());
}

} // namespace qtr_io
