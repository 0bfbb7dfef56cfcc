#include "core/engine/batch_sizer.h"
#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/scenario.h"
#include "core/sampling/mwa_counts.h"
#include "core/sampling/mwa_engine.h"
#include "core/sampling/mwa_tally.h"
#include "core/services/class_descriptor.h"
#include "core/services/io_services.h"
#include "core/services/parallel.h"
#include "core/services/progress_reporter.h"
#include "core/services/session.h"
#include "core/services/stencil.h"
#include "core/tables/table_class_descriptors.h"

#include "mwa_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

using namespace qtr;
using namespace qtr_test;

namespace {

// The count metrics that the cell counts by class alone give.
std::vector<int> const kTallyMetrics = {cCA,   cPLAND, lTA,    lPR,   lPRD,  lRPR,
                                        lSHDI, lSIDI,  lMSIDI, lSHEI, lSIEI, lMSIEI};

std::vector<int> const kCountMetrics = {
    cCA,    cPLAND,  cTE,  cED, cLSI, cCLUMPY, cPLADJ, cIJI,  cAI,    lTA,   lTE,   lED,    lLSI,
    lPLADJ, lCONTAG, lIJI, lPR, lPRD, lRPR,    lSHDI,  lSIDI, lMSIDI, lSHEI, lSIEI, lMSIEI, lAI};

// Class 4 disabled and class 3 a background class inside the landscape, as a user's
// descriptor table may say; the table is read when the grid is analysed.
class TableEngine : public CEngine_XMWA {
public:
    using CEngine_XMWA::CEngine_XMWA;
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override {
        auto const table = m_Model->ClassDescriptors();
        if (auto d = table->by_id(4))
            d->set_Enabled(false);
        if (auto d = table->by_id(3))
            d->set_Background(true);
        return CEngine_XMWA::DoStatistics(layer);
    }
};

// Classes 1 to 5 in clumps and salt and pepper, cells outside the landscape (negative
// values), internal background (999), no-data (9999), classes of one cell (66, 77) and a
// class of diagonal cells only (88). As the windows pass, the single cells lie inside
// some, and only on the rim, in the frame or in the inner square's corners, of others.
Rows mixed_Rows(unsigned seed, int height = 16, int width = 18) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> cls(1, 5);
    std::uniform_int_distribution<int> roll(0, 99);
    Rows rows(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int const k = roll(gen);
            int v = (r / 5 + c / 6) % 5 + 1; // clumps
            if (k < 30)
                v = cls(gen);
            else if (k < 36)
                v = -cls(gen);
            else if (k < 40)
                v = 999;
            else if (k < 43)
                v = 9999;
            rows[r][c] = v;
        }
    rows[7][8] = 77;
    rows[12][3] = 66;
    for (int i = 0; i < 5; ++i)
        rows[2 + i][10 + i] = 88;
    return rows;
}

struct RoadRun {
    std::map<std::wstring, SavedRaster> rasters;
    bool fast = false;
    bool tally = false;
    bool batches_of_ten = false;
};

RoadRun run_Road(bool fast, int shape, int s, double border, int rule, double back,
                 Rows const& rows, std::vector<int> const& metrics = kCountMetrics,
                 MemInfoSource memory = nullptr, bool in_turn = false) {
    MwaWorld w;
    if (memory)
        set_MemInfoSource(memory);
    w.io->in_turn = in_turn;
    w.model->set_IntegerProperty(KERNEL_SHAPE_XMWA, shape);
    w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_XMWA, 20 * s + 10);
    w.model->set_IntegerProperty(KERNEL_CIRCLE_RADIUS_XMWA, 10 * s);
    w.model->set_DoubleProperty(BORDER_PERCENT_XMWA, border);
    w.model->set_IntegerProperty(NEIGHBORHOOD_RULE, rule);
    w.model->set_DoubleProperty(clBGND_PART_EDGE_VAL, back);
    w.model->set_DoubleProperty(lMAX_CLASS_NUMBER, 12.0);
    w.grid("m.tif", rows);
    w.select(metrics);
    TableEngine engine(w.model, w.run_counter);
    engine.set_FastRoad(fast);
    engine.Proceed();
    EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
    RoadRun out;
    out.fast = engine.took_FastRoad();
    out.tally = engine.took_TallyRoad();
    out.batches_of_ten = w.logs.log->has(L"Number of outputs per batch: 10");
    for (auto const& [path, raster] : w.io->saved)
        out.rasters[from_path(to_path(path).filename())] = raster;
    return out;
}

