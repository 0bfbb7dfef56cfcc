#pragma once

// A log that keeps every line, and a guard that installs one for a scope.

#include "core/services/log.h"
#include "support/scoped.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace qtr_test {

struct LogLine {
    int level;
    std::wstring text;
    bool operator==(LogLine const& o) const { return level == o.level && text == o.text; }
};

void PrintTo(LogLine const& line, std::ostream* os);

// Lines may arrive from the engine's worker threads.
class RecordingLog : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override;
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override;
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override;

    // Every text in order, or only those of one severity.
    std::vector<std::wstring> texts() const;
    std::vector<std::wstring> texts(int level) const;
    bool has(std::wstring const& text) const;
    bool has(int level, std::wstring const& text) const;
    // Some line of the severity contains `part`.
    bool mentions(int level, std::wstring const& part) const;
    std::size_t count(int level) const;

    std::vector<LogLine> lines;

private:
    std::mutex m_Mutex;
};

// Installs a fresh recording log and puts the previous log back at the end.
class ScopedLog {
public:
    const std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();

private:
    Scoped<qtr::ILog, qtr::set_Log> m_Installed{log};
};

} // namespace qtr_test
