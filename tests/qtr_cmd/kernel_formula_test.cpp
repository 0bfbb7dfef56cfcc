// The kernel rasters of a uniform-points run on a real map, recomputed cell by cell from
// the definitions in docs/kernels.md alone: the spread, the Gaussian weight, conductance and
// the four kernel indices. Nothing here calls the engine's own code.

#include "core/metrics/metrics.h"
#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/sampling/kernel_engine.h"
#include "core/services/wide_narrow.h"
#include "core/session/batch_liner.h"
#include "io/iodrv.h"
#include "support/run_program.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <queue>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

fs::path const kSwiss = fs::path(QTR_SHARED_DATA_DIR) / "swiss_landcover_100m.tif";

constexpr double kCell = 100.0;      // metres
// Divided by the cell size this gives a reach of 5 cells, and the spacing gives a step of 3. The
// search windows of 5 and 6 cells in the test body are written as plain numbers and have to change
// along with these constants.
constexpr double kBandwidth = 500.0; // metres
constexpr double kSpacing = 300.0;   // metres between focal cells

// Deliberately asymmetric, so that a swapped row and column would show.
double similarity(int a, int b) {
    // For classes 1 and 2 this gives (1 + 4) % 7 / 10 = 0.5, and for 2 and 1 it gives (2 + 2) % 7
    // / 10 = 0.4.
    return a == b ? 1.0 : ((a + 2 * b) % 7) / 10.0;
}
// Yields 0, 0.25, 0.5, 0.75 or 1 for class numbers, and is asymmetric as well: contrast(1, 2) is 5
// % 5 / 4 = 0, contrast(2, 1) is 7 % 5 / 4 = 0.5.
double contrast(int a, int b) {
    return a == b ? 0.0 : ((3 * a + b) % 5) / 4.0;
}

// The class map in row-major order. at() does no bounds check; landscape() tests the bounds first,
// so it may be asked about a neighbour outside the map.
struct Grid {
    int rows = 0, cols = 0;
    std::vector<int> v;
    int at(int r, int c) const { return v[static_cast<std::size_t>(r) * cols + c]; }
    bool inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
    // Every class of the map is enabled and none is background; no-data is -9999.
    bool landscape(int r, int c) const { return inside(r, c) && at(r, c) > 0; }
};

// Reads the whole first band as float, row by row, and sets rows and cols to its size. If the file
// cannot be opened the test is marked as failed, the result is empty and rows and cols keep their
// old values.
std::vector<float> read_Band(fs::path const& p, int& rows, int& cols) {
    GDALDatasetH ds = GDALOpen(p.c_str(), GA_ReadOnly);
    if (!ds) {
        ADD_FAILURE() << "cannot open " << p;
        return {};
    }
    rows = GDALGetRasterYSize(ds);
    cols = GDALGetRasterXSize(ds);
    std::vector<float> out(static_cast<std::size_t>(rows) * cols);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, cols, rows, out.data(), cols,
                           rows, GDT_Float32, 0, 0),
              CE_None);
    GDALClose(ds);
    return out;
}

struct KernelCell {
    int r, c;
    double weight;
};

