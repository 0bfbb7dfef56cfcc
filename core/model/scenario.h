#pragma once

#include <memory>
#include <string>

namespace qtr {

class IMetrics;
class IOptions;
class INumerics;
class IStrings;
class ITables;

// One named set of analysis settings. Its members are fixed at construction; the
// class-table set shares the scenario's options, numerics and strings.
class IScenario {
public:
    virtual std::wstring get_Name() = 0;
    virtual std::wstring get_Description() = 0;
    virtual void set_Name(std::wstring name) = 0;
    virtual void set_Description(std::wstring description) = 0;
    // By reference: a lookup through them from several threads at once copies no shared
    // pointer, whose count the threads would otherwise contend for.
    virtual std::shared_ptr<IMetrics> const& Metrics() = 0;
    virtual std::shared_ptr<IOptions> const& Options() = 0;
    virtual std::shared_ptr<INumerics> const& Numerics() = 0;
    virtual std::shared_ptr<IStrings> const& Strings() = 0;
    virtual std::shared_ptr<ITables> const& Tables() = 0;
    // Metrics of the level (1 cell, 2 patch, 3 class, 4 landscape) to output (true) or
    // to compute (false).
    virtual int get_MetricCount(int level, bool output) = 0;
    virtual ~IScenario() = default;
};

class CScenario : public IScenario {
public:
    explicit CScenario(std::wstring name);

    std::wstring get_Name() override { return m_Name; }
    std::wstring get_Description() override { return m_Description; }
    void set_Name(std::wstring name) override { m_Name = std::move(name); }
    void set_Description(std::wstring description) override {
        m_Description = std::move(description);
    }
    std::shared_ptr<IMetrics> const& Metrics() override { return m_Metrics; }
    std::shared_ptr<IOptions> const& Options() override { return m_Options; }
    std::shared_ptr<INumerics> const& Numerics() override { return m_Numerics; }
    std::shared_ptr<IStrings> const& Strings() override { return m_Strings; }
    std::shared_ptr<ITables> const& Tables() override { return m_Tables; }
    int get_MetricCount(int level, bool output) override;

private:
    std::wstring m_Name;
    std::wstring m_Description;
    std::shared_ptr<IMetrics> m_Metrics;
    std::shared_ptr<IOptions> m_Options;
    std::shared_ptr<INumerics> m_Numerics;
    std::shared_ptr<IStrings> m_Strings;
    std::shared_ptr<ITables> m_Tables;
};

std::shared_ptr<IScenario> Mk_Scenario(std::wstring name);

} // namespace qtr
