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

} // namespace qtr
