/*
 * Records each notification first, then runs the hook, and throws last if told to.
 */
#include "support/counting_tracker.h"

#include <stdexcept>

namespace qtr_test {

void CountingTracker::set_Modified(bool changed) {
    calls.push_back(changed);
    if (on_Modified)
        on_Modified(changed);
    if (fail)
        throw std::runtime_error("tracker failed");
}

} // namespace qtr_test