// The kernel of a focal cell: budget B = bandwidth / cell size, radius g = floor(B), steps of
// cost 1 (straight) or 1.4 (diagonal) through landscape cells inside the radius, the budget
// left at a cell the best over all paths, the Gaussian weight of the cost distance.
std::vector<KernelCell> kernel_Of(Grid const& g, int fr, int fc) {
    // With the constants above the budget is 500 / 100 = 5, the radius 5 and the window 11 by 11
    // cells.
    double const budget = kBandwidth / kCell;
    int const radius = static_cast<int>(budget);
    int const side = 2 * radius + 1;
    std::vector<double> left(static_cast<std::size_t>(side) * side, 0.0);
    // Maps a cell of the grid to its place in the window; the focal cell lands at 5 * 11 + 5 = 60.
    // It is valid only within radius rows and columns of the focal cell, so callers test that
    // first.
    auto slot = [&](int r, int c) -> double& {
        return left[static_cast<std::size_t>(r - fr + radius) * side + (c - fc + radius)];
    };
    auto in_radius = [&](int r, int c) {
        // Squared integers avoid rounding at the rim: an offset of 3 and 4 gives 25 and is inside,
        // 4 and 4 gives 32 and is outside.
        return (r - fr) * (r - fr) + (c - fc) * (c - fc) <= radius * radius;
    };
    // The queue returns the largest remaining budget first. Because a step always costs something,
    // a cell's first up-to-date entry already holds its best path, as in Dijkstra's algorithm.
    std::priority_queue<std::tuple<double, int, int>> queue;
    slot(fr, fc) = budget;
    queue.emplace(budget, fr, fc);
    while (!queue.empty()) {
        auto [b, r, c] = queue.top();
        queue.pop();
        // A cell can be queued again when a better path turns up; the older entry then carries
        // less than the slot and is dropped.
        if (b < slot(r, c))
            continue;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (!dr && !dc)
                    continue;
                int const nr = r + dr, nc = c + dc;
                if (!g.landscape(nr, nc) || !in_radius(nr, nc))
                    continue;
                // Three diagonal steps leave 5 - 4.2 = 0.8, and five straight steps leave 0.
                double const rest = b - (dr && dc ? 1.4 : 1.0);
                // A rest of exactly 0 is not stored, so a cell five straight steps away looks
                // unreached here and is picked up by the neighbour test in the second pass.
                if (rest > 0.0 && rest > slot(nr, nc)) {
                    slot(nr, nc) = rest;
                    queue.emplace(rest, nr, nc);
                }
            }
    }
    std::vector<KernelCell> cells;
    double const sigma = kBandwidth / 3.0;
    // The second pass visits the whole window, because cells the spread did not reach also belong
    // to the kernel, with full cost distance or with weight 0.
    for (int r = fr - radius; r <= fr + radius; ++r)
        for (int c = fc - radius; c <= fc + radius; ++c) {
            if (!g.landscape(r, c) ||
                std::sqrt(double((r - fr) * (r - fr) + (c - fc) * (c - fc))) > radius)
                continue;
            double const b = slot(r, c);
            // Tells a cell just beyond the last step from one that is cut off. Five straight steps
            // away the budget is 0, but the neighbour before it has 1 left, so the cell gets the
            // weight for the full 500 m, exp(-4.5), about 0.011.
            bool reached_next = false;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    int const nr = r + dr, nc = c + dc;
                    // The bounds test has to come before slot(), since a cell on the rim of the
                    // window has neighbours outside it.
                    if ((dr || dc) && std::abs(nr - fr) <= radius && std::abs(nc - fc) <= radius &&
                        slot(nr, nc) > 0.0)
                        reached_next = true;
                }
            double weight = 0.0; // isolated
            if (b > 0.0 || reached_next) {
                // The spent budget turned back into metres: one straight step leaves 4, so d is
                // 100 and the weight is exp(-0.18), about 0.835. At the focal cell d is 0 and the
                // weight 1.
                double const d = (budget - b) * kCell;
                weight = std::exp(-d * d / (2.0 * sigma * sigma));
            }
            // Cells of weight 0 are kept on purpose: they add nothing to the index sums but count
            // as hits in the conductance check.
            cells.push_back({r, c, weight});
        }
    return cells;
}

struct Indices {
    double ksim, kdi, kedi, kwedi;
};

// Recomputes the four indices for one focal cell from its kernel. The focal cell must be a
// landscape cell: its own weight of 1 then keeps the total above zero for the divisions at the
// end.
Indices indices_At(Grid const& g, int fr, int fc) {
    std::vector<KernelCell> const kernel = kernel_Of(g, fr, fc);
    double const diag = std::sqrt(0.5);
    // This is the edge sum of a cell whose eight neighbours all differ, 4 + 4 * 0.7071 = 6.828,
    // and dividing by it keeps the edge density at or below 1.
    double const K = 4.0 + 4.0 * diag;
    double total = 0.0, sim = 0.0, edges = 0.0, weighted_edges = 0.0;
    std::map<int, double> by_class;
    for (KernelCell const& x : kernel) {
        int const cls = g.at(x.r, x.c);
        total += x.weight;
        // The focal class is the first argument, and so the row of the table; with an asymmetric
        // table the order matters.
        sim += similarity(g.at(fr, fc), cls) * x.weight;
        by_class[cls] += x.weight;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (!dr && !dc)
                    continue;
                int const nr = x.r + dr, nc = x.c + dc;
                // Landscape classes are above 0, so -1 matches none of them and a neighbour off
                // the map or in no-data counts as an edge.
                int const other = g.landscape(nr, nc) ? g.at(nr, nc) : -1;
                if (other == cls)
                    continue;
                double const v = dr && dc ? diag : 1.0;
                edges += x.weight * v;
                weighted_edges += x.weight * v * contrast(cls, other);
            }
    }
    // Weights of 3 and 1 for two classes give 0.75² + 0.25² = 0.625, and so a diversity of 0.375.
    double simpson = 0.0;
    for (auto const& [cls, w] : by_class)
        simpson += (w / total) * (w / total);
    return {sim / total, 1.0 - simpson, edges / (K * total), weighted_edges / (K * total)};
}

// Writes the header as it stands, then one row per class. The row class is the first argument of
// value and the column class the second; head must already end with a newline.
void write_Table(fs::path const& path, std::string const& head, std::vector<int> const& classes,
                 double (*value)(int, int)) {
    std::ofstream out(path);
    out << head;
    for (int a : classes) {
        for (std::size_t j = 0; j < classes.size(); ++j)
            out << (j ? ", " : "") << value(a, classes[j]);
        out << "\n";
    }
}

