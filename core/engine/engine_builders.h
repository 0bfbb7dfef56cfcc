#pragma once

#include "core/engine/engine.h"
#include "core/model/model_ids.h"

#include <memory>
#include <vector>

namespace qtr {

class IModel_CAT;

// Makes the engine of one analysis type; any other type gets an empty pointer.
class IEngineBuilder {
public:
    virtual std::shared_ptr<IQTR_Engine>
    mk_Engine(enumAnalysisType type, std::shared_ptr<IModel_CAT> model, int& run_id) = 0;
    virtual ~IEngineBuilder() = default;
};

// Appends the builders, in the order of their analysis types, behind what the list
// already holds. The session calls it once on its own list.
void register_Builders(std::vector<std::shared_ptr<IEngineBuilder>>& list);

} // namespace qtr

// The builder of the whole-landscape engine (type 1).
class CEngineBuilder_NSTD : public qtr::IEngineBuilder {
public:
    std::shared_ptr<qtr::IQTR_Engine> mk_Engine(qtr::enumAnalysisType type,
                                                std::shared_ptr<qtr::IModel_CAT> model,
                                                int& run_id) override;

private:
    int m_Code = qtr::ANALYSIS_NSTD;
};
