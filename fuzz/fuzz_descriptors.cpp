// Class-descriptor files (".qcd") read into the descriptor table of a fixed landscape.
#include "fuzz_support.h"

#include "core/tables/table_class_descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& landscape = qtr_fuzz::fixed_Landscape();
    const auto path = qtr_fuzz::write_Scratch("input.qcd", data, size);
    qtr::CTable_ClassDescriptors table(landscape.layer->get_Census(), landscape.plainInfo.get());
    if (table.LoadTXT(path) == 1) {
        // What the analysis asks of a loaded table.
        table.get_SortedDescriptors();
        table.get_EnabledClassCount();
        table.get_BackgroundClasses();
        for (int i = table.idx_bgn(); i < table.idx_end(); ++i)
            table.by_idx(-i);
        table.SaveTXT(qtr_fuzz::scratch_Path("output.qcd"));
    }
    return 0;
}
