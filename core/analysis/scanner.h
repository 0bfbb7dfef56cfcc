#pragma once

#include "core/analysis/grid_scanner.h"
#include "core/analysis/landscape.h"

#include <memory>

namespace qtr {

class IModel_CAT;
class ILayer_INT32;
class IProgressReporter;

// Scans a class layer into its landscape record under the model's settings.
class IScanner {
public:
    // The landscape record, or an empty pointer when the layer holds no landscape. The
    // patch-id layer may be empty; when given it has the class layer's framed size.
    virtual std::shared_ptr<CLandscape> Scan(std::shared_ptr<ILayer_INT32> layer,
                                             std::shared_ptr<ILayer_INT32> pid_layer) = 0;
    // A check the scan calls after every row (see CGridScanner); none by default.
    virtual void set_MemoryCheck(CGridScanner::MemoryCheck check) = 0;

protected:
    ~IScanner() = default;
};

class CScanner : public IScanner {
public:
    CScanner(std::shared_ptr<IModel_CAT> model, std::shared_ptr<IProgressReporter> progress);
    virtual ~CScanner() = default;

    std::shared_ptr<CLandscape> Scan(std::shared_ptr<ILayer_INT32> layer,
                                     std::shared_ptr<ILayer_INT32> pid_layer) override;
    void set_MemoryCheck(CGridScanner::MemoryCheck check) override {
        m_Grid.set_MemoryCheck(std::move(check));
    }

private:
    std::shared_ptr<IModel_CAT> m_Model;
    std::shared_ptr<IProgressReporter> m_Progress;
    CGridScanner m_Grid;
    std::shared_ptr<IClassDISTRO> m_DISTRO;
};

std::shared_ptr<IScanner> Mk_Scanner(std::shared_ptr<IModel_CAT> model,
                                     std::shared_ptr<IProgressReporter> progress);

} // namespace qtr
