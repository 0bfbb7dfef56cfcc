/*
 * Provides the surroundings an engine test needs without touching real raster files. EngineWorld
 * installs a session whose input and output go to FakeIO, creates a model with three levels
 * switched on and puts the former session back when it is destroyed. A test fills the batch with
 * names, builds an engine on model and run_counter and runs it; FakeIO makes the grids from cells
 * in memory and records the loads and saves.
 */
#pragma once

#include "core/engine/engine_base.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/session/session.h"
#include "support/null_services.h"

#include "test_support.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtr_test {

// Loads every grid as a small one-class landscape, except names that start with "bad".
// Grids named in `grids` load their own cells instead; the one named `throw_on` throws.
class FakeIO : public NullIOServices {
public:
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        // Recorded first, so loads also lists the grids that then throw or come back as null.
        loads.push_back(info->get_NameEXTERNAL());
        if (!throw_on.empty() && throw_on == info->get_NameEXTERNAL())
            throw std::runtime_error("disk on fire");
        // rfind with position 0 tests for a prefix: bad.tif matches, a_bad.tif does not.
        if (std::wstring(info->get_NameEXTERNAL()).rfind(L"bad", 0) == 0)
            return nullptr;
        auto const found = grids.find(info->get_NameEXTERNAL());
        // this->rows is the default grid, since the local name hides the member. The chosen grid
        // needs at least one row, and its rows must have equal length, because the column count
        // comes from the first.
        auto const& rows = found != grids.end() ? found->second : this->rows;
        info->set_RowCount(rows.size());
        info->set_ColCount(rows.front().size());
        info->set_CellSize(cell_size);
        info->set_NoDataValue(9999);
        info->set_BackgroundValue(999);
        auto layer = qtr::Mk_LayerINT32(info);
        // The layer's own row index starts at usr_row_bgn(), not necessarily at 0, so r is added
        // to it.
        for (std::size_t r = 0; r < rows.size(); ++r)
            layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
        return layer;
    }
    std::int32_t Save_LayerINT32(std::shared_ptr<qtr::ILayer_INT32> layer,
                                 std::wstring const& name) override {
        // An empty name means the layer's own name. The save is recorded even when save_result
        // reports a failure.
        saved.push_back(name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : name);
        saved_layers.push_back(layer);
        return save_result;
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Mk_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        return qtr::Mk_LayerINT32(info);
    }

    // Classes 1 and 2 with three cells each, both connected along cell sides, so neighbour rules 4
    // and 8 find the same two patches.
    std::vector<std::vector<int>> rows{{1, 1, 2}, {1, 2, 2}};
    std::map<std::wstring, std::vector<std::vector<int>>> grids;
    std::wstring throw_on;
    double cell_size = 10.0;
    std::vector<std::wstring> loads;
    std::vector<std::wstring> saved;
    std::vector<std::shared_ptr<qtr::ILayer_INT32>> saved_layers;
    int save_result = 1;
};

inline std::shared_ptr<qtr::ILayer_INFO<int>> grid_entry(std::wstring const& name) {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"FAKE", L"fake");
    info->set_NameEXTERNAL(name.c_str());
    return info;
}

// A session with the fake input/output services and a standard model whose patch,
// class and landscape levels are on with one metric each.
struct EngineWorld {
    EngineWorld() {
        io = std::make_shared<FakeIO>();
        previous = qtr::set_Session(qtr::Mk_Session(nullptr, io));
        model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        // Goes through get_Session(), so the new session has to be installed before this.
        qtr::get_Session()->ActiveModel()->set_AM(model);
        for (int option : {qtr::DO_NSTD_PATCH_LEVEL_STATS, qtr::DO_NSTD_CLASS_LEVEL_STATS,
                           qtr::DO_NSTD_LANDS_LEVEL_STATS})
            model->set_OptionStatus(option, true);
        for (int metric : {10004, 10101, 10234})
            model->set_MetricStatus(metric, true);
        use_Catalogue();
    }
    ~EngineWorld() { qtr::set_Session(previous); }

    void batch(std::vector<std::wstring> const& names) {
        auto b = model->get_GrdBatch();
        // A second call replaces the batch instead of extending it.
        b->clear();
        for (auto const& n : names)
            b->add_Layer(grid_entry(n));
    }

    // Declared first, so it exists before the constructor body runs and is destroyed after the
    // other members.
    ScopedLog logs;
    std::shared_ptr<FakeIO> io;
    std::shared_ptr<qtr::ISession> previous;
    std::shared_ptr<qtr::IModel_CAT> model;
    int run_counter = 0;
};

} // namespace qtr_test
