// Raw 8-, 16- and 32-bit grids. The first bytes pick the driver and give the description
// (rows, columns, and which background and no-data values), the rest is the file.
#include "fuzz_support.h"

#include "core/session/session.h"
#include "io/iodrv_raw.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::shared_ptr<qtr_io::IIODrv> drivers[3] = {
        (qtr_fuzz::install_Quiet(), std::make_shared<qtr_io::CIODrv_Raw08BIT>()),
        std::make_shared<qtr_io::CIODrv_Raw16BIT>(), std::make_shared<qtr_io::CIODrv_Raw32BIT>()};
    static const std::shared_ptr<qtr::ISession> session = qtr::Mk_Session(nullptr, nullptr);
    qtr_fuzz::Bytes in(data, size);
    auto& driver = drivers[in.take_u8() % 3];
    auto info = driver->Mk_LayerInfoINT32();
    info->set_RowCount(in.take_i8());
    info->set_ColCount(in.take_i8());
    qtr_fuzz::set_Values(*info, in.take_u8());
    info->set_NameEXTERNAL(qtr_fuzz::write_Scratch("input.raw", in.data(), in.size()).c_str());
    if (auto layer = driver->Dataset_Load(info, session))
        qtr_fuzz::walk_Layer(*layer);
    return 0;
}
