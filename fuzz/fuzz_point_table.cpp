// Point table files (".qpt").
#include "fuzz_support.h"

#include "core/tables/point_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtr_fuzz::install_Quiet();
    const auto path = qtr_fuzz::write_Scratch("input.qpt", data, size);
    qtr::CPointTable table;
    if (table.LoadTXT(path) == 1) {
        table.remove_duplicates();
        for (int i = table.get_idx_bgn(); i < table.get_idx_end(); ++i)
            table.get_Point(i);
        table.SaveTXT(qtr_fuzz::scratch_Path("output.qpt"));
    }
    return 0;
}
