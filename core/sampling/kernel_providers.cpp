/*
 * Answers a kernel spread's two questions about a cell, what a step into it costs and what its
 * source probability is, from a constant, a model table or an integer grid. The factory functions
 * pick the implementation, and the spread sees just the interface. Grid providers load their
 * raster once, in the constructor, through load_RawGrid, which throws unless the raster lines up
 * with the landscape; each later lookup is then a plain cell read at landscape coordinates. Table
 * providers instead read the landscape cell's class and look that up. A failed load surfaces as an
 * exception during construction, before a spread starts.
 */
#include "core/sampling/kernel_providers.h"

#include "core/engine/engine_base.h"
#include "core/model/batch_entry.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/census.h"
#include "core/services/layer_int32.h"
#include "core/services/qtr_exception.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"
#include "core/tables/typed_tables.h"

#include <filesystem>
#include <system_error>

namespace qtr {

namespace {

bool names_File(std::wstring const& path) {
    if (path.empty())
        return false;
    // The error_code overload returns false on a failed lookup instead of throwing a filesystem
    // exception, so check_TablePath can raise its own message.
    std::error_code ec;
    return std::filesystem::exists(to_path(path), ec);
}

} // namespace

std::shared_ptr<ILayer_INT32> load_RawGrid(std::wstring const& line,
                                           ILayer_INT32 const& landscape) {
    std::shared_ptr<ILayer_INT32> grid;
    // The grid stays null without a session or when the import yields no info; both cases end in
    // the same exception below.
    if (auto session = get_Session()) {
        CBatchEntry entry(line.c_str(), false);
        if (auto info = session->BatchLiner()->import_Entry(entry))
            grid = session->IO_Services()->Load_LayerINT32(info);
    }
    if (!grid)
        throw qtr_exception(L"Error loading layer: ", line);
    // Read at the landscape's coordinates, so any other geometry would be read out of
    // bounds.
    if (grid->usr_row_end() - grid->usr_row_bgn() !=
            landscape.usr_row_end() - landscape.usr_row_bgn() ||
        grid->usr_col_end() - grid->usr_col_bgn() !=
            landscape.usr_col_end() - landscape.usr_col_bgn() ||
        grid->get_FrameWidth() != landscape.get_FrameWidth())
        throw qtr_exception(L"Error loading layer: ",
                            line + L" (its rows and columns differ from the landscape's)");
    // This is the loaded grid's own census, not the landscape's, because its cells hold indices
    // into that census. A cell whose index stands for file value 50 becomes 50 again.
    auto census = grid->get_Census();
    for (int r = grid->usr_row_bgn(); r < grid->usr_row_end(); ++r)
        for (int c = grid->usr_col_bgn(); c < grid->usr_col_end(); ++c) {
            int const v = grid->get_Cell(r, c);
            // The -2 marker is no census index, so it must not go through revert_cell.
            if (v != -2)
                grid->set_Cell(r, c, census->revert_cell(v));
        }
    return grid;
}

std::shared_ptr<IProvider_Resistance> Mk_Provider_ResistanceONE() {
    return std::make_shared<CProvider_ResistanceONE>();
}

std::shared_ptr<IProvider_Resistance>
Mk_Provider_ResistanceTABLE(std::shared_ptr<ILayer_INT32> layer, CEngine_BASE* engine) {
    return std::make_shared<CProvider_ResistanceTABLE>(std::move(layer), engine);
}

std::shared_ptr<IProvider_Resistance>
Mk_Provider_ResistanceGRID(CEngine_BASE* engine, std::shared_ptr<ILayer_INT32> landscape) {
    return std::make_shared<CProvider_ResistanceGRID>(engine, landscape);
}

std::shared_ptr<IProvider_Probability> Mk_Provider_ProbabilityNONE() {
    return std::make_shared<CProvider_ProbabilityNONE>();
}

std::shared_ptr<IProvider_Probability>
Mk_Provider_ProbabilityTABLE(ITable_SourceProbability* table, std::shared_ptr<ILayer_INT32> layer) {
    return std::make_shared<CProvider_ProbabilityTABLE>(table, std::move(layer));
}

std::shared_ptr<IProvider_Probability>
Mk_Provider_ProbabilityGRID(CEngine_BASE* engine, std::shared_ptr<ILayer_INT32> landscape) {
    return std::make_shared<CProvider_ProbabilityGRID>(engine, landscape);
}

// The path must name a file, and the model must have loaded it.
void check_TablePath(std::wstring const& path, bool loaded) {
    // The path is tested first, so an empty or wrong path is reported as not found even though the
    // table is then missing too.
    if (!names_File(path))
        throw qtr_exception(L"Cannot find table: ", path);
    if (!loaded)
        throw qtr_exception(L"Cannot load table: ", path);
}

} // namespace qtr

