#pragma once

#include "core/metrics/parameter_metric.h"
#include "core/services/change_tracker.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace qtr_test {

// Records every notification and, when watching a record, the flags it had at that moment.
class CCountingTracker : public qtr::IChangeTracker {
public:
    struct SCall {
        bool value;
        bool status;
        bool selected;
    };

    void set_Modified(bool changed) override {
        SCall call{changed, false, false};
        if (watched)
            watched->GetStatus(call.status, call.selected);
        calls.push_back(call);
        if (fail)
            throw std::runtime_error("tracker failure");
    }
    void pause() override {}
    void resume() override {}

    const qtr::IParameter_Metric* watched = nullptr;
    bool fail = false;
    std::vector<SCall> calls;
};

// Installs a counting tracker for the lifetime of the guard and puts the old one back.
class CTrackerGuard {
public:
    CTrackerGuard()
        : tracker(std::make_shared<CCountingTracker>()),
          m_Previous(qtr::set_ChangeTracker(tracker)) {}
    ~CTrackerGuard() { qtr::set_ChangeTracker(m_Previous); }
    CTrackerGuard(const CTrackerGuard&) = delete;
    CTrackerGuard& operator=(const CTrackerGuard&) = delete;

    std::shared_ptr<CCountingTracker> tracker;

private:
    std::shared_ptr<qtr::IChangeTracker> m_Previous;
};

} // namespace qtr_test
