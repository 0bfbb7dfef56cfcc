#pragma once

#include "core/analysis/adj_matrix.h"
#include "core/metrics/metrics.h"
#include "support/recording_log.h"
#include "support/temp_dir.h"

#include <memory>
#include <string>
#include <utility>

namespace qtr_test {

// Metric captions are filled in by the first metric registry, as a model makes one.
inline void use_Catalogue() {
    static auto const catalogue = qtr::Mk_Metrics();
    (void)catalogue;
}

class FakeAdjMatrix : public qtr::IAdjMatrix {
public:
    FakeAdjMatrix(int run, std::wstring text) : m_Run(run), m_Text(std::move(text)) {}
    int get_RunID() override { return m_Run; }
    std::wstring get_OutStr() override { return m_Text; }

private:
    int m_Run;
    std::wstring m_Text;
};

} // namespace qtr_test
