// Single batch-file lines, decoded as a batch file's lines are, through the line parser.
#include "fuzz_support.h"

#include "core/model/batch_entry.h"
#include "core/services/wide_narrow.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtr_fuzz::install_Quiet();
    const std::wstring line =
        qtr::from_utf8(std::string(reinterpret_cast<const char*>(data), size));
    for (bool flag : {false, true}) {
        qtr::CBatchEntry entry(line.c_str(), flag);
        (void)entry;
    }
    int i = 0;
    double d = 0;
    qtr::parse_batch_int(line, i);
    qtr::parse_batch_real(line, d);
    qtr::is_batch_auto(line);
    return 0;
}
