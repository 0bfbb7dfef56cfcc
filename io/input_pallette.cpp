/*
 * Builds the driver lists that dataset dialogs choose from, one kind for integer layers and one
 * for float layers. The fill functions walk the registry by position and hand each driver to Add,
 * which pairs it with a new description made by that driver.
 */
#include "io/input_pallette.h"

namespace qtr_io {

namespace {

void fill_item(InputPallette_ItemINT32& item, IIODrv& driver) {
    item.m_LayerINFO = driver.Mk_LayerInfoINT32();
}

void fill_item(InputPallette_ItemFLT32& item, IIODrv& driver) {
    item.m_LayerINFO = driver.Mk_LayerInfoFLT32();
}

} // namespace

template <class Interface, class ItemPtr>
void CInputPallette<Interface, ItemPtr>::Add(std::shared_ptr<IIODrv> driver) {
    auto item = std::make_shared<typename ItemPtr::element_type>();
    item->m_Driver = driver;
    // The item's type selects the fill_item overload, so one template body serves both palettes.
    fill_item(*item, *driver);
    // The old count is the key and grows afterwards, so keys run without gaps from 0: a third
    // driver gets key 2 and idx_end becomes 3.
    m_Items[m_ItemCount] = item;
    ++m_ItemCount;
}

// Add's body is visible only here, and the header declares these instances extern, so other
// sources link against these two.
template class CInputPallette<IInputPallette_INT32, std::shared_ptr<InputPallette_ItemINT32>>;
template class CInputPallette<IInputPallette_FLT32, std::shared_ptr<InputPallette_ItemFLT32>>;

std::shared_ptr<IInputPallette_INT32> Mk_InputPallette_INT32() {
    return std::make_shared<CInputPallette_INT32>();
}

std::shared_ptr<IInputPallette_FLT32> Mk_InputPallette_FLT32() {
    return std::make_shared<CInputPallette_FLT32>();
}

void Fill_InputPallette(IIODrv_Registry const& registry, IInputPallette_INT32& pallette) {
    for (std::uint64_t i = 0; i < registry.Drv_Count(); ++i)
        pallette.Add(registry.Drv_Get(static_cast<std::int32_t>(i)));
}

void Fill_InputPallette(IIODrv_Registry const& registry, IInputPallette_FLT32& pallette) {
    for (std::uint64_t i = 0; i < registry.Drv_Count(); ++i)
        pallette.Add(registry.Drv_Get(static_cast<std::int32_t>(i)));
}

} // namespace qtr_io
