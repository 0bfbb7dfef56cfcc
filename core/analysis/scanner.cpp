/*
 * Turns a class layer into a landscape record by wrapping the grid scan. Scan takes the class
 * distribution from the layer's census, builds a grid view, lets the grid scanner fill the record
 * and the patch ids, then attaches the model, distribution and grid to the result. The model must
 * already hold its class-descriptor table, or Scan throws.
 */
#include "core/analysis/scanner.h"

#include "core/analysis/model_glue.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/class_distro.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/qtr_exception.h"
#include "core/tables/table_class_descriptors.h"

#include <new>

namespace qtr {

// The hooks are made from the member because the parameter has been moved from by then; this
// relies on m_Progress being declared before m_Grid.
CScanner::CScanner(std::shared_ptr<IModel_CAT> model, std::shared_ptr<IProgressReporter> progress)
    : m_Model(std::move(model)), m_Progress(std::move(progress)),
      m_Grid(MakeProgressHooks(m_Progress)) {}

std::shared_ptr<CLandscape> CScanner::Scan(std::shared_ptr<ILayer_INT32> layer,
                                           std::shared_ptr<ILayer_INT32> pid_layer) {
    std::shared_ptr<ITable_ClassDescriptors> const& descriptors = m_Model->ClassDescriptors();
    if (!descriptors)
        throw qtr_exception(
            L"Model error: ",
            L"no class-descriptor table; the model was not prepared for the layer.");
    std::shared_ptr<IClassDISTRO> distro = Mk_ClassDISTRO(layer->get_Census(), descriptors);
    m_DISTRO = distro;
    // With less than one cell outside the background there is no landscape, so this returns before
    // the grid view is built.
    if (distro->get_CellCountBG_NOT() < 1.0)
        return nullptr;
    std::shared_ptr<CGridCopy const> grid;
    std::vector<int32_t> ids;
    std::shared_ptr<CLandscape> land;
    try {
        grid = MakeGridView(layer);
        CGridView const& v = grid->view;
        // The ids go straight into a patch-id layer of the same frame that takes them.
        int32_t* id_cells = nullptr;
        bool written = false;
        if (pid_layer) {
            id_cells = pid_layer->get_WritableCells();
            // Writing in place needs equal row and column counts, as the scan addresses ids by the
            // view's frame. Otherwise a zeroed buffer of that frame stands in.
            written = id_cells && pid_layer->get_RowCount() == v.rows &&
                      pid_layer->get_ColCount() == v.cols;
            if (!written) {
                // Widened before multiplying: 50,000 by 50,000 cells overflow 32 bits.
                ids.assign(static_cast<std::size_t>(v.rows) * static_cast<std::size_t>(v.cols), 0);
                id_cells = ids.data();
            }
        }
        int32_t const rule = m_Model->get_IntegerProperty(NEIGHBORHOOD_RULE, 0);
        land = m_Grid.Scan(v, MakeClassInfo(*distro), rule, id_cells);
        if (!land)
            return nullptr;
        land->m_Model = m_Model;
        land->m_DISTRO = distro;
        land->m_Grid = grid;
        for (auto& c : land->m_Classes)
            c->m_DISTRO = distro;
        if (pid_layer && !written) {
            for (int32_t r = v.row_bgn; r < v.row_end; ++r)
                for (int32_t c = v.col_bgn; c < v.col_end; ++c) {
                    int32_t id =
                        ids[static_cast<std::size_t>(r) * static_cast<std::size_t>(v.cols) +
                            static_cast<std::size_t>(c)];
                    // Cells with id 0 are skipped, so they keep what the layer held before.
                    if (id != 0)
                        pid_layer->set_Cell(r, c, id);
                }
        }
        if (descriptors)
            land->LinkDescriptors(descriptors.get());
    } catch (std::bad_alloc const&) {
        log_Add(SEV_ERROR, L"Cannot allocate memory for landscape components.");
        throw;
    }
    return land;
}

std::shared_ptr<IScanner> Mk_Scanner(std::shared_ptr<IModel_CAT> model,
                                     std::shared_ptr<IProgressReporter> progress) {
    return std::make_shared<CScanner>(std::move(model), std::move(progress));
}

} // namespace qtr
