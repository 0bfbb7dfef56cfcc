#pragma once

#include "core/engine/progress_reporter.h"
#include "core/engine/resultset_std.h"

#include <memory>
#include <vector>

namespace qtr {

// How the last run of an engine ended.
struct SRunOutcome {
    bool completed = false;     // the batch walk reached its end
    bool halted = false;        // an error (not a cancellation) ended it
    bool cancelled = false;     // the user cancelled it
    int grids_analysed = 0;     // grids whose analysis reported success
    int rasters_unwritten = 0;  // output rasters whose write failed
    bool out_of_memory = false; // halted because memory ran out, or would have
};

// One analysis run of the active model over its batch.
class IQTR_Engine {
public:
    virtual bool Cells_ON() = 0;
    virtual bool Patch_ON() = 0;
    virtual bool Class_ON() = 0;
    virtual bool Lands_ON() = 0;
    virtual std::shared_ptr<IProgressReporter> get_ProgressReporter() = 0;
    // The result sets of every grid finished, also after a cancellation or an error.
    virtual std::vector<std::shared_ptr<IResultsetSTD>> Proceed() = 0;
    // How the last Proceed ended; all false and 0 before the first.
    virtual SRunOutcome get_RunOutcome() const = 0;
    virtual ~IQTR_Engine() = default;
};

} // namespace qtr