// Every raster of `b` equal to `a`'s, bit for bit.
void expect_SameRasters(RoadRun const& a, RoadRun const& b) {
    ASSERT_EQ(a.rasters.size(), b.rasters.size());
    for (auto const& [name, raster] : a.rasters) {
        auto const found = b.rasters.find(name);
        ASSERT_NE(found, b.rasters.end()) << to_utf8(name);
        ASSERT_EQ(raster.cells.size(), found->second.cells.size());
        EXPECT_EQ(std::memcmp(raster.cells.data(), found->second.cells.data(),
                              raster.cells.size() * sizeof(float)),
                  0)
            << to_utf8(name);
    }
}

TEST(MwaFastRoad, WritesTheReferenceRoadsRastersByteForByte) {
    Rows const rows = mixed_Rows(11);
    int cases = 0;
    for (int shape : {0, 1})
        for (int s = 0; s <= 6; ++s)
            for (double border : {0.0, 50.0, 100.0})
                for (int rule : {4, 8})
                    for (double back : {0.0, 50.0, 100.0}) {
                        SCOPED_TRACE(testing::Message()
                                     << "shape " << shape << " s " << s << " border " << border
                                     << " rule " << rule << " background edge " << back);
                        RoadRun const fast = run_Road(true, shape, s, border, rule, back, rows);
                        RoadRun const reference =
                            run_Road(false, shape, s, border, rule, back, rows);
                        ASSERT_TRUE(fast.fast);
                        ASSERT_FALSE(reference.fast);
                        ASSERT_EQ(fast.rasters.size(), reference.rasters.size());
                        int described = 0;
                        for (float v : reference.rasters.at(L"ta.tif").cells)
                            described += v != -999.0f;
                        // Every larger window holds a no-data or outside cell.
                        if (border > 0.0 || s < 2) {
                            EXPECT_GT(described, 0);
                        }
                        for (auto const& [name, raster] : reference.rasters) {
                            auto const found = fast.rasters.find(name);
                            ASSERT_NE(found, fast.rasters.end()) << to_utf8(name);
                            auto const& a = found->second.cells;
                            auto const& b = raster.cells;
                            ASSERT_EQ(a.size(), b.size());
                            for (std::size_t i = 0; i < a.size(); ++i)
                                if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) {
                                    ADD_FAILURE() << to_utf8(name) << " cell " << i << ": " << a[i]
                                                  << " against " << b[i];
                                    break;
                                }
                        }
                        ++cases;
                    }
    EXPECT_EQ(cases, 252);
}

// Room for ten rasters of a grid of 16 x 18 cells (1 kB each, two kept free).
std::pair<std::uint64_t, std::uint64_t> ten_Rasters() {
    return {std::uint64_t(1) << 30, std::uint64_t(12) * 1024};
}

// Where the rasters take several passes, each pass's sweep starts its counts afresh and
// writes what a single pass of the window road writes, on every road.
TEST(MwaFastRoad, EveryPassWritesWhatOnePassWrites) {
    Rows const rows = mixed_Rows(19);
    for (int shape : {0, 1})
        for (auto const* metrics : {&kCountMetrics, &kTallyMetrics}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " metrics " << metrics->size());
            RoadRun const passes =
                run_Road(true, shape, 2, 50.0, 8, 50.0, rows, *metrics, &ten_Rasters);
            RoadRun const windows = run_Road(false, shape, 2, 50.0, 8, 50.0, rows, *metrics);
            ASSERT_TRUE(passes.fast);
            ASSERT_TRUE(passes.batches_of_ten);
            ASSERT_GT(passes.rasters.size(), 20u);
            expect_SameRasters(windows, passes);
        }
}

