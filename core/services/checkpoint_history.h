#pragma once

#include <cstdint>
#include <string>

namespace kvx {

// A ring of the most recent numbered check points, appended to the log when an
// exception escapes a run. Marking must stay allocation- and lock-free.
class ICheckPointHistory {
public:
    virtual void mark_Point(std::int32_t point) = 0;
    // The last `count` marks, oldest first, each as "[n]" and a line end.
    virtual std::string get_HistoryA(std::int32_t count) = 0;
    virtual std::wstring get_HistoryW(std::int32_t count) = 0;
    virtual bool got_History() = 0;

protected:
    ~ICheckPointHistory() = default;
};

class CCheckPointHistory : public ICheckPointHistory {
public:
    static constexpr std::int32_t CAPACITY = 10000;

    void mark_Point(std::int32_t point) override {
        m_Position = (m_Position + 1) % m_Capacity;
        m_Points[m_Position] = point;
        ++m_Count;
    }
    std::string get_HistoryA(std::int32_t count) override;
    std::wstring get_HistoryW(std::int32_t count) override;
    bool got_History() override { return m_Position >= 0 && m_Count > 0; }

private:
    std::int32_t m_Position = -1;
    std::int32_t m_Capacity = CAPACITY;
    std::int32_t m_Points[CAPACITY] = {};
    std::int64_t m_Count = 0;
};

extern CCheckPointHistory GlobalCPH;

inline CCheckPointHistory* get_CPH() {
    return &GlobalCPH;
}
inline void mark_PointCPH(std::int32_t point) {
    GlobalCPH.mark_Point(point);
}

} // namespace kvx
