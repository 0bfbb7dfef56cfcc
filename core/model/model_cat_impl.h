/*
 * Declares the concrete model behind IModel_CAT and IModelRuntime_CAT, with its state and the
 * private steps its checks are built from. The model holds a list of scenarios and points to one
 * of them as active; settings are answered from that one, while identity, layer and grid batch are
 * the model's own members. Check picks one of nine checks by the analysis type, and these combine
 * the small check_ helpers into one answer. The implementation is spread over several source
 * files, so a member changed here may be in use in more than one of them.
 */
#pragma once

#include "core/metrics/parameter_metric.h"
#include "core/model/model_cat.h"
#include "core/services/status.h"
#include "core/services/text_catalogue.h"

namespace qtr {

class IMetrics;
class IOptions;
class INumerics;
class IStrings;
class ITables;

// The categorical model. The checks and preparation steps are public so that the engines
// and the tests can run one analysis type's check on its own.
class CModel_CAT : public IModelRuntime_CAT {
public:
    explicit CModel_CAT(enumModelType type);
    ~CModel_CAT() override;

    int get_ID() override { return m_ID; }
    std::wstring get_Name() override { return m_Name; }
    std::wstring get_Version() override;
    std::wstring get_Description() override { return m_Description; }
    bool Check() override;
    bool Prepare(std::shared_ptr<ILayer_INT32> layer) override;
    // Gives up the model's share of the layer; the layer itself lives on while others hold it.
    void CleanUp() override { m_Layer.reset(); }
    void set_ID(int id) override;
    void set_Name(std::wstring name) override;
    void set_Description(std::wstring description) override;
    enumModelType GetModelType() override { return m_ModelType; }
    enumAnalysisType get_AnalysisType() override;
    void set_AnalysisType(enumAnalysisType type) override;
    bool SetModified(bool modified) override;
    bool IsModified() override { return m_Modified; }
    std::map<int, std::wstring> get_ClassMAP() override;
    std::map<int, std::wstring> get_MetricMAP(int level) override;

    int SetMetricStatus(int id, bool status) override;
    int SetOptionStatus(int id, bool status) override;
    int SetIntegerProperty(int id, int value) override;
    int SetDoubleProperty(int id, double value) override;
    int SetStringProperty(int id, std::wstring value) override;
    int GetMetricStatus(int id, bool& status) override;
    int GetOptionStatus(int id, bool& status) override;
    int GetIntegerProperty(int id, int& value) override;
    int GetDoubleProperty(int id, double& value) override;
    int GetStringProperty(int id, std::wstring& value) override;
    void set_MetricStatus(int id, bool status) override;
    void set_OptionStatus(int id, bool status) override;
    void set_IntegerProperty(int id, int value) override;
    void set_DoubleProperty(int id, double value) override;
    void set_StringProperty(int id, std::wstring value) override;
    bool get_MetricStatus(int id, int unused) override;
    bool get_OptionStatus(int id, int unused) override;
    int get_IntegerProperty(int id, int unused) override;
    double get_DoubleProperty(int id, int unused) override;
    std::wstring get_StringProperty(int id, int unused) override;

    bool IsNNERequested() override;
    bool IsProxRequested() override;
    bool IsGyrateRequested() override;
    bool IsSimRequested(bool patch, bool cls, bool land) override;
    bool IsEdgeRequested(bool patch, bool cls, bool land) override;
    bool IsCoreRequested(bool patch, bool cls, bool land) override;
    int get_MetricCount(int level, bool output) override;

    bool set_LayerLND(std::shared_ptr<ILayer_INT32> layer, bool reload) override;
    bool get_LayerLND(std::shared_ptr<ILayer_INT32>& layer) override;
    std::shared_ptr<IGrd_Batch> get_GrdBatch() override;

