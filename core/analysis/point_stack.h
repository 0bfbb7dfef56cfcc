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

    bool Push(int32_t col, int32_t row);
    bool Pop(int32_t& col, int32_t& row);
    void Clear() { m_Points.clear(); }
    bool Empty() const { return m_Points.empty(); }
    std::size_t Size() const { return m_Points.size(); }
    std::size_t Capacity() const { return m_Points.capacity(); }
    void Reserve(std::size_t n);

private:
    std::vector<Point> m_Points;
};

} // namespace qtr
