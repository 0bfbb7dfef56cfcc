#pragma once

#include "support/counting_tracker.h"
#include "support/recording_log.h"

#include <memory>

namespace qtr_test {

// Installs a recording log and a counting tracker for one test; puts the previous ones back.
class Installed {
    ScopedLog m_Log;
    ScopedTracker m_Tracker;

public:
    std::shared_ptr<RecordingLog> const log = m_Log.log;
    std::shared_ptr<CountingTracker> const tracker = m_Tracker.tracker;
};

} // namespace qtr_test
