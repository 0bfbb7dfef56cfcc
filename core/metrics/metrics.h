#pragma once

#include "core/metrics/parameter_metric.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

// One constant per catalogue entry, named as the entry, valued with its identifier.
#define QTR_METRIC(id, level, name, alt, req, mwa) inline constexpr int name = id;
#include "core/metrics/metric_table.def"
#undef QTR_METRIC

// The metric catalogue of one scenario and its selection.
//
// A metric number is an identifier (10000-19999) or a slot (0-9999); any other number
// throws the narrow text "Bad id or index" (a const char*, caught only by catch-all
// handlers). Selection calls return 1 when done and 3 when they failed.
class IMetrics {
public:
    virtual bool Changed() const = 0;
    virtual bool exists(int id) = 0;
    virtual bool exists(std::wstring name) = 0;
    virtual int get_MetricCount(int level, bool output) = 0;
    virtual int SetStatus(int id, bool on) = 0;
    virtual int GetStatus(int id, bool& selected) = 0;
    virtual int idx_bgn() const = 0;
    virtual int idx_end() const = 0;
    virtual std::shared_ptr<IParameter_Metric> get_ByIDX(int id) = 0;
    virtual int name_2_id(std::wstring name) = 0;
    virtual std::map<int, std::wstring> get_MetricMAP(int unused) = 0;
    virtual bool MustCompute(int id) const = 0;
    virtual bool MustOutput(int id) const = 0;
    virtual std::wstring get_NameOf(int id) = 0;
    virtual const std::vector<int>& get_IDS() = 0;
    virtual ~IMetrics() = default;
};

class CMetrics : public IMetrics {
public:
    CMetrics();

    bool Changed() const override { return m_Changed; }
    bool exists(int id) override;
    bool exists(std::wstring name) override;
    int get_MetricCount(int level, bool output) override;
    int SetStatus(int id, bool on) override;
    int GetStatus(int id, bool& selected) override;
    int idx_bgn() const override { return 10000; }
    int idx_end() const override { return 10000 + static_cast<int>(m_Metrics.size()); }
    std::shared_ptr<IParameter_Metric> get_ByIDX(int id) override;
    int name_2_id(std::wstring name) override;
    std::map<int, std::wstring> get_MetricMAP(int unused) override;
    bool MustCompute(int id) const override;
    bool MustOutput(int id) const override;
    std::wstring get_NameOf(int id) override;
    const std::vector<int>& get_IDS() override { return m_IDs; }

    // Slot of a metric number; throws "Bad id or index" outside 0-19999.
    static int Index(int id);
    void set_Changed(bool changed) { m_Changed = changed; }
    void Init();

    // Identifier to caption, shared by every registry of the process.
    static std::map<int, std::wstring> m_MetricID_2_NAME;

private:
    // The record in the number's slot, or null for an empty slot or one beyond the vector.
    IParameter_Metric* record_at(int id) const;

    bool m_Changed = false;
    std::vector<int> m_IDs;
    std::map<std::wstring, int> m_Name_2_ID;
    std::vector<std::shared_ptr<IParameter_Metric>> m_Metrics;
};

std::shared_ptr<IMetrics> Mk_Metrics();

// Caption of an identifier (not a slot), or "BAD_ID_VALUE".
std::wstring get_NameGUI(int id);

} // namespace qtr
