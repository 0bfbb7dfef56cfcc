#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

namespace qtr {

// The rows of rasters that a computation fills band by band, for the writers that follow
// it: a writer waits for the rows it reads and is let go when the computation gives up or
// a save notes a signal.
class CRowGate {
public:
    explicit CRowGate(int rows);
    CRowGate(CRowGate const&) = delete;
    CRowGate& operator=(CRowGate const&) = delete;

    // Rows [first, end) are done.
    void done(int first, int end);
    void finish();
    void abandon();
    // Waits until every row below `end` is done: true; false once given up.
    bool wait(int end) const;

private:
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Changed;
    std::vector<char> m_Done;
    int m_Frontier = 0; // every row below is done
    bool m_Abandoned = false;
};

} // namespace qtr
