// The moving-window engine on a generated clustered landscape of 10 classes and 10 m
// cells: square and circular windows, a count-based and a patch-based selection, each
// with and without the count-based road, and for comparison independent analyses of
// window-sized grids cut out of the landscape. Prints windows per second, time and the
// peak memory of each run.
//
//   mwa_bench [--side N] [--radii 5,10,20] [--no-reference] [--cutouts N] [--only a|b|c|d|e]
//             [--shape 0|1] [--threads N]   (square or circle alone; N threads for the
//             sweep, by default QTR_THREADS or all)

#include "core/engine/engine_nstd.h"
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/sampling/mwa_engine.h"
#include "core/services/io_services.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/parallel.h"
#include "core/session/session.h"
#include "landscape_gen.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<int>>;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Peak resident memory since the last reset, in MiB.
void reset_Peak() {
    // Writing 5 here makes Linux set the peak back to the current resident size. The temporary
    // stream closes at the end of the statement, so the reset has taken effect on return.
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_MiB() {
    // The kernel gives VmHWM in kB; atof skips the blanks and stops at the unit, so 51200 kB
    // becomes 50.0. Without such a line the result is 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// Drops the messages, so that logging does not mix with the printed table.
class Quiet : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel, std::wstring const&) override {}
    void Add(qtr::enumSeverityLevel, qtr::TextList const&) override {}
    void Add(qtr::enumSeverityLevel, qtr::TextList::const_iterator,
             qtr::TextList::const_iterator) override {}
};

// The landscape comes from memory and the rasters are made but not written.
class BenchIO : public qtr::IIO_Services {
public:
    // Keeps a reference, not a copy: the rows must outlive this object and stay unchanged while
    // engines load from it.
    explicit BenchIO(Rows const& rows) : m_Rows(rows) {}
    std::wstring Mk_UniqueFileName(std::wstring const&, std::wstring const&) override {
        return L"";
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        // Whatever name the info carries, the answer is a new layer with the same landscape, and
        // the info passed in is filled to match it.
        return layer_Of(m_Rows, info);
    }
    std::int32_t Save_LayerINT32(std::shared_ptr<qtr::ILayer_INT32>, std::wstring const&) override {
        return 1;
    }
    std::int32_t Save_LayerFLT32(std::shared_ptr<qtr::ILayer_FLT32>, std::wstring const&) override {
        return 1;
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Mk_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        return qtr::Mk_LayerINT32(info);
    }
    std::shared_ptr<qtr::ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        return Mk_LayerFLT32(static_cast<qtr::ILayer_INFO<int> const*>(info.get()));
    }
    std::shared_ptr<qtr::ILayer_FLT32> Mk_LayerFLT32(qtr::ILayer_INFO<int> const* info) override {
        // The float info is a clone of the integer one, owned by the new shared pointer, so the
        // caller's info is left as it is.
        return qtr::Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<float>>(info->get_CloneFLT32()));
    }
    std::shared_ptr<qtr::ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<float>> info) override {
        return qtr::Mk_LayerFLT32(info);
    }
    std::shared_ptr<qtr_io::IInputPallette_INT32> Get_InputPalletteINT32() override {
        return nullptr;
    }
    std::shared_ptr<qtr_io::IInputPallette_FLT32> Get_InputPalletteFLT32() override {
        return nullptr;
    }

    static std::shared_ptr<qtr::ILayer_INT32>
    layer_Of(Rows const& rows, std::shared_ptr<qtr::ILayer_INFO<int>> info) {
        // Writes the size and the special values into the caller's info, so each layer should get
        // an info of its own. The rows must not be empty, and the first one sets the width for
        // all. 9999 and 999 lie outside the classes 1 to 10, so no cell is taken for no-data or
        // background.
        info->set_RowCount(static_cast<int>(rows.size()));
        info->set_ColCount(static_cast<int>(rows.front().size()));
        info->set_CellSize(10.0);
        info->set_NoDataValue(9999);
        info->set_BackgroundValue(999);
        auto layer = qtr::Mk_LayerINT32(info);
        // Row 0 of the data goes to the layer's first user row, wherever the layer's numbering
        // starts.
        for (std::size_t r = 0; r < rows.size(); ++r)
            layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
        return layer;
    }

private:
    Rows const& m_Rows;
};

struct Selection {
    // The second character is the letter that --only is compared with, so a name has to start like
    // "(a)".
    char const* name;
    std::vector<int> metrics;
    bool class_level = true; // off where no class-level metric is selected
};

