// Square table files (".qsq") read into every square table kind over a fixed landscape,
// so that the class lists are matched and the values checked by each kind's rules. The
// input may carry its own descriptor file in front (see split_TableInput).
#include "fuzz_support.h"

#include "core/tables/typed_tables.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// With `roundTrip`, a table that loaded and saved must load again as the same table.
template <class Table>
void load(const std::wstring& path, qtr::ITable_ClassDescriptors* descriptors, bool roundTrip) {
    Table table(descriptors->idx_bgn(), descriptors->idx_end());
    if (table.LoadTXT(path, descriptors) != 1)
        return;
    double percent = 0, count = 0;
    table.get_ChangeSTATS(percent, count, true);
    const auto saved = qtr_fuzz::scratch_Path("saved.qsq");
    if (table.SaveTXT(saved, descriptors) != 1 || !roundTrip)
        return;
    Table back(descriptors->idx_bgn(), descriptors->idx_end());
    bool same = back.LoadTXT(saved, descriptors) == 1;
    for (int i = table.idx_bgn(); same && i < table.idx_end(); ++i)
        for (int j = table.idx_bgn(); same && j < table.idx_end(); ++j)
            same = qtr_fuzz::same_Written(table.GetValue(i, -j), back.GetValue(-i, j));
    if (!same) {
        std::fprintf(stderr, "square table saved after a load reads back differently\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = qtr_fuzz::split_TableInput(data, size);
    const auto path = qtr_fuzz::write_Scratch("input.qsq", input.data, input.size);
    auto* descriptors = input.descriptors.get();
    // Descriptor names from the input may hold blanks, which a literal class list cannot.
    const bool roundTrip = descriptors == qtr_fuzz::fixed_Landscape().descriptors.get();
    load<qtr::CTable_EdgeContrast>(path, descriptors, roundTrip);
    load<qtr::CTable_EdgeDepthVARIABLE>(path, descriptors, false);
    load<qtr::CTable_Resistance>(path, descriptors, false);
    load<qtr::CTable_Similarity>(path, descriptors, roundTrip);
    return 0;
}