CProvider_ResistanceTABLE::CProvider_ResistanceTABLE(std::shared_ptr<qtr::ILayer_INT32> layer,
                                                     qtr::CEngine_BASE* engine)
    : m_Layer(std::move(layer)), m_Engine(engine) {
    auto model = m_Engine->get_Model();
    std::wstring const path =
        model->get_StringProperty(qtr::XCELL_CONNECTEDNESS_RESISTANCE_TABLE, 0);
    // A borrowed raw pointer: the model must outlive its use here. The check below throws on null,
    // which lets the lookups dereference it untested.
    m_Table = model->Resistance();
    qtr::check_TablePath(path, m_Table != nullptr);
}

double CProvider_ResistanceTABLE::get_Resistance(int from_class, int row, int col) {
    // Order matters when the table is not symmetric: the class being left comes first, the class
    // being entered second.
    return m_Table->GetValue(from_class, m_Layer->get_Cell(row, col));
}

void CProvider_ResistanceTABLE::set_unprovidedClassVALUE(double value) {
    m_Table->set_unprovidedClassVALUE(value);
}

CProvider_ResistanceGRID::CProvider_ResistanceGRID(
    qtr::CEngine_BASE* engine, std::shared_ptr<qtr::ILayer_INT32> const& landscape)
    : m_Engine(engine) {
    m_Grid = qtr::load_RawGrid(
        m_Engine->get_Model()->get_StringProperty(qtr::XCELL_CONNECTEDNESS_RESISTANCE_GRID, 0),
        *landscape);
}

double CProvider_ResistanceGRID::get_Resistance(int, int row, int col) {
    // A cell kept at -2 gives -2.0, which CKernelSpreader treats as a barrier and counts as a
    // negative step.
    return static_cast<double>(m_Grid->get_Cell(row, col));
}

CProvider_ProbabilityTABLE::CProvider_ProbabilityTABLE(qtr::ITable_SourceProbability* table,
                                                       std::shared_ptr<qtr::ILayer_INT32> layer)
    : m_Table(table), m_Layer(std::move(layer)) {}

double CProvider_ProbabilityTABLE::get_Probability(int row, int col) {
    // The pointer is used untested, so the constructor must be given a loaded table.
    return m_Table->GetValue(m_Layer->get_Cell(row, col), 0);
}

CProvider_ProbabilityGRID::CProvider_ProbabilityGRID(
    qtr::CEngine_BASE* engine, std::shared_ptr<qtr::ILayer_INT32> const& landscape)
    : m_Engine(engine) {
    m_Grid = qtr::load_RawGrid(
        m_Engine->get_Model()->get_StringProperty(qtr::XCELL_CONNECTEDNESS_PROBABILITY_GRID, 0),
        *landscape);
}

double CProvider_ProbabilityGRID::get_Probability(int row, int col) {
    // The grid holds whole percentages: 25 becomes 0.25. Dividing by 100 as an integer would turn
    // it into 0.
    return m_Grid->get_Cell(row, col) / 100.0;
}
