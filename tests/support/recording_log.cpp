/*
 * Appends each logged line to one vector in arrival order and answers questions about it by
 * scanning from the front. The three `Add` overloads end in the single-text one, which alone takes
 * the mutex and writes. The queries read `lines` without that mutex, so they belong after the
 * threads that log have finished.
 */
#include "support/recording_log.h"

#include "core/services/wide_narrow.h"

namespace qtr_test {

// GoogleTest finds this overload through the namespace of `LogLine` and uses it to show a line in
// a failure message, for example {2, "text"}.
void PrintTo(LogLine const& line, std::ostream* os) {
    *os << '{' << line.level << ", \"" << qtr::to_utf8(line.text) << "\"}";
}

void RecordingLog::Add(qtr::enumSeverityLevel level, std::wstring const& text) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    lines.push_back(LogLine{level, text});
}

void RecordingLog::Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) {
    Add(level, texts.begin(), texts.end());
}

void RecordingLog::Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
                       qtr::TextList::const_iterator last) {
    // The lock is taken per line, not around the loop: `m_Mutex` is not recursive, so holding it
    // here would deadlock. Lines of another thread may land in between.
    for (; first != last; ++first)
        Add(level, *first);
}

std::vector<std::wstring> RecordingLog::texts() const {
    std::vector<std::wstring> out;
    for (auto const& l : lines)
        out.push_back(l.text);
    return out;
}

std::vector<std::wstring> RecordingLog::texts(int level) const {
    std::vector<std::wstring> out;
    for (auto const& l : lines)
        if (l.level == level)
            out.push_back(l.text);
    return out;
}

bool RecordingLog::has(std::wstring const& text) const {
    for (auto const& l : lines)
        if (l.text == text)
            return true;
    return false;
}

bool RecordingLog::has(int level, std::wstring const& text) const {
    for (auto const& l : lines)
        if (l.level == level && l.text == text)
            return true;
    return false;
}

bool RecordingLog::mentions(int level, std::wstring const& part) const {
    for (auto const& l : lines)
        if (l.level == level && l.text.find(part) != std::wstring::npos)
            return true;
    return false;
}

std::size_t RecordingLog::count(int level) const {
    std::size_t n = 0;
    for (auto const& l : lines)
        n += l.level == level ? 1 : 0;
    return n;
}

} // namespace qtr_test
