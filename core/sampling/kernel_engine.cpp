/*
 * Computes cell metrics by spreading from focal cells across a landscape on a limited budget and
 * weighting the cells reached by a kernel of their cost distance. DoStatisticsIMPL runs the
 * selected metrics in turn. Each fills an SKernelPass with its parameters, lets prepare_Surfaces
 * pick the focal cells and build the spreader, and hands spread_All a callback that turns the
 * records of one focal cell into raster values. The rasters are then saved, and a failed save is
 * counted rather than thrown. CEngine_XMWK reuses all of this with every cell above index 2 as a
 * focal cell.
 */
#include "core/sampling/kernel_engine.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/model/numerics.h"
#include "core/sampling/base_folder.h"
#include "core/services/check_map.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/qtr_exception.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"
#include "core/tables/typed_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace qtr {

namespace {

IIO_Services& io_Services() {
    auto session = get_Session();
    if (!session)
        throw qtr_exception(L"Fatal error encountered: ", L"no session.");
    return *session->IO_Services();
}

// An output raster with the landscape's geometry; the cells a metric does not describe
// hold -999, which the file declares as its no-data value.
std::shared_ptr<ILayer_FLT32> mk_Raster(std::shared_ptr<ILayer_INT32> const& layer) {
    auto raster = io_Services().Mk_LayerFLT32(layer->get_LayerINFO());
    if (!raster)
        throw qtr_exception(L"Fatal error encountered: ", L"cannot make output raster.");
    raster->get_LayerINFO()->set_NoDataValue(-999.0f);
    return raster;
}

// Throws when the status cannot be read, so that an unreadable option is not mistaken for one that
// is switched off.
bool option_ON(IModel_CAT& model, int id, wchar_t const* name) {
    bool on = false;
    if (model.GetOptionStatus(id, on) != 1)
        throw qtr_exception(L"Model error: ",
                            std::wstring(L"cannot retrieve option (") + name + L")");
    return on;
}

// Neighbour positions of the edge metrics: west, north, east, south, then the diagonals.
struct SEdgeStep {
    int dr;
    int dc;
    double weight;
};
constexpr double kDiagonal = 0.7071067811865475;
// The four sides must stay in front: edge_Density reads only the first four entries under the
// 4-neighbour rule and all eight under the 8-neighbour rule.
SEdgeStep const kEdgeSteps[8] = {{0, -1, 1.0},      {-1, 0, 1.0},        {0, 1, 1.0},
                                 {1, 0, 1.0},       {-1, -1, kDiagonal}, {-1, 1, kDiagonal},
                                 {1, 1, kDiagonal}, {1, -1, kDiagonal}};

} // namespace

// Everything one metric needs for one grid. The wrappers are built on the data of the two cell
// vectors, and the spreader on the surface, so the vectors must not be resized once
// prepare_Surfaces has run. The order of the members also matters: they are destroyed from last to
// first, so the spreader goes before the surface and the surface before its cells.
struct CEngine_UNIK::SKernelPass {
    enumKernelFunction k = KERNEL_GAUSSIAN;
    double bandwidth = 0.0;
    double cell_size = 0.0;
    // Set by the conductance metric alone; the other metrics leave it empty.
    std::shared_ptr<IProvider_Probability> probability;
    std::shared_ptr<IProvider_Resistance> resistance;
    std::vector<CSpreaderCell> focal;
    int radius = 0;
    // The bandwidth counted in cells: 300 with a cell size of 30 gives 10. The radius beside it is
    // the same reach as a whole number, capped by the size of the landscape.
    double budget = 0.0;
    std::shared_ptr<ILayer_FLT32> output;
    std::vector<double> surface_cells;
    std::vector<double> hit_cells;
    std::unique_ptr<TArrayWrapper_2D<double>> surface;
    // Stays null unless hits are counted, and process_KernelCELLS takes null to mean that there is
    // nothing to count.
    std::unique_ptr<TArrayWrapper_2D<double>> hits;
    std::shared_ptr<CCheckMap> marks;
    std::unique_ptr<CKernelSpreader> spreader;
};

CEngine_UNIK::CEngine_UNIK(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_BASE(std::move(model), run_id, Mk_ProgressReporter(false)) {}

int CEngine_UNIK::get_CellsLevelID() const {
    return DO_UNIK_CELL_LEVEL_STATS;
}
// Only cell metrics come out of this engine, so the patch, class and landscape levels all answer
// that they are unavailable.
int CEngine_UNIK::get_PatchLevelID() const {
    return UNAVAILABLE_LEVEL_STATS;
}
int CEngine_UNIK::get_ClassLevelID() const {
    return UNAVAILABLE_LEVEL_STATS;
}
int CEngine_UNIK::get_LandsLevelID() const {
    return UNAVAILABLE_LEVEL_STATS;
}

int CEngine_UNIK::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    m_BaseFolder = prep_BaseFolder(layer->get_LayerINFO()->get_NameEXTERNAL(), L"uniform_%d");
    // Needs a name and must outlive the call below: it removes the folder if no raster was written
    // there, also when a metric throws.
    CEmptyFolderRemover const unused(m_BaseFolder);
    return DoStatisticsIMPL(layer);
}

