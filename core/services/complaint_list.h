#pragma once

#include "core/services/log.h"

#include <deque>
#include <string>

namespace qtr {

// Findings of one validation; a non-empty list means "invalid".
class TComplaintList {
public:
    struct Item {
        enumSeverityLevel level;
        std::wstring text;
    };

    // Adds at the back when `condition` holds.
    void push_back(enumSeverityLevel level, std::wstring const& text, bool condition);
    // Adds at the FRONT when `condition` holds: the newest complaint comes first.
    void append(enumSeverityLevel level, std::wstring const& text, bool condition);
    // Writes every item to the process log, front to back; the list is kept.
    void log_all() const;

    bool empty() const { return m_Items.empty(); }
    std::size_t size() const { return m_Items.size(); }
    Item const& operator[](std::size_t i) const { return m_Items[i]; }
    std::deque<Item>::const_iterator begin() const { return m_Items.begin(); }
    std::deque<Item>::const_iterator end() const { return m_Items.end(); }

private:
    std::deque<Item> m_Items;
};

} // namespace qtr
