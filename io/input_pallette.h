#pragma once

#include "io/iodrv.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qtr_io {

// One driver offered for a dataset choice, with a description the driver made.
struct InputPallette_ItemINT32 {
    std::wstring m_Label;
    std::shared_ptr<IIODrv> m_Driver;
    std::shared_ptr<qtr::ILayer_INFO<int>> m_LayerINFO;
    std::shared_ptr<qtr::ILayer_INT32> m_Layer;
};

struct InputPallette_ItemFLT32 {
    std::wstring m_Label;
    std::shared_ptr<IIODrv> m_Driver;
    std::shared_ptr<qtr::ILayer_INFO<float>> m_LayerINFO;
    std::shared_ptr<qtr::ILayer_FLT32> m_Layer;
};

// The drivers a dataset dialog offers, in the order added, and the one chosen last.
// The selection is whatever was set last; it is not checked against the entries.
template <class Item> class IInputPallette {
public:
    virtual void Set_SelectionIDX(std::int32_t index) = 0;
    virtual std::int32_t Get_SelectionIDX() = 0;
    // A new entry with a fresh description from the driver.
    virtual void Add(std::shared_ptr<IIODrv> driver) = 0;
    virtual std::uint64_t idx_bgn() const = 0;
    virtual std::uint64_t idx_end() const = 0;
    // Empty when no entry has the index.
    virtual std::shared_ptr<Item> operator[](std::uint64_t index) = 0;
    virtual std::shared_ptr<Item> Get_SelectedItem() = 0;
    virtual ~IInputPallette() = default;
};

class IInputPallette_INT32 : public IInputPallette<InputPallette_ItemINT32> {};
class IInputPallette_FLT32 : public IInputPallette<InputPallette_ItemFLT32> {};

template <class Interface, class ItemPtr> class CInputPallette : public Interface {
public:
    void Set_SelectionIDX(std::int32_t index) override { m_SelectionIDX = index; }
    std::int32_t Get_SelectionIDX() override { return m_SelectionIDX; }
    void Add(std::shared_ptr<IIODrv> driver) override;
    std::uint64_t idx_bgn() const override { return 0; }
    std::uint64_t idx_end() const override { return static_cast<std::uint64_t>(m_ItemCount); }
    ItemPtr operator[](std::uint64_t index) override {
        auto it = m_Items.find(static_cast<std::int32_t>(index));
        return it == m_Items.end() ? nullptr : it->second;
    }
    ItemPtr Get_SelectedItem() override {
        return (*this)[static_cast<std::uint64_t>(static_cast<std::int64_t>(Get_SelectionIDX()))];
    }

private:
    std::int32_t m_SelectionIDX = -1;
    std::int32_t m_ItemCount = 0;
    std::map<std::int32_t, ItemPtr> m_Items;
};

using CInputPallette_INT32 =
    CInputPallette<IInputPallette_INT32, std::shared_ptr<InputPallette_ItemINT32>>;
using CInputPallette_FLT32 =
    CInputPallette<IInputPallette_FLT32, std::shared_ptr<InputPallette_ItemFLT32>>;

extern template class CInputPallette<IInputPallette_INT32,
                                     std::shared_ptr<InputPallette_ItemINT32>>;
extern template class CInputPallette<IInputPallette_FLT32,
                                     std::shared_ptr<InputPallette_ItemFLT32>>;

std::shared_ptr<IInputPallette_INT32> Mk_InputPallette_INT32();
std::shared_ptr<IInputPallette_FLT32> Mk_InputPallette_FLT32();

// Adds every driver of the registry, in registry order.
void Fill_InputPallette(IIODrv_Registry const& registry, IInputPallette_INT32& pallette);
void Fill_InputPallette(IIODrv_Registry const& registry, IInputPallette_FLT32& pallette);

} // namespace qtr_io