class KernelFormula : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSwiss))
            GTEST_SKIP() << "no " << kSwiss;
        GDALRegister_GTiff();
        dir = fs::temp_directory_path() / ("qtr_kernel_formula_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        grid = dir / "swiss.tif";
        fs::copy_file(kSwiss, grid);
        auto const t =
            qtr_test::run_Program(QTR_TABLES_EXE, {"--tiff", grid.string(), "--out", dir.string()});
        ASSERT_EQ(t.exit_code, 0) << t.out << t.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The similarity and contrast tables, in the layout of the templates qtr_tables wrote.
    void write_Tables() {
        std::ifstream in(dir / "tbl_similarity.qsq");
        std::string line, head;
        std::vector<int> classes;
        // The first three lines are the header and are copied unchanged into both new tables. The
        // class numbers, and with them the order of rows and columns, are taken from the list
        // inside it.
        for (int k = 0; k < 3 && std::getline(in, line); ++k) {
            head += line + "\n";
            if (line.rfind("CLASS_LIST_NUMERIC(", 0) == 0) {
                // 19 is the length of "CLASS_LIST_NUMERIC(", so reading starts at the first
                // number.
                std::istringstream list(line.substr(19));
                // Reading a number skips blanks, and ignore(1) then drops the comma or the closing
                // bracket behind it; the loop ends when no further number can be read.
                for (int v; list >> v; list.ignore(1))
                    classes.push_back(v);
            }
        }
        ASSERT_FALSE(classes.empty()) << head;
        write_Table(dir / "similarity.qsq", head, classes, similarity);
        write_Table(dir / "contrast.qsq", head, classes, contrast);
    }

    fs::path dir, grid;
};

