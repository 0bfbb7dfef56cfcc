#pragma once

#include "core/services/layer_int32.h"
#include "core/services/log.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qtr {

// One piece of a partitioned landscape: a window or tile layer of its own and its id.
class ILayerPartition_INT32 {
public:
    // Empty when the piece has no layer.
    virtual std::shared_ptr<ILayer_INT32> as_Layer() = 0;
    virtual bool is_Valid() = 0;
    virtual int get_ID() = 0;
    virtual ~ILayerPartition_INT32() = default;
};

// Hands out the pieces of one landscape one at a time.
class ILayerPartitioner_INT32 {
public:
    // The next piece, or an empty pointer when there are no more.
    virtual std::shared_ptr<ILayerPartition_INT32> get_Next() = 0;
    // Writes the grid that shows where the pieces lay.
    // False when the id grid it writes could not be saved.
    virtual bool save_TileLayer(int size) = 0;
    virtual int get_TileCOUNT() const = 0;
    virtual int get_TileCURRENT() const = 0;
    virtual ~ILayerPartitioner_INT32() = default;
};

// A window cut out by a point partitioner; valid exactly when it has a layer.
class CLayerPartition : public ILayerPartition_INT32 {
public:
    CLayerPartition(std::shared_ptr<ILayer_INT32> layer, int id)
        : m_ID(id), m_Layer(std::move(layer)) {}
    std::shared_ptr<ILayer_INT32> as_Layer() override { return m_Layer; }
    bool is_Valid() override { return static_cast<bool>(m_Layer); }
    int get_ID() override { return m_ID; }

private:
    std::int32_t m_ID;
    std::shared_ptr<ILayer_INT32> m_Layer;
};

// One window of a point partitioner: its id and its centre in layer coordinates.
struct CWndINFO {
    std::int32_t id;
    std::int32_t row;
    std::int32_t col;
};

// Sets every cell to V; blanks an id grid before the ids are written.
template <int V> class t_fill : public ITransformerINT32 {
public:
    int operator()(int) const override { return V; }
};

// The extension under which the landscape's driver writes a grid: the description's, or
// when the description lost it (a grid of the model's own batch) the driver's own.
std::wstring IdGrid_Extension(ILayer_INFO<int> const& landscape);

// Claims the first free id-grid name "<folder of the landscape>/<pattern with n>" followed
// by the landscape's extension, n = 1, 2, ..., by creating it empty: the name is free when
// neither it nor the bare name exists, and no other run can take it after. Throws
// std::filesystem::filesystem_error when the folder refuses the creation.
std::wstring Claim_IdGridPath(ILayer_INFO<int> const& landscape, std::wstring const& pattern);

// The messages of one id grid's save.
struct CIdGridTexts {
    wchar_t const* pattern; // "tiles%05d"
    wchar_t const* taken;   // logged when no name can be claimed
    wchar_t const* saved;   // followed by the path
    wchar_t const* failed;  // followed by the path
};

// Blanks the landscape to -1 (raw export), lets `mark` write the ids and saves it under
// the id-grid name it claims beside the landscape; a failed save gives the name back.
// The landscape's classes are lost. False when no grid could be saved.
template <class Mark>
bool save_IdGrid(std::shared_ptr<ILayer_INT32> const& landscape, CIdGridTexts const& texts,
                 Mark const& mark);

// A layer description for one batch-file line, or an empty pointer when the line names
// no registered driver.
std::shared_ptr<ILayer_INFO<int>> import_GridLine(std::wstring const& line);

void log_Sampling(enumSeverityLevel level, std::wstring const& text);

// Empty when `grid` (a "tile grid", a "point grid": `what`) lies cell for cell on the
// landscape: the same rows and columns and, when both carry georeferencing, the same
// cell size and origins less than half a cell apart. Otherwise the reason, naming both.
std::wstring grid_Misfit(wchar_t const* what, ILayer_INT32 const& grid,
                         ILayer_INT32 const& landscape);

// `pattern` ("tile_%04d") formed with `id`.
std::wstring sample_Name(wchar_t const* pattern, int id);

// An empty layer for the window that `stencil` cuts out of `landscape` (the stencil
// less its margin, plus the usual frame), described as the landscape and named `name`.
// Throws std::bad_alloc when the layer cannot be made.
std::shared_ptr<ILayer_INT32> Mk_SampleLayer(ILayer_INT32 const& landscape, CStencil const& stencil,
                                             std::wstring const& name);

int save_Layer(std::shared_ptr<ILayer_INT32> const& layer, std::wstring const& path);

// Removes a claimed id-grid name unless the grid was saved under it.
class CClaimedName {
public:
    explicit CClaimedName(std::wstring path) : m_Path(std::move(path)) {}
    ~CClaimedName();
    CClaimedName(CClaimedName const&) = delete;
    CClaimedName& operator=(CClaimedName const&) = delete;
    void keep() { m_Keep = true; }

private:
    std::wstring m_Path;
    bool m_Keep = false;
};

// The claimed path, or an empty text when none could be claimed (logged).
std::wstring claim_IdGrid(ILayer_INFO<int> const& landscape, CIdGridTexts const& texts);

template <class Mark>
bool save_IdGrid(std::shared_ptr<ILayer_INT32> const& landscape, CIdGridTexts const& texts,
                 Mark const& mark) {
    std::wstring const path = claim_IdGrid(*landscape->get_LayerINFO(), texts);
    if (path.empty())
        return false;
    CClaimedName claim(path);
    landscape->set_ExportRAW(true);
    landscape->transform(t_fill<-1>());
    mark(*landscape);
    if (save_Layer(landscape, path) == 1) {
        claim.keep();
        log_Sampling(SEV_INFO, texts.saved + path);
        return true;
    }
    log_Sampling(SEV_ERROR, texts.failed + path);
    return false;
}

} // namespace qtr
