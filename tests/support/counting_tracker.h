#pragma once

// A change tracker that records each notification, and a guard that installs one.

#include "core/services/change_tracker.h"
#include "support/scoped.h"

#include <functional>
#include <memory>
#include <vector>

namespace qtr_test {

class CountingTracker : public qtr::IChangeTracker {
public:
    void set_Modified(bool changed) override;
    void pause() override {}
    void resume() override {}

    std::vector<bool> calls;
    // Called with each notification before it returns, to look at the notifier then.
    std::function<void(bool)> on_Modified;
    // Throws from every notification, as a failing document would.
    bool fail = false;
};

// Installs a fresh counting tracker and puts the previous tracker back at the end.
class ScopedTracker {
public:
    const std::shared_ptr<CountingTracker> tracker = std::make_shared<CountingTracker>();

private:
    Scoped<qtr::IChangeTracker, qtr::set_ChangeTracker> m_Installed{tracker};
};

} // namespace qtr_test
