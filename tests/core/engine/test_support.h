#pragma once

#include "core/analysis/adj_matrix.h"
#include "core/engine/batch_sizer.h"
#include "core/metrics/metrics.h"
#include "support/recording_log.h"
#include "support/temp_dir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace qtr_test {

// Metric captions are filled in by the first metric registry, as a model makes one.
inline void use_Catalogue() {
    static auto const catalogue = qtr::Mk_Metrics();
    (void)catalogue;
}

// The machine reports 16 GiB in all and `free_bytes` free while the guard lives.
class FakeMemory {
public:
    explicit FakeMemory(std::uint64_t free_bytes) {
        free_Bytes() = free_bytes;
        qtr::set_MemInfoSource(&report);
    }
    ~FakeMemory() { qtr::set_MemInfoSource(nullptr); }
    FakeMemory(FakeMemory const&) = delete;
    FakeMemory& operator=(FakeMemory const&) = delete;

private:
    static std::uint64_t& free_Bytes() {
        static std::uint64_t bytes = 0;
        return bytes;
    }
    static std::pair<std::uint64_t, std::uint64_t> report() { return {16ull << 30, free_Bytes()}; }
};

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
