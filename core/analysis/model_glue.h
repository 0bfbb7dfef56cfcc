#pragma once

// The bridge between the model and layer objects and the plain inputs of the patch
// computations.

#include "core/analysis/analysis_inputs.h"
#include "core/analysis/landscape.h"

#include <memory>
#include <vector>

namespace qtr {

class ILayer_INT32;
class IClassDISTRO;
class IModel_CAT;
class ITable_SquareQTR;
class IProgressReporter;

// A class layer's cells (frame included) and the view on them: the layer's own cells
// when it lends them, else a plain copy.
struct CGridCopy {
    CGridCopy() = default;
    CGridCopy(CGridCopy const&) = delete;
    CGridCopy& operator=(CGridCopy const&) = delete;
    ~CGridCopy();

    ILayer_INT32 const* source = nullptr;       // the layer the view shows
    std::vector<int32_t> cells;                 // the copy; empty when the cells are lent
    std::shared_ptr<ILayer_INT32 const> lender; // kept alive while the view is out
    CGridView view;
};

// Always a copy.
std::shared_ptr<CGridCopy const> MakeGridCopy(ILayer_INT32 const& layer);
// A view on the layer's own cells when it lends them, else a copy.
std::shared_ptr<CGridCopy const> MakeGridView(std::shared_ptr<ILayer_INT32 const> layer);

// Background flags by census index and the patch cell count of a class distribution.
std::shared_ptr<CClassInfo const> MakeClassInfo(IClassDISTRO& distro);

// A dense copy of a class table over census indices [0, idx_end).
CPairTable CopyTable(ITable_SquareQTR& table, int32_t idx_end);

// Progress calls forwarded to a reporter (none when it is empty).
CProgressHooks MakeProgressHooks(std::shared_ptr<IProgressReporter> const& progress);

// What phase I computes and its numbers, from the model.
CPhaseOneSettings ReadPhaseOneSettings(IModel_CAT& model);

} // namespace qtr
