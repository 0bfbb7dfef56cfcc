#pragma once

#include "core/model/model_ids.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class ILayer_INT32;
class IGrd_Batch;
class IScenario;
class ITable_EdgeDepth;
class ITable_EdgeContrast;
class ITable_Similarity;
class ITable_Resistance;
class ITable_SourceProbability;
class ITable_ClassDescriptors;

// The analysis model. Every setting is addressed by its identifier and lives in the
// active scenario: metrics 10001-10382, numerics 30000-30047, options 50003-50054,
// strings 60001-60013. The upper-case Set/Get forms answer the holder's status code
// (1 done); the lower-case forms drop it, and the getters then answer false, 0, 0.0 or
// the empty text. Their second integer argument is not used.
class IModel_CAT {
public:
    virtual int get_ID() = 0;
    virtual std::wstring get_Name() = 0;
    virtual std::wstring get_Version() = 0;
    virtual std::wstring get_Description() = 0;
    // Whether the model can run as configured; logs every reason why not.
    virtual bool Check() = 0;
    // Takes the layer of the next grid, reloads the class tables for it, checks the
    // settings against it and reclassifies its background classes; true when the grid
    // may be analysed. Every problem is logged.
    virtual bool Prepare(std::shared_ptr<ILayer_INT32> layer) = 0;
    // Drops the landscape layer.
    virtual void CleanUp() = 0;
    // The identity setters tell the change tracker (true) only on a real change.
    virtual void set_ID(int id) = 0;
    virtual void set_Name(std::wstring name) = 0;
    virtual void set_Description(std::wstring description) = 0;
    virtual enumModelType GetModelType() = 0;
    // Always the numeric ANALYSIS_TYPE of the active scenario.
    virtual enumAnalysisType get_AnalysisType() = 0;
    virtual void set_AnalysisType(enumAnalysisType type) = 0;
    // Answers whether the flag changed; tells nobody.
    virtual bool SetModified(bool modified) = 0;
    virtual bool IsModified() = 0;
    // Census index to class name, from the active class-descriptor table (empty before
    // any table is loaded).
    virtual std::map<int, std::wstring> get_ClassMAP() = 0;
    // Every registered metric identifier with its name; the level is not used.
    virtual std::map<int, std::wstring> get_MetricMAP(int level) = 0;

    virtual int SetMetricStatus(int id, bool status) = 0;
    virtual int SetOptionStatus(int id, bool status) = 0;
    virtual int SetIntegerProperty(int id, int value) = 0;
    virtual int SetDoubleProperty(int id, double value) = 0;
    virtual int SetStringProperty(int id, std::wstring value) = 0;
    virtual int GetMetricStatus(int id, bool& status) = 0;
    virtual int GetOptionStatus(int id, bool& status) = 0;
    virtual int GetIntegerProperty(int id, int& value) = 0;
    virtual int GetDoubleProperty(int id, double& value) = 0;
    virtual int GetStringProperty(int id, std::wstring& value) = 0;
    virtual void set_MetricStatus(int id, bool status) = 0;
    virtual void set_OptionStatus(int id, bool status) = 0;
    virtual void set_IntegerProperty(int id, int value) = 0;
    virtual void set_DoubleProperty(int id, double value) = 0;
    virtual void set_StringProperty(int id, std::wstring value) = 0;
    virtual bool get_MetricStatus(int id, int unused) = 0;
    virtual bool get_OptionStatus(int id, int unused) = 0;
    virtual int get_IntegerProperty(int id, int unused) = 0;
    virtual double get_DoubleProperty(int id, int unused) = 0;
    virtual std::wstring get_StringProperty(int id, int unused) = 0;

    // Whether a metric of the family is selected, at any level.
    virtual bool IsNNERequested() = 0;
    virtual bool IsProxRequested() = 0;
    virtual bool IsGyrateRequested() = 0;
    // Whether a metric of the family is selected on a level that is switched on.
    virtual bool IsSimRequested(bool patch, bool cls, bool land) = 0;
    virtual bool IsEdgeRequested(bool patch, bool cls, bool land) = 0;
    virtual bool IsCoreRequested(bool patch, bool cls, bool land) = 0;
    // Metrics of the level (1 cell, 2 patch, 3 class, 4 landscape) to output (true) or
    // to compute (false).
    virtual int get_MetricCount(int level, bool output) = 0;

    // Keeps the layer; with reload, rebuilds every scenario's class tables for it.
    virtual bool set_LayerLND(std::shared_ptr<ILayer_INT32> layer, bool reload) = 0;
    virtual bool get_LayerLND(std::shared_ptr<ILayer_INT32>& layer) = 0;
    // Made empty on the first call; the same batch afterwards.
    virtual std::shared_ptr<IGrd_Batch> get_GrdBatch() = 0;

    // The active scenario's class tables; null or empty while not loaded. The pointers
    // stay valid until the tables are rebuilt.
    virtual ITable_EdgeDepth* EdgeDepth(int unused) = 0;
    virtual int SetEdgeDepth_Current(int kind) = 0;
    virtual ITable_EdgeContrast* EdgeContrast() = 0;
    virtual ITable_Similarity* Similarity() = 0;
    virtual ITable_Resistance* Resistance() = 0;
    virtual ITable_SourceProbability* SourceProbability() = 0;
    virtual std::shared_ptr<ITable_ClassDescriptors> const& ClassDescriptors() = 0;
    // Table paths are string parameters; these two do nothing and answer 10.
    virtual int SetTablePath(int id, std::wstring path) = 0;
    virtual int GetTablePath(int id, std::wstring& path) = 0;

    virtual int GetLimitsOfIntegerProperty(int id, int& lower, int& upper) = 0;
    virtual int GetLimitsOfDoubleProperty(int id, double& lower, double& upper) = 0;
    virtual int ValidateIntegerProperty(int id, int value, bool& valid) = 0;
    virtual int ValidateDoubleProperty(int id, double value, bool& valid) = 0;

    virtual std::shared_ptr<IScenario> get_ActiveScenario() = 0;
    virtual std::vector<std::shared_ptr<IScenario>> get_Scenarios() = 0;
    // An index or name that selects no scenario changes nothing.
    virtual void set_ActiveScenario(int index) = 0;
    virtual void set_ActiveScenario(std::wstring name) = 0;
    virtual bool Changed() const = 0;
    virtual ~IModel_CAT() = default;
};

// What the analysis asks of the model while it runs.
class IModelRuntime_CAT : public IModel_CAT {
public:
    virtual bool MustCompute(int metric) const = 0;
    virtual bool MustOutput(int metric) const = 0;
};

std::shared_ptr<IModel_CAT> Mk_ModelCAT(enumModelType type);

} // namespace qtr
