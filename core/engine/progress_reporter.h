/*
 * Declares two reporters behind one interface: one stores what a worker reports and passes a
 * cancel back to it, the other ignores its input. Mk_ProgressReporter picks one, and the caller
 * holds an IProgressReporter either way.
 */
#pragma once

#include "core/services/progress_reporter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace qtr {

class CProgressReporter : public IProgressReporter {
public:
    bool set_Status(enumEngineStatus status) override;
    void set_Range(int lo, int hi) override;
    void set_Position(int value) override;
    void set_Message(wchar_t const* text) override;
    void set_FileName(wchar_t const* text) override;
    int get_Range() const override;
    int get_Position() const override;
    std::wstring get_Message() const override;
    std::wstring get_FileName() const override;
    enumEngineStatus get_Status() const override;
    bool got_Message() const override;

    // One lock for every reporter of the process.
    static std::mutex m_Mutex;

private:
    // Call only with m_Mutex held.
    void throw_IfCancelled() const;

    enumEngineStatus m_Status = ENGINE_NEW;
    // Until set_Range is called both ends are 0, and set_Position then stores 0 instead of
    // dividing by an empty range.
    std::int32_t m_Lo = 0;
    std::int32_t m_Hi = 0;
    // A percentage, not the raw value passed to set_Position.
    std::int32_t m_Position = 0;
    std::wstring m_Message;
    std::wstring m_FileName;
    // Mutable because the const text getters clear it.
    mutable bool m_Pending = false;
};

// Accepts everything and reports a finished run; for nested work nobody watches.
class CProgressReporterPassThrough : public IProgressReporter {
public:
    // False means no cancel is pending, so nested work is never stopped through this object.
    bool set_Status(enumEngineStatus) override { return false; }
    void set_Range(int, int) override {}
    void set_Position(int) override {}
    void set_Message(wchar_t const*) override {}
    void set_FileName(wchar_t const*) override {}
    int get_Range() const override { return 100; }
    int get_Position() const override { return 100; }
    std::wstring get_Message() const override { return std::wstring(); }
    std::wstring get_FileName() const override { return std::wstring(); }
    enumEngineStatus get_Status() const override { return ENGINE_FINISHED; }
    bool got_Message() const override { return false; }
};

// True gives the pass-through reporter, false the one that stores.
std::shared_ptr<IProgressReporter> Mk_ProgressReporter(bool pass_through);

} // namespace qtr
