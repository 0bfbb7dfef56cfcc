/*
 * Draws random window centres, keeps those that pass the tests and can mark them in an id grid.
 * The numbers come from one generator for the whole process, seeded at the first draw unless a
 * test has done so. get_Next picks a row and a column within limits that keep the whole window on
 * the map, then tests the cell, the overlap and the background share in that order. The list of
 * accepted windows numbers them, feeds the overlap test and supplies the ids for save_TileLayer,
 * which has to follow the last get_Next because it overwrites the layer.
 */
#include "core/sampling/points_random.h"

#include "core/services/message_format.h"

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include <unistd.h>

namespace qtr {

namespace {

// Differs between runs started in the same second and between processes: the system's
// entropy source, the process id and the clock's nanoseconds, mixed.
std::uint32_t fresh_Seed() {
    std::random_device device;
    auto const ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // A seed_seq works on 32-bit values, so the 64-bit tick count goes in as two halves.
    std::seed_seq mix{device(), device(), static_cast<std::uint32_t>(::getpid()),
                      static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::uint32_t seed = 0;
    mix.generate(&seed, &seed + 1);
    return seed;
}

// The flag is needed because an unseeded mt19937 starts from a fixed default and would repeat the
// same draws in each run.
struct CDie {
    boost::random::mt19937 gen;
    bool seeded = false;
};

// Built on the first call and shared from then on. No lock guards it, so draws must come from one
// thread at a time.
CDie& die() {
    static CDie d;
    return d;
}

boost::random::mt19937& generator() {
    CDie& d = die();
    if (!d.seeded) {
        std::uint32_t const seed = fresh_Seed();
        d.gen.seed(seed);
        d.seeded = true;
        // Passing the logged value to seed_DieForTests restarts the same sequence.
        log_Sampling(SEV_INFO, format_Message(L"Random draws seeded with %u.", seed));
    }
    return d.gen;
}

} // namespace

int roll_die(int lo, int hi) {
    // Returns before the generator is touched, so a range of one value does not trigger the
    // seeding either.
    if (lo == hi)
        return lo;
    boost::random::uniform_int_distribution<int> dist(lo, hi);
    return dist(generator());
}

void seed_DieForTests(unsigned seed) {
    die().gen.seed(seed);
    // Without the flag, generator() would replace this seed at the next draw.
    die().seeded = true;
}

CLayerPartitioner_RAND::CLayerPartitioner_RAND(std::shared_ptr<ILayer_INT32> layer,
                                               std::shared_ptr<CStencil> stencil, int samples,
                                               double border_percent, bool overlap)
    : m_Overlap(overlap), m_Layer(std::move(layer)), m_Samples(samples < 0 ? 0 : samples),
      m_Border(border_percent), m_Stencil(std::move(stencil)) {
    int const size = m_Stencil->size;
    // Both limits are inclusive. With user rows 1 to 100 and a size of 4, centres come from rows 5
    // to 96; with only 8 rows the limits would be 5 and 4, which get_Next reports as a window that
    // does not fit.
    m_RowFirst = m_Layer->usr_row_bgn() + size;
    m_RowLast = m_Layer->usr_row_end() - size - 1;
    m_ColFirst = m_Layer->usr_col_bgn() + size;
    m_ColLast = m_Layer->usr_col_end() - size - 1;
    // One budget serves all calls together: 10 samples allow 500 rejected draws, and the 501st
    // ends the sampling.
    m_MaxRejected = std::int64_t{50} * m_Samples;
}

bool CLayerPartitioner_RAND::no_overlap(int row, int col) {
    return no_overlap_strict(row, col);
}

bool CLayerPartitioner_RAND::no_overlap_strict(int row, int col) {
    std::int64_t const reach = 2 * std::int64_t{m_Stencil->size};
    for (CWndINFO const& w : m_Windows) {
        std::int64_t const dr = std::int64_t{w.row} - row;
        std::int64_t const dc = std::int64_t{w.col} - col;
        switch (m_Stencil->shape) {
        case KERNEL_SQUARE:
            if (std::llabs(dr) < reach && std::llabs(dc) < reach)
                return false;
            break;
        case KERNEL_CIRCLE:
        case KERNEL_HEXAGON:
            // Comparing squares needs no root: for a size of 4, offsets of 5 and 6 give 61 < 64
            // and are refused, while 6 and 6 give 72 and pass.
            if (dr * dr + dc * dc < reach * reach)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

std::shared_ptr<ILayerPartition_INT32> CLayerPartitioner_RAND::get_Next() {
    if (static_cast<std::int64_t>(m_Windows.size()) >= m_Samples)
        return nullptr;
    if (m_RowFirst > m_RowLast || m_ColFirst > m_ColLast) {
        log_Sampling(SEV_ERROR,
                     format_Message(L"The sample window (%d cells across) does not fit in the "
                                    L"landscape (%d rows, %d columns); no sample can be drawn.",
                                    2 * m_Stencil->size + 1,
                                    m_Layer->usr_row_end() - m_Layer->usr_row_bgn(),
                                    m_Layer->usr_col_end() - m_Layer->usr_col_bgn()));
        return nullptr;
    }
    while (m_Rejected <= m_MaxRejected) {
        // Separate statements fix the order of the draws, row before column, so that a given seed
        // repeats the same centres.
        int const row = roll_die(m_RowFirst, m_RowLast);
        int const col = roll_die(m_ColFirst, m_ColLast);
        if (m_Layer->get_Cell(row, col) <= 0 || (!m_Overlap && !no_overlap(row, col))) {
            ++m_Rejected;
            continue;
        }
        m_Stencil->place(row, col);
        // The id is used up only when the window is accepted, so a rejected one leaves no gap in
        // the numbering.
        int const id = static_cast<int>(m_Windows.size()) + 1;
        auto window = Mk_SampleLayer(*m_Layer, *m_Stencil, sample_Name(L"point_%04d", id));
        double const share = window->copy_WND(m_Layer.get(), m_Stencil.get(), true);
        // The share is a fraction and the border a percentage: at a border of 25, a share of 0.25
        // passes and 0.3 does not.
        if (share * 100.0 <= m_Border) {
            m_Windows.push_back({id, row, col});
            return std::make_shared<CLayerPartition>(window, id);
        }
        ++m_Rejected;
    }
    log_Sampling(SEV_INFO, L"Maximum number of point generation attempts reached [" +
                               std::to_wstring(m_MaxRejected) + L"];");
    return nullptr;
}

bool CLayerPartitioner_RAND::save_TileLayer(int) {
    CIdGridTexts const texts{L"points%05d",
                             L"Error(s) encountered while trying to create output Sample ID grid.",
                             L"Sample ID file saved as: ", L"Failed to save Sample ID file as: "};
    // Ids are written in the order of acceptance, so where two windows have the same centre the
    // later id stays.
    return save_IdGrid(m_Layer, texts, [this](ILayer_INT32& ids) {
        for (CWndINFO const& w : m_Windows)
            ids.set_Cell(w.row, w.col, w.id);
    });
}

} // namespace qtr
