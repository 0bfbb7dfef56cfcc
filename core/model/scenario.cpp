/*
 * Builds a scenario by creating its parameter sets and wiring them together, and forwards metric
 * counts to the metric set.
 */
#include "core/model/scenario.h"

#include "core/metrics/metrics.h"
#include "core/model/model_tables.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/string_params.h"

namespace qtr {

CScenario::CScenario(std::wstring name) : m_Name(std::move(name)) {
    m_Strings = Mk_Strings();
    m_Metrics = Mk_Metrics();
    m_Options = Mk_Options();
    m_Numerics = Mk_Numerics();
    // Has to come last: it receives the options, numerics and strings, which would still be null
    // pointers before the lines above.
    m_Tables = Mk_Tables(m_Options, m_Numerics, m_Strings);
}

int CScenario::get_MetricCount(int level, bool output) {
    return m_Metrics->get_MetricCount(level, output);
}

std::shared_ptr<IScenario> Mk_Scenario(std::wstring name) {
    return std::make_shared<CScenario>(std::move(name));
}

} // namespace qtr
