#pragma once

// A session whose engine and batch-line converter the test chooses, a scripted engine,
// and helpers for files and captured output.

#include "core/analysis/adj_matrix.h"
#include "core/engine/engine.h"
#include "core/engine/progress_reporter.h"
#include "core/engine/resultset_std.h"
#include "core/model/batch_entry.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace qtr_cmd_test {

namespace fs = std::filesystem;

// Collects every logged line with its severity.
class CaptureLog : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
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
    bool has(std::wstring const& text, int level = 0) const {
        for (auto const& l : lines)
            if (l.second == text && (level == 0 || l.first == level))
                return true;
        return false;
    }
    std::vector<std::wstring> texts() const {
        std::vector<std::wstring> out;
        for (auto const& l : lines)
            out.push_back(l.second);
        return out;
    }
    std::vector<std::pair<int, std::wstring>> lines;
};

class FakeAdj : public qtr::IAdjMatrix {
public:
    FakeAdj(int run, std::wstring text) : m_Run(run), m_Text(std::move(text)) {}
    int get_RunID() override { return m_Run; }
    std::wstring get_OutStr() override { return m_Text; }

private:
    int m_Run;
    std::wstring m_Text;
};

// An engine that returns what the test scripted, bumping the session's run counter.
class ScriptedEngine : public qtr::IQTR_Engine {
public:
    bool cells = false, patch = true, cls = true, land = true;
    qtr::SRunOutcome outcome{true, false, false, 1};
    // Builds the result sets for the run number it is given.
    std::function<qtr::ResultSets(int run)> results;
    int* run_counter = nullptr;
    int proceeded = 0;

    bool Cells_ON() override { return cells; }
    bool Patch_ON() override { return patch; }
    bool Class_ON() override { return cls; }
    bool Lands_ON() override { return land; }
    std::shared_ptr<qtr::IProgressReporter> get_ProgressReporter() override { return nullptr; }
    std::vector<std::shared_ptr<qtr::IResultsetSTD>> Proceed() override {
        ++proceeded;
        int const run = run_counter ? ++*run_counter : 1;
        return results ? results(run) : qtr::ResultSets{};
    }
    qtr::SRunOutcome get_RunOutcome() const override { return outcome; }
};

// A session with the test's engine and a converter that takes every valid batch line
// as a grid of the line's path.
class TestSession : public qtr::CSession {
public:
    TestSession() : qtr::CSession(nullptr, nullptr) {}
    std::shared_ptr<qtr::IQTR_Engine> engine;
    int run_counter = 0;

    std::shared_ptr<qtr::IQTR_Engine> mk_Engine() override { return engine; }
    std::shared_ptr<qtr::ILayer_INFO<int>> import_Entry(qtr::CBatchEntry& entry) override {
        if (!entry.m_Valid)
            return nullptr;
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(entry.m_Path.c_str());
        return info;
    }
};

// One patch-level set with `patches` patches of class 3, one class and the landscape.
inline std::shared_ptr<qtr::IResultsetSTD> make_Set(int run, std::wstring const& name, int patches,
                                                    bool with_adj) {
    auto set = qtr::Mk_ResultsetSTD(run, name);
    int const src = set->reg_String(name);
    int const cname = set->reg_String(L"forest");
    for (int p = 1; p <= patches; ++p) {
        set->add_res_str(3, p, 10001, src);
        set->add_res_int(3, p, 10002, p);
        set->add_res_str(3, p, 10003, cname);
        set->add_res_dbl(3, p, 10004, 0.25 * p);
    }
    set->add_res_str(3, -1, 10099, src);
    set->add_res_str(3, -1, 10100, cname);
    set->add_res_dbl(3, -1, 10101, 1.5);
    set->add_res_str(-1, -1, 10233, src);
    set->add_res_dbl(-1, -1, 10234, 2.5);
    if (with_adj)
        set->reg_AdjMatrix(std::make_shared<FakeAdj>(run, name + L" \nClass ID / ID, 3\n"));
    return set;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    explicit TempDir(std::string const& tag) {
        path = fs::temp_directory_path() / ("qtr_cmd_" + tag + "_" + std::to_string(::getpid()) +
                                            "_" + std::to_string(counter()++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    fs::path path;

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

inline std::string read_File(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_File(fs::path const& p, std::string const& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline std::wstring W(fs::path const& p) {
    return qtr::from_path(p);
}

} // namespace qtr_cmd_test
