// Point table files (".qpt"). A table that loaded and saved must load again from its saved
// file with the same points.
#include "fuzz_support.h"

#include "core/tables/point_table.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtr_fuzz::install_Quiet();
    const auto path = qtr_fuzz::write_Scratch("input.qpt", data, size);
    qtr::CPointTable table;
    if (table.LoadTXT(path) != 1)
        return 0;
    const auto saved = qtr_fuzz::scratch_Path("saved.qpt");
    if (table.SaveTXT(saved) == 1) {
        qtr::CPointTable back;
        bool same = back.LoadTXT(saved) == 1 && back.get_idx_end() == table.get_idx_end();
        for (int i = table.get_idx_bgn(); same && i < table.get_idx_end(); ++i) {
            const auto &a = table.get_Point(i), &b = back.get_Point(i);
            same = a.id == b.id && a.row == b.row && a.col == b.col;
        }
        if (!same) {
            std::fprintf(stderr, "point table saved after a load reads back differently\n");
            std::abort();
        }
    }
    table.remove_duplicates();
    return 0;
}
