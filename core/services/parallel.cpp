/*
 * Decides how many threads a step may use and spreads a range of items over them. The count comes
 * from the first source that is set: the thread's own, the override, then the machine's.
 * parallel_for starts workers that claim chunks from a shared counter, while the calling thread
 * waits, reports progress and watches for a cancel. The mutex guards the running count and the
 * recorded failure; the stop flag keeps workers from claiming more. Exceptions are rethrown only
 * after every worker is joined, because the workers use this call's locals.
 */
#include "core/services/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace qtr {

namespace {

// 0 means no override is set.
std::atomic<unsigned> g_Override{0};
// The calling thread's own count while a CLocalThreadCount lives; 0 for none.
thread_local unsigned t_Local = 0;

unsigned machine_threads() {
    static unsigned const threads = [] {
        if (char const* env = std::getenv("QTR_THREADS")) {
            char* end = nullptr;
            unsigned long const v = std::strtoul(env, &end, 10);
            // The whole text must be a number from 1 to 4096: "8" counts, while "8x", "0" or an
            // empty value falls through to the hardware count.
            if (end != env && *end == '\0' && v >= 1 && v <= 4096)
                return static_cast<unsigned>(v);
        }
        // The standard lets this return 0 when the count is unknown.
        unsigned const hw = std::thread::hardware_concurrency();
        return hw ? hw : 1u;
    }();
    return threads;
}

// How often the calling thread reports progress while workers run: a cancel request
// is seen within this time plus the running chunks.
constexpr std::chrono::milliseconds kProgressStep(20);

} // namespace

unsigned get_ThreadCount() {
    if (t_Local)
        return t_Local;
    unsigned const set = g_Override.load();
    return set ? set : machine_threads();
}

void set_ThreadCount(unsigned threads) {
    g_Override.store(threads);
}

// Keeping the previous count lets scopes nest; each destructor puts back the one around it.
CLocalThreadCount::CLocalThreadCount(unsigned threads) : m_Before(t_Local) {
    t_Local = std::max(threads, 1u);
}

CLocalThreadCount::~CLocalThreadCount() {
    t_Local = m_Before;
}

void parallel_for(std::size_t count, std::size_t chunk, unsigned threads,
                  std::function<void(std::size_t, std::size_t, unsigned)> const& body,
                  std::function<void(std::size_t)> const& progress) {
    if (count == 0)
        return;
    chunk = std::max<std::size_t>(chunk, 1);
    // Rounds up: 10 items in chunks of 4 give 13 / 4 = 3 chunks, so more than 3 threads would find
    // no work.
    std::size_t const chunks = (count + chunk - 1) / chunk;
    threads = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), chunks));
    if (threads == 1) {
        // Goes item by item whatever the chunk size, so a throwing progress call stops the run
        // before that item's body.
        for (std::size_t i = 0; i < count; ++i) {
            if (progress)
                progress(i + 1);
            body(i, i + 1, 0);
        }
        return;
    }

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    unsigned running = 0;
    // Starts above every chunk's first item, so the first failure is always recorded.
    std::size_t failed_at = count;
    std::exception_ptr failure;

    auto work = [&](unsigned worker) {
        while (!stop.load()) {
            std::size_t const b = next.fetch_add(chunk);
            if (b >= count)
                break;
            std::size_t const e = std::min(count, b + chunk);
            try {
                body(b, e, worker);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                // A lower chunk may still be running when a higher one fails, so a later failure
                // replaces the recorded one if its chunk starts earlier.
                if (b < failed_at) {
                    failed_at = b;
                    failure = std::current_exception();
                }
                stop.store(true);
                break;
            }
            done.fetch_add(e - b);
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        finished.notify_one();
    };

    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned w = 0; w < threads; ++w) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Counted before the thread starts, since a quick worker may lower the count at once.
            ++running;
        }
        try {
            pool.emplace_back(work, w);
        } catch (std::system_error const&) {
            // Fewer threads than asked for: those that started take every chunk.
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    if (pool.empty()) {
        parallel_for(count, chunk, 1, body, progress);
        return;
    }

    std::exception_ptr interrupted;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, kProgressStep);
            if (!progress || interrupted || running == 0)
                continue;
            // Released during the callback so that workers can record failures and sign off
            // meanwhile.
            lock.unlock();
            try {
                progress(done.load());
            } catch (...) {
                interrupted = std::current_exception();
                stop.store(true);
            }
            lock.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    // A body's failure takes precedence over an exception from progress.
    if (failure)
        std::rethrow_exception(failure);
    if (interrupted)
        std::rethrow_exception(interrupted);
    if (progress)
        progress(count);
}

} // namespace qtr
