#pragma once

#include <cstddef>
#include <functional>

namespace qtr {

// Threads that per-item work of one analysis step is spread over: the machine's hardware
// threads, or the positive number in the environment variable QTR_THREADS (read once;
// 1 keeps every step on the calling thread), or what set_ThreadCount set last; on a
// thread in the scope of a CLocalThreadCount, that one's.
unsigned get_ThreadCount();
// For tests and benchmarks; 0 goes back to the environment's or the machine's count.
void set_ThreadCount(unsigned threads);

// For its lifetime get_ThreadCount() answers `threads` (at least 1) on the constructing
// thread alone: work already spread over threads, one item per thread, keeps the steps
// nested in each item on its thread instead of sizing them for the whole machine.
class CLocalThreadCount {
public:
    explicit CLocalThreadCount(unsigned threads);
    ~CLocalThreadCount();
    CLocalThreadCount(CLocalThreadCount const&) = delete;
    CLocalThreadCount& operator=(CLocalThreadCount const&) = delete;

private:
    unsigned m_Before;
};

// Runs body(begin, end, worker) over the items [0, count) in chunks of `chunk` items on up
// to `threads` threads and returns when every chunk is done; `worker` is below `threads`,
// and one worker never runs two chunks at once. Chunks start in ascending order.
//
// `progress(position)` runs on the calling thread only: on one thread before every item
// with its number from 1, on several every few milliseconds with the items finished. When
// it throws (a cancelled run), no further chunk starts, the running ones finish and the
// exception passes on. When bodies throw, the exception of the lowest chunk is rethrown on
// the calling thread once every worker has stopped: the one a single thread meets first.
void parallel_for(std::size_t count, std::size_t chunk, unsigned threads,
                  std::function<void(std::size_t, std::size_t, unsigned)> const& body,
                  std::function<void(std::size_t)> const& progress = {});

} // namespace qtr
