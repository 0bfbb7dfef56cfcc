#include "core/session/engine_builders.h"

#include "core/engine/engine_nstd.h"

namespace qtr {

void register_Builders(std::vector<std::shared_ptr<IEngineBuilder>>& list) {
    // The sampling engines' builders join here, in type order, with their engines.
    list.push_back(std::make_shared<CEngineBuilder_NSTD>());
}

} // namespace qtr
