/*
 * Stores raster descriptions and copies them between the int and float kinds. The copies expand
 * the field list of the header, so a field added there is carried over with no change here. Clones
 * go through Mk_LayerInfo, which returns an owning raw pointer, while Mk_LayerInfoINT32 returns a
 * shared one.
 */
#include "core/services/layer_info.h"

#include <boost/numeric/conversion/cast.hpp>

#include <memory>
#include <utility>

namespace qtr {

namespace {

// Int to float is a plain cast, which rounds large values: 16777217 becomes 16777216.
template <class To, class From> To convert_value(From v) {
    return static_cast<To>(v);
}

// Float to int truncates toward zero; out-of-range values raise boost's overflow errors.
template <> int convert_value<int, float>(float v) {
    // 9999.7 becomes 9999, while 3e9 throws.
    return boost::numeric_cast<int>(v);
}

// Every field of `source` into `target`, cell values converted to the target's type.
template <class Target, class Source> void copy_Fields(Target& target, Source const& source) {
    using TValue = decltype(target.get_NoDataValue());
#define QTR_TEXT(name) target.set_##name(source.get_##name());
#define QTR_NUMBER(type, name, init) target.set_##name(source.get_##name());
#define QTR_VALUE(name, init) target.set_##name(convert_value<TValue>(source.get_##name()));
    QTR_LAYER_INFO_FIELDS(QTR_TEXT, QTR_NUMBER, QTR_VALUE)
#undef QTR_TEXT
#undef QTR_NUMBER
#undef QTR_VALUE
}

} // namespace

template <class T>
CLayer_INFO<T>::CLayer_INFO(std::wstring driver_id, std::wstring driver_name,
                            std::wstring driver_lib)
    : DriverLib(std::move(driver_lib)), DriverName(std::move(driver_name)),
      DriverID(std::move(driver_id)) {}

template <class IResult, class ISource, class CResult>
IResult* Mk_LayerInfo(ISource const* source) {
    // The unique_ptr frees the new description if copying throws, as an out-of-range float value
    // does; release() hands it over once nothing more can fail.
    std::unique_ptr<CResult> info(new CResult(L"", L""));
    if (source) {
        copy_Fields(*info, *source);
        // Must follow the copy, which also writes the external name.
        info->set_NameEXTERNAL(L"");
    }
    return info.release();
}

// The template body is visible in this source alone, so a further combination of types needs its
// own instantiation here or it will not link.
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

// These provide the code that the extern template lines in the header promise to other sources.
template class CLayer_INFO<int>;
template class CLayer_INFO<float>;

std::shared_ptr<ILayer_INFO<int>> Mk_LayerInfoINT32(std::shared_ptr<ILayer_INFO<int>> source,
                                                    bool drop_external) {
    auto info = std::make_shared<CLayer_INFO<int>>(L"", L"");
    if (!source)
        return info;
    // Overwrites the driver fields too, including the "built-in" library that the constructor put
    // in by default.
    copy_Fields(*info, *source);
    if (drop_external)
        info->set_NameEXTERNAL(L"");
    return info;
}

} // namespace qtr