    ITable_EdgeDepth* EdgeDepth(int unused) override;
    int SetEdgeDepth_Current(int kind) override;
    ITable_EdgeContrast* EdgeContrast() override;
    ITable_Similarity* Similarity() override;
    ITable_Resistance* Resistance() override;
    ITable_SourceProbability* SourceProbability() override;
    std::shared_ptr<ITable_ClassDescriptors> const& ClassDescriptors() override;
    int SetTablePath(int, std::wstring) override { return STATUS_FAILED; }
    int GetTablePath(int, std::wstring&) override { return STATUS_FAILED; }

    int GetLimitsOfIntegerProperty(int id, int& lower, int& upper) override;
    int GetLimitsOfDoubleProperty(int id, double& lower, double& upper) override;
    int ValidateIntegerProperty(int id, int value, bool& valid) override;
    int ValidateDoubleProperty(int id, double value, bool& valid) override;

    std::shared_ptr<IScenario> get_ActiveScenario() override { return m_ActiveScenario; }
    // Returns a copy of the list whose elements are shared: adding to the copy leaves the model
    // alone, while a change to a scenario in it reaches the model.
    std::vector<std::shared_ptr<IScenario>> get_Scenarios() override { return m_Scenarios; }
    void set_ActiveScenario(int index) override;
    void set_ActiveScenario(std::wstring name) override;
    bool Changed() const override { return m_Changed; }

    bool MustCompute(int metric) const override;
    bool MustOutput(int metric) const override;

    // One check per analysis type; each starts from the given answer and can only keep
    // or clear it.
    bool CheckNSTD(bool ok);
    bool CheckXMWA(bool ok);
    bool CheckXUPT(bool ok);
    bool CheckXUNI(bool ok);
    bool CheckPUPP(bool ok);
    bool CheckRWOV(bool ok);
    bool CheckRNOV(bool ok);
    bool CheckUNIK(bool ok);
    bool CheckXMWK(bool ok);

    // Level switches against the metric selection: types 1 and 3 to 9, and type 2.
    bool PrepareSTD(const std::wstring& name);
    bool PrepareMWA(const std::wstring& name);

private:
    // The arguments are option identifiers, not states. Passes when at least one of the levels is
    // switched on and no level that is on lacks a metric to output.
    bool check_Levels(int patch_option, int class_option, int land_option);
    // Fails for one combination: AUTO_SAVE_RESULTS on and OUTPUT_FOLDER_PATH empty.
    bool check_AutoSave();
    bool check_SingleGrid();
    bool check_NeighbourRule();
    bool check_Needs();
    // For the types that work on cells: this one option must be on, whereas check_Levels accepts
    // any one of several.
    bool check_Cell(int cell_option);
    // True when the level is off or outputs a metric; otherwise false after logging
    // `complaint`.
    bool outputs_Metrics(bool level_on, enumMetricLevel level, enumCatalogueText complaint);
    // The class and landscape levels' share of the preparation.
    bool prepare_ClassAndLand(bool class_on, bool land_on);

    int m_ID = 0;
    // Chooses the model when a file holds several, and decides which stored model a save replaces.
    std::wstring m_Name = L"default";
    std::wstring m_Description;
    bool m_Changed = false;
    // Stored by SetModified; the identity setters leave it alone and report to the change tracker.
    bool m_Modified = false;
    // Given to the constructor; the class offers no setter for it.
    enumModelType m_ModelType;
    // Copy of the active scenario's ANALYSIS_TYPE, brought up to date by get_AnalysisType. After a
    // scenario switch it is stale until that call, so read the type through the getter.
    enumAnalysisType m_AnalysisType = ANALYSIS_NSTD;
    // Null until a layer is set, and again after CleanUp.
    std::shared_ptr<ILayer_INT32> m_Layer;
    // Null until the first get_GrdBatch, so go through that method instead of reading the member.
    std::shared_ptr<IGrd_Batch> m_Batch;
    // Points to an element of m_Scenarios and is set from construction on; the forwarding methods
    // rely on it.
    std::shared_ptr<IScenario> m_ActiveScenario;
    // Starts with the one scenario made by the constructor; set_ActiveScenario takes positions in
    // this list.
    std::vector<std::shared_ptr<IScenario>> m_Scenarios;
};

} // namespace qtr
