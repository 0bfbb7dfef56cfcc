// Model files: the input is the whole SQLite file.
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtr_fuzz::install_Quiet();
    const std::string path = qtr_fuzz::scratch_Dir() + "/input.qtr";
    qtr_fuzz::remove_ModelFile(path);
    qtr_fuzz::write_Scratch("input.qtr", data, size);
    qtr_fuzz::load_Model(path);
    return 0;
}
