/*
 * Holds the process-wide session in one pointer; set_Session swaps it and hands back the previous
 * session.
 */
#include "core/services/session.h"

#include <utility>

namespace qtr {

namespace {
std::shared_ptr<ISession> g_Session;
} // namespace

std::shared_ptr<ISession> get_Session() {
    return g_Session;
}

std::shared_ptr<ISession> set_Session(std::shared_ptr<ISession> session) {
    std::swap(session, g_Session);
    return session;
}

} // namespace qtr
