#include "core/services/log.h"

#include <utility>

namespace qtr {

namespace {
std::shared_ptr<ILog> g_Log;
} // namespace

std::shared_ptr<ILog> get_Log() {
    return g_Log;
}

std::shared_ptr<ILog> set_Log(std::shared_ptr<ILog> log) {
    std::swap(log, g_Log);
    return log;
}

} // namespace qtr
