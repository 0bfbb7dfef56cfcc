// Model files: the input is the whole SQLite file. Loading never changes the file.
#include "fuzz_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qtr_fuzz::install_Quiet();
    const std::string path = qtr_fuzz::scratch_Dir() + "/input.qtr";
    qtr_fuzz::remove_ModelFile(path);
    qtr_fuzz::write_Scratch("input.qtr", data, size);
    qtr_fuzz::load_Model(path);

    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    if (after.size() != size || (size && std::memcmp(after.data(), data, size) != 0)) {
        std::fprintf(stderr, "loading changed the model file\n");
        std::abort();
    }
    return 0;
}
