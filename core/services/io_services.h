#pragma once

#include "core/services/forward_decls.h"
#include "core/services/layer_info.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qtr {

class ILayer_INT32;
class ILayer_FLT32;

// Loading, saving and making layers, unique file names and the input palettes. The
// session implements it (forwarding loads and saves) and so do the disk services.
class IIO_Services {
public:
    // A path that does not exist yet: `pattern` (one integer placeholder) formed with
    // 1, 2, ... inside the folder of `location`.
    virtual std::wstring Mk_UniqueFileName(std::wstring const& location,
                                           std::wstring const& pattern) = 0;
    // The loaded layer, or an empty pointer.
    virtual std::shared_ptr<ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) = 0;
    // 1 saved, 10 not saved.
    virtual std::int32_t Save_LayerINT32(std::shared_ptr<ILayer_INT32> layer,
                                         std::wstring const& file_name) = 0;
    virtual std::int32_t Save_LayerFLT32(std::shared_ptr<ILayer_FLT32> layer,
                                         std::wstring const& file_name) = 0;
    // Whether the save of a float layer of this driver reads its rows in turn as it writes
    // them and leaves nothing when a row cannot be read: such a save may start before the
    // rows are filled.
    virtual bool Saves_RowsInTurn(std::wstring const& /*driver_id*/) { return false; }
    // A new empty layer, or an empty pointer.
    virtual std::shared_ptr<ILayer_INT32> Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) = 0;
    // An empty float layer with the geometry of an integer dataset.
    virtual std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<int>> info) = 0;
    virtual std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(ILayer_INFO<int> const* info) = 0;
    virtual std::shared_ptr<ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) = 0;
    virtual std::shared_ptr<qtr_io::IInputPallette_INT32> Get_InputPalletteINT32() = 0;
    virtual std::shared_ptr<qtr_io::IInputPallette_FLT32> Get_InputPalletteFLT32() = 0;
    virtual ~IIO_Services() = default;
};

} // namespace qtr
