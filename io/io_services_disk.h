#pragma once

#include "core/services/io_services.h"
#include "io/input_pallette.h"
#include "io/iodrv.h"

#include <memory>
#include <string>

namespace qtr {

// Loads and saves layers through the driver their description names (by DriverID),
// makes layers and unique file names, and keeps input palettes of its own registry.
class CIO_ServicesDISK : public IIO_Services {
public:
    CIO_ServicesDISK();

    std::wstring Mk_UniqueFileName(std::wstring const& location,
                                   std::wstring const& pattern) override;
    std::shared_ptr<ILayer_INT32> Load_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) override;
    // 1 saved, 10 not saved; an empty name means the description's NameEXTERNAL.
    std::int32_t Save_LayerINT32(std::shared_ptr<ILayer_INT32> layer,
                                 std::wstring const& file_name) override;
    bool Saves_RowsInTurn(std::wstring const& driver_id) override;
    std::int32_t Save_LayerFLT32(std::shared_ptr<ILayer_FLT32> layer,
                                 std::wstring const& file_name) override;
    std::shared_ptr<ILayer_INT32> Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) override;
    std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<int>> info) override;
    // A float layer with the geometry of the integer dataset; its FileORG names that
    // dataset, so GDAL saves take its georeferencing.
    std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(ILayer_INFO<int> const* info) override;
    std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) override;
    std::shared_ptr<qtr_io::IInputPallette_INT32> Get_InputPalletteINT32() override;
    std::shared_ptr<qtr_io::IInputPallette_FLT32> Get_InputPalletteFLT32() override;

    void Fill_InputPallette(std::shared_ptr<qtr_io::IInputPallette_INT32> pallette);
    void Fill_InputPallette(std::shared_ptr<qtr_io::IInputPallette_FLT32> pallette);

private:
    std::shared_ptr<qtr_io::IIODrv_Registry> m_DriverRegistry;
    std::shared_ptr<qtr_io::IInputPallette_INT32> m_PalletteINT32;
    std::shared_ptr<qtr_io::IInputPallette_FLT32> m_PalletteFLT32;
};

std::shared_ptr<IIO_Services> Mk_IOServicesDISK();

} // namespace qtr
