/*
 * Joins a layer's census with its class-descriptor table. The constructor walks the census once
 * and keeps the totals, so later changes to background flags do not alter them. The per-cell
 * queries ask the table at call time and do see such changes.
 */
#include "core/services/class_distro.h"

#include "core/services/class_descriptor.h"
#include "core/tables/table_class_descriptors.h"

namespace qtr {

CClassDISTRO::CClassDISTRO(std::shared_ptr<ICensus> census,
                           std::shared_ptr<ITable_ClassDescriptors> table)
    : m_Census(std::move(census)), m_Table(std::move(table)) {
    // No-data and cells outside the landscape never count.
    for (int i = m_Census->idx_bgn(false); i < m_Census->idx_end(); ++i) {
        double const cells_in = (*m_Census)[i].cells_in;
        m_ClassCountBG_YES += 1.0;
        m_CellCountBG_YES += cells_in;
        // The table must have a descriptor for each census index in this range, as the result is
        // dereferenced at once.
        if (!m_Table->peek_idx(i)->is_Background()) {
            m_ClassCountBG_NOT += 1.0;
            m_CellCountBG_NOT += cells_in;
        }
    }
}

int CClassDISTRO::get_ClassID(int v) {
    return m_Table->peek_idx(v)->get_ID();
}

// Returns a copy, which stays valid after the descriptor is renamed.
std::wstring CClassDISTRO::get_ClassName(int v) {
    return m_Table->peek_idx(v)->get_Name();
}

bool CClassDISTRO::is_Class(int v) {
    // Magnitudes 0 to 2 (reserved, no-data, background) are never classes.
    if (v >= -2 && v <= 2)
        return false;
    // Negative cells get here too: -7 can be a class although it lies outside.
    return !m_Table->peek_idx(v)->is_Background();
}

bool CClassDISTRO::is_Background(int v) {
    return m_Table->peek_idx(v)->is_Background();
}

int CClassDISTRO::idx_bgn() {
    return m_Census->idx_bgn(false);
}

int CClassDISTRO::idx_end() {
    return m_Census->idx_end();
}

std::shared_ptr<IClassDISTRO> Mk_ClassDISTRO(std::shared_ptr<ICensus> census,
                                             std::shared_ptr<ITable_ClassDescriptors> table) {
    return std::make_shared<CClassDISTRO>(std::move(census), std::move(table));
}

} // namespace qtr
