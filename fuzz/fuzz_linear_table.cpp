// Linear table files (".qln") read into the source probability table of a fixed landscape;
// the input may carry its own descriptor file in front (see split_TableInput).
#include "fuzz_support.h"

#include "core/tables/typed_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = qtr_fuzz::split_TableInput(data, size);
    auto* descriptors = input.descriptors.get();
    const auto path = qtr_fuzz::write_Scratch("input.qln", input.data, input.size);
    qtr::CTable_SourceProbability table(descriptors->idx_bgn(), descriptors->idx_end());
    if (table.LoadTXT(path, descriptors) == 1) {
        for (int i = table.idx_bgn(); i < table.idx_end(); ++i)
            table.GetValue(-i, 0);
        table.SaveTXT(qtr_fuzz::scratch_Path("output.qln"), descriptors);
    }
    return 0;
}
