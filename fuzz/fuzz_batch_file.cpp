// Whole batch files (".qbt") loaded into a grid batch. The session's line converter is a
// stand-in that makes a description from every parsed line without touching the disk, so
// that the fuzzer's paths are never opened.
#include "fuzz_support.h"

#include "core/model/batch_entry.h"
#include "core/model/grd_batch.h"
#include "core/services/layer_info.h"
#include "core/services/session.h"

namespace {

class CPlainSession : public qtr::ISession, public qtr::IBatchLiner {
public:
    std::shared_ptr<qtr::IUI> Get_UI() override { return nullptr; }
    void reset_RunID(int) override {}
    qtr::IActiveModel* ActiveModel() override { return nullptr; }
    qtr::IIO_Services* IO_Services() override { return nullptr; }
    qtr::IBatchLiner* BatchLiner() override { return this; }
    qtr::IEngineFactory* EngineFactory() override { return nullptr; }
    void set_Property(qtr::enumSessionProperty, std::wstring const&) override {}
    std::wstring get_Property(qtr::enumSessionProperty) override { return L""; }
    void Log(int, std::wstring const&, int) override {}

    // Only the ASCII type is known, as a registry without the other drivers would answer.
    std::shared_ptr<qtr::ILayer_INFO<int>> import_Entry(qtr::CBatchEntry& e) override {
        if (e.m_FileType != L"IDF_ASCII")
            return nullptr;
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(e.m_Path.c_str());
        info->set_CellSize(e.m_CellSize);
        info->set_RowCount(e.m_RowCount);
        info->set_ColCount(e.m_ColCount);
        info->set_BackgroundValue(e.m_Background);
        info->set_Band(e.m_Band);
        if (e.m_NoDataGiven)
            info->set_NoDataValue(e.m_NoData);
        return info;
    }
    std::wstring export_Entry(std::shared_ptr<qtr::ILayer_INFO<int>>) override { return L""; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        qtr_fuzz::install_Quiet();
        qtr::set_Session(std::make_shared<CPlainSession>());
        return true;
    }();
    (void)ready;
    const auto path = qtr_fuzz::write_Scratch("input.qbt", data, size);
    qtr::CGrd_Batch batch;
    batch.load_file(path, false);
    batch.load_file(path, true);
    for (int i = batch.idx_bgn(); i < batch.idx_end(); ++i)
        batch.get_Layer(i)->get_NameEXTERNAL();
    return 0;
}