// Runs the selected metrics one after another on the same grid. A metric that cannot be computed
// throws and ends the run, while a raster that cannot be saved is only counted, so that the
// remaining metrics still get their turn.
int CEngine_UNIK::DoStatisticsIMPL(std::shared_ptr<ILayer_INT32> layer) {
    // Both members describe a single grid and are reset here, so that an earlier grid's failed
    // saves or warning do not carry over.
    m_UnsavedRasters = 0;
    m_NegativeWarned = false;
    bool const conductance = m_Model->get_MetricStatus(xCONDUCTANCE, 0);
    bool const ksim = m_Model->get_MetricStatus(xKSIMI, 0);
    bool const kdi = m_Model->get_MetricStatus(xKDIVI, 0);
    bool const kedi = m_Model->get_MetricStatus(xKEDI, 0);
    bool const kwedi = m_Model->get_MetricStatus(xKCWEDI, 0);
    if (conductance && do_ConductanceINDEX(layer) != 1)
        throw qtr_exception(L"Metric algorithm failed: ", L"Conductance index");
    if (!conductance && !ksim && !kdi && !kedi && !kwedi)
        throw qtr_exception(L"Cell metrics: ", L"none selected.");
    if (ksim && do_KernelSimilarityINDEX(layer) != 1)
        throw qtr_exception(L"Metric algorithm failed: ", L"Kernel Similarity index");
    if (kdi && do_KernelDiversityINDEX(layer) != 1)
        throw qtr_exception(L"Metric algorithm failed: ", L"KernelDiversity index");
    if (kedi && do_KernelEdgeDensityINDEX(layer) != 1)
        throw qtr_exception(L"Metric algorithm failed: ", L"KernelEdgeDensity index");
    if (kwedi && do_KernelContrastWeightedEdgeDensityINDEX(layer) != 1)
        throw qtr_exception(L"Metric algorithm failed: ",
                            L"KernelContrastWeightedEdgeDensity index");
    // One unsaved raster is enough for an answer of 10, even if the other rasters were written.
    return m_UnsavedRasters == 0 ? 1 : 10;
}

// Counts the cells above 0. This is the base of the sampling percentage; the focal cells
// themselves are held to the stricter test of an index above 2.
int CEngine_UNIK::count_Landscape(std::shared_ptr<ILayer_INT32> layer) {
    int n = 0;
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r)
        for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c)
            if (layer->get_Cell(r, c) > 0)
                ++n;
    return n;
}

