// Dense class-by-class store behind the square class tables, addressed by census index.
#pragma once

#include "core/services/status.h"
#include "core/tables/validators.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qtr {

class ITable_ClassDescriptors;

// Held by value inside a typed table; never deleted through a base pointer.
class CTable_Square final {
public:
    CTable_Square(int idxBgn, int idxEnd, float offDiagonal, float diagonal,
                  std::shared_ptr<IValidatorDBL64> validator);

    // Validates x; outside a file load, tells the change tracker when the cell changes.
    virtual bool set_Value(int i, int j, double x);
    // Indices by absolute value; no range check.
    virtual double get_Value(int i, int j) const;
    virtual int idx_bgn() const { return m_idxBgn; }
    virtual int idx_end() const { return m_idxEnd; }
    virtual bool get_ChangeSTATS(double& percent, double& count, bool diagonalApart);
    // STATUS_OK on success, STATUS_FAILED on failure.
    virtual int SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors);
    virtual int LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors);
    virtual int LoadDB() { return STATUS_FAILED; }
    virtual int SaveDB() { return STATUS_FAILED; }

    // Stores v (unchecked, silently) in every cell of the range unless both its row and its
    // column were provided.
    void set_unprovidedClassVALUE(double v);

private:
    std::int32_t m_idxBgn;
    std::int32_t m_idxEnd;
    double m_offDiagonal;
    double m_diagonal;
    std::shared_ptr<IValidatorDBL64> m_validator;
    std::vector<std::vector<double>> m_values;
    std::set<std::int32_t> m_provided;
    bool m_loading = false;
};

} // namespace qtr
