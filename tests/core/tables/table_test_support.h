// Fixtures shared by the class-table tests: scratch files and small in-memory landscapes.
#pragma once

#include "core/services/layer_int32.h"
#include "support/installed.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qtr_test {

// Installs a recording log and a counting tracker, gives each test its own scratch folder,
// and puts the previous holders back afterwards.
class TablesTest : public ::testing::Test {
protected:
    // Writes `text` as it stands (UTF-8 bytes) into the scratch folder; returns the path.
    std::wstring write_File(const std::string& name, const std::string& text);
    std::wstring path_Of(const std::string& name) const;
    static std::string read_File(const std::wstring& path);

private:
    Installed m_Env;
    TempDir m_Dir{"tables"};

protected:
    const std::shared_ptr<RecordingLog> log = m_Env.log;
    const std::shared_ptr<CountingTracker> tracker = m_Env.tracker;
    const std::filesystem::path& dir = m_Dir.path();
};

// A landscape of one row holding the given class values (no-data 9999, background 999).
// Census indices follow the order of first appearance from 3 on; 2 is the background.
std::shared_ptr<qtr::ILayer_INT32> make_Landscape(const std::vector<int>& values,
                                                  int background = 999,
                                                  const std::wstring& descriptorFile = L"");

} // namespace qtr_test
