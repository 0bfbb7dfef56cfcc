#include "core/services/layer_info.h"

#include <boost/numeric/conversion/cast.hpp>

#include <memory>
#include <utility>

namespace qtr {

namespace {

template <class To, class From> To convert_value(From v) {
    return static_cast<To>(v);
}

// Float to int truncates toward zero; out-of-range values raise boost's overflow errors.
template <> int convert_value<int, float>(float v) {
    return boost::numeric_cast<int>(v);
}

} // namespace

template <class T>
CLayer_INFO<T>::CLayer_INFO(std::wstring driver_id, std::wstring driver_name,
                            std::wstring driver_lib)
    : DriverName(std::move(driver_name)), DriverLib(std::move(driver_lib)),
      DriverID(std::move(driver_id)) {}

template <class IResult, class ISource, class CResult>
IResult* Mk_LayerInfo(ISource const* source) {
    using TValue = decltype(std::declval<IResult&>().get_NoDataValue());
    std::unique_ptr<CResult> info(new CResult(L"", L""));
    if (source) {
        // Every field but the external name, in field order.
        info->set_NameINTERNAL(source->get_NameINTERNAL());
        info->set_NameCPF(source->get_NameCPF());
        info->set_FileORG(source->get_FileORG());
        info->set_FileEXT(source->get_FileEXT());
        info->set_IOInfo(source->get_IOInfo());
        info->set_Description(source->get_Description());
        info->set_DriverLib(source->get_DriverLib());
        info->set_DriverName(source->get_DriverName());
        info->set_DriverID(source->get_DriverID());
        info->set_XLL(source->get_XLL());
        info->set_YLL(source->get_YLL());
        info->set_XUR(source->get_XUR());
        info->set_YUR(source->get_YUR());
        info->set_CellSize(source->get_CellSize());
        info->set_RowCount(source->get_RowCount());
        info->set_ColCount(source->get_ColCount());
        info->set_Band(source->get_Band());
        info->set_BandCount(source->get_BandCount());
        info->set_AllowClassZero(source->get_AllowClassZero());
        info->set_NoDataValue(convert_value<TValue>(source->get_NoDataValue()));
        info->set_BackgroundValue(convert_value<TValue>(source->get_BackgroundValue()));
    }
    return info.release();
}

template ILayer_INFO<int>*
Mk_LayerInfo<ILayer_INFO<int>, ILayer_INFO<int>, CLayer_INFO<int>>(ILayer_INFO<int> const*);
template ILayer_INFO<float>*
Mk_LayerInfo<ILayer_INFO<float>, ILayer_INFO<int>, CLayer_INFO<float>>(ILayer_INFO<int> const*);
template ILayer_INFO<int>*
Mk_LayerInfo<ILayer_INFO<int>, ILayer_INFO<float>, CLayer_INFO<int>>(ILayer_INFO<float> const*);
template ILayer_INFO<float>*
Mk_LayerInfo<ILayer_INFO<float>, ILayer_INFO<float>, CLayer_INFO<float>>(ILayer_INFO<float> const*);

template <class T> ILayer_INFO<int>* CLayer_INFO<T>::get_CloneINT32() const {
    return Mk_LayerInfo<ILayer_INFO<int>, ILayer_INFO<T>, CLayer_INFO<int>>(this);
}

template <class T> ILayer_INFO<float>* CLayer_INFO<T>::get_CloneFLT32() const {
    return Mk_LayerInfo<ILayer_INFO<float>, ILayer_INFO<T>, CLayer_INFO<float>>(this);
}

template class CLayer_INFO<int>;
template class CLayer_INFO<float>;

std::shared_ptr<ILayer_INFO<int>> Mk_LayerInfoINT32(std::shared_ptr<ILayer_INFO<int>> source,
                                                    bool drop_external) {
    auto info = std::make_shared<CLayer_INFO<int>>(L"", L"");
    if (!source)
        return info;
    if (!drop_external)
        info->set_NameEXTERNAL(source->get_NameEXTERNAL());
    info->set_NameINTERNAL(source->get_NameINTERNAL());
    info->set_NameCPF(source->get_NameCPF());
    info->set_FileORG(source->get_FileORG());
    info->set_FileEXT(source->get_FileEXT());
    info->set_IOInfo(source->get_IOInfo());
    info->set_Description(source->get_Description());
    info->set_DriverLib(source->get_DriverLib());
    info->set_DriverName(source->get_DriverName());
    info->set_DriverID(source->get_DriverID());
    info->set_XLL(source->get_XLL());
    info->set_YLL(source->get_YLL());
    info->set_XUR(source->get_XUR());
    info->set_YUR(source->get_YUR());
    info->set_CellSize(source->get_CellSize());
    info->set_RowCount(source->get_RowCount());
    info->set_ColCount(source->get_ColCount());
    info->set_Band(source->get_Band());
    info->set_BandCount(source->get_BandCount());
    info->set_AllowClassZero(source->get_AllowClassZero());
    info->set_NoDataValue(source->get_NoDataValue());
    info->set_BackgroundValue(source->get_BackgroundValue());
    return info;
}

} // namespace qtr
