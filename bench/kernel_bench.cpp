// Kernel analyses on generated clustered landscapes of 10 m cells: the kernel-weighted
// moving window with kernel diversity, and uniform points with conductance, at several
// bandwidths, with resistance 1 and with a resistance table. Prints the time of each run,
// the time per focal cell and the peak memory of the process so far.
//
//   kernel_bench [--big]     --big adds the 2,000 x 2,000 runs at 1 %

#include "landscape_gen.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/sampling/kernel_engine.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/session/session.h"
#include "io/io_services_disk.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Makes float rasters as the disk services do but writes none: the saves are not timed.
class NoSaveIO : public qtr::CIO_ServicesDISK {
public:
    std::int32_t Save_LayerFLT32(std::shared_ptr<qtr::ILayer_FLT32>, std::wstring const&) override {
        return 1;
    }
};

// Builds the landscape in memory; the folder serves to make up the layer's external name, and no
// raster is written here.
std::shared_ptr<qtr::ILayer_INT32> make_Layer(int side, std::filesystem::path const& dir) {
    auto cells = qtr_bench::generate_clustered(side, 7);
    auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
    info->set_NameEXTERNAL(
        (dir / ("clustered_" + std::to_string(side) + ".tif")).wstring().c_str());
    info->set_CellSize(10.0);
    info->set_RowCount(side);
    info->set_ColCount(side);
    info->set_XLL(0.0);
    info->set_YLL(0.0);
    // The corners have to fit the cell size and the counts: 500 cells of 10 m end at 5,000.
    info->set_XUR(10.0 * side);
    info->set_YUR(10.0 * side);
    auto layer = qtr::Mk_LayerINT32(info);
    // The generator's rows are side + 2 long because of the frame. Each import starts one cell in,
    // so for side 500 row 1 begins at index 503 and the frame stays out.
    std::size_t const n = static_cast<std::size_t>(side) + 2;
    for (int r = 1; r <= side; ++r)
        layer->import_Row(r, cells.data() + static_cast<std::size_t>(r) * n + 1);
    return layer;
}

double peak_MB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB. It is the high-water mark of the whole process and never
    // falls, so a run's figure can stem from an earlier, larger one.
    return u.ru_maxrss / 1024.0;
}

// One line of the output: every_cell picks the moving-window engine with kernel diversity over
// uniform points with conductance, and table switches the resistance table on.
struct Run {
    bool every_cell;
    double bandwidth;
    bool table;
    double percentage;
};

void run(std::shared_ptr<qtr::IModel_CAT> const& model,
         std::shared_ptr<qtr::ILayer_INT32> const& layer, std::wstring const& table, Run const& r) {
    // The model is shared by the runs, so both metrics are cleared first; otherwise the one from
    // the run before would stay selected.
    for (int m : {qtr::xCONDUCTANCE, qtr::xKDIVI})
        model->set_MetricStatus(m, false);
    model->set_MetricStatus(r.every_cell ? qtr::xKDIVI : qtr::xCONDUCTANCE, true);
    model->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, r.bandwidth);
    model->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, r.percentage);
    model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, r.table ? 1 : 0);
    model->set_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, r.table);
    model->set_StringProperty(qtr::XCELL_CONNECTEDNESS_RESISTANCE_TABLE, table);
    model->set_LayerLND(layer, true);
    int counter = 0;
    std::shared_ptr<qtr::CEngine_UNIK> engine;
    if (r.every_cell)
        engine = std::make_shared<qtr::CEngine_XMWK>(model, counter);
    else
        engine = std::make_shared<qtr::CEngine_UNIK>(model, counter);
    // The focal cells are counted ahead of the clock, for the time per cell. The generated classes
    // start at 3, so the moving window counts 250,000 cells at side 500.
    std::size_t focal = 0;
    if (r.every_cell) {
        for (int row = layer->usr_row_bgn(); row < layer->usr_row_end(); ++row)
            for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c)
                focal += layer->get_Cell(row, c) > 2;
    } else {
        focal = engine->pick_UniformFocalCells(layer, layer->get_CellSize()).size();
    }
    auto const t0 = std::chrono::steady_clock::now();
    int const status = engine->DoStatistics(layer);
    double const s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int const side = layer->usr_row_end() - layer->usr_row_bgn();
    // A status other than 1 marks the line as failed and the runs go on. The time per cell is in
    // microseconds: 2.5 s over 250,000 cells is 10.
    std::printf(
        "%5d^2  %-22s %5.0f m  %-10s %9zu focal  %8.2f s  %7.2f us/focal  peak %7.1f MB%s\n", side,
        r.every_cell ? "mwk, kdi" : "uniform, conductance", r.bandwidth,
        r.table ? "table" : "resist. 1", focal, s, 1e6 * s / static_cast<double>(focal), peak_MB(),
        status == 1 ? "" : "  FAILED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    bool const big = argc > 1 && std::string(argv[1]) == "--big";
    // The process id keeps the folders of benchmarks running side by side apart.
    auto const dir =
        std::filesystem::temp_directory_path() / ("qtr_kernel_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    qtr::set_Session(qtr::Mk_Session(nullptr, std::make_shared<NoSaveIO>()));
    qtr::Mk_Metrics();
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 8);
    model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, qtr::KERNEL_GAUSSIAN);
    model->set_IntegerProperty(qtr::UNIPOINTS_INTENSITY_TYPE, 1);
    model->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, true);

    // Resistances 1 to 3 between the ten classes, higher between unlike ones.
    std::filesystem::path const table = dir / "resistance.qsq";
    {
        // The inner block closes the stream, so the table is complete on disk before a run is
        // given its path. Rows and columns follow the class list, i standing for class i + 3. The
        // values are symmetric: classes 3 and 4 get 2, 3 and 5 get 3, while 4 and 5 get 1 because
        // 1 + 2 divides by 3.
        std::ofstream out(table);
        out << "QSQ_TABLE\nCLASS_LIST_NUMERIC(3, 4, 5, 6, 7, 8, 9, 10, 11, 12)\n";
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                out << (i == j ? 1.0 : 1.0 + ((i + j) % 3)) << (j < 9 ? ", " : "\n");
    }
    std::printf("side     run                    bandwidth  resistance   focal cells   time   per "
                "focal cell   peak memory\n");
    auto small = make_Layer(500, dir);
    for (bool every : {true, false})
        for (bool tab : {false, true})
            for (double bw : {20.0, 40.0, 80.0, 160.0})
                run(model, small, table.wstring(), {every, bw, tab, 25.0});
    if (big) {
        // Both this pointer and the model hold the small landscape after the last run. Letting go
        // of both frees it before the large one is made, so the two do not add up in the peak.
        small.reset();
        model->set_LayerLND(nullptr, false);
        auto large = make_Layer(2000, dir);
        for (bool tab : {false, true})
            for (double bw : {80.0, 160.0})
                run(model, large, table.wstring(), {false, bw, tab, 1.0});
    }
    model->set_LayerLND(nullptr, false);
    // The folder holds the resistance table, which the runs know by its path, so it goes after the
    // last of them.
    std::filesystem::remove_all(dir);
    return 0;
}
