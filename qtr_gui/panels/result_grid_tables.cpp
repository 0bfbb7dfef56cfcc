/*
 * Lists the rows and columns of the three result tables at construction and looks up cell text on
 * demand. Each cell request turns the row into a class and patch key and the column into a metric
 * id.
 */
#include "qtr_gui/panels/result_grid_tables.h"

#include "core/metrics/metrics.h"

namespace qtr {

wxString CResultGridTable::GetValue(int row, int col) {
    auto const keys = row_Keys(row);
    return wxString(m_Set->get_Result(keys.first, keys.second, m_Columns[col]));
}

wxString CResultGridTable::GetColLabelValue(int col) {
    return wxString(get_NameGUI(m_Columns[col]));
}

wxGTable_ResultsetPATCH::wxGTable_ResultsetPATCH(std::shared_ptr<IResultsetSTD> set)
    : CResultGridTable(std::move(set)) {
    // Negative keys get no row: class 1 with patches -1, 0 and 1 gives the rows (1, 0) and (1, 1).
    for (int cls : m_Set->get_Classes()) {
        if (cls < 0)
            continue;
        for (int patch : m_Set->get_Patches(cls))
            if (patch >= 0)
                m_Rows.push_back({cls, patch});
    }
    // Without rows there is no key to ask for metrics, so the columns stay empty too.
    if (!m_Rows.empty()) {
        auto const metrics = m_Set->get_Metrics(m_Rows.front().cls, m_Rows.front().patch);
        m_Columns.assign(metrics.begin(), metrics.end());
    }
}

wxGTable_ResultsetCLASS::wxGTable_ResultsetCLASS(std::shared_ptr<IResultsetSTD> set)
    : CResultGridTable(std::move(set)) {
    auto const classes = m_Set->get_Classes();
    m_Rows.assign(classes.begin(), classes.end());
    if (!m_Rows.empty()) {
        auto const metrics = m_Set->get_Metrics(m_Rows.front(), -1);
        m_Columns.assign(metrics.begin(), metrics.end());
    }
}

wxGTable_ResultsetLANDS::wxGTable_ResultsetLANDS(std::shared_ptr<IResultsetSTD> set)
    : CResultGridTable(std::move(set)) {
    auto const metrics = m_Set->get_Metrics(-1, -1);
    m_Columns.assign(metrics.begin(), metrics.end());
}

} // namespace qtr
