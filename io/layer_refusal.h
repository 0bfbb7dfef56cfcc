#pragma once

#include "core/services/layer_info.h"

#include <string>

namespace qtr_io {

class IIODrv;

// Why every run would refuse the layer this description names, read by `driver`, in the
// words the run logs: no-data and background sharing a magnitude, or cells not measured in
// metres. Empty when neither holds; what only a load can tell is left to the load.
std::wstring layer_Refusal(IIODrv const& driver, qtr::ILayer_INFO<int> const& info);

} // namespace qtr_io
