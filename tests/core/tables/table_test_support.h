// Fixtures shared by the class-table tests: a recording log, a counting change tracker,
// scratch files and small in-memory landscapes.
#pragma once

#include "core/services/change_tracker.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qtr_test {

struct LogLine {
    int severity;
    std::wstring text;
    bool operator==(const LogLine& o) const { return severity == o.severity && text == o.text; }
};

void PrintTo(const LogLine& line, std::ostream* os);

class CRecordingLog : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        lines.push_back({level, text});
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override {
        for (const auto& t : texts)
            Add(level, t);
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
    std::vector<LogLine> lines;
};

class CCountingTracker : public qtr::IChangeTracker {
public:
    void set_Modified(bool changed) override { calls.push_back(changed); }
    void pause() override {}
    void resume() override {}
    std::vector<bool> calls;
};

// Installs a recording log and a counting tracker, gives each test its own scratch folder,
// and puts the previous holders back afterwards.
class TablesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `text` as it stands (UTF-8 bytes) into the scratch folder; returns the path.
    std::wstring write_File(const std::string& name, const std::string& text);
    std::wstring path_Of(const std::string& name) const;
    static std::string read_File(const std::wstring& path);

    std::shared_ptr<CRecordingLog> log;
    std::shared_ptr<CCountingTracker> tracker;
    std::filesystem::path dir;

private:
    std::shared_ptr<qtr::ILog> m_prevLog;
    std::shared_ptr<qtr::IChangeTracker> m_prevTracker;
};

// A landscape of one row holding the given class values (no-data 9999, background 999).
// Census indices follow the order of first appearance from 3 on; 2 is the background.
std::shared_ptr<qtr::ILayer_INT32> make_Landscape(const std::vector<int>& values,
                                                  int background = 999,
                                                  const std::wstring& descriptorFile = L"");

} // namespace qtr_test