// Chooses the cells to spread from, in row order. A moving window takes each cell above index 2;
// otherwise the cells lie on a regular lattice whose spacing h comes from a percentage when the
// intensity type is 1 and from a distance for other types. The list may be empty, and the metrics
// then spread from nowhere.
std::vector<CSpreaderCell> CEngine_UNIK::pick_UniformFocalCells(std::shared_ptr<ILayer_INT32> layer,
                                                                double cell_size) {
    std::vector<CSpreaderCell> focal;
    int const rb = layer->usr_row_bgn(), re = layer->usr_row_end();
    int const cb = layer->usr_col_bgn(), ce = layer->usr_col_end();
    // Only landscape cells are focal cells: index 2 marks background classes inside the
    // landscape, whose budget the collection would never clear.
    if (m_EveryCell) {
        for (int r = rb; r < re; ++r)
            for (int c = cb; c < ce; ++c)
                if (layer->get_Cell(r, c) > 2)
                    focal.push_back({0.0, r, c});
        return focal;
    }
    int t = m_Model->get_IntegerProperty(UNIPOINTS_INTENSITY_TYPE, 0);
    bool const conductance = m_Model->get_MetricStatus(xCONDUCTANCE, 0);
    double p = m_Model->get_DoubleProperty(UNIPOINTS_PERCENTAGE, 0);
    if (conductance) {
        // Focal cells spaced by a distance never read the percentage.
        if (t == 1) {
            if (p == 0.0)
                throw qtr_exception(L"Bad parameter: ", L"sampling intensity percentage is 0.");
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // too.
            if (!(p >= 0.0 && p <= 100.0))
                throw qtr_exception(L"Bad parameter: ", L"sampling intensity percentage "
                                                        L"(UNIPOINTS_PERCENTAGE) must lie "
                                                        L"between 0 and 100.");
        }
    } else {
        log_Add(SEV_INFO,
                L"Sampling intensity for all cell metrics except conductance is always elevated "
                L"to 100%.");
        // With p at 100 and t at 1 the steps below give q = n, then n / q = 1 and h = 1, so the
        // lattice covers each cell.
        p = 100.0;
        t = 1;
    }
    int h = 0;
    if (t != 1) {
        // The distance is turned into whole cells: 90 with a cell size of 30 gives a spacing of 3.
        // A spacing of 0 has to be refused, as it would divide by zero in the offsets below and
        // keep the loops from advancing.
        h = numeric_to_int(m_Model->get_DoubleProperty(UNIPOINTS_CELL_DISTANCE, 0) / cell_size);
        if (h < 1)
            throw qtr_exception(L"Bad parameter: ", L"focal-cell distance "
                                                    L"(UNIPOINTS_CELL_DISTANCE) is less than the "
                                                    L"cell size.");
    }
    int const n = count_Landscape(layer);
    // Comes before the percentage is applied, so that a grid without landscape gives an empty list
    // and not a complaint about the intensity.
    if (n == 0)
        return focal;
    if (t == 1) {
        // q is the number of focal cells wanted. With n = 1000 and p = 11 it is 110; the integer
        // division n / q gives 9 cells for each focal cell, and the root makes the spacing 3. As p
        // is at most 100, q does not exceed n, so n / q is at least 1 and h does not fall to 0.
        int const q = numeric_to_int(static_cast<double>(n) * p / 100.0);
        if (q < 1)
            throw qtr_exception(L"Bad parameter: ", L"sampling intensity percentage "
                                                    L"(UNIPOINTS_PERCENTAGE) gives less than one "
                                                    L"focal cell.");
        h = numeric_to_int(std::sqrt(static_cast<double>(n / q)));
    }
    // Half of the remainder goes before the first lattice row, which centres the lattice. Ten rows
    // with h = 4 leave 2, so the offset is 1 and the rows used are 1, 5 and 9. With h = 25 the
    // remainder is all ten rows, and the single row 5 is used.
    int const o_r = ((re - rb) % h) / 2;
    int const o_c = ((ce - cb) % h) / 2;
    // In 64 bits, so that a spacing near the integer limit cannot overflow the step.
    for (std::int64_t r = rb + o_r; r < re; r += h)
        for (std::int64_t c = cb + o_c; c < ce; c += h)
            if (layer->get_Cell(static_cast<int>(r), static_cast<int>(c)) > 2)
                focal.push_back({0.0, static_cast<std::int32_t>(r), static_cast<std::int32_t>(c)});
    return focal;
}

// Derives the spreading budget and the search radius from the bandwidth. The landscape caps only
// the radius: with 30 rows, 40 columns and a budget of 200 cells, the radius is 50 while the
// budget stays 200, so the weights do not depend on the cap. Without a layer there is no cap.
void CEngine_UNIK::get_KernelRadiusAndBankAccount(int kernel_function, double bandwidth,
                                                  double cell_size, int& radius, double& budget,
                                                  ILayer_INT32 const* layer) {
    // The cast turns a negative number into a very large one, so this single test refuses values
    // on both sides of 0 to 2.
    if (static_cast<unsigned>(kernel_function) > 2u)
        throw qtr_exception(L"Input error: ",
                            L"unknown kernel type [" + std::to_wstring(kernel_function) + L"]");
    // The negated comparison refuses a NaN as well as zero and negative bandwidths.
    if (!(bandwidth > 0.0))
        throw qtr_exception(L"Bad parameter: ",
                            L"kernel bandwidth (UNIPOINTS_BANDWIDTH) must be greater than 0.");
    budget = bandwidth / cell_size;
    double reach = budget;
    // No cell lies farther than the diagonal, and a huge bandwidth must not overflow.
    if (layer) {
        double const rows = layer->usr_row_end() - layer->usr_row_bgn();
        double const cols = layer->usr_col_end() - layer->usr_col_bgn();
        reach = std::min(reach, std::sqrt(rows * rows + cols * cols));
    }
    radius = numeric_to_int(reach);
}

