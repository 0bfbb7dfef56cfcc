#include "core/session/engine_builders.h"

#include "core/engine/engine_nstd.h"
#include "core/sampling/aoi_engine.h"
#include "core/sampling/kernel_engine.h"
#include "core/sampling/mwa_engine.h"
#include "core/sampling/points_engine.h"
#include "core/sampling/tiles_engine.h"

namespace qtr {

void register_Builders(std::vector<std::shared_ptr<IEngineBuilder>>& list) {
    // The sampling engines' builders join here, in type order, with their engines.
    list.push_back(std::make_shared<CEngineBuilder_NSTD>());
    list.push_back(std::make_shared<CEngineBuilder_XMWA>());
    list.push_back(std::make_shared<CEngineBuilder_XUPT>());
    list.push_back(std::make_shared<CEngineBuilder_XUNI>());
    list.push_back(std::make_shared<CEngineBuilder_PUPP>());
    list.push_back(std::make_shared<CEngineBuilder_RWOV>());
    list.push_back(std::make_shared<CEngineBuilder_RNOV>());
    list.push_back(std::make_shared<CEngineBuilder_UNIK>());
    list.push_back(std::make_shared<CEngineBuilder_XMWK>());
}

} // namespace qtr
