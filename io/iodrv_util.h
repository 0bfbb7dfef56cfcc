#pragma once

#include "core/services/complaint_list.h"
#include "core/services/log.h"
#include "io/iodrv.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace qtr_io {

// Helpers shared by the drivers; not part of the public interface of the library.

// True when the file system has an entry of any kind under the name. A status that
// cannot be read counts as missing; nothing is thrown.
bool path_exists(std::wstring const& name);

// The common existence check: "File does not exist: %s" at the front of the list.
void check_exists(qtr::TComplaintList& list, std::wstring const& name);

// Refuses grids whose cell count does not fit a signed 32-bit count.
void check_cell_count(qtr::TComplaintList& list, int rows, int cols);

// The checks of a grid without a header, whose size comes from the description alone:
// the file exists, rows, columns and cell size are positive and the cells are countable.
qtr::TComplaintList check_headerless(qtr::ILayer_INFO<int> const& info);

// An empty layer for the description, made by the session's services when there is a
// session; empty after logging when it cannot be made.
std::shared_ptr<qtr::ILayer_INT32> new_layer(std::shared_ptr<qtr::ILayer_INFO<int>> const& info,
                                             std::shared_ptr<qtr::ISession> const& session);

// Opens a grid file for writing, replacing it; false after logging when it cannot be
// created.
bool open_Grid(std::ofstream& out, std::wstring const& target);
// Closes a written grid file; false after logging when not every byte reached it.
bool close_Grid(std::ofstream& out, std::wstring const& target);

// The answers every driver gives.
inline bool known_property(IIODrv::enumDriverProperty p) {
    return p == IIODrv::DRVPROP_LOAD || p == IIODrv::DRVPROP_SAVE || p == IIODrv::DRVPROP_SELECT;
}
inline bool known_dataset_type(IIODrv::enumDatasetType t) {
    return t == IIODrv::DATASET_INT32 || t == IIODrv::DATASET_FLT32;
}

} // namespace qtr_io
