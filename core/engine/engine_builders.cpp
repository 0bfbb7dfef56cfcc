#include "core/engine/engine_builders.h"

#include "core/engine/engine_nstd.h"

namespace qtr {

void register_Builders(std::vector<std::shared_ptr<IEngineBuilder>>& list) {
    // The sampling engines' builders join here, in type order, with their engines.
    list.push_back(std::make_shared<CEngineBuilder_NSTD>());
}

} // namespace qtr

std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_NSTD::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    return std::make_shared<qtr::CEngine_NSTD>(std::move(model), run_id);
}
