// Per-class store behind the source probability table, addressed by census index.
#pragma once

#include "core/services/status.h"
#include "core/tables/validators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class ITable_ClassDescriptors;

// Held by value inside a typed table; never deleted through a base pointer.
class CTable_Linear final {
public:
    // The second value is accepted for symmetry with the square store and has no effect.
    CTable_Linear(int idxBgn, int idxEnd, float defaultValue, float unused,
                  std::shared_ptr<IValidatorDBL64> validator);

    // Validates x; outside a file load, tells the change tracker when the value changes.
    virtual bool set_Value(int i, double x);
    // Index by absolute value; no range check.
    virtual double get_Value(int i) const;
    virtual int idx_bgn() const { return m_idxBgn; }
    virtual int idx_end() const { return m_idxEnd; }
    // A linear table does not report change statistics: false, outputs untouched.
    virtual bool get_ChangeSTATS(double& percent, double& count, bool diagonalApart);
    // STATUS_OK on success, STATUS_FAILED on failure.
    virtual int SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors);
    virtual int LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors);
    virtual int LoadDB() { return STATUS_FAILED; }
    virtual int SaveDB() { return STATUS_FAILED; }

private:
    std::int32_t m_idxBgn;
    std::int32_t m_idxEnd;
    double m_default;
    std::shared_ptr<IValidatorDBL64> m_validator;
    std::vector<double> m_values;
    bool m_loading = false;
};

} // namespace qtr
