/*
 * Describes one metric as fixed data, given at construction, plus three flags that change through
 * SetStatus. Callers hold the abstract type and ask MustCompute whether the value is needed and
 * MustOutput whether it is also to be output. A new record starts with its flags false, so it
 * answers no to both.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qtr {

// CMetrics::get_MetricCount compares its plain int level with these values, so 0 matches no
// metric.
enum enumMetricLevel { ML_CELL = 1, ML_PATCH = 2, ML_CLASS = 3, ML_LANDSCAPE = 4 };

// One metric of the catalogue and its selection state for one scenario.
class IParameter_Metric {
public:
    virtual int get_ID() const = 0;
    virtual std::wstring get_Name() const = 0;
    virtual std::wstring get_Caption() const = 0;
    virtual enumMetricLevel get_Level() const = 0;
    virtual bool get_Status() const = 0;
    virtual bool does_MWA() const = 0;
    virtual bool MustCompute() const = 0;
    virtual bool MustOutput() const = 0;
    virtual void GetStatus(bool& status, bool& selected) const = 0;
    // output true: the user's selection; false: a request for computation only.
    virtual void SetStatus(bool on, bool output) = 0;
    virtual ~IParameter_Metric() = default;
};

class CParameter_Metric : public IParameter_Metric {
public:
    CParameter_Metric(int id, enumMetricLevel level, std::wstring name, std::wstring caption,
                      std::vector<int> requires_ids, bool mwa);

    int get_ID() const override { return m_ID; }
    std::wstring get_Name() const override { return m_Name; }
    std::wstring get_Caption() const override { return m_Caption; }
    enumMetricLevel get_Level() const override { return m_Level; }
    bool get_Status() const override { return m_Status; }
    bool does_MWA() const override { return m_MWA; }
    bool MustCompute() const override { return m_Status; }
    // Requires m_Status as well, so whatever must be output must also be computed.
    bool MustOutput() const override { return m_Status && m_Selected; }
    void GetStatus(bool& status, bool& selected) const override;
    void SetStatus(bool on, bool output) override;

private:
    int m_ID;
    std::wstring m_Name;
    std::wstring m_Caption;
    enumMetricLevel m_Level;
    // True exactly while m_Selected or m_Requested is true; code that changes one of the three
    // must keep them in step.
    bool m_Status = false;
    bool m_MWA;
    bool m_Selected = false;
    // Set by SetStatus(true, false); on its own it makes MustCompute true and MustOutput false.
    bool m_Requested = false;
    std::vector<int> m_Requires;
};

std::shared_ptr<IParameter_Metric> Mk_Parameter_Metric(int id, enumMetricLevel level,
                                                       std::wstring name, std::wstring caption,
                                                       std::vector<int> requires_ids, bool mwa);

} // namespace qtr