// Square windows keep their side counts in strips by column, with the sides between
// classes where a metric needs them, or else, where the strips would take too much room,
// in lists of changes by the runs of each column: each writes the window road's rasters.
TEST(MwaFastRoad, SquaresWriteTheReferenceRoadsRastersOnEveryColumnsRoad) {
    std::vector<int> const no_adjacency = {cCA, cPLAND, cTE,  cED,    cLSI, cCLUMPY, cPLADJ, cAI,
                                           lTE, lED,    lLSI, lPLADJ, lAI,  lSHDI,   lSIDI,  lPR};
    struct Restore {
        ~Restore() { set_CountStripLimit(0); }
    } const restore;
    Rows const rows = mixed_Rows(17, 24, 21);
    for (std::size_t limit : {std::size_t(0), std::size_t(1)})
        for (auto const* metrics : {&kCountMetrics, &no_adjacency})
            for (int s = 0; s <= 6; ++s)
                for (double border : {0.0, 100.0})
                    for (int rule : {4, 8}) {
                        SCOPED_TRACE(testing::Message()
                                     << "strip limit " << limit << " metrics " << metrics->size()
                                     << " s " << s << " border " << border << " rule " << rule);
                        set_CountStripLimit(limit);
                        RoadRun const counts =
                            run_Road(true, 0, s, border, rule, 50.0, rows, *metrics);
                        RoadRun const windows =
                            run_Road(false, 0, s, border, rule, 50.0, rows, *metrics);
                        ASSERT_TRUE(counts.fast);
                        ASSERT_FALSE(counts.tally);
                        expect_SameRasters(windows, counts);
                    }
}

// With class counts alone for every written metric, the windows' values come from them
// and are the window road's to the bit: every shape, size, border limit and rule.
TEST(MwaTally, WritesTheWindowRoadsRastersByteForByte) {
    for (unsigned seed : {11u, 12u}) {
        Rows const rows = mixed_Rows(seed);
        for (int shape : {0, 1})
            for (int s = 0; s <= 6; ++s)
                for (double border : {0.0, 50.0, 100.0})
                    for (int rule : {4, 8}) {
                        SCOPED_TRACE(testing::Message()
                                     << "seed " << seed << " shape " << shape << " s " << s
                                     << " border " << border << " rule " << rule);
                        RoadRun const tally =
                            run_Road(true, shape, s, border, rule, 50.0, rows, kTallyMetrics);
                        RoadRun const windows =
                            run_Road(false, shape, s, border, rule, 50.0, rows, kTallyMetrics);
                        ASSERT_TRUE(tally.tally);
                        ASSERT_FALSE(windows.fast);
                        expect_SameRasters(windows, tally);
                    }
    }
    // Squares of more than 64 rows, kept by stencil row rather than by column.
    Rows const wide = mixed_Rows(13, 72, 75);
    for (double border : {50.0, 100.0}) {
        RoadRun const tally = run_Road(true, 0, 33, border, 8, 50.0, wide, kTallyMetrics);
        RoadRun const windows = run_Road(false, 0, 33, border, 8, 50.0, wide, kTallyMetrics);
        ASSERT_TRUE(tally.tally);
        expect_SameRasters(windows, tally);
    }
    // A selection with a side count keeps the counts road; squares of more than 64 rows count
    // their sides cell by cell there.
    for (double border : {50.0, 100.0}) {
        RoadRun const counts = run_Road(true, 0, 33, border, 4, 50.0, wide);
        RoadRun const windows = run_Road(false, 0, 33, border, 4, 50.0, wide);
        ASSERT_TRUE(counts.fast);
        ASSERT_FALSE(counts.tally);
        expect_SameRasters(windows, counts);
    }
    RoadRun const sides = run_Road(true, 0, 2, 50.0, 8, 50.0, mixed_Rows(3), {cPLAND, lSHDI, lED});
    EXPECT_TRUE(sides.fast);
    EXPECT_FALSE(sides.tally);
}

// Compares, window by window, two ways of counting the square windows of the grid for
// each radius: `setup` makes them for a stencil and answers the check of one window, -1
// where they differ, 1 for a window that counts as compared, 0 for one that does not.
using WindowCheck = std::function<int(int row, int col)>;
using CheckSetup = std::function<WindowCheck(std::shared_ptr<IModel_CAT> const&,
                                             std::shared_ptr<ILayer_INT32> const&,
                                             std::int32_t const*, CStencil const&)>;

