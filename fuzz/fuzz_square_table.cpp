// Square table files (".qsq") read into every square table kind over a fixed landscape,
// so that the class lists are matched and the values checked by each kind's rules. The
// input may carry its own descriptor file in front (see split_TableInput).
#include "fuzz_support.h"

#include "core/tables/typed_tables.h"

#include <memory>

namespace {

template <class Table>
void load(const std::wstring& path, qtr::ITable_ClassDescriptors* descriptors) {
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
    const auto input = qtr_fuzz::split_TableInput(data, size);
    const auto path = qtr_fuzz::write_Scratch("input.qsq", input.data, input.size);
    auto* descriptors = input.descriptors.get();
    load<qtr::CTable_EdgeContrast>(path, descriptors);
    load<qtr::CTable_EdgeDepthVARIABLE>(path, descriptors);
    load<qtr::CTable_Resistance>(path, descriptors);
    load<qtr::CTable_Similarity>(path, descriptors);
    return 0;
}
