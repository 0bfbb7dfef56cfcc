#pragma once

#include <cstdint>
#include <vector>

namespace qtr {

// Neighbour offsets N, E, S, W, NE, SE, SW, NW; a neighbour rule of n uses the first n.
extern const int16_t neighborRow[8];
extern const int16_t neighborCol[8];

// Last-in first-out stack of the flood fills. It grows by doubling, at most ten million
// points at a time, and never shrinks.
class CPointStack {
public:
    struct Point {
        int32_t col;
        int32_t row;
    };

    explicit CPointStack(long reserve);

    // False when the stack cannot grow.
    bool Push(int32_t col, int32_t row) {
        if (m_Points.size() == m_Points.capacity())
            return Grow(col, row);
        m_Points.push_back(Point{col, row});
        return true;
    }
    bool Pop(int32_t& col, int32_t& row) {
        if (m_Points.empty())
            return false;
        col = m_Points.back().col;
        row = m_Points.back().row;
        m_Points.pop_back();
        return true;
    }
    void Clear() { m_Points.clear(); }
    bool Empty() const { return m_Points.empty(); }
    std::size_t Size() const { return m_Points.size(); }
    std::size_t Capacity() const { return m_Points.capacity(); }
    void Reserve(std::size_t n);

private:
    bool Grow(int32_t col, int32_t row);

    std::vector<Point> m_Points;
};

} // namespace qtr
