#pragma once

#include "io/iodrv.h"

#include <memory>
#include <string>

namespace qtr {
class CBatchEntry;
}

namespace qtr_io {

// A new description for one parsed batch line: made by the first driver (registry order)
// whose FileType equals the entry's type exactly, filled from the entry and refreshed
// from the dataset. Empty for an invalid entry or an unknown type.
std::shared_ptr<qtr::ILayer_INFO<int>> import_Entry(IIODrv_Registry const& registry,
                                                    qtr::CBatchEntry const& entry);

// The eight-field batch line of a description ("x" for what its driver reads from the
// dataset), without a line end; empty when its driver is not registered.
std::wstring export_Entry(IIODrv_Registry const& registry, qtr::ILayer_INFO<int> const& info);

} // namespace qtr_io
