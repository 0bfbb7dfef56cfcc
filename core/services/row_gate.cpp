/*
 * Lets writers follow a computation that completes rows in any order. done() marks rows under the
 * mutex and advances a frontier over the unbroken run from row 0, and wait() sleeps until that
 * frontier reaches its bound. abandon() or a noted signal ends the wait early.
 */
#include "core/services/row_gate.h"

#include "core/services/save_guard.h"

#include <algorithm>
#include <chrono>

namespace qtr {

CRowGate::CRowGate(int rows) : m_Done(static_cast<std::size_t>(std::max(rows, 0)), 0) {}

void CRowGate::done(int first, int end) {
    {
        std::lock_guard<std::mutex> const lock(m_Mutex);
        int const rows = static_cast<int>(m_Done.size());
        for (int r = std::max(first, 0); r < std::min(end, rows); ++r)
            m_Done[static_cast<std::size_t>(r)] = 1;
        // If rows 4 to 7 finish first, the frontier stays at 0; once 0 to 3 are marked it jumps to
        // 8.
        while (m_Frontier < rows && m_Done[static_cast<std::size_t>(m_Frontier)])
            ++m_Frontier;
    }
    m_Changed.notify_all();
}

void CRowGate::finish() {
    done(0, static_cast<int>(m_Done.size()));
}

void CRowGate::abandon() {
    {
        std::lock_guard<std::mutex> const lock(m_Mutex);
        m_Abandoned = true;
    }
    m_Changed.notify_all();
}

bool CRowGate::wait(int end) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    int const rows = static_cast<int>(m_Done.size());
    int const until = std::min(end, rows);
    // A signal noted by a save is seen within a moment even while nothing is done.
    while (!m_Abandoned && m_Frontier < until && save_SignalNoted() == 0)
        m_Changed.wait_for(lock, std::chrono::milliseconds(20));
    // Giving up wins even when the rows are done.
    return !m_Abandoned && m_Frontier >= until;
}

} // namespace qtr
