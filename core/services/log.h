#pragma once

#include <list>
#include <memory>
#include <string>

namespace qtr {

// Severity of a log message. The numbers are fixed; other values pass through the
// interface and are ignored by the windowed log.
enum enumSeverityLevel : int {
    SEV_FATAL = 1,
    SEV_ERROR = 2,
    SEV_WARNING = 3,
    SEV_INFO = 4,
    SEV_VERBOSE = 5,
    SEV_STATUS = 6,
    SEV_SYSERROR = 7,
    SEV_DEBUG = 8,
};

using TextList = std::list<std::wstring>;

class ILog {
public:
    virtual void Add(enumSeverityLevel level, std::wstring const& text) = 0;
    // Each text of the list, in order, as if passed to the single-text form.
    virtual void Add(enumSeverityLevel level, TextList const& texts) = 0;
    // The same for the range [first, last) of a list.
    virtual void Add(enumSeverityLevel level, TextList::const_iterator first,
                     TextList::const_iterator last) = 0;
    virtual ~ILog() = default;
};

// Process-wide log: empty until the program installs its own.
std::shared_ptr<ILog> get_Log();
// Installs a new log and returns the previous one.
std::shared_ptr<ILog> set_Log(std::shared_ptr<ILog> log);
// Installs a log that get_Log answers on the calling thread alone, until it is reset
// with an empty pointer; returns the previous one. For work spread over threads that
// must log in the order of one thread.
std::shared_ptr<ILog> set_ThreadLog(std::shared_ptr<ILog> log);

// One line to the process log, fetched afresh so that a log installed meanwhile takes
// over; nothing when no log is installed.
void log_Add(enumSeverityLevel level, std::wstring const& text);
void log_Add(enumSeverityLevel level, TextList const& texts);

} // namespace qtr
