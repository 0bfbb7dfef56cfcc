/*
 * Implements the model as a thin front over its active scenario: settings, metrics and class
 * tables are looked up in the scenario that m_ActiveScenario points to, so switching it changes
 * what the same calls answer. The identifier, name, description, layer and grid batch belong to
 * the model itself and survive a switch. The setters for the model's identity, the analysis type
 * and the active scenario compare old and new values first and report a real difference to the
 * change tracker. The scenario pointer is used without a null test, which rests on the constructor
 * filling it.
 */
#include "core/model/model_cat_impl.h"

#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_tables.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/services/change_tracker.h"

namespace qtr {

const std::wstring MODEL_VERSION_4_01 = L"4.01";
const std::wstring MODEL_VERSION_4_2 = L"4.2";
// Loading compares a file's version with this text and accepts a match or 4.01. It has to stand
// after the constant it copies, because objects in one source file are initialised in the order of
// their definition.
const std::wstring MODEL_VERSION_CURRENT = MODEL_VERSION_4_2;

namespace {

// Only real changes reach the tracker: reporting "unchanged" would let the windowed
// document mark itself unmodified while other edits are pending.
void tell_if_changed(bool changed) {
    if (changed)
        get_ChangeTracker()->set_Modified(true);
}

} // namespace

// The same scenario object goes into the list and becomes the active one, so the model starts with
// a valid pointer. Its name matters: loading a model file selects the scenario called "default"
// and fills it.
CModel_CAT::CModel_CAT(enumModelType type) : m_ModelType(type) {
    m_ActiveScenario = Mk_Scenario(L"default");
    m_Scenarios.push_back(m_ActiveScenario);
}

CModel_CAT::~CModel_CAT() = default;

std::wstring CModel_CAT::get_Version() {
    return MODEL_VERSION_CURRENT;
}

void CModel_CAT::set_ID(int id) {
    tell_if_changed(id != m_ID);
    m_ID = id;
}

void CModel_CAT::set_Name(std::wstring name) {
    tell_if_changed(name != m_Name);
    m_Name = std::move(name);
}

void CModel_CAT::set_Description(std::wstring description) {
    tell_if_changed(description != m_Description);
    m_Description = std::move(description);
}

// The scenario's numeric is the authority, and the member is a copy refreshed here. The local
// starts from the member, so a lookup that writes nothing leaves the last known type in place.
enumAnalysisType CModel_CAT::get_AnalysisType() {
    int type = m_AnalysisType;
    GetIntegerProperty(ANALYSIS_TYPE, type);
    m_AnalysisType = static_cast<enumAnalysisType>(type);
    return m_AnalysisType;
}

void CModel_CAT::set_AnalysisType(enumAnalysisType type) {
    tell_if_changed(type != m_AnalysisType);
    m_AnalysisType = type;
    // The getter takes its answer from this numeric, so setting the member alone would be undone
    // by the next get_AnalysisType.
    set_IntegerProperty(ANALYSIS_TYPE, type);
}

// Compares before storing: going from false to true answers true, and repeating true answers
// false.
bool CModel_CAT::SetModified(bool modified) {
    const bool changed = modified != m_Modified;
    m_Modified = modified;
    return changed;
}

std::map<int, std::wstring> CModel_CAT::get_MetricMAP(int level) {
    return m_ActiveScenario->Metrics()->get_MetricMAP(level);
}

// The setters by identifier hand the value to the active scenario's holder and return its status
// code; they make no report to the change tracker themselves.
int CModel_CAT::SetMetricStatus(int id, bool status) {
    return m_ActiveScenario->Metrics()->SetStatus(id, status);
}

int CModel_CAT::SetOptionStatus(int id, bool status) {
    return m_ActiveScenario->Options()->SetStatus(id, status);
}

int CModel_CAT::SetIntegerProperty(int id, int value) {
    return m_ActiveScenario->Numerics()->SetValue(id, value);
}

int CModel_CAT::SetDoubleProperty(int id, double value) {
    return m_ActiveScenario->Numerics()->SetValue(id, value);
}

int CModel_CAT::SetStringProperty(int id, std::wstring value) {
    return m_ActiveScenario->Strings()->SetString(id, std::move(value));
}

int CModel_CAT::GetMetricStatus(int id, bool& status) {
    return m_ActiveScenario->Metrics()->GetStatus(id, status);
}

int CModel_CAT::GetOptionStatus(int id, bool& status) {
    return m_ActiveScenario->Options()->GetStatus(id, status);
}

int CModel_CAT::GetIntegerProperty(int id, int& value) {
    return m_ActiveScenario->Numerics()->GetValue(id, value);
}

int CModel_CAT::GetDoubleProperty(int id, double& value) {
    return m_ActiveScenario->Numerics()->GetValue(id, value);
}

int CModel_CAT::GetStringProperty(int id, std::wstring& value) {
    return m_ActiveScenario->Strings()->GetString(id, value);
}

// The lower-case forms go through the interface so that an override takes effect.
void CModel_CAT::set_MetricStatus(int id, bool status) {
    static_cast<IModel_CAT*>(this)->SetMetricStatus(id, status);
}

void CModel_CAT::set_OptionStatus(int id, bool status) {
    static_cast<IModel_CAT*>(this)->SetOptionStatus(id, status);
}

void CModel_CAT::set_IntegerProperty(int id, int value) {
    static_cast<IModel_CAT*>(this)->SetIntegerProperty(id, value);
}

void CModel_CAT::set_DoubleProperty(int id, double value) {
    static_cast<IModel_CAT*>(this)->SetDoubleProperty(id, value);
}

void CModel_CAT::set_StringProperty(int id, std::wstring value) {
    static_cast<IModel_CAT*>(this)->SetStringProperty(id, std::move(value));
}

// The status code is dropped, so the local's starting value is what the caller receives when the
// holder does not write to it. The other lower-case getters work the same way.
bool CModel_CAT::get_MetricStatus(int id, int) {
    bool v = false;
    static_cast<IModel_CAT*>(this)->GetMetricStatus(id, v);
    return v;
}

bool CModel_CAT::get_OptionStatus(int id, int) {
    bool v = false;
    static_cast<IModel_CAT*>(this)->GetOptionStatus(id, v);
    return v;
}

int CModel_CAT::get_IntegerProperty(int id, int) {
    int v = 0;
    static_cast<IModel_CAT*>(this)->GetIntegerProperty(id, v);
    return v;
}

double CModel_CAT::get_DoubleProperty(int id, int) {
    double v = 0.0;
    static_cast<IModel_CAT*>(this)->GetDoubleProperty(id, v);
    return v;
}

std::wstring CModel_CAT::get_StringProperty(int id, int) {
    std::wstring v;
    static_cast<IModel_CAT*>(this)->GetStringProperty(id, v);
    return v;
}

int CModel_CAT::get_MetricCount(int level, bool output) {
    return m_ActiveScenario->Metrics()->get_MetricCount(level, output);
}

// Answers true also when no layer is held, for instance after CleanUp, so the caller has to test
// the pointer.
bool CModel_CAT::get_LayerLND(std::shared_ptr<ILayer_INT32>& layer) {
    layer = m_Layer;
    return true;
}

// The batch is made on demand and then shared, so a change through the returned pointer is a
// change to the model's own list. Check and the file code come through here and use the result
// without a null test.
std::shared_ptr<IGrd_Batch> CModel_CAT::get_GrdBatch() {
    if (!m_Batch)
        m_Batch = Mk_GrdBatch();
    return m_Batch;
}

ITable_EdgeDepth* CModel_CAT::EdgeDepth(int unused) {
    return m_ActiveScenario->Tables()->EdgeDepth(unused);
}

int CModel_CAT::SetEdgeDepth_Current(int kind) {
    return m_ActiveScenario->Tables()->SetEdgeDepth_Current(kind);
}

ITable_EdgeContrast* CModel_CAT::EdgeContrast() {
    return m_ActiveScenario->Tables()->EdgeContrast();
}

ITable_Similarity* CModel_CAT::Similarity() {
    return m_ActiveScenario->Tables()->Similarity();
}

ITable_Resistance* CModel_CAT::Resistance() {
    return m_ActiveScenario->Tables()->Resistance();
}

ITable_SourceProbability* CModel_CAT::SourceProbability() {
    return m_ActiveScenario->Tables()->SourceProbability();
}

// Passes on a reference, not a copy; code that must hold the table across a rebuild has to copy it
// into a shared_ptr of its own.
std::shared_ptr<ITable_ClassDescriptors> const& CModel_CAT::ClassDescriptors() {
    return m_ActiveScenario->Tables()->ClassDescriptors();
}

int CModel_CAT::GetLimitsOfIntegerProperty(int id, int& lower, int& upper) {
    return m_ActiveScenario->Numerics()->GetLimits(id, lower, upper);
}

int CModel_CAT::GetLimitsOfDoubleProperty(int id, double& lower, double& upper) {
    return m_ActiveScenario->Numerics()->GetLimits(id, lower, upper);
}

int CModel_CAT::ValidateIntegerProperty(int id, int value, bool& valid) {
    return m_ActiveScenario->Numerics()->IsValid(id, value, valid);
}

int CModel_CAT::ValidateDoubleProperty(int id, double value, bool& valid) {
    return m_ActiveScenario->Numerics()->IsValid(id, value, valid);
}

void CModel_CAT::set_ActiveScenario(int index) {
    // With two scenarios, indexes 0 and 1 pass, while -1 and 2 leave the active scenario as it is.
    if (index < 0 || index >= static_cast<int>(m_Scenarios.size()))
        return;
    // Pointers are compared, not names, and before the assignment, since afterwards the two would
    // be equal. Selecting the scenario that is already active therefore reports nothing.
    tell_if_changed(m_Scenarios[index] != m_ActiveScenario);
    m_ActiveScenario = m_Scenarios[index];
}

void CModel_CAT::set_ActiveScenario(std::wstring name) {
    // Every match is selected in turn, so with equal names the last one stays active.
    for (int i = 0; i < static_cast<int>(m_Scenarios.size()); ++i)
        if (m_Scenarios[i]->get_Name() == name)
            static_cast<IModel_CAT*>(this)->set_ActiveScenario(i);
}

// The answer is the active scenario's at the moment of the call, so switching scenarios during an
// analysis would change which metrics it computes.
bool CModel_CAT::MustCompute(int metric) const {
    return m_ActiveScenario->Metrics()->MustCompute(metric);
}

bool CModel_CAT::MustOutput(int metric) const {
    return m_ActiveScenario->Metrics()->MustOutput(metric);
}

// The model is handed out as IModel_CAT, so MustCompute and MustOutput are reached after a cast to
// a derived type such as IModelRuntime_CAT.
std::shared_ptr<IModel_CAT> Mk_ModelCAT(enumModelType type) {
    return std::make_shared<CModel_CAT>(type);
}

} // namespace qtr
