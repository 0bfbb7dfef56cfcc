/*
 * Builds the metric catalogue from the rows of metric_table.def and answers lookups and selection
 * calls on it. Construction runs Init, which places one record per row at its identifier minus
 * 10000 and fills the name lookup and the process-wide caption map. Selection calls and record
 * lookups turn their number into a slot through Index, and the record itself holds the selection
 * state.
 */
#include "core/metrics/metrics.h"

#include "core/services/status.h"

#include <algorithm>

namespace qtr {

namespace {

// What the selection answers for an identifier it does not hold.
constexpr int kUnknownMetric = 3;

// Init indexes the vector without a bounds check, so identifiers in the table must lie in 10000 to
// 10382.
const int kSlotCount = 383;
const wchar_t kBadId[] = L"BAD_ID_VALUE";

#define QTR_WIDEN2(s) L##s
#define QTR_WIDEN(s) QTR_WIDEN2(s)
#define QTR_WSTR(x) QTR_WIDEN(#x)

struct SMetricRow {
    int id;
    enumMetricLevel level;
    const wchar_t* name;
    const wchar_t* alt;
    int requires_id;
    bool mwa;
};

const SMetricRow kRows[] = {
#define QTR_METRIC(id, level, name, alt, req, mwa) {id, level, QTR_WSTR(name), alt, req, mwa},
#include "core/metrics/metric_table.def"
#undef QTR_METRIC
};

} // namespace

std::map<int, std::wstring> CMetrics::m_MetricID_2_NAME;

CMetrics::CMetrics() {
    Init();
}

// Expects a fresh object: a second call would append the identifiers to m_IDs again and replace
// the records, losing their selection.
void CMetrics::Init() {
    m_Metrics.resize(kSlotCount);
    std::vector<int> requires_ids;
    for (const SMetricRow& row : kRows) {
        requires_ids.clear();
        if (row.requires_id != 0)
            requires_ids.push_back(row.requires_id);
        const std::wstring name = row.name;
        // Drops the first character, so ABC gets the caption BC; an empty name would throw here.
        const std::wstring caption = name.substr(1);
        const int slot = row.id - 10000;
        // The record is given the slot, not the identifier: row 10005 yields a record whose get_ID
        // returns 5.
        m_Metrics[slot] = std::shared_ptr<IParameter_Metric>(
            new CParameter_Metric(slot, row.level, name, caption, requires_ids, row.mwa));
        m_IDs.push_back(row.id);
        m_Name_2_ID[name] = row.id;
        // With no alternative name this rewrites the entry just made; otherwise both names lead to
        // the identifier.
        m_Name_2_ID[row.alt[0] != L'\0' ? std::wstring(row.alt) : name] = row.id;
        m_MetricID_2_NAME[row.id] = caption;
    }
}

int CMetrics::Index(int id) {
    if (id >= 10000 && id <= 19999)
        return id - 10000;
    if (id >= 0 && id <= 9999)
        return id;
    throw "Bad id or index";
}

IParameter_Metric* CMetrics::record_at(int id) const {
    const int slot = Index(id);
    // Index accepts 10400 as slot 400, which is past the 383 slots, so the size is checked too.
    if (slot >= static_cast<int>(m_Metrics.size()))
        return nullptr;
    return m_Metrics[slot].get();
}

bool CMetrics::exists(int id) {
    return std::find(m_IDs.begin(), m_IDs.end(), id) != m_IDs.end();
}

bool CMetrics::exists(std::wstring name) {
    return m_Name_2_ID.count(name) != 0;
}

int CMetrics::get_MetricCount(int level, bool output) {
    int count = 0;
    for (const auto& metric : m_Metrics) {
        if (!metric || metric->get_Level() != level)
            continue;
        if (output ? metric->MustOutput() : metric->MustCompute())
            ++count;
    }
    return count;
}

// A number outside both ranges throws from record_at, ahead of the try, and reaches the caller; a
// throw from the record becomes kUnknownMetric and leaves m_Changed alone.
int CMetrics::SetStatus(int id, bool on) {
    IParameter_Metric* metric = record_at(id);
    if (!metric)
        return kUnknownMetric;
    try {
        metric->SetStatus(on, true);
    } catch (...) {
        return kUnknownMetric;
    }
    m_Changed = true;
    return STATUS_OK;
}

int CMetrics::GetStatus(int id, bool& selected) {
    IParameter_Metric* metric = record_at(id);
    if (!metric)
        return kUnknownMetric;
    bool status = false;
    bool is_selected = false;
    try {
        metric->GetStatus(status, is_selected);
    } catch (...) {
        return kUnknownMetric;
    }
    // A metric that is on merely because computation was requested reports false.
    selected = status && is_selected;
    return STATUS_OK;
}

std::shared_ptr<IParameter_Metric> CMetrics::get_ByIDX(int id) {
    const int slot = Index(id);
    if (slot >= static_cast<int>(m_Metrics.size()))
        return nullptr;
    return m_Metrics[slot];
}

int CMetrics::name_2_id(std::wstring name) {
    const auto it = m_Name_2_ID.find(name);
    return it == m_Name_2_ID.end() ? -1 : it->second;
}

std::map<int, std::wstring> CMetrics::get_MetricMAP(int) {
    return m_MetricID_2_NAME;
}

bool CMetrics::MustCompute(int id) const {
    const IParameter_Metric* metric = record_at(id);
    return metric && metric->MustCompute();
}

bool CMetrics::MustOutput(int id) const {
    const IParameter_Metric* metric = record_at(id);
    return metric && metric->MustOutput();
}

std::wstring CMetrics::get_NameOf(int id) {
    const IParameter_Metric* metric = record_at(id);
    return metric ? metric->get_Name() : kBadId;
}

std::shared_ptr<IMetrics> Mk_Metrics() {
    return std::shared_ptr<IMetrics>(new CMetrics());
}

// Finds nothing until a first CMetrics has filled the map.
std::wstring get_NameGUI(int id) {
    const auto it = CMetrics::m_MetricID_2_NAME.find(id);
    return it == CMetrics::m_MetricID_2_NAME.end() ? kBadId : it->second;
}

} // namespace qtr
