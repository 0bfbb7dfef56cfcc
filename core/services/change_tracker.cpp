/*
 * Keeps one global change tracker, a do-nothing one at first; the setter swaps in another and
 * hands the old one back.
 */
#include "core/services/change_tracker.h"

#include <utility>

namespace qtr {

namespace {
std::shared_ptr<IChangeTracker> g_ChangeTracker = std::make_shared<CChangeTracker_NULL>();
} // namespace

std::shared_ptr<IChangeTracker> get_ChangeTracker() {
    return g_ChangeTracker;
}

std::shared_ptr<IChangeTracker> set_ChangeTracker(std::shared_ptr<IChangeTracker> tracker) {
    std::swap(tracker, g_ChangeTracker);
    return tracker;
}

} // namespace qtr
