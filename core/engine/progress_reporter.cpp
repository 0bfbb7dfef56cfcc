/*
 * Keeps the status, percentage and texts of a run behind one mutex. The setters for range,
 * position and texts store their value first and then throw user_interruption if a cancel was
 * requested, so the worker stops at its next progress call. set_Status and the getters do not
 * throw it.
 */
#include "core/engine/progress_reporter.h"

#include "core/services/qtr_exception.h"

namespace qtr {

std::mutex CProgressReporter::m_Mutex;

namespace {
using Lock = std::lock_guard<std::mutex>;
}

// Reads the status without locking: the callers already hold m_Mutex, which one thread must not
// lock twice.
void CProgressReporter::throw_IfCancelled() const {
    if (m_Status == ENGINE_CANCEL_REQUESTED)
        throw user_interruption(L"");
}

// A requested cancel sticks: only ENGINE_FINISHED replaces it, and until then each call returns
// true.
bool CProgressReporter::set_Status(enumEngineStatus status) {
    Lock lock(m_Mutex);
    if (m_Status != ENGINE_CANCEL_REQUESTED || status == ENGINE_FINISHED)
        m_Status = status;
    return m_Status == ENGINE_CANCEL_REQUESTED;
}

void CProgressReporter::set_Range(int lo, int hi) {
    Lock lock(m_Mutex);
    m_Lo = lo;
    m_Hi = hi;
    throw_IfCancelled();
}

void CProgressReporter::set_Position(int value) {
    Lock lock(m_Mutex);
    // 64-bit: the patch phase counts patches, and 21 million times 100 passes 2^31.
    std::int64_t const span = static_cast<std::int64_t>(m_Hi) - m_Lo;
    // Percent of the range, cut to a whole number and not clamped: in 50 to 250, the value 100
    // gives 50 * 100 / 200 = 25.
    m_Position =
        span == 0
            ? 0
            : static_cast<std::int32_t>((static_cast<std::int64_t>(value) - m_Lo) * 100 / span);
    throw_IfCancelled();
}

void CProgressReporter::set_Message(wchar_t const* text) {
    Lock lock(m_Mutex);
    m_Message = text ? text : L"";
    m_Pending = true;
    throw_IfCancelled();
}

void CProgressReporter::set_FileName(wchar_t const* text) {
    Lock lock(m_Mutex);
    m_FileName = text ? text : L"";
    m_Pending = true;
    throw_IfCancelled();
}

int CProgressReporter::get_Range() const {
    Lock lock(m_Mutex);
    return m_Hi - m_Lo;
}

int CProgressReporter::get_Position() const {
    Lock lock(m_Mutex);
    return m_Position;
}

std::wstring CProgressReporter::get_Message() const {
    Lock lock(m_Mutex);
    // Both texts share this flag, so reading one also marks the other as seen.
    m_Pending = false;
    return m_Message;
}

std::wstring CProgressReporter::get_FileName() const {
    Lock lock(m_Mutex);
    m_Pending = false;
    return m_FileName;
}

enumEngineStatus CProgressReporter::get_Status() const {
    Lock lock(m_Mutex);
    return m_Status;
}

bool CProgressReporter::got_Message() const {
    Lock lock(m_Mutex);
    return m_Pending;
}

std::shared_ptr<IProgressReporter> Mk_ProgressReporter(bool pass_through) {
    if (pass_through)
        return std::make_shared<CProgressReporterPassThrough>();
    return std::make_shared<CProgressReporter>();
}

} // namespace qtr
