/*
 * Gives tests a log and a change tracker that remember what they receive, and a guard object that
 * puts both in place. Code under test reaches them through the library's installed log and
 * tracker, and the test then reads the stored lines and calls. The guard must exist before the
 * activity to be recorded, and nested guards must end in reverse order.
 */
#pragma once

#include "core/services/change_tracker.h"
#include "core/services/log.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qtr_test {

// Keeps every log line with its severity.
class CaptureLog : public qtr::ILog {
public:
    // The level is stored as an int, so tests can compare it with plain numbers.
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        lines.emplace_back(static_cast<int>(level), text);
    }
    // A list becomes one entry per text, so three texts give three lines of the same level.
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override {
        for (const auto& t : texts)
            Add(level, t);
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }

    std::vector<std::wstring> texts() const {
        std::vector<std::wstring> out;
        for (const auto& l : lines)
            out.push_back(l.second);
        return out;
    }
    // The texts logged at one severity, in order.
    std::vector<std::wstring> at(int severity) const {
        std::vector<std::wstring> out;
        for (const auto& l : lines)
            if (l.first == severity)
                out.push_back(l.second);
        return out;
    }

    // Severity first, then text, in order of arrival.
    std::vector<std::pair<int, std::wstring>> lines;
};

// Records every set_Modified call; can be told to throw.
class CountingTracker : public qtr::IChangeTracker {
public:
    void set_Modified(bool changed) override {
        // Recorded before the throw, so a failed notice is counted too.
        calls.push_back(changed);
        if (fail)
            throw std::runtime_error("tracker failed");
    }
    // Pausing has no effect here: notices sent while paused are still recorded.
    void pause() override {}
    void resume() override {}

    std::vector<bool> calls;
    bool fail = false;
};

// Installs a capturing log and a counting tracker for one test; puts the previous ones back.
class Installed {
public:
    Installed()
        : log(std::make_shared<CaptureLog>()), tracker(std::make_shared<CountingTracker>()) {
        // The setter hands back the log it replaces, which the destructor needs.
        m_OldLog = qtr::set_Log(log);
        m_OldTracker = qtr::set_ChangeTracker(tracker);
    }
    ~Installed() {
        qtr::set_Log(m_OldLog);
        qtr::set_ChangeTracker(m_OldTracker);
    }
    // A copy would restore the old objects when it ended, while the first guard was still in use.
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    std::shared_ptr<CaptureLog> log;
    std::shared_ptr<CountingTracker> tracker;

private:
    std::shared_ptr<qtr::ILog> m_OldLog;
    std::shared_ptr<qtr::IChangeTracker> m_OldTracker;
};

} // namespace qtr_test
