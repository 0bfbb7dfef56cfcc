#pragma once

#include "io/iodrv_base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qtr {

// Reads or writes one headerless grid of little-endian two's-complement cells of type T
// (signed 8, 16 or 32 bits). Made for a single load or write.
template <class T> class CRawFileIO {
public:
    CRawFileIO(std::shared_ptr<ILayer_INT32> layer, std::wstring file_name, std::int32_t rows,
               std::int32_t cols);

    // The held layer filled from the file, or an empty pointer after logging why.
    std::shared_ptr<ILayer_INT32> load();
    // False (after logging why) when the file cannot be created or fully written, or when
    // a value does not fit the cell type; the partial file is then removed.
    bool write();

private:
    std::shared_ptr<ILayer_INT32> m_Layer;
    std::wstring m_FileName;
    std::int32_t m_RowCount;
    std::int32_t m_ColCount;
};

extern template class CRawFileIO<signed char>;
extern template class CRawFileIO<short>;
extern template class CRawFileIO<int>;

} // namespace qtr

namespace qtr_io {

// The behaviour shared by the three raw grid drivers; T is the cell type. Float layers
// are written as 4-byte floats by all three.
template <class T> class CIODrv_RawGrid : public CIODrv_BASE {
public:
    QTR_IODRV_FORMAT_OPERATIONS

protected:
    using CIODrv_BASE::CIODrv_BASE;
};

extern template class CIODrv_RawGrid<signed char>;
extern template class CIODrv_RawGrid<short>;
extern template class CIODrv_RawGrid<int>;

class CIODrv_Raw08BIT : public CIODrv_RawGrid<signed char> {
public:
    CIODrv_Raw08BIT() : CIODrv_RawGrid(driver_Row(EDriverRow::Raw08BIT)) {}
    // 8-bit grids cannot hold the usual 9999 / 999.
    std::shared_ptr<qtr::ILayer_INFO<int>> Mk_LayerInfoINT32() override;
};

class CIODrv_Raw16BIT : public CIODrv_RawGrid<short> {
public:
    CIODrv_Raw16BIT() : CIODrv_RawGrid(driver_Row(EDriverRow::Raw16BIT)) {}
};

class CIODrv_Raw32BIT : public CIODrv_RawGrid<int> {
public:
    CIODrv_Raw32BIT() : CIODrv_RawGrid(driver_Row(EDriverRow::Raw32BIT)) {}
};

} // namespace qtr_io