class WindowsEngine : public CEngine_XMWA {
public:
    WindowsEngine(std::shared_ptr<IModel_CAT> model, int& run, std::vector<int> radii,
                  CheckSetup setup)
        : CEngine_XMWA(std::move(model), run), m_Radii(std::move(radii)),
          m_Setup(std::move(setup)) {}
    int DoStatistics(std::shared_ptr<ILayer_INT32> layer) override {
        std::int32_t const* cells = layer->lend_Cells();
        EXPECT_NE(cells, nullptr);
        if (!cells)
            return STATUS_OK;
        for (int s : m_Radii) {
            SCOPED_TRACE(testing::Message() << "s " << s);
            CStencil const stencil(STENCIL_RADIUS, KERNEL_SQUARE, s, 1);
            WindowCheck const check = m_Setup(m_Model, layer, cells, stencil);
            int const row_end = layer->usr_row_end() - 2 * s - 1;
            int const col_end = layer->usr_col_end() - 2 * s - 1;
            for (int r = layer->usr_row_bgn() - 1; r < row_end; ++r)
                for (int c = layer->usr_col_bgn() - 1; c < col_end; ++c) {
                    int const outcome = check(r, c);
                    if (outcome < 0) {
                        ADD_FAILURE() << "window at " << r << ", " << c;
                        layer->return_Cells();
                        return STATUS_OK;
                    }
                    compared += outcome;
                }
        }
        layer->return_Cells();
        return STATUS_OK;
    }
    int compared = 0;

private:
    std::vector<int> m_Radii;
    CheckSetup m_Setup;
};

// Runs the check over two random grids of 40 x 46 cells; most windows must count.
void check_EveryWindow(std::vector<int> const& metrics, std::vector<int> const& radii,
                       std::initializer_list<unsigned> seeds, CheckSetup const& setup) {
    for (unsigned seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        MwaWorld w;
        w.select(metrics);
        w.model->set_DoubleProperty(lMAX_CLASS_NUMBER, 12.0); // relative richness asks it
        w.grid("m.tif", mixed_Rows(seed, 40, 46));
        WindowsEngine engine(w.model, w.run_counter, radii, setup);
        engine.Proceed();
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
        EXPECT_GT(engine.compared, 1000);
    }
}

// The order in which a window's classes are summed, which the tally carries from the window
// to the left, is the one a fresh count of the same window works out. The rasters cannot
// show it: another order of the same terms almost never changes a float.
TEST(MwaTally, KeepsTheClassOrderAFreshCountWorksOut) {
    check_EveryWindow(kTallyMetrics, {1, 3, 6}, {21u, 22u},
                      [](auto const& model, auto const& layer, std::int32_t const* cells,
                         CStencil const& stencil) -> WindowCheck {
                          auto grid = std::make_shared<CTallyGrid>(*model, *layer, cells, stencil);
                          EXPECT_TRUE(grid->usable());
                          auto kept = std::make_shared<CWindowTally>(*grid);
                          return [grid, kept](int r, int c) {
                              kept->count(r, c);
                              CWindowTally fresh(*grid);
                              fresh.count(r, c);
                              if (kept->sorted_Classes() != fresh.sorted_Classes())
                                  return -1;
                              return kept->sorted_Classes().size() > 2 ? 1 : 0;
                          };
                      });
}

// Square windows count their sides by columns and take the class order of a tally of every
// class met, outside cells too; the order and what decides whether a window needs a scan
// are those of the count cell by cell.
TEST(MwaFastRoad, SquaresCountByColumnsWhatACountByCellsGives) {
    check_EveryWindow(
        kCountMetrics, {0, 1, 3, 6}, {31u, 32u},
        [](auto const& model, auto const& layer, std::int32_t const* cells,
           CStencil const& stencil) -> WindowCheck {
            auto grid = std::make_shared<CTallyGrid>(*model, *layer, cells, stencil);
            EXPECT_TRUE(grid->usable());
            auto columns =
                std::make_shared<CWindowCounts>(model, layer, cells, stencil, 8, grid.get());
            auto by_cell = std::make_shared<CWindowCounts>(model, layer, cells, stencil, 8);
            EXPECT_TRUE(columns->by_Columns());
            EXPECT_TRUE(columns->by_Strips());
            EXPECT_FALSE(by_cell->by_Columns());
            return [grid, columns, by_cell](int r, int c) {
                double const a = columns->count(r, c);
                double const b = by_cell->count(r, c);
                bool const same = (a == b || (a != a && b != b)) &&
                                  columns->cells_BgNot() == by_cell->cells_BgNot() &&
                                  columns->needs_Patches() == by_cell->needs_Patches() &&
                                  columns->sorted_Classes() == by_cell->sorted_Classes();
                if (!same)
                    return -1;
                return columns->sorted_Classes().size() > 1 ? 1 : 0;
            };
        });
}

