/*
 * Turns the ring of marks into text by walking from the oldest wanted mark to the newest.
 */
#include "core/services/checkpoint_history.h"

#include <algorithm>

namespace kvx {

CCheckPointHistory GlobalCPH;

std::string CCheckPointHistory::get_HistoryA(std::int32_t count) {
    std::int64_t const m = std::min<std::int64_t>({count, m_Count, m_Capacity});
    std::string text;
    for (std::int64_t k = m - 1; k >= 0; --k) {
        // Adding the capacity corrects a negative remainder: with position 1 and k = 3, -2 becomes
        // slot 9998.
        std::int64_t const i = ((m_Position - k) % m_Capacity + m_Capacity) % m_Capacity;
        text += '[';
        text += std::to_string(m_Points[i]);
        text += "]\n";
    }
    return text;
}

std::wstring CCheckPointHistory::get_HistoryW(std::int32_t count) {
    std::string const narrow = get_HistoryA(count);
    return std::wstring(narrow.begin(), narrow.end()); // digits, brackets and line ends only
}

} // namespace kvx