// Gives the user cells their starting values: 0 for indices above the limit, minus the limit for
// the others. With the limit of 2 that prepare_Surfaces passes, excluded cells hold -2. The zeros
// in the output matter to the conductance metric, which adds its sums straight onto them.
void CEngine_UNIK::initialize_work_surface(std::shared_ptr<ILayer_INT32> layer, int limit,
                                           std::shared_ptr<ILayer_FLT32> output,
                                           TArrayWrapper_2D<double>& surface,
                                           TArrayWrapper_2D<double>* hits) const {
    double const outside = -static_cast<double>(limit);
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r)
        for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c) {
            int const v = layer->get_Cell(r, c);
            double const s = (v < 0 || v <= limit) ? outside : 0.0;
            surface(r, c) = s;
            if (hits)
                (*hits)(r, c) = s;
            output->set_Cell(r, c, static_cast<float>(s));
        }
}

// Turns the budget left at each record into a cost distance and that into a kernel weight, in
// place. It must run before a metric reads the weights, and spread_All sees to that order.
void CEngine_UNIK::process_KernelCELLS(std::vector<SpreadOutputCell>& records, enumKernelFunction k,
                                       double budget, double bandwidth, double cell_size,
                                       TArrayWrapper_2D<double>* hits) {
    for (auto& rec : records) {
        if (hits) {
            double& h = (*hits)(rec.row, rec.col);
            // Counted in float precision and ahead of the isolated test, so isolated records are
            // hits too. In this precision a count stops growing at 16777216.
            h = static_cast<double>(static_cast<float>(h) + 1.0f);
        }
        // An isolated record keeps the cost distance and weight it arrived with.
        if (rec.isolated)
            continue;
        // What has been spent, back in map units: a budget of 10 with 4 left and a cell size of 30
        // gives d = 180.
        double const d = (budget - rec.budget) * cell_size;
        rec.cost_distance = d;
        switch (k) {
        case KERNEL_GAUSSIAN: {
            // With a bandwidth of 300, s is 100, and d = 180 gives exp(-1.62), about 0.2.
            double const s = bandwidth / 3.0;
            rec.weight = std::exp(-(d * d) / (2.0 * (s * s)));
            break;
        }
        case KERNEL_LINEAR:
            // Falls in a straight line from 1 at the focal cell to 0 at the bandwidth: d = 180
            // with a bandwidth of 300 gives 0.4.
            rec.weight = 1.0 - d / bandwidth;
            break;
        case KERNEL_EXPONENTIAL:
            // The weight falls to about 0.01 where d equals the bandwidth; d = 180 with a
            // bandwidth of 300 gives about 0.06.
            rec.weight = std::exp(-d * 4.605170185988091 / bandwidth);
            break;
        default:
            throw qtr_exception(L"Parameter error: ", L"unknown kernel type");
        }
    }
}

// Sets the raster to no-data wherever no focal cell lies. The map takes the column first and the
// raster takes the row first, so the arguments swap places between the two calls.
void CEngine_UNIK::clean_output(std::shared_ptr<ILayer_FLT32> output, CCheckMap const& focal) {
    // The marks live apart from the values, so no cell value can be taken for a mark.
    for (int r = output->usr_row_bgn(); r < output->usr_row_end(); ++r)
        for (int c = output->usr_col_bgn(); c < output->usr_col_end(); ++c)
            if (!focal.IsSet(static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(r)))
                output->set_Cell(r, c, -999.0f);
}

// Kernel type 0 gets the constant provider without a look at the resistance options. For other
// types the table is asked for first, so it wins if both options are on, and having neither on is
// an error.
std::shared_ptr<IProvider_Resistance>
CEngine_UNIK::getProvider_Resistance(std::shared_ptr<ILayer_INT32> layer) {
    if (m_Model->get_IntegerProperty(UNIPOINTS_KERNEL_TYPE, 0) == 0)
        return Mk_Provider_ResistanceONE();
    if (option_ON(*m_Model, xUSE_RESISTANCE_TABLE, L"xUSE_RESISTANCE_TABLE"))
        return Mk_Provider_ResistanceTABLE(layer, this);
    if (option_ON(*m_Model, xUSE_RESISTANCE_GRID, L"xUSE_SOURCE_RESISTANCE_GRID"))
        return Mk_Provider_ResistanceGRID(this, layer);
    throw qtr_exception(L"Model error: ", L"no resistance option selected.");
}

// The options are tried in the order table, grid, none, and the first one that is on decides.
// There is no silent default: if all three are off, the run ends with an error.
std::shared_ptr<IProvider_Probability>
CEngine_UNIK::getProvider_Probability(std::shared_ptr<ILayer_INT32> layer) {
    if (option_ON(*m_Model, xUSE_SOURCE_PROBABILITY_TABLE, L"xUSE_SOURCE_PROBABILITY_TABLE")) {
        std::wstring const path =
            m_Model->get_StringProperty(XCELL_CONNECTEDNESS_PROBABILITY_TABLE, 0);
        ITable_SourceProbability* table = m_Model->SourceProbability();
        check_TablePath(path, table != nullptr);
        return Mk_Provider_ProbabilityTABLE(table, layer);
    }
    if (option_ON(*m_Model, xUSE_SOURCE_PROBABILITY_GRID, L"xUSE_SOURCE_PROBABILITY_GRID"))
        return Mk_Provider_ProbabilityGRID(this, layer);
    if (option_ON(*m_Model, xUSE_SOURCE_PROBABILITY_NONE, L"xUSE_SOURCE_PROBABILITY_NONE"))
        return Mk_Provider_ProbabilityNONE();
    throw qtr_exception(L"Model error: ", L"no source probability option selected.");
}

