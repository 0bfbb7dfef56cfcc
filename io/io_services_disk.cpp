#include "io/io_services_disk.h"

#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/session.h"
#include "core/services/status.h"
#include "core/services/unique_file_name.h"
#include "io/iodrv_util.h"

namespace qtr {

namespace {

void log_no_driver() {
    qtr::log_Add(SEV_ERROR, L"IO driver failure (not found).");
}

// Saves with the driver the layer's description names, under `file_name` or else the
// description's external name.
template <class Layer>
std::int32_t save_Layer(qtr_io::IIODrv_Registry const& registry,
                        std::shared_ptr<Layer> const& layer, std::wstring const& file_name) {
    auto info = layer->get_LayerINFO();
    auto driver = registry.Drv_Get(std::wstring(info->get_DriverID()));
    if (!driver) {
        log_no_driver();
        return STATUS_FAILED;
    }
    std::wstring target = file_name.empty() ? std::wstring(info->get_NameEXTERNAL()) : file_name;
    return driver->Dataset_SaveAs(layer, target, qtr_io::IIODrv::DATASET_DEFAULT) ? STATUS_OK
                                                                                  : STATUS_FAILED;
}

} // namespace

CIO_ServicesDISK::CIO_ServicesDISK() : m_DriverRegistry(qtr_io::Mk_IODrv_Registry()) {}

std::wstring CIO_ServicesDISK::Mk_UniqueFileName(std::wstring const& location,
                                                 std::wstring const& pattern) {
    return unique_file_name(location, pattern);
}

std::shared_ptr<ILayer_INT32>
CIO_ServicesDISK::Load_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    auto driver = m_DriverRegistry->Drv_Get(std::wstring(info->get_DriverID()));
    if (!driver) {
        log_no_driver();
        return nullptr;
    }
    return driver->Dataset_Load(info, get_Session());
}

std::int32_t CIO_ServicesDISK::Save_LayerINT32(std::shared_ptr<ILayer_INT32> layer,
                                               std::wstring const& file_name) {
    return save_Layer(*m_DriverRegistry, layer, file_name);
}

std::int32_t CIO_ServicesDISK::Save_LayerFLT32(std::shared_ptr<ILayer_FLT32> layer,
                                               std::wstring const& file_name) {
    return save_Layer(*m_DriverRegistry, layer, file_name);
}

std::shared_ptr<ILayer_INT32>
CIO_ServicesDISK::Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return qtr::Mk_LayerINT32(info);
}

std::shared_ptr<ILayer_FLT32>
CIO_ServicesDISK::Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return Mk_LayerFLT32(static_cast<ILayer_INFO<int> const*>(info.get()));
}

std::shared_ptr<ILayer_FLT32> CIO_ServicesDISK::Mk_LayerFLT32(ILayer_INFO<int> const* info) {
    auto driver = m_DriverRegistry->Drv_Get(std::wstring(info->get_DriverID()));
    std::shared_ptr<ILayer_INFO<float>> flt =
        driver ? driver->Mk_LayerInfoFLT32(info)
               : std::shared_ptr<ILayer_INFO<float>>(info->get_CloneFLT32());
    flt->set_FileORG(info->get_NameEXTERNAL());
    return Mk_LayerFLT32(flt);
}

std::shared_ptr<ILayer_FLT32>
CIO_ServicesDISK::Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) {
    return qtr::Mk_LayerFLT32(info);
}

std::shared_ptr<qtr_io::IInputPallette_INT32> CIO_ServicesDISK::Get_InputPalletteINT32() {
    if (!m_PalletteINT32) {
        m_PalletteINT32 = qtr_io::Mk_InputPallette_INT32();
        Fill_InputPallette(m_PalletteINT32);
    }
    return m_PalletteINT32;
}

std::shared_ptr<qtr_io::IInputPallette_FLT32> CIO_ServicesDISK::Get_InputPalletteFLT32() {
    if (!m_PalletteFLT32) {
        m_PalletteFLT32 = qtr_io::Mk_InputPallette_FLT32();
        Fill_InputPallette(m_PalletteFLT32);
    }
    return m_PalletteFLT32;
}

void CIO_ServicesDISK::Fill_InputPallette(std::shared_ptr<qtr_io::IInputPallette_INT32> pallette) {
    qtr_io::Fill_InputPallette(*m_DriverRegistry, *pallette);
}

void CIO_ServicesDISK::Fill_InputPallette(std::shared_ptr<qtr_io::IInputPallette_FLT32> pallette) {
    qtr_io::Fill_InputPallette(*m_DriverRegistry, *pallette);
}

std::shared_ptr<IIO_Services> Mk_IOServicesDISK() {
    return std::make_shared<CIO_ServicesDISK>();
}

} // namespace qtr
