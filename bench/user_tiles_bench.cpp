// The user-tile engine on a generated 2,048 x 2,048 clustered landscape with square tile
// ids: time and peak memory for each number of ids, each run in a process of its own.
//
//   user_tiles_bench [side] [ids...]        default: 2048 16 4096
//   user_tiles_bench --whole [side] [ids...] the same on the whole-landscape road

#include "landscape_gen.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/sampling/aoi_engine.h"
#include "core/services/io_services.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/session/session.h"
#include "support/null_services.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Hands out prebuilt grids by name; nothing is read from or written to disk.
class MemoryIO : public qtr_test::NullIOServices {
public:
    // The lookup throws std::out_of_range for a name that was not put into grids first. Rows go in
    // one at a time under 1-based numbers, and the frame of the stored grid is left behind.
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        auto const& cells = grids.at(info->get_NameEXTERNAL());
        info->set_RowCount(side);
        info->set_ColCount(side);
        info->set_CellSize(10.0);
        info->set_NoDataValue(9999);
        info->set_BackgroundValue(-8888); // no tile id may be taken for the background
        auto layer = qtr::Mk_LayerINT32(info);
        // The source offset skips the frame row and the frame column: with side 4 a stored row is
        // 6 cells long, so the first user cell is at 1 * 6 + 1 = 7.
        for (int r = 0; r < side; ++r)
            layer->import_Row(r + 1,
                              cells.data() + static_cast<std::size_t>(r + 1) * (side + 2) + 1);
        return layer;
    }

    // One side serves all grids, so each vector in grids must hold (side + 2) * (side + 2) cells,
    // row by row with a one-cell frame.
    int side = 0;
    std::map<std::wstring, std::vector<std::int32_t>> grids;
};

class ErrorsToStderr : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        // Severity is compared as a number: levels above SEV_ERROR are dropped, so the result
        // lines are not mixed with progress messages.
        if (level <= qtr::SEV_ERROR)
            std::fprintf(stderr, "%ls\n", text.c_str());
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
};

// Square tiles of equal size, numbered row by row; `ids` must be a square number.
std::vector<std::int32_t> square_tiles(int side, int ids) {
    // For side 2048 and 16 ids this gives 4 tiles a row, each 512 cells wide; cell (600, 1100)
    // falls in tile row 1 and column 2 and gets id 1 + 1 * 4 + 2 = 7. The minimum gives leftover
    // cells to the last tile when side does not divide evenly. There must be no more tiles a row
    // than side, as tile is a divisor.
    int const per_row = static_cast<int>(std::lround(std::sqrt(ids)));
    int const tile = side / per_row;
    // The fill value stays only in the frame, since the loop overwrites each user cell with an id
    // from 1 upwards.
    std::vector<std::int32_t> cells(static_cast<std::size_t>(side + 2) * (side + 2), -2);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            cells[static_cast<std::size_t>(r + 1) * (side + 2) + c + 1] =
                1 + std::min(r / tile, per_row - 1) * per_row + std::min(c / tile, per_row - 1);
    return cells;
}

// Returns 0 when the engine gives one result set per id, 1 when the number differs and 2 when no
// scratch folder can be made. The log and the session are process-wide, which is one more reason
// to call this in a process of its own.
int run_one(int side, int ids, qtr::CEngine_XUPT::enumRoad road) {
    qtr::set_Log(std::make_shared<ErrorsToStderr>());
    auto io = std::make_shared<MemoryIO>();
    io->side = side;
    // The whole-landscape road keeps its snapshot beside the landscape: name it after a
    // file of a scratch folder.
    char folder[] = "/tmp/qtr_tiles_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    std::string const land_path = std::string(folder) + "/land";
    // The file stays empty: only its path is needed, as the cells come from grids under that same
    // path.
    std::fclose(std::fopen(land_path.c_str(), "w"));
    std::wstring const land(land_path.begin(), land_path.end());
    io->grids[land] = qtr_bench::generate_clustered(side, 42);
    io->grids[L"tiles.asc"] = square_tiles(side, ids);
    qtr::set_Session(qtr::Mk_Session(nullptr, io));
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(qtr::ANALYSIS_XUPT);
    for (int option : {qtr::DO_XUPT_PATCH_LEVEL_STATS, qtr::DO_XUPT_CLASS_LEVEL_STATS,
                       qtr::DO_XUPT_LANDS_LEVEL_STATS})
        model->set_OptionStatus(option, true);
    // pAREA, pPERIM, cCA, lTA, lNP
    for (int id : {10004, 10009, 10101, 10234, 10235})
        model->set_MetricStatus(id, true);
    // The name at the front must match the key under which the tile grid was stored above.
    std::wstring const line = L"tiles.asc, 10, 999, " + std::to_wstring(side) + L", " +
                              std::to_wstring(side) + L", IDF_ASCII";
    model->set_StringProperty(qtr::XUPT_GRID_INFO, line);
    auto entry = std::make_shared<qtr::CLayer_INFO<int>>(L"MEM", L"memory");
    entry->set_NameEXTERNAL(land.c_str());
    model->get_GrdBatch()->add_Layer(entry);
    qtr::get_Session()->ActiveModel()->set_AM(model);

    int run = 0;
    qtr::CEngine_XUPT engine(model, run, road);
    // The clock covers Proceed alone; making the grids and the engine is left out of the time.
    auto const t0 = std::chrono::steady_clock::now();
    auto const sets = engine.Proceed();
    double const secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage usage{};
    // The peak covers the whole life of the process, so the generated grids count too. Linux
    // reports it in KiB, hence the division by 1024.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-6s %5d x %-5d %6d ids  %6zu result sets  %8.2f s  peak %7.1f MiB\n",
                road == qtr::CEngine_XUPT::ROAD_BOX ? "box" : "whole", side, side, ids, sets.size(),
                secs, usage.ru_maxrss / 1024.0);
    // The caller ends this process with _exit, which does not flush stdio, so the line would be
    // lost in a redirected output without this.
    std::fflush(stdout);
    // The file goes first because rmdir removes only an empty folder.
    std::remove(land_path.c_str());
    rmdir(folder);
    return sets.size() == static_cast<std::size_t>(ids) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    auto road = qtr::CEngine_XUPT::ROAD_BOX;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--whole") == 0) {
        road = qtr::CEngine_XUPT::ROAD_WHOLE;
        ++arg;
    }
    int const side = arg < argc ? std::atoi(argv[arg++]) : 2048;
    std::vector<int> counts;
    for (; arg < argc; ++arg)
        counts.push_back(std::atoi(argv[arg]));
    if (counts.empty())
        counts = {16, 4096};
    int failures = 0;
    for (int ids : counts) {
        // Text still buffered at the fork would be copied into the child and could be printed
        // twice.
        std::fflush(stdout);
        // Peak memory does not fall again within a process, so a shared one would report the
        // largest run for all later ones.
        pid_t const pid = fork();
        if (pid == 0)
            _exit(run_one(side, ids, road));
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal counts as a failure as well as one with a nonzero status. The
        // sum becomes the exit status.
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failures;
}