// Must run before prepare_Surfaces, which uses each of these values. The conductance metric sets
// them itself, because it creates its probability provider ahead of the resistance provider.
void CEngine_UNIK::read_Parameters(SKernelPass& pass, std::shared_ptr<ILayer_INT32> const& layer) {
    pass.k =
        static_cast<enumKernelFunction>(m_Model->get_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 0));
    pass.bandwidth = m_Model->get_DoubleProperty(UNIPOINTS_BANDWIDTH, 0);
    pass.cell_size = layer->get_CellSize();
    pass.resistance = getProvider_Resistance(layer);
}

// Builds the working state of a pass whose kernel, bandwidth, cell size and resistance are already
// set. The steps depend on one another: the budget goes to the resistance provider, the surfaces
// need their starting values, and the spreader is made last from all of them.
void CEngine_UNIK::prepare_Surfaces(SKernelPass& pass, std::shared_ptr<ILayer_INT32> const& layer,
                                    bool count_hits) {
    pass.focal = pick_UniformFocalCells(layer, pass.cell_size);
    get_KernelRadiusAndBankAccount(pass.k, pass.bandwidth, pass.cell_size, pass.radius, pass.budget,
                                   layer.get());
    // Has to follow the call above, which derives the budget handed over here.
    pass.resistance->set_unprovidedClassVALUE(pass.budget);
    pass.output = mk_Raster(layer);
    int const rows = layer->get_RowCount();
    int const cols = layer->get_ColCount();
    // Both factors are widened before the multiplication, so that the cell count of a large grid
    // does not overflow an int.
    std::size_t const cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    // Fills the whole array, while initialize_work_surface writes only the user range. Cells
    // outside that range therefore keep -2, the same value as excluded cells inside it.
    pass.surface_cells.assign(cells, -2.0);
    pass.surface =
        std::make_unique<TArrayWrapper_2D<double>>(pass.surface_cells.data(), -1.0, rows, cols);
    if (count_hits) {
        pass.hit_cells.assign(cells, -2.0);
        pass.hits =
            std::make_unique<TArrayWrapper_2D<double>>(pass.hit_cells.data(), -1.0, rows, cols);
    }
    initialize_work_surface(layer, 2, pass.output, *pass.surface, pass.hits.get());
    // Remembers where the focal cells are, so that clean_output can later tell them from the other
    // cells.
    pass.marks = layer->Mk_CheckMap();
    for (auto const& f : pass.focal)
        pass.marks->SetMapPoint(static_cast<std::uint64_t>(f.col),
                                static_cast<std::uint64_t>(f.row));
    pass.spreader = std::make_unique<CKernelSpreader>(layer, *pass.surface, pass.budget,
                                                      pass.resistance, pass.radius, true);
}

// The loop the metrics share: spread from each focal cell, weight the records, then call `use`
// with the focal cell and its records. No callback keeps the records beyond its call, and new ones
// should not either, since the next start_From follows at once.
template <typename Use>
void CEngine_UNIK::spread_All(SKernelPass& pass, wchar_t const* name, Use use) {
    int const n = static_cast<int>(pass.focal.size());
    m_Reporter->set_Message(
        (L"Processing " + std::to_wstring(n) + L" cells [" + name + L"].").c_str());
    m_Reporter->set_Range(0, n);
    m_Reporter->set_Position(-1);
    for (int i = 0; i < n; ++i) {
        CSpreaderCell const& f = pass.focal[static_cast<std::size_t>(i)];
        std::vector<SpreadOutputCell>& records = pass.spreader->start_From(f.row, f.col);
        // Once per grid: every metric of the grid meets the same resistances.
        if (!m_NegativeWarned && pass.spreader->get_NegativeSteps() != 0) {
            log_Add(SEV_WARNING, L"Negative resistance values are treated as impassable.");
            m_NegativeWarned = true;
        }
        process_KernelCELLS(records, pass.k, pass.budget, pass.bandwidth, pass.cell_size,
                            pass.hits.get());
        use(f, records);
        m_Reporter->set_Position(i + 1);
    }
}

