/*
 * Stores one number per census index and exchanges the numbers with table files. Edits and loaded
 * values both pass through set_Value and its validator. A load first fills a temporary reader and
 * copies from it only after the whole read succeeds, so a failed read leaves the stored values
 * alone.
 */
#include "core/tables/table_linear.h"

#include "core/services/change_tracker.h"
#include "core/services/status.h"
#include "core/tables/table_square_raw.h"
#include "core/tables/table_text.h"

#include <cstdlib>

namespace qtr {

CTable_Linear::CTable_Linear(int idxBgn, int idxEnd, float defaultValue, float /*unused*/,
                             std::shared_ptr<IValidatorDBL64> validator)
    : m_idxBgn(idxBgn), m_idxEnd(idxEnd), m_default(defaultValue),
      m_validator(std::move(validator)) {
    if (idxEnd <= 0)
        return;
    m_values.assign(idxEnd, -1.0);
    // Index 2 starts at 0 whatever the default, and slots below idxBgn keep -1. With idxBgn 1,
    // idxEnd 5 and default 1 the values are -1, 1, 0, 1, 1.
    for (int i = idxBgn < 0 ? 0 : idxBgn; i < idxEnd; ++i)
        m_values[i] = (i == 2) ? 0.0 : m_default;
}

double CTable_Linear::get_Value(int i) const {
    return m_values[std::abs(i)];
}

bool CTable_Linear::set_Value(int i, double x) {
    if (!m_validator->chk_Value(x)) {
        if (const wchar_t* error = m_validator->get_Error())
            log_Add(SEV_ERROR, error);
        return false;
    }
    // A reference to the slot, so the comparison must come before the assignment.
    double& value = m_values[std::abs(i)];
    if (!m_loading && tbltxt::differs(x, value))
        get_ChangeTracker()->set_Modified(true);
    value = x;
    return true;
}

bool CTable_Linear::get_ChangeSTATS(double&, double&, bool) {
    return false;
}

int CTable_Linear::SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors) {
    return tbltxt::write_TableFile(path, tbltxt::TableKind::Linear, descriptors,
                                   [this](int i, int) { return get_Value(i); });
}

int CTable_Linear::LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors) {
    CTable_SquareRaw reader(descriptors);
    if (tbltxt::read_TableFile(path, tbltxt::TableKind::Linear, reader) != STATUS_OK)
        return STATUS_FAILED;
    tbltxt::CFlagScope silent(m_loading);
    for (int i = m_idxBgn; i < m_idxEnd; ++i)
        if (reader.names_Class(i))
            set_Value(i, reader.get_ValueLINEAR(i, get_Value(i)));
    return STATUS_OK;
}

} // namespace qtr
