// User-provided sample points and their ".qpt" file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

extern const std::wstring QPT_TABLE_SIGNATURE;
extern const std::wstring QPT_TABLE_SYNOPSIS;

struct CPointRC {
    std::int32_t id;
    std::int32_t row;
    std::int32_t col;
};

// A point that a load left out, and why.
struct CPointDropped {
    enum enumReason { DUPLICATE_ID, DUPLICATE_CELL };
    CPointRC point;
    enumReason reason;
};

class IPointTable {
public:
    virtual int get_idx_bgn() const = 0;
    virtual int get_idx_end() const = 0;
    // STATUS_OK on success, STATUS_FAILED on failure.
    virtual int LoadTXT(std::wstring path) = 0;
    virtual int SaveTXT(std::wstring path) = 0;
    // No bounds check: 0 <= i < get_idx_end().
    virtual const CPointRC& get_Point(int i) const = 0;
    // The points the loads left out as duplicates, in file order.
    virtual const std::vector<CPointDropped>& get_Dropped() const = 0;
    virtual ~IPointTable() = default;
};

class CPointTable : public IPointTable {
public:
    int get_idx_bgn() const override { return 0; }
    int get_idx_end() const override { return static_cast<int>(m_points.size()); }
    int LoadTXT(std::wstring path) override;
    int SaveTXT(std::wstring path) override;
    const CPointRC& get_Point(int i) const override { return m_points[i]; }
    const std::vector<CPointDropped>& get_Dropped() const override { return m_dropped; }

    // Keeps the first point of every id, then the first point of every cell.
    void remove_duplicates();

private:
    std::vector<CPointRC> m_points;
    std::vector<CPointDropped> m_dropped;
};

std::shared_ptr<IPointTable> Mk_PointTable();

} // namespace qtr
