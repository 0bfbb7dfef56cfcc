/*
 * Unpacks a block of rows into one typed call per value, the route for a sink that does not
 * override the bulk call.
 */
#include "core/analysis/result_sink.h"

namespace qtr {

void IResultSink::add_res_rows(CResultRows const& rows) {
    std::size_t const n = rows.metrics.size();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int const patch = rows.patches[r];
        for (std::size_t k = 0; k < n; ++k) {
            int const metric = rows.metrics[k];
            // Values and kinds share one row-major index: with 3 metrics, row 2 and metric 1 sit
            // at 2 * 3 + 1 = 7.
            double const v = rows.values[r * n + k];
            switch (rows.kinds[r * n + k]) {
            case kindReal:
                add_res_dbl(rows.cls, patch, metric, v);
                break;
            case kindText:
                add_res_str(rows.cls, patch, metric, static_cast<int>(v));
                break;
            case kindInteger:
                add_res_int(rows.cls, patch, metric, static_cast<int>(v));
                break;
            // Any other kind, kindNone included, drops the value.
            default:
                add_res_nop(rows.cls, patch, metric);
                break;
            }
        }
    }
}

} // namespace qtr
