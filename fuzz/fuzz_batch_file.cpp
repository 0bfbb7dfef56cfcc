// Whole batch files (".qbt") loaded into a grid batch, saved and loaded again. The
// session converts lines with the system's own batch-line conversion over the ASCII and
// raw drivers only: they take everything from the line and never open the grid, so the
// fuzzer's paths are never touched. A batch that saves without complaint must read back
// as the same grids.
#include "fuzz_support.h"

#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/services/layer_info.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"
#include "core/session/batch_liner.h"
#include "io/iodrv_ascii.h"
#include "io/iodrv_raw.h"

#include <cstdio>
#include <cstdlib>

namespace {

class CDiskFreeSession : public qtr::ISession, public qtr::IBatchLiner {
public:
    CDiskFreeSession() {
        m_registry.Drv_Register(std::make_shared<qtr_io::CIODrv_ASCII>());
        m_registry.Drv_Register(std::make_shared<qtr_io::CIODrv_Raw08BIT>());
        m_registry.Drv_Register(std::make_shared<qtr_io::CIODrv_Raw16BIT>());
        m_registry.Drv_Register(std::make_shared<qtr_io::CIODrv_Raw32BIT>());
    }
    std::shared_ptr<qtr::IUI> Get_UI() override { return nullptr; }
    void reset_RunID(int) override {}
    qtr::IActiveModel* ActiveModel() override { return nullptr; }
    qtr::IIO_Services* IO_Services() override { return nullptr; }
    qtr::IBatchLiner* BatchLiner() override { return this; }
    qtr::IEngineFactory* EngineFactory() override { return nullptr; }
    void set_Property(qtr::enumSessionProperty, std::wstring const&) override {}
    std::wstring get_Property(qtr::enumSessionProperty) override { return L""; }
    void Log(int, std::wstring const&, int) override {}

    std::shared_ptr<qtr::ILayer_INFO<int>> import_Entry(qtr::CBatchEntry& e) override {
        return qtr_io::import_Entry(m_registry, e);
    }
    std::wstring export_Entry(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        return qtr_io::export_Entry(m_registry, *info);
    }

private:
    qtr_io::CIODrv_Registry m_registry;
};

bool same_Grid(qtr::ILayer_INFO<int>& a, qtr::ILayer_INFO<int>& b) {
    return std::wstring(a.get_NameEXTERNAL()) == b.get_NameEXTERNAL() &&
           std::wstring(a.get_DriverID()) == b.get_DriverID() &&
           a.get_RowCount() == b.get_RowCount() && a.get_ColCount() == b.get_ColCount() &&
           a.get_BackgroundValue() == b.get_BackgroundValue() &&
           a.get_NoDataValue() == b.get_NoDataValue() && a.get_Band() == b.get_Band();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        qtr_fuzz::install_Quiet();
        qtr::set_Session(std::make_shared<CDiskFreeSession>());
        return true;
    }();
    (void)ready;
    const auto path = qtr_fuzz::write_Scratch("input.qbt", data, size);
    qtr::CGrd_Batch batch;
    batch.load_file(path, false);
    batch.load_file(path, true);

    const auto saved = qtr_fuzz::scratch_Path("saved.qbt");
    if (batch.save_file(saved) != 1)
        return 0;
    qtr::CGrd_Batch back;
    back.load_file(saved, false);
    bool same = back.idx_end() == batch.idx_end();
    for (int i = batch.idx_bgn(); same && i < batch.idx_end(); ++i)
        same = same_Grid(*batch.get_Layer(i), *back.get_Layer(i));
    if (!same) {
        std::fprintf(stderr, "batch read back differs from the batch saved\n");
        std::abort();
    }
    return 0;
}
