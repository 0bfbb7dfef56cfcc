// Linear table files (".qln") read into the source probability table of a fixed landscape;
// the input may carry its own descriptor file in front (see split_TableInput). Over the
// fixed descriptors, a table that loaded and saved must load again as the same table.
#include "fuzz_support.h"

#include "core/tables/typed_tables.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = qtr_fuzz::split_TableInput(data, size);
    auto* descriptors = input.descriptors.get();
    const auto path = qtr_fuzz::write_Scratch("input.qln", input.data, input.size);
    qtr::CTable_SourceProbability table(descriptors->idx_bgn(), descriptors->idx_end());
    if (table.LoadTXT(path, descriptors) != 1)
        return 0;
    const auto saved = qtr_fuzz::scratch_Path("saved.qln");
    // Descriptor names from the input may hold blanks, which a literal class list cannot.
    if (table.SaveTXT(saved, descriptors) != 1 ||
        descriptors != qtr_fuzz::fixed_Landscape().descriptors.get())
        return 0;
    qtr::CTable_SourceProbability back(descriptors->idx_bgn(), descriptors->idx_end());
    bool same = back.LoadTXT(saved, descriptors) == 1;
    for (int i = table.idx_bgn(); same && i < table.idx_end(); ++i)
        same = qtr_fuzz::same_Written(table.GetValue(-i, 0), back.GetValue(i, 0));
    if (!same) {
        std::fprintf(stderr, "linear table saved after a load reads back differently\n");
        std::abort();
    }
    return 0;
}
