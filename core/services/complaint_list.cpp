#include "core/services/complaint_list.h"

namespace qtr {

void TComplaintList::push_back(enumSeverityLevel level, std::wstring const& text, bool condition) {
    if (condition)
        m_Items.push_back(Item{level, text});
}

void TComplaintList::append(enumSeverityLevel level, std::wstring const& text, bool condition) {
    if (condition)
        m_Items.push_front(Item{level, text});
}

void TComplaintList::log_all() const {
    // The log is fetched per item so that a log installed meanwhile takes over.
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        get_Log()->Add(m_Items[i].level, m_Items[i].text);
}

} // namespace qtr
