// The yardstick of the scale run: a plain single-thread labelling of a grid by
// union-find, nothing else. Prints the load time, the labelling time, the patch count
// and the peak memory on one line.
//
//   plain_label GRID.tif [4|8]        (default 8; cells of the band's no-data value are
//                                      not labelled)

#include <gdal_priv.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Follows the parents up to the cell that is its own parent, and on the way points each visited
// cell at its grandparent, which shortens later walks. With the chain 4, 3, 2, 1, a search from 4
// links 4 to 2 and 2 to 1, then returns 1.
std::uint32_t find_Root(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// Joins the sets of a and b, keeping the smaller root.
void join(std::vector<std::uint32_t>& parent, std::uint32_t a, std::uint32_t b) {
    a = find_Root(parent, a);
    b = find_Root(parent, b);
    // Links always go from the larger root to the smaller, so a root is the lowest cell index of
    // its set. The numbering pass in main relies on this. Equal roots are already one set and stay
    // as they are.
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::atoi(argv[2]) != 4 && std::atoi(argv[2]) != 8)) {
        std::fprintf(stderr, "usage: plain_label GRID.tif [4|8]\n");
        return 1;
    }
    int const rule = argc == 3 ? std::atoi(argv[2]) : 8;
    GDALAllRegister();
    auto t0 = Clock::now();
    auto* ds = static_cast<GDALDataset*>(GDALOpen(argv[1], GA_ReadOnly));
    if (!ds) {
        std::fprintf(stderr, "plain_label: cannot open %s\n", argv[1]);
        return 2;
    }
    int const cols = ds->GetRasterXSize();
    int const rows = ds->GetRasterYSize();
    GDALRasterBand* band = ds->GetRasterBand(1);
    int has_nodata = 0;
    double const nodata = band->GetNoDataValue(&has_nodata);
    std::size_t const n = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
    // Cell indices and labels are 32 bits wide. A grid of 65,536 x 65,536 cells is refused, one of
    // 65,536 x 65,535 still fits. The test comes before the large arrays are allocated.
    if (n >= UINT32_MAX) {
        std::fprintf(stderr, "plain_label: %s has too many cells\n", argv[1]);
        return 2;
    }
    std::vector<std::int32_t> cells(n);
    if (band->RasterIO(GF_Read, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Int32, 0, 0) !=
        CE_None) {
        std::fprintf(stderr, "plain_label: cannot read %s\n", argv[1]);
        return 2;
    }
    // The cells are copied by now. The band belongs to the dataset and must not be used after
    // this.
    GDALClose(ds);
    double const t_load = seconds_since(t0);

    t0 = Clock::now();
    std::int32_t const skip = has_nodata ? static_cast<std::int32_t>(nodata) : INT32_MIN;
    // Each cell starts as a set of its own.
    std::vector<std::uint32_t> parent(n);
    for (std::size_t i = 0; i < n; ++i)
        parent[i] = static_cast<std::uint32_t>(i);
    for (int r = 0; r < rows; ++r) {
        std::size_t const row = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        for (int c = 0; c < cols; ++c) {
            std::size_t const i = row + static_cast<std::size_t>(c);
            std::int32_t const v = cells[i];
            if (v == skip)
                continue;
            // Only the left cell and the row above are compared, all of them visited before. The
            // pairs to the right and below are met from their later cell, so each pair is tested
            // once.
            auto same = [&](std::size_t j) {
                if (cells[j] == v)
                    join(parent, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            };
            if (c > 0)
                same(i - 1);
            if (r > 0) {
                std::size_t const up = i - static_cast<std::size_t>(cols);
                same(up);
                // The column tests keep the diagonals from wrapping into another row: with 5
                // columns, cell 10 starts row 2, and up - 1 would be cell 4, the end of row 0.
                if (rule == 8 && c > 0)
                    same(up - 1);
                if (rule == 8 && c + 1 < cols)
                    same(up + 1);
            }
        }
    }
    // Roots numbered in ascending order, as a fill from the top left would number them.
    std::uint32_t patches = 0;
    // Cells that are skipped keep the label 0; patches count from 1.
    std::vector<std::uint32_t> label(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (cells[i] == skip)
            continue;
        std::uint32_t const root = find_Root(parent, static_cast<std::uint32_t>(i));
        // The root is the first cell of its patch in this order, so its label is set before
        // another cell of the patch reads it. If cells 0 and 3 form one patch and cell 1 another,
        // cell 0 gets 1, cell 1 gets 2, and cell 3 takes 1 from cell 0.
        label[i] = root == i ? ++patches : label[root];
    }
    double const t_label = seconds_since(t0);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("plain labelling: rule %d, %d x %d cells, %u patches, load %.2f s, "
                "labelling %.2f s, peak %.0f MB\n",
                rule, cols, rows, patches, t_load, t_label,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
