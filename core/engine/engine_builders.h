#pragma once

#include "core/engine/engine.h"
#include "core/model/model_ids.h"

#include <memory>

namespace qtr {

class IModel_CAT;

// Makes the engine of one analysis type; any other type gets an empty pointer.
class IEngineBuilder {
public:
    virtual std::shared_ptr<IQTR_Engine>
    mk_Engine(enumAnalysisType type, std::shared_ptr<IModel_CAT> model, int& run_id) = 0;
    virtual ~IEngineBuilder() = default;
};

} // namespace qtr
