#pragma once

#include <memory>
#include <string>

namespace qtr {

class IClassDescriptor;
class ILayer_FLT32;

// One output raster of a moving-window run: a metric, and for class-level metrics its
// class. The raster is lent to it for the batch it belongs to.
class IOutputMWA {
public:
    virtual std::shared_ptr<IClassDescriptor> get_ClassDescriptor() const = 0;
    // The metric's catalogue index.
    virtual int get_MetricID() const = 0;
    virtual std::wstring get_Caption() const = 0;
    virtual bool is_Done() const = 0;
    // Ignored while no raster is held.
    virtual void set_Cell(int row, int col, float value) = 0;
    virtual void set_Done(bool done) = 0;
    // Takes the raster (not empty), clears it and forms the file path inside `folder`.
    virtual void aquire(std::shared_ptr<ILayer_FLT32> raster, std::wstring const& folder) = 0;
    virtual std::shared_ptr<ILayer_FLT32> release() = 0;
    // The raster held, or null.
    virtual ILayer_FLT32* get_Raster() const = 0;
    // Writes the raster; done only when the write succeeded, otherwise logged.
    virtual void flush() = 0;
    virtual std::wstring get_FilePath() const = 0;
    virtual ~IOutputMWA() = default;
};

std::shared_ptr<IOutputMWA> Mk_OutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int metric,
                                         std::wstring const& caption);

} // namespace qtr
