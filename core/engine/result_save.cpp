#include "core/engine/result_save.h"

#include "core/engine/engine.h"
#include "core/engine/out_files.h"
#include "core/engine/result_paths.h"
#include "core/engine/result_store.h"
#include "core/services/wide_narrow.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace qtr {

namespace {

bool stream_Good(std::shared_ptr<std::wofstream> const& stream) {
    return stream && stream->good();
}

// The result paths of `base`; a path the file system cannot examine becomes a folder
// problem like a missing folder.
std::optional<CResultPaths> make_Paths(std::wstring const& base,
                                       std::list<std::wstring>& problems) {
    try {
        CResultPaths paths(base);
        problems = paths.m_Messages;
        return paths;
    } catch (std::filesystem::filesystem_error const& e) {
        problems.push_back(L"'" + quoted_Path(from_path(e.path1())) + L"' cannot be examined: " +
                           from_utf8(e.code().message()) + L".");
        return std::nullopt;
    }
}

} // namespace

std::list<std::wstring> check_ResultFolder(std::wstring const& base) {
    std::list<std::wstring> problems;
    make_Paths(base, problems);
    return problems;
}

SSaveReport save_Results(IQTR_Engine& engine, ResultSets& results, IResultStore& store,
                         std::wstring const& base) {
    SSaveReport report;
    if (results.empty() || !results.front())
        return report;
    report.attempted = true;

    auto paths = make_Paths(base, report.folder_problems);
    if (!paths || !report.folder_problems.empty())
        return report;
    if (!paths->solve_Conflicts()) {
        report.folder_problems = paths->m_Messages;
        return report;
    }

    int const run_id = results.front()->get_RunID();
    store.append(results);
    bool const with_adj = store.has_adj(run_id);
    bool const patch = engine.Patch_ON();
    bool const cls = engine.Class_ON();
    bool const land = engine.Lands_ON();
    COutFiles files(*paths, engine.Cells_ON(), patch, cls, land, with_adj);
    bool const created = (!files.m_WithAdj || stream_Good(files.m_Adj)) &&
                         stream_Good(files.m_Patch) && stream_Good(files.m_Class) &&
                         stream_Good(files.m_Lands);
    if (!created) {
        report.not_created = true;
        return report;
    }

    store.save_run(files, run_id);
    struct Written {
        bool on;
        wchar_t const* name;
        std::shared_ptr<std::wofstream> stream;
    };
    Written const written[] = {
        {patch, paths->get_PathPATCH(), files.m_Patch},
        {cls, paths->get_PathCLASS(), files.m_Class},
        {land, paths->get_PathLAND(), files.m_Lands},
        {with_adj, paths->get_PathADJ(), files.m_Adj},
    };
    for (auto const& w : written) {
        if (!w.on)
            continue;
        std::wstring const name = w.name ? w.name : L"";
        // What is still buffered must reach the file before it counts as written.
        w.stream->flush();
        (w.stream->good() ? report.written : report.failed).push_back(name);
    }
    return report;
}

} // namespace qtr
