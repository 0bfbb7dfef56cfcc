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

ScopedTracker::ScopedTracker()
    : tracker(std::make_shared<CountingTracker>()), m_Previous(qtr::set_ChangeTracker(tracker)) {}

ScopedTracker::~ScopedTracker() {
    qtr::set_ChangeTracker(m_Previous);
}

} // namespace qtr_test