// The sweep in bands of rows on several threads writes what one thread writes, on both
// roads and on the window road's patch metrics; bands of one row and of several.
TEST(MwaThreads, WriteTheRastersOfOneThread) {
    Rows const rows = mixed_Rows(5, 61, 23);
    std::vector<int> const patch_metrics = {cNP, lAREA_MN, lSHDI};
    struct Restore {
        ~Restore() { set_ThreadCount(0); }
    } const restore;
    for (int shape : {0, 1})
        for (int s : {1, 4})
            for (bool fast : {true, false})
                for (auto const* metrics : {&kCountMetrics, &kTallyMetrics, &patch_metrics}) {
                    if (metrics == &patch_metrics && fast)
                        continue;
                    SCOPED_TRACE(testing::Message() << "shape " << shape << " s " << s << " fast "
                                                    << fast << " metrics " << metrics->size());
                    set_ThreadCount(1);
                    RoadRun const one = run_Road(fast, shape, s, 50.0, 8, 50.0, rows, *metrics);
                    for (unsigned threads : {2u, 7u}) {
                        set_ThreadCount(threads);
                        RoadRun const many =
                            run_Road(fast, shape, s, 50.0, 8, 50.0, rows, *metrics);
                        EXPECT_EQ(many.fast, one.fast);
                        expect_SameRasters(one, many);
                    }
                }
}

// On several threads the rasters whose saves read their rows in turn are written beside
// the sweep, each row once its band is done: they hold what a write after the sweep
// holds, on every road and over several passes.
TEST(MwaThreads, WriteBesideTheSweepWhatAWriteAfterItWrites) {
    Rows const rows = mixed_Rows(9, 61, 23);
    std::vector<int> const patch_metrics = {cNP, lAREA_MN, lSHDI};
    struct Restore {
        ~Restore() { set_ThreadCount(0); }
    } const restore;
    set_ThreadCount(7);
    for (int shape : {0, 1})
        for (auto const* metrics : {&kCountMetrics, &kTallyMetrics, &patch_metrics}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " metrics " << metrics->size());
            bool const fast = metrics != &patch_metrics;
            RoadRun const after = run_Road(fast, shape, 3, 50.0, 8, 50.0, rows, *metrics);
            RoadRun const beside =
                run_Road(fast, shape, 3, 50.0, 8, 50.0, rows, *metrics, nullptr, true);
            expect_SameRasters(after, beside);
        }
}

// A run cancelled while its rasters are written beside the sweep stops, keeps none of
// them and logs no failed save. The window road's larger windows last long enough for the
// cancel, asked for once the writes have read their first row, to be seen.
TEST(MwaThreads, ACancelWhileTheRastersAreWrittenBesideTheSweepKeepsNone) {
    struct Restore {
        ~Restore() { set_ThreadCount(0); }
    } const restore;
    set_ThreadCount(4);
    {
        MwaWorld w;
        w.model->set_IntegerProperty(KERNEL_SQUARE_SIDE_XMWA, 150);
        w.grid("m.tif", mixed_Rows(7, 600, 100));
        w.select({cNP, lAREA_MN});
        w.io->in_turn = true;
        CEngine_XMWA engine(w.model, w.run_counter);
        auto const reporter = engine.get_ProgressReporter();
        w.io->on_row = [&] { reporter->set_Status(ENGINE_CANCEL_REQUESTED); };
        engine.Proceed();
        EXPECT_TRUE(engine.get_RunOutcome().cancelled);
        EXPECT_TRUE(w.logs.log->has(L"Model execution cancelled by user."));
        EXPECT_TRUE(w.io->saved.empty());
        EXPECT_FALSE(w.logs.log->mentions(SEV_ERROR, L"Cannot save output raster"));
    }
}

TEST(MwaFastRoad, TakenOnlyWhenEveryWrittenMetricIsCountBased) {
    struct Case {
        std::vector<int> metrics;
        bool class_level;
        bool fast;
    } const cases[] = {
        {{cPLAND, lSHDI, lED}, true, true},
        {{cPLAND, lSHDI, cNP}, true, false},
        {{cPLAND, lSHDI, lAREA_MN}, true, false},
        // A patch metric of a level that is off is not written.
        {{lSHDI, cNP}, false, true},
    };
    for (auto const& c : cases) {
        MwaWorld w;
        w.model->set_OptionStatus(DO_XMWA_CLASS_LEVEL_STATS, c.class_level);
        w.grid("k.tif", mixed_Rows(3));
        w.select(c.metrics);
        CEngine_XMWA engine(w.model, w.run_counter);
        engine.Proceed();
        EXPECT_EQ(engine.get_RunOutcome().grids_analysed, 1);
        EXPECT_EQ(engine.took_FastRoad(), c.fast) << c.metrics.back();
    }
}

} // namespace
