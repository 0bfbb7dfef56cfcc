/*
 * Collects log lines in memory so that tests can compare them afterwards. All three Add forms end
 * in the single-line one, which makes a list of texts appear as separate lines of the same level.
 * ScopedLog puts such a log in place through set_Log and gives the former one back when it goes
 * out of scope, so nested scopes must end in reverse order.
 */
#pragma once

#include "core/services/log.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qtr_test {

// A log that keeps every line, installed for the lifetime of the object.
class RecordingLog : public qtr::ILog {
public:
    struct Line {
        int level;
        std::wstring text;
    };

    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        lines.push_back(Line{level, text});
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override {
        Add(level, texts.begin(), texts.end());
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }

    // Level and whole text must both match; a part of the text is not enough.
    bool contains(int level, std::wstring const& text) const {
        for (auto const& l : lines)
            if (l.level == level && l.text == text)
                return true;
        return false;
    }

    // Nothing guards this vector, so threads that log here must be joined before it is read.
    std::vector<Line> lines;
};

// Installs a fresh RecordingLog and restores the previous log on destruction.
class ScopedLog {
public:
    // Members are initialised in the order of their declaration, so log must stay declared before
    // m_Previous; otherwise set_Log would receive a pointer not yet constructed.
    ScopedLog() : log(std::make_shared<RecordingLog>()), m_Previous(qtr::set_Log(log)) {}
    ~ScopedLog() { qtr::set_Log(m_Previous); }
    // A copy would restore the previous log a second time.
    ScopedLog(ScopedLog const&) = delete;
    ScopedLog& operator=(ScopedLog const&) = delete;

    std::shared_ptr<RecordingLog> log;

private:
    std::shared_ptr<qtr::ILog> m_Previous;
};

} // namespace qtr_test