// Serves both the moving-window engine and the independent analyses: the level options of both are
// set, so that one selection means the same metrics in either.
std::shared_ptr<qtr::IModel_CAT> make_Model(qtr::enumAnalysisType type, Selection const& sel,
                                            int shape, int radius, std::string const& grid) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(type);
    for (int id : {qtr::DO_XMWA_LANDS_LEVEL_STATS, qtr::DO_NSTD_LANDS_LEVEL_STATS})
        model->set_OptionStatus(id, true);
    for (int id : {qtr::DO_XMWA_CLASS_LEVEL_STATS, qtr::DO_NSTD_CLASS_LEVEL_STATS})
        model->set_OptionStatus(id, sel.class_level);
    for (int m : sel.metrics)
        model->set_MetricStatus(m, true);
    model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 8);
    model->set_IntegerProperty(qtr::KERNEL_SHAPE_XMWA, shape);
    // The radius comes in cells of 10 m and the model takes lengths: radius 5 gives a square side
    // of 100 and a circle radius of 50.
    model->set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_XMWA, 20 * radius);
    model->set_IntegerProperty(qtr::KERNEL_CIRCLE_RADIUS_XMWA, 10 * radius);
    model->set_DoubleProperty(qtr::BORDER_PERCENT_XMWA, 100.0);
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"MEM", L"memory");
    // Widened character by character, which is right for plain ASCII paths like the scratch
    // folder's. The name stands for a file that this program does not write; the cells come from
    // BenchIO.
    std::wstring const name(grid.begin(), grid.end());
    info->set_NameEXTERNAL(name.c_str());
    model->get_GrdBatch()->add_Layer(info);
    return model;
}

} // namespace