TEST_F(KernelFormula, EveryRasterMatchesItsDefinitionAtSampledCells) {
    // The tables must be in place before the program runs, as the model stores only their paths.
    write_Tables();
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    model->set_AnalysisType(qtr::ANALYSIS_UNIK);
    model->set_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, true);
    for (int id : {qtr::xCONDUCTANCE, qtr::xKSIMI, qtr::xKDIVI, qtr::xKEDI, qtr::xKCWEDI})
        model->set_MetricStatus(id, true);
    model->set_DoubleProperty(qtr::UNIPOINTS_BANDWIDTH, kBandwidth);
    model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, qtr::KERNEL_GAUSSIAN);
    model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, 0);
    model->set_IntegerProperty(qtr::UNIPOINTS_INTENSITY_TYPE, 2);
    model->set_DoubleProperty(qtr::UNIPOINTS_CELL_DISTANCE, kSpacing);
    model->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 25.0); // not read with a distance
    model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 8);
    model->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, true);
    model->set_StringProperty(qtr::pclTABLE_PATH_CLASS_DESCRIPTORS,
                              qtr::from_path(dir / "tbl_descriptors.qcd"));
    model->set_StringProperty(qtr::pclTABLE_PATH_SIMILARITY,
                              qtr::from_path(dir / "similarity.qsq"));
    model->set_StringProperty(qtr::pclTABLE_PATH_EDGE_CONTRAST,
                              qtr::from_path(dir / "contrast.qsq"));
    auto registry = qtr_io::Mk_IODrv_Registry();
    qtr::CBatchEntry entry((qtr::from_path(grid) + L", x, 999, x, x, IDF_GeoTIFF").c_str(), false);
    auto info = qtr_io::import_Entry(*registry, entry);
    ASSERT_TRUE(info);
    model->get_GrdBatch()->add_Layer(info);
    fs::path const model_path = dir / "unik.qca";
    ASSERT_EQ(qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(model_path), true), 1);

    auto const run = qtr_test::run_Program(QTR_CMD_EXE, {"-m", model_path.string()});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    fs::path const out = dir / "_out" / "uniform_1";

    Grid g;
    {
        // Class codes arrive as floats and become integers again below. The map's no-data value
        // stays negative, so landscape() leaves those cells out.
        std::vector<float> const cells = read_Band(grid, g.rows, g.cols);
        ASSERT_FALSE(cells.empty());
        for (float v : cells)
            g.v.push_back(static_cast<int>(v));
    }
    // Focal cells: every third row and column from (R mod 3) div 2, (C mod 3) div 2.
    int const h = static_cast<int>(kSpacing / kCell);
    // With 151 rows and 210 columns the remainders are 1 and 0, and both halves round down to 0,
    // so the focal cells lie at rows and columns 0, 3, 6 and so on.
    int const r0 = (g.rows % h) / 2, c0 = (g.cols % h) / 2;
    auto focal = [&](int r, int c) {
        return g.landscape(r, c) && r >= r0 && c >= c0 && (r - r0) % h == 0 && (c - c0) % h == 0;
    };

    int rows = 0, cols = 0;
    std::map<std::string, std::vector<float>> raster;
    for (char const* name :
         {"conductance", "raw_conductance", "hit_conductance", "ksim", "kdi", "kedi", "kwedi"}) {
        raster[name] = read_Band(out / (std::string(name) + ".tif"), rows, cols);
        // Equal sizes let the same row and column address the same cell in the map and in each
        // raster.
        ASSERT_EQ(rows, g.rows);
        ASSERT_EQ(cols, g.cols);
    }
    // The name has to be one of those read above: operator[] would add an empty vector for another
    // name, and the index would run past its end.
    auto value = [&](char const* name, int r, int c) {
        return raster[name][static_cast<std::size_t>(r) * cols + c];
    };

    // Focal cells in the open, by the map's edge, and next to no-data; a non-focal cell.
    std::vector<std::pair<int, int>> sampled;
    // Of the columns visited, 0, 7, 14 and so on, those divisible by 3 can be focal, which leaves
    // at most ten per row on 210 columns. The 40 samples therefore spread over several focal rows,
    // starting at the top edge.
    for (int r = 0; r < g.rows && sampled.size() < 40; ++r)
        for (int c = 0; c < g.cols && sampled.size() < 40; c += 7)
            if (focal(r, c))
                sampled.emplace_back(r, c);
    // Without this a map with few focal cells would let the test pass having compared next to
    // nothing.
    ASSERT_GE(sampled.size(), 20u);
    for (auto [r, c] : sampled) {
        SCOPED_TRACE("focal cell row " + std::to_string(r) + " column " + std::to_string(c));
        Indices const want = indices_At(g, r, c);
        // The rasters hold 32-bit floats and the expected values are doubles. Floats below 1 are
        // less than 1e-7 apart, so this tolerance covers the rounding but not a different formula.
        EXPECT_NEAR(value("ksim", r, c), want.ksim, 1e-6);
        EXPECT_NEAR(value("kdi", r, c), want.kdi, 1e-6);
        EXPECT_NEAR(value("kedi", r, c), want.kedi, 1e-6);
        // A neighbour off the landscape has no contrast of its own; keep to cells whose
        // kernels see none.
        bool open = true;
        // Six cells are the kernel radius of 5 plus the ring of neighbours that the edge test
        // looks at.
        for (int dr = -6; dr <= 6; ++dr)
            for (int dc = -6; dc <= 6; ++dc)
                open &= g.landscape(r + dr, c + dc);
        if (open) {
            EXPECT_NEAR(value("kwedi", r, c), want.kwedi, 1e-6);
        }
        // Focal cells are three columns apart, so the cell to the right of one has no value of its
        // own.
        ASSERT_EQ(value("kdi", r, c + 1), -999.0f) << "a non-focal cell";
    }

    // Conductance of landscape cells, focal or not: the kernels of the focal cells around.
    int checked = 0;
    // Steps of 13 and 11 share no factor with the focal step of 3, so the cells visited fall on
    // focal and non-focal positions alike.
    for (int r = 10; r < g.rows && checked < 30; r += 13)
        for (int c = 5; c < g.cols && checked < 30; c += 11) {
            if (!g.landscape(r, c))
                continue;
            double raw = 0.0;
            int hits = 0;
            // A kernel reaches 5 cells, so a focal cell farther away than that cannot contain this
            // cell.
            for (int fr = r - 5; fr <= r + 5; ++fr)
                for (int fc = c - 5; fc <= c + 5; ++fc) {
                    if (!focal(fr, fc))
                        continue;
                    // The kernel is rebuilt for each focal cell around, and the cell occurs in it
                    // at most once. A hit counts even when the weight is 0.
                    for (KernelCell const& x : kernel_Of(g, fr, fc))
                        if (x.r == r && x.c == c) {
                            raw += x.weight; // source probability 1
                            ++hits;
                        }
                }
            SCOPED_TRACE("cell row " + std::to_string(r) + " column " + std::to_string(c));
            EXPECT_NEAR(value("raw_conductance", r, c), raw, 1e-5);
            EXPECT_EQ(value("hit_conductance", r, c), hits);
            // Conductance is the mean weight per hit: a raw sum of 1.5 from 3 kernels gives 0.5. A
            // cell that no kernel covers keeps its raw value of 0, which avoids a division by
            // zero.
            EXPECT_NEAR(value("conductance", r, c), raw > 0 && hits > 0 ? raw / hits : raw, 1e-6);
            ++checked;
        }
    // Guards against a loop that skipped nearly every cell and so proved nothing.
    EXPECT_GE(checked, 20);
}

} // namespace
