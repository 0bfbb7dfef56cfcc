#pragma once

#include <memory>
#include <string>

namespace qtr {

// The fields of a layer description in field order, written once: the interface, the
// stored members and the copies all expand this list.
//   TEXT(name)                  a wide text, empty by default
//   NUMBER(type, name, default) a number or flag of fixed type
//   VALUE(name, default)        a cell value of the description's type T
#define QTR_LAYER_INFO_FIELDS(TEXT, NUMBER, VALUE)                                                 \
    TEXT(NameEXTERNAL)                                                                             \
    TEXT(NameINTERNAL)                                                                             \
    TEXT(NameCPF)                                                                                  \
    TEXT(FileORG)                                                                                  \
    TEXT(FileEXT)                                                                                  \
    TEXT(IOInfo)                                                                                   \
    TEXT(Description)                                                                              \
    TEXT(DriverLib)                                                                                \
    TEXT(DriverName)                                                                               \
    TEXT(DriverID)                                                                                 \
    NUMBER(double, XLL, -1.0)                                                                      \
    NUMBER(double, YLL, -1.0)                                                                      \
    NUMBER(double, XUR, -1.0)                                                                      \
    NUMBER(double, YUR, -1.0)                                                                      \
    NUMBER(double, CellSize, -1.0)                                                                 \
    NUMBER(int, RowCount, -1)                                                                      \
    NUMBER(int, ColCount, -1)                                                                      \
    NUMBER(int, Band, 1)                                                                           \
    NUMBER(int, BandCount, 1)                                                                      \
    NUMBER(bool, AllowClassZero, true)                                                             \
    VALUE(NoDataValue, 9999)                                                                       \
    VALUE(BackgroundValue, 999)

// Metadata of one raster dataset: origin, driver, georeferencing, size, band and the
// special values. T is int for class and patch-id rasters, float for float surfaces.
// The value -1 in corners, cell size, rows and columns means "not set yet".
template <class T> class ILayer_INFO {
public:
#define QTR_TEXT(name) virtual wchar_t const* get_##name() const = 0;
#define QTR_NUMBER(type, name, init) virtual type get_##name() const = 0;
#define QTR_VALUE(name, init) virtual T get_##name() const = 0;
    QTR_LAYER_INFO_FIELDS(QTR_TEXT, QTR_NUMBER, QTR_VALUE)
#undef QTR_TEXT
#undef QTR_NUMBER
#undef QTR_VALUE

#define QTR_TEXT(name) virtual void set_##name(wchar_t const* v) = 0;
#define QTR_NUMBER(type, name, init) virtual void set_##name(type v) = 0;
#define QTR_VALUE(name, init) virtual void set_##name(T v) = 0;
    QTR_LAYER_INFO_FIELDS(QTR_TEXT, QTR_NUMBER, QTR_VALUE)
#undef QTR_TEXT
#undef QTR_NUMBER
#undef QTR_VALUE

    // New descriptions with every field but the external name; the caller owns them.
    // Float to int truncates toward zero and throws boost's overflow errors out of range.
    virtual ILayer_INFO<int>* get_CloneINT32() const = 0;
    virtual ILayer_INFO<float>* get_CloneFLT32() const = 0;

    virtual ~ILayer_INFO() = default;
};

template <class T> class CLayer_INFO : public ILayer_INFO<T> {
public:
    CLayer_INFO(std::wstring driver_id, std::wstring driver_name,
                std::wstring driver_lib = L"built-in");

#define QTR_TEXT(name)                                                                             \
    wchar_t const* get_##name() const override {                                                   \
        return name.c_str();                                                                       \
    }                                                                                              \
    void set_##name(wchar_t const* v) override {                                                   \
        name = v;                                                                                  \
    }
#define QTR_NUMBER(type, name, init)                                                               \
    type get_##name() const override {                                                             \
        return name;                                                                               \
    }                                                                                              \
    void set_##name(type v) override {                                                             \
        name = v;                                                                                  \
    }
#define QTR_VALUE(name, init)                                                                      \
    T get_##name() const override {                                                                \
        return name;                                                                               \
    }                                                                                              \
    void set_##name(T v) override {                                                                \
        name = v;                                                                                  \
    }
    QTR_LAYER_INFO_FIELDS(QTR_TEXT, QTR_NUMBER, QTR_VALUE)
#undef QTR_TEXT
#undef QTR_NUMBER
#undef QTR_VALUE

    ILayer_INFO<int>* get_CloneINT32() const override;
    ILayer_INFO<float>* get_CloneFLT32() const override;

private:
#define QTR_TEXT(name) std::wstring name;
#define QTR_NUMBER(type, name, init) type name = init;
#define QTR_VALUE(name, init) T name = static_cast<T>(init);
    QTR_LAYER_INFO_FIELDS(QTR_TEXT, QTR_NUMBER, QTR_VALUE)
#undef QTR_TEXT
#undef QTR_NUMBER
#undef QTR_VALUE
};

extern template class CLayer_INFO<int>;
extern template class CLayer_INFO<float>;

using ILayerInfoINT32 = ILayer_INFO<int>;
using ILayerInfoFLT32 = ILayer_INFO<float>;

// A new description of kind CResult from `source` (every field but the external name),
// or a default one when `source` is null. The caller owns the result.
template <class IResult, class ISource, class CResult> IResult* Mk_LayerInfo(ISource const* source);

// A new integer description: the default one for an empty source, otherwise a copy of
// every field of the source, the external name only when `drop_external` is false.
std::shared_ptr<ILayer_INFO<int>> Mk_LayerInfoINT32(std::shared_ptr<ILayer_INFO<int>> source,
                                                    bool drop_external);

} // namespace qtr
