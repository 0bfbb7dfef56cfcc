#pragma once

#include "core/engine/engine_base.h"

#include <memory>
#include <string>

namespace qtr {

class IScanner;
class IResultsetSTD;

// What the tile and point engines share: the analysis of one sample layer as a
// landscape of its own. Holds no fields of its own.
class CEngine_SAMPLE : public CEngine_BASE {
public:
    using CEngine_BASE::CEngine_BASE;

protected:
    // Scans the sample without a patch-id layer, names its result set after the layer's
    // external name, runs the analysis and appends the result set. 1 analysed, 10 when
    // the sample holds no landscape. `unused` is not read.
    int ProcessSAMPLE(std::shared_ptr<ILayer_INT32> const& layer,
                      std::shared_ptr<IScanner> const& scanner,
                      std::shared_ptr<IResultsetSTD> const& unused);
    // Logs why a grid gave nothing to analyse and answers 10: the grid has failed.
    int no_Sample(std::wstring const& reason);
};

} // namespace qtr
