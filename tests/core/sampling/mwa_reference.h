#pragma once

// What the standard road computes for a grid analysed as a landscape of its own: the
// reference for the values of a window.

#include "core/analysis/analyst.h"
#include "core/analysis/landscape.h"
#include "core/analysis/result_sink.h"
#include "core/analysis/scanner.h"
#include "core/engine/progress_reporter.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qtr_test {

// Real values by (class value or -1, metric identifier).
using ValueMap = std::map<std::pair<int, int>, double>;

class ValueSink : public qtr::IResultSink {
public:
    void add_res_nop(int, int, int) override {}
    void add_res_str(int, int, int, std::wstring const&) override {}
    void add_res_str(int, int, int, int) override {}
    void add_res_dbl(int cls, int, int metric, double value) override {
        values[{cls < 0 ? -1 : census->revert_cell(cls), qtr::CMetrics::Index(metric) + 10000}] =
            value;
    }
    void add_res_int(int, int, int, int) override {}
    int reg_String(std::wstring const&) override { return 0; }

    std::shared_ptr<qtr::ICensus> census;
    ValueMap values;
};

// A grid of class values as an in-memory layer.
inline std::shared_ptr<qtr::ILayer_INT32> layer_Of(std::vector<std::vector<int>> const& rows,
                                                   double cell_size, int no_data, int background) {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"MEM", L"memory");
    info->set_RowCount(static_cast<int>(rows.size()));
    info->set_ColCount(static_cast<int>(rows.front().size()));
    info->set_CellSize(cell_size);
    info->set_NoDataValue(no_data);
    info->set_BackgroundValue(background);
    auto layer = qtr::Mk_LayerINT32(info);
    for (std::size_t r = 0; r < rows.size(); ++r)
        layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
    return layer;
}

// The model is prepared for the layer and cleaned up afterwards.
inline ValueMap standard_Values(std::shared_ptr<qtr::IModel_CAT> const& model,
                                std::shared_ptr<qtr::ILayer_INT32> const& layer) {
    ValueMap out;
    if (!model->Prepare(layer))
        return out;
    auto const record =
        qtr::Mk_Scanner(model, qtr::Mk_ProgressReporter(false))->Scan(layer, nullptr);
    if (record) {
        auto sink = std::make_shared<ValueSink>();
        sink->census = layer->get_Census();
        record->Prepare(layer);
        record->Consolidate(layer, 1);
        qtr::Mk_QTRAnalyst(L"", layer, sink, model, record)->Proceed(false, true, true);
        out = sink->values;
    }
    model->CleanUp();
    return out;
}

} // namespace qtr_test
