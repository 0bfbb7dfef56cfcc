/*
 * Collects conditional findings in a deque, which can grow at both ends, and logs them in stored
 * order.
 */
#include "core/services/complaint_list.h"

namespace qtr {

void TComplaintList::push_back(enumSeverityLevel level, std::wstring const& text, bool condition) {
    if (condition)
        m_Items.push_back(Item{level, text});
}

// Appending A, then B, to a list holding C gives B, A, C.
void TComplaintList::append(enumSeverityLevel level, std::wstring const& text, bool condition) {
    if (condition)
        m_Items.push_front(Item{level, text});
}

void TComplaintList::log_all() const {
    for (Item const& item : m_Items)
        log_Add(item.level, item.text);
}

} // namespace qtr
