#pragma once

#include "core/sampling/partition.h"
#include "core/services/stencil.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

// A uniform integer in [lo, hi] from the one process-wide generator, seeded on first use
// from a source that differs between runs and processes; the seed is logged. No number is
// consumed when lo equals hi. Requires lo <= hi.
int roll_die(int lo, int hi);

// Restarts the process-wide generator from `seed`, so that a test can repeat a run.
void seed_DieForTests(unsigned seed);

// Windows centred on randomly drawn class cells, with or without overlap between them,
// and the sample-id grid "points%05d" that marks their centres.
class CLayerPartitioner_RAND : public ILayerPartitioner_INT32 {
public:
    // A negative number of samples is taken as 0.
    CLayerPartitioner_RAND(std::shared_ptr<ILayer_INT32> layer, std::shared_ptr<CStencil> stencil,
                           int samples, double border_percent, bool overlap);

    // The next accepted window, or an empty pointer when the samples are complete, the
    // rejected-draw budget is spent or the window cannot fit. Throws std::bad_alloc when
    // a window layer cannot be made.
    std::shared_ptr<ILayerPartition_INT32> get_Next() override;
    // Overwrites the landscape with the window ids at their centres and saves it.
    bool save_TileLayer(int size) override;
    int get_TileCOUNT() const override { return m_Samples; }
    int get_TileCURRENT() const override { return static_cast<int>(m_Windows.size()); }

    virtual bool no_overlap(int row, int col);
    virtual bool no_overlap_strict(int row, int col);

    std::vector<CWndINFO> const& get_Windows() const { return m_Windows; }

private:
    bool m_Overlap;
    std::shared_ptr<ILayer_INT32> m_Layer;
    std::int32_t m_Samples;
    double m_Border;
    std::vector<CWndINFO> m_Windows;
    std::shared_ptr<CStencil> m_Stencil;
    std::int32_t m_RowFirst, m_RowLast, m_ColFirst, m_ColLast;
    std::int64_t m_Rejected = 0;
    std::int64_t m_MaxRejected;
};

} // namespace qtr
