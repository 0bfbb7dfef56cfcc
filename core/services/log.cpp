/*
 * Sends each line to the calling thread's own log when it has one, otherwise to the process-wide
 * log. Both setters swap pointers, so a caller can put the returned log back later.
 */
#include "core/services/log.h"

#include <utility>

namespace qtr {

namespace {
std::shared_ptr<ILog> g_Log;
thread_local std::shared_ptr<ILog> t_Log;
} // namespace

std::shared_ptr<ILog> get_Log() {
    return t_Log ? t_Log : g_Log;
}

std::shared_ptr<ILog> set_ThreadLog(std::shared_ptr<ILog> log) {
    std::swap(log, t_Log);
    return log;
}

std::shared_ptr<ILog> set_Log(std::shared_ptr<ILog> log) {
    std::swap(log, g_Log);
    return log;
}

void log_Add(enumSeverityLevel level, std::wstring const& text) {
    // The local shared_ptr keeps this log alive through Add.
    if (auto log = get_Log())
        log->Add(level, text);
}

void log_Add(enumSeverityLevel level, TextList const& texts) {
    if (auto log = get_Log())
        log->Add(level, texts);
}

} // namespace qtr
