/*
 * Computes the diagonal of a framed grid and builds, fills and range-checks the class pair table
 * whose lookups are inline in the header.
 */
#include "core/analysis/analysis_inputs.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qtr {

double CGridView::diagonal() const {
    double r = static_cast<double>(rows);
    double c = static_cast<double>(cols);
    return std::sqrt(r * r + c * c);
}

// A negative size becomes 0, so each lookup then throws. m_Size must stay declared before
// m_Values, which is sized from it.
CPairTable::CPairTable(int32_t idx_end, double fill)
    : m_Size(idx_end < 0 ? 0 : idx_end),
      m_Values(static_cast<std::size_t>(m_Size) * static_cast<std::size_t>(m_Size), fill) {}

CPairTable CPairTable::Fixed(double value) {
    CPairTable t;
    t.m_Fixed = true;
    t.m_FixedValue = value;
    return t;
}

void CPairTable::out_of_range() {
    throw std::out_of_range("class table index out of range");
}

// On a fixed table this changes the answer for all pairs.
void CPairTable::SetValue(int32_t a, int32_t b, double value) {
    if (m_Fixed) {
        m_FixedValue = value;
        return;
    }
    // Widening first gives even the smallest int32 a valid magnitude.
    int64_t i = std::llabs(static_cast<long long>(a));
    int64_t j = std::llabs(static_cast<long long>(b));
    if (i >= m_Size || j >= m_Size)
        throw std::out_of_range("class table index out of range");
    m_Values[static_cast<std::size_t>(i) * static_cast<std::size_t>(m_Size) +
             static_cast<std::size_t>(j)] = value;
}

} // namespace qtr
