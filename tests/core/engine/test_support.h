#pragma once

#include "core/analysis/adj_matrix.h"
#include "core/metrics/metrics.h"
#include "core/services/log.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qtr_test {

// Metric captions are filled in by the first metric registry, as a model makes one.
inline void use_Catalogue() {
    static auto const catalogue = qtr::Mk_Metrics();
    (void)catalogue;
}

// Records every log line; installed for the life of the object.
class CapturingLog : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        std::lock_guard<std::mutex> lock(m_Mutex);
        lines.emplace_back(level, text);
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override {
        for (auto const& t : texts)
            Add(level, t);
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
    bool has(std::wstring const& text) const {
        for (auto const& l : lines)
            if (l.second == text)
                return true;
        return false;
    }
    std::vector<std::wstring> texts() const {
        std::vector<std::wstring> out;
        for (auto const& l : lines)
            out.push_back(l.second);
        return out;
    }
    std::vector<std::pair<qtr::enumSeverityLevel, std::wstring>> lines;

private:
    std::mutex m_Mutex;
};

struct LogGuard {
    LogGuard() : log(std::make_shared<CapturingLog>()) { previous = qtr::set_Log(log); }
    ~LogGuard() { qtr::set_Log(previous); }
    std::shared_ptr<CapturingLog> log;
    std::shared_ptr<qtr::ILog> previous;
};

class FakeAdjMatrix : public qtr::IAdjMatrix {
public:
    FakeAdjMatrix(int run, std::wstring text) : m_Run(run), m_Text(std::move(text)) {}
    int get_RunID() override { return m_Run; }
    std::wstring get_OutStr() override { return m_Text; }

private:
    int m_Run;
    std::wstring m_Text;
};

// A fresh folder under the build tree, removed with the object.
struct TempDir {
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() /
               ("qtr_engine_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path, ec);
    }
    std::wstring w(std::string const& name = "") const { return (path / name).wstring(); }
    std::filesystem::path path;
};

inline std::string read_File(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_File(std::filesystem::path const& p, std::string const& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

} // namespace qtr_test
