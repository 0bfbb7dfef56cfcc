#pragma once

#include "io/iodrv_base.h"

namespace qtr_io {

// Headerless text grids: RowCount x ColCount whitespace-separated integers, row by row.
// Everything but the cell values comes from the layer description.
class CIODrv_ASCII : public CIODrv_BASE {
public:
    CIODrv_ASCII();

    QTR_IODRV_FORMAT_OPERATIONS
};

} // namespace qtr_io
