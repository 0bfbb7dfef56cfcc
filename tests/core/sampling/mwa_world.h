#pragma once

#include "core/engine/batch_sizer.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/io_services.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"

#include "../engine/test_support.h"
#include "support/null_services.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtr_test {

using Rows = std::vector<std::vector<int>>;

// One saved float raster: its user cells, row by row.
struct SavedRaster {
    int rows = 0;
    int cols = 0;
    std::vector<float> cells;
    float at(int row, int col) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

// In-memory grids and rasters: grids load from `grids` by name, float rasters are kept
// by path instead of written, except the paths in `failing`.
class MemIO : public NullIOServices {
public:
    using NullIOServices::Mk_LayerFLT32;

    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        auto const found = grids.find(info->get_NameEXTERNAL());
        if (found == grids.end())
            return nullptr;
        Rows const& rows = found->second;
        info->set_RowCount(static_cast<int>(rows.size()));
        info->set_ColCount(static_cast<int>(rows.front().size()));
        info->set_CellSize(cell_size);
        info->set_NoDataValue(9999);
        info->set_BackgroundValue(background);
        info->set_FileEXT(L".tif");
        auto layer = qtr::Mk_LayerINT32(info);
        for (std::size_t r = 0; r < rows.size(); ++r)
            layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
        return layer;
    }
    bool Saves_RowsInTurn(std::wstring const&) override { return in_turn; }
    // The rasters of a batch are written side by side; with `in_turn` row by row as they
    // are read out, so that a save may start before the rows are filled.
    std::int32_t Save_LayerFLT32(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                 std::wstring const& name) override {
        std::lock_guard<std::mutex> lock(m_Saving);
        if (failing.count(name))
            return 10;
        SavedRaster raster;
        raster.rows = layer->usr_row_end() - layer->usr_row_bgn();
        raster.cols = layer->usr_col_end() - layer->usr_col_bgn();
        std::vector<float> row(static_cast<std::size_t>(raster.cols));
        for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r) {
            if (in_turn) {
                try {
                    layer->export_Row(r, row.data());
                } catch (std::runtime_error const&) {
                    return 10;
                }
                raster.cells.insert(raster.cells.end(), row.begin(), row.end());
                if (on_row)
                    on_row();
                continue;
            }
            for (int c = layer->usr_col_bgn(); c < layer->usr_col_end(); ++c)
                raster.cells.push_back(layer->get_Cell(r, c));
        }
        saved[name] = raster;
        save_order.push_back(name);
        // Something in the folder, as a saved raster leaves.
        std::ofstream(qtr::to_path(name)).put('\n');
        return 1;
    }
    std::shared_ptr<qtr::ILayer_FLT32> Mk_LayerFLT32(qtr::ILayer_INFO<int> const* info) override {
        ++rasters_made;
        return qtr::Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<float>>(info->get_CloneFLT32()));
    }

    std::map<std::wstring, Rows> grids;
    std::map<std::wstring, SavedRaster> saved;
    std::vector<std::wstring> save_order;
    std::set<std::wstring> failing;
    double cell_size = 10.0;
    int background = 999;
    int rasters_made = 0;
    bool in_turn = false;
    std::function<void()> on_row; // after each row read out in turn

private:
    std::mutex m_Saving;
};

// Plenty of free memory unless a test says otherwise.
inline std::pair<std::uint64_t, std::uint64_t> ample_Memory() {
    return {std::uint64_t(64) << 30, std::uint64_t(32) << 30};
}

// A session with the in-memory services and a moving-window model: class and landscape
// levels on, a square window of `side` metres, border limit 100, rule 8.
struct MwaWorld {
    MwaWorld() {
        use_Catalogue();
        io = std::make_shared<MemIO>();
        previous = qtr::set_Session(qtr::Mk_Session(nullptr, io));
        model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        qtr::get_Session()->ActiveModel()->set_AM(model);
        model->set_AnalysisType(qtr::ANALYSIS_XMWA);
        model->set_OptionStatus(qtr::DO_XMWA_CLASS_LEVEL_STATS, true);
        model->set_OptionStatus(qtr::DO_XMWA_LANDS_LEVEL_STATS, true);
        model->set_IntegerProperty(qtr::KERNEL_SHAPE_XMWA, 0);
        model->set_IntegerProperty(qtr::KERNEL_SQUARE_SIDE_XMWA, 30);
        model->set_DoubleProperty(qtr::BORDER_PERCENT_XMWA, 100.0);
        model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 8);
        qtr::set_MemInfoSource(&ample_Memory);
    }
    ~MwaWorld() {
        qtr::set_MemInfoSource(nullptr);
        qtr::set_Session(previous);
    }
    MwaWorld(MwaWorld const&) = delete;
    MwaWorld& operator=(MwaWorld const&) = delete;

    // The grid's path inside the scratch folder; the grid joins the batch.
    std::wstring grid(std::string const& name, Rows const& rows) {
        std::wstring const path = qtr::from_path(dir.path() / name);
        io->grids[path] = rows;
        auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"MEM", L"memory");
        info->set_NameEXTERNAL(path.c_str());
        model->get_GrdBatch()->add_Layer(info);
        return path;
    }
    void select(std::vector<int> const& metrics) {
        for (int m : metrics)
            model->set_MetricStatus(m, true);
    }
    std::wstring out(std::string const& folder, std::string const& file) const {
        return qtr::from_path(dir.path() / folder / file);
    }
    SavedRaster const& raster(std::string const& folder, std::string const& file) const {
        return io->saved.at(out(folder, file));
    }

    TempDir dir;
    ScopedLog logs;
    std::shared_ptr<MemIO> io;
    std::shared_ptr<qtr::ISession> previous;
    std::shared_ptr<qtr::IModel_CAT> model;
    int run_counter = 0;
};

} // namespace qtr_test