int main(int argc, char** argv) {
    int side = 1000;
    std::vector<int> radii = {5, 10, 20};
    bool reference = true;
    int cutouts = 1000;
    char only = 0;
    std::vector<int> shapes = {0, 1};
    for (int i = 1; i < argc; ++i) {
        std::string const a = argv[i];
        // An option that takes a value matches only when another argument follows. A trailing
        // --side therefore falls through to the usage message.
        if (a == "--side" && i + 1 < argc) {
            side = std::atoi(argv[++i]);
        } else if (a == "--radii" && i + 1 < argc) {
            radii.clear();
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ','))
                radii.push_back(std::atoi(item.c_str()));
        } else if (a == "--no-reference") {
            reference = false;
        } else if (a == "--cutouts" && i + 1 < argc) {
            cutouts = std::atoi(argv[++i]);
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i][0];
        } else if (a == "--shape" && i + 1 < argc) {
            shapes = {std::atoi(argv[++i])};
        } else if (a == "--threads" && i + 1 < argc) {
            qtr::set_ThreadCount(static_cast<unsigned>(std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "usage: mwa_bench [--side N] [--radii 5,10,20] [--no-reference] "
                                 "[--cutouts N] [--only a|b|c|d|e] [--shape 0|1] [--threads N]\n");
            return 1;
        }
    }

    // Census indices 3 to 12 of the generator are classes 1 to 10.
    std::vector<int32_t> const cells = qtr_bench::generate_clustered(side, 7u);
    // Strips the generator's frame and shifts indices 3 to 12 down to classes 1 to 10. With side
    // 1000 the first cell is read from index 1 * 1002 + 1 = 1003.
    Rows rows(static_cast<std::size_t>(side), std::vector<int>(static_cast<std::size_t>(side)));
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c)
            rows[r][c] = cells[static_cast<std::size_t>(r + 1) * (side + 2) + (c + 1)] - 2;

    qtr::set_Log(std::make_shared<Quiet>());
    auto io = std::make_shared<BenchIO>(rows);
    qtr::set_Session(qtr::Mk_Session(nullptr, io));
    // The numbered folders go into a scratch folder.
    char scratch[] = "/tmp/qtr_mwa_bench_XXXXXX";
    // mkdtemp replaces the X's in place, which is why the template is a writable array; from here
    // on it holds the real folder name.
    if (!::mkdtemp(scratch))
        return 1;
    std::string const grid = std::string(scratch) + "/land.tif";

    // The fourth selection has landscape metrics alone, so it turns the class level off; the
    // others keep the default.
    Selection const selections[] = {
        {"(a) count-based", {qtr::cPLAND, qtr::lSHDI, qtr::lED}},
        {"(b) patch-based", {qtr::cNP, qtr::lAREA_MN}},
        {"(c) class counts", {qtr::cPLAND, qtr::lSHDI}},
        {"(d) SHDI alone", {qtr::lSHDI}, false},
        {"(e) contagion", {qtr::cPLAND, qtr::cIJI, qtr::lSHDI, qtr::lED, qtr::lCONTAG, qtr::lIJI}},
    };
    std::printf("landscape %d x %d cells, 10 classes, 10 m cells, %u threads\n", side, side,
                qtr::get_ThreadCount());
    std::printf("%-16s %-7s %6s %-9s %10s %10s %12s %9s\n", "selection", "shape", "radius", "road",
                "windows", "seconds", "windows/s", "peak MB");
    // The fast road and the reference run back to back for each selection, shape and radius, which
    // puts the lines to compare next to each other. The defaults make 5 x 2 x 3 x 2 = 60 runs.
    for (auto const& sel : selections)
        for (int shape : shapes)
            if (!only || sel.name[1] == only)
                for (int radius : radii)
                    for (bool fast : {true, false}) {
                        if (!fast && !reference)
                            continue;
                        // Each run gets a new model, so no settings or results carry over from the
                        // run before.
                        auto model = make_Model(qtr::ANALYSIS_XMWA, sel, shape, radius, grid);
                        qtr::get_Session()->ActiveModel()->set_AM(model);
                        int run = 0;
                        qtr::CEngine_XMWA engine(model, run);
                        engine.set_FastRoad(fast);
                        // Reset after the model and engine are built and right before the run. The
                        // peak still includes what is resident by then, such as the landscape
                        // itself.
                        reset_Peak();
                        auto const t0 = Clock::now();
                        engine.Proceed();
                        double const t = seconds_since(t0);
                        // Worked out from the sizes, not reported by the engine: the centres at
                        // least a radius away from the border. Side 1000 and radius 20 give 960 x
                        // 960 = 921,600, for circles as for squares.
                        double const windows =
                            static_cast<double>(side - 2 * radius) * (side - 2 * radius);
                        // The road is asked for after the run, as the engine may not have taken
                        // the one allowed. The tally road is tested first and so wins when both
                        // answers are true.
                        std::printf("%-16s %-7s %6d %-9s %10.0f %10.2f %12.0f %9.1f\n", sel.name,
                                    shape == 0 ? "square" : "circle", radius,
                                    engine.took_TallyRoad()  ? "tally"
                                    : engine.took_FastRoad() ? "counts"
                                                             : "windows",
                                    windows, t, windows / t, peak_MiB());
                        std::fflush(stdout);
                    }

    // Independent analyses of window-sized grids, for comparison.
    std::mt19937 gen(3);
    for (auto const& sel : selections)
        for (int radius : radii) {
            // This part follows --only but neither --shape nor --no-reference: the cut-out grids
            // are square in every case.
            if (only && sel.name[1] != only)
                continue;
            int const n = 2 * radius + 1;
            // Both bounds are inclusive, so the last start still leaves n cells: with side 1000
            // and n 41 it is 959, and the grid ends at cell 999. The side must be at least n for
            // the range to be valid.
            std::uniform_int_distribution<int> at(0, side - n);
            // One model serves all cut-outs of a selection and radius, unlike in the sweep, so
            // each round has to end with CleanUp before the next Prepare.
            auto model = make_Model(qtr::ANALYSIS_NSTD, sel, 0, radius, grid);
            qtr::get_Session()->ActiveModel()->set_AM(model);
            double total = 0.0;
            for (int k = 0; k < cutouts; ++k) {
                int const r0 = at(gen);
                int const c0 = at(gen);
                Rows cut;
                for (int r = r0; r < r0 + n; ++r)
                    cut.emplace_back(rows[r].begin() + c0, rows[r].begin() + c0 + n);
                auto layer =
                    BenchIO::layer_Of(cut, std::make_shared<qtr::CLayer_INFO<int>>(L"MEM", L"m"));
                int run = 0;
                qtr::CEngine_NSTD engine(model, run);
                // The clock covers preparing the model and the statistics; cutting out the grid,
                // making the layer and engine, and cleaning up stay outside.
                auto const t0 = Clock::now();
                model->Prepare(layer);
                engine.DoStatistics(layer);
                total += seconds_since(t0);
                model->CleanUp();
            }
            // Mean time in microseconds: 0.5 s over 1000 grids is 500.
            std::printf("%-16s independent %d x %d grids: %.1f us a grid\n", sel.name, n, n,
                        total / cutouts * 1e6);
        }
    // The scratch name is a fixed prefix plus characters from mkdtemp, so the shell command needs
    // no quoting. A failed removal turns the exit status to 1.
    std::string const cleanup = std::string("rm -rf ") + scratch;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
