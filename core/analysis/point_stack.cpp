/*
 * Holds the neighbour offset tables and the flood-fill stack's allocating paths, which Push enters
 * through Grow once size meets capacity.
 */
#include "core/analysis/point_stack.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace qtr {

const int16_t neighborRow[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
const int16_t neighborCol[8] = {0, 1, 0, -1, 1, 1, -1, -1};

CPointStack::CPointStack(long reserve) {
    if (reserve < 0)
        throw std::length_error("vector::reserve");
    m_Points.reserve(static_cast<std::size_t>(reserve));
}

void CPointStack::Reserve(std::size_t n) {
    if (n > m_Points.capacity())
        m_Points.reserve(n);
}

bool CPointStack::Grow(int32_t col, int32_t row) {
    try {
        std::size_t k = m_Points.size();
        // Caps the step: 8 points reserve 16, but 20,000,000 reserve 30,000,000. An empty stack
        // leaves its first allocation to push_back.
        if (k > 0)
            m_Points.reserve(std::min<std::size_t>(2 * k, k + 10000000));
        m_Points.push_back(Point{col, row});
    } catch (std::bad_alloc const&) {
        return false;
    } catch (std::length_error const&) {
        return false;
    }
    return true;
}

} // namespace qtr
