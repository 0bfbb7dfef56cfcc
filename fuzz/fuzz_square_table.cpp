// Square table files (".qsq") read into every square table kind over a fixed landscape,
// so that the class lists are matched and the values checked by each kind's rules.
#include "fuzz_support.h"

#include "core/tables/typed_tables.h"

#include <memory>

namespace {

template <class Table> void load(const std::wstring& path) {
    const auto& landscape = qtr_fuzz::fixed_Landscape();
    auto* descriptors = landscape.descriptors.get();
    Table table(descriptors->idx_bgn(), descriptors->idx_end());
    if (table.LoadTXT(path, descriptors) != 1)
        return;
    double percent = 0, count = 0;
    table.get_ChangeSTATS(percent, count, true);
    for (int i = table.idx_bgn(); i < table.idx_end(); ++i)
        for (int j = table.idx_bgn(); j < table.idx_end(); ++j)
            table.GetValue(i, -j);
    table.SaveTXT(qtr_fuzz::scratch_Path("output.qsq"), descriptors);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = qtr_fuzz::write_Scratch("input.qsq", data, size);
    load<qtr::CTable_EdgeContrast>(path);
    load<qtr::CTable_EdgeDepthVARIABLE>(path);
    load<qtr::CTable_Resistance>(path);
    load<qtr::CTable_Similarity>(path);
    return 0;
}
