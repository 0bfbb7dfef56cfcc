/*
 * Implements the record's on/off state, kept on by up to two independent reasons: the user's
 * selection and a request for computation. Setting one reason leaves the other as it is, and the
 * metric goes off when neither remains. Repeating the current state does not reach the change
 * tracker.
 */
#include "core/metrics/parameter_metric.h"

#include "core/services/change_tracker.h"

#include <utility>

namespace qtr {

CParameter_Metric::CParameter_Metric(int id, enumMetricLevel level, std::wstring name,
                                     std::wstring caption, std::vector<int> requires_ids, bool mwa)
    : m_ID(id), m_Name(std::move(name)), m_Caption(std::move(caption)), m_Level(level), m_MWA(mwa),
      m_Requires(std::move(requires_ids)) {}

void CParameter_Metric::GetStatus(bool& status, bool& selected) const {
    status = m_Status;
    selected = m_Selected;
}

void CParameter_Metric::SetStatus(bool on, bool output) {
    if (on == m_Status) {
        // Adding the other reason to keep an active metric on is no visible change.
        if (on)
            (output ? m_Selected : m_Requested) = true;
        return;
    }
    // Told before anything changes, so a throwing tracker leaves the record as it was.
    get_ChangeTracker()->set_Modified(true);
    // The metric was off here, so both reasons were false and exactly one becomes true.
    if (on) {
        m_Status = true;
        (output ? m_Selected : m_Requested) = true;
        return;
    }
    if (!m_Status)
        return;
    // Withdrawing one reason may leave the metric on: with m_Selected and m_Requested both true,
    // SetStatus(false, true) clears m_Selected, but m_Status stays true until SetStatus(false,
    // false).
    if (output) {
        m_Selected = false;
        if (!m_Requested)
            m_Status = false;
    } else {
        m_Requested = false;
        if (!m_Selected)
            m_Status = false;
    }
}

std::shared_ptr<IParameter_Metric> Mk_Parameter_Metric(int id, enumMetricLevel level,
                                                       std::wstring name, std::wstring caption,
                                                       std::vector<int> requires_ids, bool mwa) {
    return std::make_shared<CParameter_Metric>(id, level, std::move(name), std::move(caption),
                                               std::move(requires_ids), mwa);
}

} // namespace qtr
