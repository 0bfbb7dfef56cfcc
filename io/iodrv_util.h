#pragma once

#include "core/services/complaint_list.h"
#include "core/services/log.h"
#include "io/iodrv.h"

#include <cstdint>
#include <string>

namespace qtr_io {

// Helpers shared by the drivers; not part of the public interface of the library.

// printf-style formatting into a wide text (placeholders as in swprintf).
std::wstring wformat(wchar_t const* pattern, ...);

// Adds one line to the process log when a log is installed.
void log_line(qtr::enumSeverityLevel level, std::wstring const& text);

// True when the file system has an entry of any kind under the name. A status that
// cannot be read counts as missing; nothing is thrown.
bool path_exists(std::wstring const& name);

// The common existence check: "File does not exist: %s" at the front of the list.
void check_exists(qtr::TComplaintList& list, std::wstring const& name);

// Refuses grids whose cell count does not fit a signed 32-bit count.
void check_cell_count(qtr::TComplaintList& list, int rows, int cols);

// A new description carrying the driver's identifier, name, library "built-in" and
// file extension.
std::shared_ptr<qtr::ILayer_INFO<int>> new_info_int32(IIODrv const& driver);
std::shared_ptr<qtr::ILayer_INFO<float>> new_info_flt32(IIODrv const& driver);
// The float clone of an integer description, owned by the returned pointer.
std::shared_ptr<qtr::ILayer_INFO<float>> clone_info_flt32(qtr::ILayer_INFO<int> const* info);

// The answers every driver gives.
inline bool known_property(IIODrv::enumDriverProperty p) {
    return p == IIODrv::DRVPROP_LOAD || p == IIODrv::DRVPROP_SAVE || p == IIODrv::DRVPROP_SELECT;
}
inline bool known_dataset_type(IIODrv::enumDatasetType t) {
    return t == IIODrv::DATASET_INT32 || t == IIODrv::DATASET_FLT32;
}

// Logs why a layer could not be made for the description, unless the census already did:
// no-data and background sharing a magnitude is its own message, not a lack of memory.
void log_layer_failure(qtr::ILayer_INFO<int> const& info);

// Whether `text` ends with `tail`, letter case included.
bool ends_with(std::wstring const& text, std::wstring const& tail);

} // namespace qtr_io
