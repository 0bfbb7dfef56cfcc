#pragma once

#include <memory>
#include <string>

namespace qtr {

// Metadata of one raster dataset: origin, driver, georeferencing, size, band and the
// special values. T is int for class and patch-id rasters, float for float surfaces.
// The value -1 in corners, cell size, rows and columns means "not set yet".
template <class T> class ILayer_INFO {
public:
    virtual wchar_t const* get_NameEXTERNAL() const = 0;
    virtual wchar_t const* get_NameINTERNAL() const = 0;
    virtual wchar_t const* get_NameCPF() const = 0;
    virtual wchar_t const* get_FileORG() const = 0;
    virtual wchar_t const* get_FileEXT() const = 0;
    virtual wchar_t const* get_IOInfo() const = 0;
    virtual wchar_t const* get_Description() const = 0;
    virtual wchar_t const* get_DriverLib() const = 0;
    virtual wchar_t const* get_DriverName() const = 0;
    virtual wchar_t const* get_DriverID() const = 0;
    virtual double get_XLL() const = 0;
    virtual double get_YLL() const = 0;
    virtual double get_XUR() const = 0;
    virtual double get_YUR() const = 0;
    virtual double get_CellSize() const = 0;
    virtual int get_RowCount() const = 0;
    virtual int get_ColCount() const = 0;
    virtual int get_Band() const = 0;
    virtual int get_BandCount() const = 0;
    virtual bool get_AllowClassZero() const = 0;
    virtual T get_NoDataValue() const = 0;
    virtual T get_BackgroundValue() const = 0;

    virtual void set_NameEXTERNAL(wchar_t const* v) = 0;
    virtual void set_NameINTERNAL(wchar_t const* v) = 0;
    virtual void set_NameCPF(wchar_t const* v) = 0;
    virtual void set_FileORG(wchar_t const* v) = 0;
    virtual void set_FileEXT(wchar_t const* v) = 0;
    virtual void set_IOInfo(wchar_t const* v) = 0;
    virtual void set_Description(wchar_t const* v) = 0;
    virtual void set_DriverLib(wchar_t const* v) = 0;
    virtual void set_DriverName(wchar_t const* v) = 0;
    virtual void set_DriverID(wchar_t const* v) = 0;
    virtual void set_XLL(double v) = 0;
    virtual void set_YLL(double v) = 0;
    virtual void set_XUR(double v) = 0;
    virtual void set_YUR(double v) = 0;
    virtual void set_CellSize(double v) = 0;
    virtual void set_RowCount(int v) = 0;
    virtual void set_ColCount(int v) = 0;
    virtual void set_Band(int v) = 0;
    virtual void set_BandCount(int v) = 0;
    virtual void set_AllowClassZero(bool v) = 0;
    virtual void set_NoDataValue(T v) = 0;
    virtual void set_BackgroundValue(T v) = 0;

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

    wchar_t const* get_NameEXTERNAL() const override { return NameEXTERNAL.c_str(); }
    wchar_t const* get_NameINTERNAL() const override { return NameINTERNAL.c_str(); }
    wchar_t const* get_NameCPF() const override { return NameCPF.c_str(); }
    wchar_t const* get_FileORG() const override { return FileORG.c_str(); }
    wchar_t const* get_FileEXT() const override { return FileEXT.c_str(); }
    wchar_t const* get_IOInfo() const override { return IOInfo.c_str(); }
    wchar_t const* get_Description() const override { return Description.c_str(); }
    wchar_t const* get_DriverLib() const override { return DriverLib.c_str(); }
    wchar_t const* get_DriverName() const override { return DriverName.c_str(); }
    wchar_t const* get_DriverID() const override { return DriverID.c_str(); }
    double get_XLL() const override { return XLL; }
    double get_YLL() const override { return YLL; }
    double get_XUR() const override { return XUR; }
    double get_YUR() const override { return YUR; }
    double get_CellSize() const override { return CellSize; }
    int get_RowCount() const override { return RowCount; }
    int get_ColCount() const override { return ColCount; }
    int get_Band() const override { return Band; }
    int get_BandCount() const override { return BandCount; }
    bool get_AllowClassZero() const override { return AllowClassZero; }
    T get_NoDataValue() const override { return NoDataValue; }
    T get_BackgroundValue() const override { return BackgroundValue; }

    void set_NameEXTERNAL(wchar_t const* v) override { NameEXTERNAL = v; }
    void set_NameINTERNAL(wchar_t const* v) override { NameINTERNAL = v; }
    void set_NameCPF(wchar_t const* v) override { NameCPF = v; }
    void set_FileORG(wchar_t const* v) override { FileORG = v; }
    void set_FileEXT(wchar_t const* v) override { FileEXT = v; }
    void set_IOInfo(wchar_t const* v) override { IOInfo = v; }
    void set_Description(wchar_t const* v) override { Description = v; }
    void set_DriverLib(wchar_t const* v) override { DriverLib = v; }
    void set_DriverName(wchar_t const* v) override { DriverName = v; }
    void set_DriverID(wchar_t const* v) override { DriverID = v; }
    void set_XLL(double v) override { XLL = v; }
    void set_YLL(double v) override { YLL = v; }
    void set_XUR(double v) override { XUR = v; }
    void set_YUR(double v) override { YUR = v; }
    void set_CellSize(double v) override { CellSize = v; }
    void set_RowCount(int v) override { RowCount = v; }
    void set_ColCount(int v) override { ColCount = v; }
    void set_Band(int v) override { Band = v; }
    void set_BandCount(int v) override { BandCount = v; }
    void set_AllowClassZero(bool v) override { AllowClassZero = v; }
    void set_NoDataValue(T v) override { NoDataValue = v; }
    void set_BackgroundValue(T v) override { BackgroundValue = v; }

    ILayer_INFO<int>* get_CloneINT32() const override;
    ILayer_INFO<float>* get_CloneFLT32() const override;

private:
    std::wstring NameINTERNAL;
    std::wstring NameEXTERNAL;
    std::wstring NameCPF;
    std::wstring FileORG;
    std::wstring FileEXT;
    std::wstring IOInfo;
    std::wstring Description;
    std::wstring DriverName;
    std::wstring DriverLib;
    std::wstring DriverID;
    double XLL = -1.0;
    double YLL = -1.0;
    double XUR = -1.0;
    double YUR = -1.0;
    double CellSize = -1.0;
    int RowCount = -1;
    int ColCount = -1;
    int Band = 1;
    int BandCount = 1;
    bool AllowClassZero = true;
    T NoDataValue = static_cast<T>(9999);
    T BackgroundValue = static_cast<T>(999);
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
