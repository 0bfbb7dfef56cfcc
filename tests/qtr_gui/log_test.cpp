// The windowed log: severities to toolkit levels, texts kept as they are, lines of other
// threads in the activity log.

#include "gui_test_support.h"

#include "core/services/log.h"

#include <thread>

namespace {

using gui_test::CRecordingLog;

// Puts a capturing target in place for the life of the object.
class CaptureScope {
public:
    // Keeps the target it replaces. The destructor puts that one back before `log` is destroyed,
    // so wxLog is not left pointing at a dead object.
    CaptureScope() : m_Previous(wxLog::SetActiveTarget(&log)) {}
    ~CaptureScope() { wxLog::SetActiveTarget(m_Previous); }
    // Lines still held back are delivered first. The reference points into this object and must
    // not outlive it.
    std::vector<gui_test::LoggedLine> const& flushed() {
        wxLog::FlushActive();
        return log.records;
    }
    CRecordingLog log;

private:
    wxLog* m_Previous;
};

// `level` is compared only when `shown` is true; the other rows carry a 0 there.
struct SeverityCase {
    int severity;
    bool shown;
    wxLogLevel level;
};

// GoogleTest finds this by its name and prints a failing parameter with it instead of its raw
// bytes.
void PrintTo(SeverityCase const& c, std::ostream* os) {
    *os << "severity " << c.severity;
}

class LogSeverity : public gui_test::GuiTest, public ::testing::WithParamInterface<SeverityCase> {};

TEST_P(LogSeverity, ReachesTheToolkitLevelOrNothing) {
    auto const& c = GetParam();
    CaptureScope capture;
    qtr::get_Log()->Add(static_cast<qtr::enumSeverityLevel>(c.severity), L"text of the line");
    auto const& records = capture.flushed();
    if (!c.shown) {
        EXPECT_TRUE(records.empty());
        return;
    }
    // Stops the test here on a wrong count, since the lines below read the first record.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(c.level, records[0].level);
    EXPECT_TRUE(records[0].text.StartsWith("text of the line")) << records[0].text;
}

// The last argument names each case after its severity, as in "severity_3"; these names must be
// unique, so a severity can appear only once.
INSTANTIATE_TEST_SUITE_P(
    Severities, LogSeverity,
    ::testing::Values(SeverityCase{0, false, 0}, SeverityCase{2, true, wxLOG_Error},
                      SeverityCase{3, true, wxLOG_Warning}, SeverityCase{4, true, wxLOG_Message},
                      SeverityCase{5, false, 0}, SeverityCase{6, true, wxLOG_Status},
                      SeverityCase{7, true, wxLOG_Error}, SeverityCase{8, false, 0},
                      SeverityCase{9, false, 0}),
    [](auto const& info) { return "severity_" + std::to_string(info.param.severity); });

class WindowedLog : public gui_test::GuiTest {};

TEST_F(WindowedLog, PercentSignsAreTextNotFormat) {
    CaptureScope capture;
    // If this were taken as a format string, %s and %d would ask for arguments nobody passed.
    qtr::get_Log()->Add(qtr::SEV_INFO, L"100% %s %d");
    auto const& records = capture.flushed();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("100% %s %d", records[0].text);
}

TEST_F(WindowedLog, ListAndRangeFormsKeepTheirOrder) {
    CaptureScope capture;
    qtr::TextList const texts{L"first", L"second", L"third"};
    qtr::get_Log()->Add(qtr::SEV_WARNING, texts);
    // The range starts at the second text, so it adds two lines after the list's three; the empty
    // list below adds none, which makes five.
    qtr::get_Log()->Add(qtr::SEV_INFO, std::next(texts.begin()), texts.end());
    qtr::get_Log()->Add(qtr::SEV_ERROR, qtr::TextList{});
    auto const& records = capture.flushed();
    ASSERT_EQ(5u, records.size());
    char const* const expected[] = {"first", "second", "third", "second", "third"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i], records[i].text) << i;
        EXPECT_EQ(i < 3 ? wxLOG_Warning : wxLOG_Message, records[i].level) << i;
    }
}

TEST_F(WindowedLog, DebugAndTraceNeverAppear) {
    CaptureScope capture;
    wxLogDebug("a debug line");
    wxLogTrace("qtr", "a trace line");
    qtr::get_Log()->Add(qtr::SEV_DEBUG, L"severity eight");
    // Exactly one record, this one, shows that the capture was working and that the lines before
    // it were really held back.
    qtr::get_Log()->Add(qtr::SEV_INFO, L"marker");
    auto const& records = capture.flushed();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("marker", records[0].text);
}

TEST_F(WindowedLog, ALineOfAWorkerThreadReachesTheActivityLog) {
    // The activity log is found by name among the frame's windows, so a document with its view is
    // opened first.
    ASSERT_NE(nullptr, gui_test::doc_manager()->CreateDocument("", wxDOC_NEW));
    std::thread worker([] { qtr::get_Log()->Add(qtr::SEV_INFO, L"line from the worker"); });
    // After the join the line has been handed over, so the wait below covers only its way to the
    // text control through the main thread's loop.
    worker.join();
    EXPECT_TRUE(gui_test::wait_until(
        [] { return gui_test::activity_log().Contains("line from the worker"); }));
}

} // namespace
