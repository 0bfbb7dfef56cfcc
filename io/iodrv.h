#pragma once

#include "core/services/complaint_list.h"
#include "core/services/layer_info.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qtr {
class IUI;
class ISession;
class ILayer_INT32;
class ILayer_FLT32;
} // namespace qtr

namespace qtr_io {

// One raster file format. Drivers are stateless after construction; the identifier and
// the file-type keyword are stored in model and batch files and must never change.
class IIODrv {
public:
    enum enumDatasetType {
        DATASET_DEFAULT = 0,
        DATASET_INT32 = 1,
        DATASET_FLT32 = 2,
    };

    // Keys of get_PropBOOL; every driver answers true for all three.
    enum enumDriverProperty {
        DRVPROP_LOAD = 0,
        DRVPROP_SAVE = 1,
        DRVPROP_SELECT = 2,
    };

    virtual std::wstring ID() const = 0;
    virtual std::wstring Name() const = 0;
    virtual std::wstring FileExt() const = 0;
    virtual std::wstring FileType() const = 0;
    virtual std::wstring Description() const = 0;

    // True when the driver reads that property from the dataset itself.
    virtual bool Auto_ColCount() const = 0;
    virtual bool Auto_RowCount() const = 0;
    virtual bool Auto_Background() const = 0;
    virtual bool Auto_NoData() const = 0;
    virtual bool Auto_CellSize() const = 0;
    virtual bool Has_Bands() const = 0;

    virtual bool get_PropBOOL(enumDriverProperty property) const = 0;
    virtual bool Can_Load(enumDatasetType type) const = 0;
    virtual bool Can_Save(enumDatasetType type) const = 0;

    // The chosen path, empty when the user cancelled.
    virtual std::wstring Dataset_Select(std::shared_ptr<qtr::IUI> ui) = 0;
    // Chooses a file into the description and checks or describes it; always returns
    // the description it was given.
    virtual std::shared_ptr<qtr::ILayer_INFO<int>>
    Dataset_Select(std::shared_ptr<qtr::IUI> ui, std::shared_ptr<qtr::ILayer_INFO<int>> info) = 0;
    // Fills the description from the dataset where the format carries the information.
    virtual std::shared_ptr<qtr::ILayer_INFO<int>>
    Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) = 0;

    virtual bool Dataset_Save(std::shared_ptr<qtr::ILayer_FLT32> layer, enumDatasetType type) = 0;
    // Whether a float layer's save reads its rows in turn, each only as it writes it, and
    // fails, or throws what the layer threw, when a row cannot be read.
    virtual bool Saves_RowsInTurn() const { return false; }
    // An empty file name means the NameEXTERNAL of the layer's description.
    virtual bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                std::wstring const& file_name, enumDatasetType type) = 0;
    // The filled layer, or an empty pointer after logging why.
    virtual std::shared_ptr<qtr::ILayer_INT32>
    Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,
                 std::shared_ptr<qtr::ISession> session) = 0;
    virtual bool Dataset_Save(std::shared_ptr<qtr::ILayer_INT32> layer, enumDatasetType type) = 0;
    virtual bool Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer,
                                std::wstring const& file_name, enumDatasetType type) = 0;

    // New descriptions that carry the driver's identity.
    virtual std::shared_ptr<qtr::ILayer_INFO<int>> Mk_LayerInfoINT32() = 0;
    virtual std::shared_ptr<qtr::ILayer_INFO<float>> Mk_LayerInfoFLT32() = 0;
    // The float clone of an integer description.
    virtual std::shared_ptr<qtr::ILayer_INFO<float>>
    Mk_LayerInfoFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) = 0;
    virtual std::shared_ptr<qtr::ILayer_INFO<float>>
    Mk_LayerInfoFLT32(qtr::ILayer_INFO<int> const* info) = 0;

    virtual ~IIODrv() = default;
};

// The ordered set of drivers, looked up by registration position or by identifier.
class IIODrv_Registry {
public:
    virtual void Drv_Register(std::shared_ptr<IIODrv> driver) = 0;
    virtual void Drv_Unregister(std::wstring const& id) = 0;
    virtual std::uint64_t Drv_Count() const = 0;
    // Empty for a position out of range or an identifier not registered (exact match).
    virtual std::shared_ptr<IIODrv> Drv_Get(std::int32_t position) const = 0;
    virtual std::shared_ptr<IIODrv> Drv_Get(std::wstring const& id) const = 0;
    virtual ~IIODrv_Registry() = default;
};

class CIODrv_Registry : public IIODrv_Registry {
public:
    CIODrv_Registry();

    void Drv_Register(std::shared_ptr<IIODrv> driver) override;
    void Drv_Unregister(std::wstring const& id) override;
    std::uint64_t Drv_Count() const override;
    std::shared_ptr<IIODrv> Drv_Get(std::int32_t position) const override;
    std::shared_ptr<IIODrv> Drv_Get(std::wstring const& id) const override;

private:
    std::map<std::wstring, std::shared_ptr<IIODrv>> m_ByID;
    std::map<std::int32_t, std::shared_ptr<IIODrv>> m_ByPosition;
};

// A registry holding the ten built-in drivers: ASCII, raw 8/16/32-bit, GeoTIFF, BT,
// EHdr, Erdas Imagine, PCRaster, SAGA, at positions 0 to 9.
std::shared_ptr<IIODrv_Registry> Mk_IODrv_Registry();

} // namespace qtr_io
