#include "core/session/session.h"

#include "core/model/model_cat.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/unique_file_name.h"
#include "core/session/batch_liner.h"
#include "core/session/engine_builders.h"
#include "io/input_pallette.h"
#include "io/iodrv.h"

#include <utility>

namespace qtr {

CSession::CSession(std::shared_ptr<IUI> ui, std::shared_ptr<IIO_Services> services)
    : m_UI(std::move(ui)), m_RunID(0), m_IOServices(std::move(services)) {
    m_DriverRegistry = qtr_io::Mk_IODrv_Registry();
    register_Builders(m_Builders);
}

CSession::~CSession() = default;

void CSession::set_Property(enumSessionProperty key, std::wstring const& value) {
    m_Properties[key] = value;
}

std::wstring CSession::get_Property(enumSessionProperty key) {
    auto const found = m_Properties.find(key);
    return found != m_Properties.end() ? found->second : std::wstring();
}

std::wstring CSession::Mk_UniqueFileName(std::wstring const& location,
                                         std::wstring const& pattern) {
    return unique_file_name(location, pattern);
}

std::shared_ptr<ILayer_INT32> CSession::Load_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return m_IOServices ? m_IOServices->Load_LayerINT32(std::move(info)) : nullptr;
}

std::int32_t CSession::Save_LayerINT32(std::shared_ptr<ILayer_INT32> layer,
                                       std::wstring const& file_name) {
    return m_IOServices ? m_IOServices->Save_LayerINT32(std::move(layer), file_name) : 10;
}

bool CSession::Saves_RowsInTurn(std::wstring const& driver_id) {
    return m_IOServices && m_IOServices->Saves_RowsInTurn(driver_id);
}

std::int32_t CSession::Save_LayerFLT32(std::shared_ptr<ILayer_FLT32> layer,
                                       std::wstring const& file_name) {
    return m_IOServices ? m_IOServices->Save_LayerFLT32(std::move(layer), file_name) : 10;
}

std::shared_ptr<ILayer_INT32> CSession::Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return qtr::Mk_LayerINT32(std::move(info));
}

std::shared_ptr<ILayer_FLT32> CSession::Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return Mk_LayerFLT32(static_cast<ILayer_INFO<int> const*>(info.get()));
}

std::shared_ptr<ILayer_FLT32> CSession::Mk_LayerFLT32(ILayer_INFO<int> const* info) {
    return m_IOServices ? m_IOServices->Mk_LayerFLT32(info) : nullptr;
}

std::shared_ptr<ILayer_FLT32> CSession::Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) {
    return qtr::Mk_LayerFLT32(std::move(info));
}

// Built once and kept, so that a selection one caller makes stays visible to the next.
std::shared_ptr<qtr_io::IInputPallette_INT32> CSession::Get_InputPalletteINT32() {
    if (!m_PalletteINT32) {
        auto pallette = qtr_io::Mk_InputPallette_INT32();
        qtr_io::Fill_InputPallette(*m_DriverRegistry, *pallette);
        m_PalletteINT32 = pallette;
    }
    return m_PalletteINT32;
}

std::shared_ptr<qtr_io::IInputPallette_FLT32> CSession::Get_InputPalletteFLT32() {
    if (!m_PalletteFLT32) {
        auto pallette = qtr_io::Mk_InputPallette_FLT32();
        qtr_io::Fill_InputPallette(*m_DriverRegistry, *pallette);
        m_PalletteFLT32 = pallette;
    }
    return m_PalletteFLT32;
}

std::shared_ptr<ILayer_INFO<int>> CSession::import_Entry(CBatchEntry& entry) {
    return qtr_io::import_Entry(*m_DriverRegistry, entry);
}

std::wstring CSession::export_Entry(std::shared_ptr<ILayer_INFO<int>> info) {
    if (!info)
        return std::wstring();
    return qtr_io::export_Entry(*m_DriverRegistry, *info);
}

// The first builder that takes the active model's analysis type makes the engine.
std::shared_ptr<IQTR_Engine> CSession::mk_Engine() {
    if (m_EngineMaker)
        return m_EngineMaker();
    for (auto const& builder : m_Builders) {
        auto model = get_AM();
        if (!model)
            return nullptr;
        auto engine = builder->mk_Engine(model->get_AnalysisType(), model, m_RunID);
        if (engine)
            return engine;
    }
    return nullptr;
}

std::shared_ptr<ISession> Mk_Session(std::shared_ptr<IUI> ui,
                                     std::shared_ptr<IIO_Services> services) {
    return std::make_shared<CSession>(std::move(ui), std::move(services));
}

} // namespace qtr
