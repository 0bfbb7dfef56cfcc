#pragma once

#include <memory>

namespace qtr {

// Told by the model and its tables whenever a setting changes.
class IChangeTracker {
public:
    virtual void set_Modified(bool changed) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual ~IChangeTracker() = default;
};

// The tracker in place until a windowed document installs its own.
class CChangeTracker_NULL : public IChangeTracker {
public:
    void set_Modified(bool) override {}
    void pause() override {}
    void resume() override {}
};

// Never empty: starts as a CChangeTracker_NULL.
std::shared_ptr<IChangeTracker> get_ChangeTracker();
// Installs a new tracker and returns the previous one.
std::shared_ptr<IChangeTracker> set_ChangeTracker(std::shared_ptr<IChangeTracker> tracker);

} // namespace qtr