// In moving-window mode each call makes a new numbered folder, so a metric must call this once and
// put all its files in the folder it gets. Otherwise the metrics share the folder made by
// DoStatistics.
std::wstring CEngine_UNIK::output_Folder(std::shared_ptr<ILayer_INT32> const& layer) {
    if (m_EveryCell)
        return prep_BaseFolder(layer->get_LayerINFO()->get_NameEXTERNAL(), L"mwk_%d");
    return m_BaseFolder;
}

namespace {

std::wstring run_Kind(bool every_cell) {
    return every_cell ? L"Moving window with kernel weighting -" : L"Uniform points analysis -";
}

// The raster's path in `folder`, with the extension of the grid's format.
std::wstring joined(std::wstring const& folder, wchar_t const* name,
                    std::shared_ptr<ILayer_FLT32> const& raster) {
    return from_path(to_path(folder) /
                     to_path(std::wstring(name) + raster->get_LayerINFO()->get_FileEXT()));
}

// Ends the run when a save was interrupted; also a signal that came between two saves.
void check_Interrupt(CSaveSignals const& signals) {
    // A signal is passed on only if no interrupt is recorded yet, so one noted during a save keeps
    // its number.
    if (int const sig = signals.caught())
        if (get_RasterSaveInterrupt() == 0)
            set_RasterSaveInterrupt(sig);
    check_RasterSaveInterrupt();
}

} // namespace

// Saves one raster and answers whether it was written. A failure is counted twice:
// m_UnsavedRasters decides the answer for this grid, while m_Outcome is not reset with each grid.
bool CEngine_UNIK::save_Raster(std::shared_ptr<ILayer_FLT32> const& raster,
                               std::wstring const& path) {
    int const saved = io_Services().Save_LayerFLT32(raster, path);
    // Comes before the result is judged, so that an interrupted save ends the run instead of being
    // logged as an ordinary failure.
    check_RasterSaveInterrupt();
    if (saved == 1)
        return true;
    log_Add(SEV_ERROR, L"Cannot save output raster: " + path);
    ++m_UnsavedRasters;
    ++m_Outcome.rasters_unwritten;
    return false;
}

// The common ending of the metrics that describe focal cells only; conductance, which gives a
// value to cells reached from elsewhere, has its own.
int CEngine_UNIK::finish_Index(SKernelPass& pass, std::shared_ptr<ILayer_INT32> const& layer,
                               wchar_t const* file, wchar_t const* what) {
    // Landscape cells that were not focal still hold their starting 0, which would read as an
    // index of 0 if they were saved.
    clean_output(pass.output, *pass.marks);
    std::wstring const folder = output_Folder(layer);
    // A moving-window folder is the metric's own; a uniform-points one the grid's.
    CEmptyFolderRemover const unused(m_EveryCell ? folder : std::wstring());
    std::wstring const path = joined(folder, file, pass.output);
    if (save_Raster(pass.output, path))
        log_Add(SEV_INFO, run_Kind(m_EveryCell) + L" " + what + L" output file is: " + path);
    // The answer is 1 even if the save failed; that failure reaches the caller through
    // m_UnsavedRasters.
    return 1;
}

