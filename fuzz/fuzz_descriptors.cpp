// Class-descriptor files (".qcd") read into the descriptor table of a fixed landscape. A
// table that loaded and saved must load again from its saved file as the same table.
#include "fuzz_support.h"

#include "core/tables/table_class_descriptors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool same_Descriptor(qtr::IClassDescriptor* a, qtr::IClassDescriptor* b) {
    if (!a || !b)
        return a == b;
    return a->get_ID() == b->get_ID() && std::wstring(a->get_Name()) == b->get_Name() &&
           a->is_Enabled() == b->is_Enabled() && a->is_Background() == b->is_Background();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& landscape = qtr_fuzz::fixed_Landscape();
    const auto path = qtr_fuzz::write_Scratch("input.qcd", data, size);
    auto census = landscape.layer->get_Census();
    qtr::CTable_ClassDescriptors table(census, landscape.plainInfo.get());
    if (table.LoadTXT(path) != 1)
        return 0;
    // What the analysis asks of a loaded table.
    table.get_EnabledClassCount();
    table.get_BackgroundClasses();
    for (int i = table.idx_bgn(); i < table.idx_end(); ++i)
        table.by_idx(-i);

    // Names are handed out as C strings, so a NUL byte inside one cuts it short on saving;
    // a file holding NUL bytes is not a text file to begin with.
    if (std::memchr(data, 0, size))
        return 0;
    const auto saved = qtr_fuzz::scratch_Path("saved.qcd");
    if (table.SaveTXT(saved) != 1)
        return 0;
    qtr::CTable_ClassDescriptors back(census, landscape.plainInfo.get());
    bool same = back.LoadTXT(saved) == 1;
    for (int i = table.idx_bgn(); same && i < table.idx_end(); ++i)
        same = same_Descriptor(table.by_idx(i).get(), back.by_idx(i).get());
    if (!same) {
        std::fprintf(stderr, "descriptor table saved after a load reads back differently\n");
        std::abort();
    }
    return 0;
}
