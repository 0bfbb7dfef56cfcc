#pragma once

#include <cstdint>
#include <string>

namespace qtr {

// Run status as the run dialog sees it. 2 is not used.
enum enumEngineStatus : std::int32_t {
    ENGINE_NEW = 0,
    ENGINE_RUNNING = 1,
    ENGINE_CANCEL_REQUESTED = 3,
    ENGINE_FINISHED = 4,
};

// Status, progress and cooperative cancellation of one engine. The worker writes, the
// run dialog reads and may request status 3; from then on every range, position,
// message and file-name call throws `user_interruption` after storing its value.
class IProgressReporter {
public:
    // Only 4 replaces 3. True when the status is 3 afterwards.
    virtual bool set_Status(enumEngineStatus status) = 0;
    virtual void set_Range(int lo, int hi) = 0;
    // Stored as the percentage of the way from lo to hi.
    virtual void set_Position(int value) = 0;
    virtual void set_Message(wchar_t const* text) = 0;
    virtual void set_FileName(wchar_t const* text) = 0;
    virtual int get_Range() const = 0;
    virtual int get_Position() const = 0;
    // Both text getters lower the pending-message flag.
    virtual std::wstring get_Message() const = 0;
    virtual std::wstring get_FileName() const = 0;
    virtual enumEngineStatus get_Status() const = 0;
    virtual bool got_Message() const = 0;
    virtual ~IProgressReporter() = default;
};

} // namespace qtr