// Adds up, in each cell, the weighted source probabilities of the focal cells that reach it, then
// divides by the number of times it was reached. Three rasters come out: the mean, the raw sum and
// the hit count. Unlike the other metrics it writes to the cells reached and not to the focal
// cell, so clean_output is not used.
int CEngine_UNIK::do_ConductanceINDEX(std::shared_ptr<ILayer_INT32> layer) {
    SKernelPass pass;
    pass.k =
        static_cast<enumKernelFunction>(m_Model->get_IntegerProperty(UNIPOINTS_KERNEL_FUNCTION, 0));
    pass.bandwidth = m_Model->get_DoubleProperty(UNIPOINTS_BANDWIDTH, 0);
    pass.cell_size = layer->get_CellSize();
    pass.probability = getProvider_Probability(layer);
    pass.resistance = getProvider_Resistance(layer);
    prepare_Surfaces(pass, layer, true);
    ILayer_FLT32& sums = *pass.output;
    auto raw = mk_Raster(layer);
    auto hit = mk_Raster(layer);
    IProvider_Probability& probability = *pass.probability;
    spread_All(pass, L"conductance",
               [&](CSpreaderCell const& f, std::vector<SpreadOutputCell>& records) {
                   // Looked up once for each focal cell: the probability belongs to the source,
                   // and only the weight varies over the cells reached.
                   double const p = probability.get_Probability(f.row, f.col);
                   for (auto& rec : records) {
                       rec.value = p * rec.weight;
                       float& cell = sums(rec.row, rec.col);
                       cell = static_cast<float>(static_cast<double>(cell) + rec.value);
                   }
               });
    TArrayWrapper_2D<double> const& hits = *pass.hits;
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r)
        for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c) {
            // Indices from -2 to 2 are no landscape for this metric and become no-data in all
            // three rasters, which replaces the starting values.
            if (std::abs(layer->get_Cell(r, c)) <= 2) {
                sums.set_Cell(r, c, -999.0f);
                raw->set_Cell(r, c, -999.0f);
                hit->set_Cell(r, c, -999.0f);
                continue;
            }
            float const s = sums.get_Cell(r, c);
            float const h = static_cast<float>(hits(r, c));
            raw->set_Cell(r, c, s);
            hit->set_Cell(r, c, h);
            // A sum of 1.5 over 3 hits becomes 0.5, while the raw and hit rasters keep 1.5 and 3.
            // A landscape cell that was not reached has no hits and stays 0 instead of dividing
            // zero by zero.
            if (s > 0.0f && h > 0.0f)
                sums.set_Cell(r, c, s / h);
        }
    std::wstring const folder = output_Folder(layer);
    CEmptyFolderRemover const unused(m_EveryCell ? folder : std::wstring());
    CSaveSignals const signals(get_RasterSignalsNoted());
    std::wstring const path = joined(folder, L"conductance", pass.output);
    if (save_Raster(pass.output, path))
        log_Add(SEV_INFO, run_Kind(m_EveryCell) + L" conductance output file is: " + path);
    check_Interrupt(signals);
    // A failed save does not stop the next one; only an interrupt, tested after each raster, does.
    save_Raster(raw, joined(folder, L"raw_conductance", raw));
    check_Interrupt(signals);
    save_Raster(hit, joined(folder, L"hit_conductance", hit));
    check_Interrupt(signals);
    return 1;
}

// Gives each focal cell the weighted mean similarity between its class and the classes reached.
// Weights 1.0 and 0.4 with similarities 1.0 and 0.5 give 1.2 / 1.4, about 0.86.
int CEngine_UNIK::do_KernelSimilarityINDEX(std::shared_ptr<ILayer_INT32> layer) {
    SKernelPass pass;
    read_Parameters(pass, layer);
    prepare_Surfaces(pass, layer, false);
    ITable_Similarity* table = m_Model->Similarity();
    if (!table)
        throw qtr_exception(L"Fatal error encountered: ", L"missing similarity table.");
    ILayer_INT32 const& grid = *layer;
    ILayer_FLT32& out = *pass.output;
    spread_All(pass, L"ksim", [&](CSpreaderCell const& f, std::vector<SpreadOutputCell>& records) {
        int const F = grid.get_Cell(f.row, f.col);
        double W = 0.0, S = 0.0;
        for (auto const& rec : records) {
            W += rec.weight;
            S += table->GetValue(F, grid.get_Cell(rec.row, rec.col)) * rec.weight;
        }
        out.set_Cell(f.row, f.col, static_cast<float>(S / W));
    });
    return finish_Index(pass, layer, L"ksim", L"kernel similarity index");
}

// Gives each focal cell 1 minus the sum of the squared class shares, the shares being taken by
// kernel weight. Class weights of 3 and 1 give shares of 0.75 and 0.25, a sum of 0.625 and an
// index of 0.375; a single class gives 0.
int CEngine_UNIK::do_KernelDiversityINDEX(std::shared_ptr<ILayer_INT32> layer) {
    SKernelPass pass;
    read_Parameters(pass, layer);
    prepare_Surfaces(pass, layer, false);
    ILayer_INT32 const& grid = *layer;
    ILayer_FLT32& out = *pass.output;
    // Class weights by census index; ascending index order is the order of a map by class.
    int const first = 3;
    // Kept at 3 or more, so that a census without landscape classes gives an empty range. The
    // vector is indexed by cell value without a check, so a record's index must lie below this
    // end.
    int const end = std::max(first, layer->get_Census()->idx_end());
    std::vector<double> weight(static_cast<std::size_t>(end), 0.0);
    spread_All(pass, L"kdi", [&](CSpreaderCell const& f, std::vector<SpreadOutputCell>& records) {
        double W = 0.0;
        for (auto const& rec : records) {
            weight[static_cast<std::size_t>(grid.get_Cell(rec.row, rec.col))] += rec.weight;
            W += rec.weight;
        }
        double D = 0.0;
        for (int k = first; k < end; ++k) {
            double& wk = weight[static_cast<std::size_t>(k)];
            if (wk != 0.0) {
                double const p = wk / W;
                D += p * p;
                // The vector serves all focal cells, so each entry used is cleared here; otherwise
                // the weights of one focal cell would leak into the next.
                wk = 0.0;
            }
        }
        out.set_Cell(f.row, f.col, static_cast<float>(1.0 - D));
    });
    return finish_Index(pass, layer, L"kdi", L"kernel diversity index");
}

