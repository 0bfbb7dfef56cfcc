#include "table_test_support.h"

#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

#include <fstream>
#include <sstream>

namespace qtr_test {

void PrintTo(const LogLine& line, std::ostream* os) {
    *os << "{" << line.severity << ", \"" << qtr::to_utf8(line.text) << "\"}";
}

void TablesTest::SetUp() {
    log = std::make_shared<CRecordingLog>();
    tracker = std::make_shared<CCountingTracker>();
    m_prevLog = qtr::set_Log(log);
    m_prevTracker = qtr::set_ChangeTracker(tracker);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::path(QTR_BINARY_DIR) / "test_scratch" / "tables" /
          (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
}

void TablesTest::TearDown() {
    qtr::set_Log(m_prevLog);
    qtr::set_ChangeTracker(m_prevTracker);
}

std::wstring TablesTest::path_Of(const std::string& name) const {
    return qtr::from_path(dir / name);
}

std::wstring TablesTest::write_File(const std::string& name, const std::string& text) {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
    return path_Of(name);
}

std::string TablesTest::read_File(const std::wstring& path) {
    std::ifstream in(qtr::to_path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::shared_ptr<qtr::ILayer_INT32> make_Landscape(const std::vector<int>& values, int background,
                                                  const std::wstring& descriptorFile) {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"", L"");
    info->set_RowCount(1);
    info->set_ColCount(static_cast<int>(values.size()));
    info->set_BackgroundValue(background);
    info->set_NameCPF(descriptorFile.c_str());
    auto layer = qtr::Mk_LayerINT32(info);
    if (layer)
        layer->import_Row(layer->usr_row_bgn(), values.data());
    return layer;
}

} // namespace qtr_test
