#include "core/model/parameter_records.h"

#include "core/services/change_tracker.h"

namespace qtr {

namespace {

// The tracker is taken afresh for every change and released at once.
void tell_changed() {
    get_ChangeTracker()->set_Modified(true);
}

} // namespace

void CParameter_Numeric::SetValue(double value) {
    // Unequal doubles, and NaN on either side, count as a change.
    if (!(value == m_Value))
        tell_changed();
    m_Value = value;
}

void CParameter_Option::SetStatus(bool status) {
    if (status != m_Status)
        tell_changed();
    m_Status = status;
}

void CParameter_String::SetValue(std::wstring value) {
    if (value != m_Value)
        tell_changed();
    m_Value = std::move(value);
}

long name_slot(int number, long base) {
    const long id = number;
    if (id - base >= 0 && id - base <= 9999)
        return id - base;
    if (id >= 0 && id <= 9999)
        return id;
    throw "Bad id or index";
}

} // namespace qtr
