#pragma once

// A session whose engine and batch-line converter the test chooses and a scripted engine.

#include "core/analysis/adj_matrix.h"
#include "core/engine/engine.h"
#include "core/engine/progress_reporter.h"
#include "core/engine/resultset_std.h"
#include "core/model/batch_entry.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "support/recording_log.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qtr_cmd_test {

namespace fs = std::filesystem;

using qtr_test::read_File;
using qtr_test::RecordingLog;
using qtr_test::TempDir;
using qtr_test::write_File;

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

inline std::wstring W(fs::path const& p) {
    return qtr::from_path(p);
}

} // namespace qtr_cmd_test