// Gives each focal cell the weighted share of neighbour steps that cross into another class. E
// adds up the steps that meet a different value, and D what the sum would be if all of them did.
// Under the 4-neighbour rule, a single record with one differing side gives 1 / 4. With contrast,
// each crossing is also multiplied by its value from the table.
int CEngine_UNIK::edge_Density(std::shared_ptr<ILayer_INT32> layer, bool contrast) {
    SKernelPass pass;
    read_Parameters(pass, layer);
    // Stays null without contrast, and the inner loop uses that to choose between the weighted and
    // the plain sum.
    ITable_EdgeContrast* table = nullptr;
    if (contrast) {
        table = m_Model->EdgeContrast();
        if (!table)
            throw qtr_exception(L"Fatal error encountered: ", L"missing edge contrast table.");
    }
    prepare_Surfaces(pass, layer, false);
    bool const eight = m_Model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0) == 8;
    int const steps = eight ? 8 : 4;
    // The sum of the step weights in kEdgeSteps: four sides of 1, plus four diagonals of about
    // 0.7071 under the 8-neighbour rule. It must change along with that table.
    double const K = eight ? 6.82842712474619 : 4.0;
    ILayer_INT32 const& grid = *layer;
    ILayer_FLT32& out = *pass.output;
    spread_All(pass, contrast ? L"kwedi" : L"kedi",
               [&](CSpreaderCell const& f, std::vector<SpreadOutputCell>& records) {
                   double E = 0.0, D = 0.0;
                   for (auto const& rec : records) {
                       int const C = grid.get_Cell(rec.row, rec.col);
                       double const w = rec.weight;
                       D += K * w;
                       for (int i = 0; i < steps; ++i) {
                           SEdgeStep const& s = kEdgeSteps[i];
                           // There is no bounds test, so the layer must be readable one cell
                           // beyond each record. Any differing value makes an edge, including that
                           // of a background cell.
                           int const N = grid.get_Cell(rec.row + s.dr, rec.col + s.dc);
                           if (N == C)
                               continue;
                           if (table)
                               E += table->GetValue(C, N) * w * s.weight;
                           else
                               E += s.weight * w;
                       }
                   }
                   out.set_Cell(f.row, f.col, static_cast<float>(E / D));
               });
    if (contrast)
        return finish_Index(pass, layer, L"kwedi", L"kernel weighted edge density index");
    return finish_Index(pass, layer, L"kedi", L"kernel edge density index");
}

int CEngine_UNIK::do_KernelEdgeDensityINDEX(std::shared_ptr<ILayer_INT32> layer) {
    return edge_Density(std::move(layer), false);
}

int CEngine_UNIK::do_KernelContrastWeightedEdgeDensityINDEX(std::shared_ptr<ILayer_INT32> layer) {
    return edge_Density(std::move(layer), true);
}

CEngine_XMWK::CEngine_XMWK(std::shared_ptr<IModel_CAT> model, int& run_id)
    : CEngine_UNIK(std::move(model), run_id) {}

int CEngine_XMWK::get_CellsLevelID() const {
    return DO_XMWK_CELL_LEVEL_STATS;
}
int CEngine_XMWK::get_PatchLevelID() const {
    return UNAVAILABLE_LEVEL_STATS;
}
int CEngine_XMWK::get_ClassLevelID() const {
    return UNAVAILABLE_LEVEL_STATS;
}
int CEngine_XMWK::get_LandsLevelID() const {
    return UNAVAILABLE_LEVEL_STATS;
}

// The flag must be set before the run: it makes pick_UniformFocalCells ignore the sampling
// settings and gives each metric its own "mwk_" folder. No shared folder is made, so m_BaseFolder
// is not used on this path.
int CEngine_XMWK::DoStatistics(std::shared_ptr<ILayer_INT32> layer) {
    m_EveryCell = true;
    return DoStatisticsIMPL(layer);
}

} // namespace qtr

std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_UNIK::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    return std::make_shared<qtr::CEngine_UNIK>(std::move(model), run_id);
}

std::shared_ptr<qtr::IQTR_Engine>
CEngineBuilder_XMWK::mk_Engine(qtr::enumAnalysisType type, std::shared_ptr<qtr::IModel_CAT> model,
                               int& run_id) {
    if (type != m_Code)
        return nullptr;
    return std::make_shared<qtr::CEngine_XMWK>(std::move(model), run_id);
}
