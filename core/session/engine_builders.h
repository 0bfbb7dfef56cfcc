#pragma once

#include "core/engine/engine_builders.h"

#include <memory>
#include <vector>

namespace qtr {

// Appends the builders, in the order of their analysis types, behind what the list
// already holds. The session calls it once on its own list.
void register_Builders(std::vector<std::shared_ptr<IEngineBuilder>>& list);

} // namespace qtr
