#pragma once

#include "core/engine/engine_fixture.h"
#include "core/engine/progress_reporter.h"
#include "core/model/model_cat.h"
#include "core/services/layer_int32.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtr_test {

// Loads every grid from `rows` with a cell size of choice; the tile and point engines
// turn metres into cells.
class SizedIO : public FakeIO {
public:
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        loads.push_back(info->get_NameEXTERNAL());
        if (!throw_on.empty() && throw_on == info->get_NameEXTERNAL())
            throw std::runtime_error("disk on fire");
        if (std::wstring(info->get_NameEXTERNAL()).rfind(L"bad", 0) == 0)
            return nullptr;
        auto const& grid =
            grids.count(info->get_NameEXTERNAL()) ? grids[info->get_NameEXTERNAL()] : rows;
        info->set_RowCount(static_cast<int>(grid.size()));
        info->set_ColCount(static_cast<int>(grid.front().size()));
        info->set_CellSize(cell_size);
        info->set_NoDataValue(9999);
        info->set_BackgroundValue(999);
        auto layer = qtr::Mk_LayerINT32(info);
        for (std::size_t r = 0; r < grid.size(); ++r)
            layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), grid[r].data());
        return layer;
    }

    double cell_size = 30.0;
    // Loading this grid throws, as a failing disk would.
    std::wstring throw_on;
    // Grids by external name; any other name loads `rows`.
    std::map<std::wstring, std::vector<std::vector<int>>> grids;
};

// Keeps every progress message.
class RecordingReporter : public qtr::CProgressReporter {
public:
    void set_Message(wchar_t const* text) override {
        messages.emplace_back(text);
        CProgressReporter::set_Message(text);
    }
    std::vector<std::wstring> messages;
};

// Lets a test watch the progress messages of an engine.
template <class Engine> class Watched : public Engine {
public:
    Watched(std::shared_ptr<qtr::IModel_CAT> model, int& run_id)
        : Engine(std::move(model), run_id), reporter(std::make_shared<RecordingReporter>()) {
        this->m_Reporter = reporter;
    }
    void set_Reporter(std::shared_ptr<RecordingReporter> r) {
        reporter = r;
        this->m_Reporter = std::move(r);
    }
    std::shared_ptr<RecordingReporter> reporter;
};

// A session with SizedIO and a model whose patch, class and landscape levels are on
// under the given option ids, with one metric each.
struct SamplingWorld {
    SamplingWorld(qtr::enumAnalysisType type, std::vector<int> const& level_options) {
        io = std::make_shared<SizedIO>();
        previous = qtr::set_Session(qtr::Mk_Session(nullptr, io));
        model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        model->set_AnalysisType(type);
        qtr::get_Session()->ActiveModel()->set_AM(model);
        for (int option : level_options)
            model->set_OptionStatus(option, true);
        for (int metric : {10004, 10101, 10234})
            model->set_MetricStatus(metric, true);
        use_Catalogue();
    }
    ~SamplingWorld() { qtr::set_Session(previous); }

    void batch(std::vector<std::wstring> const& names) {
        auto b = model->get_GrdBatch();
        b->clear();
        for (auto const& n : names)
            b->add_Layer(grid_entry(n));
    }

    ScopedLog logs;
    std::shared_ptr<SizedIO> io;
    std::shared_ptr<qtr::ISession> previous;
    std::shared_ptr<qtr::IModel_CAT> model;
    int run_counter = 0;
};

inline std::vector<std::wstring>
sources(std::vector<std::shared_ptr<qtr::IResultsetSTD>> const& sets) {
    std::vector<std::wstring> out;
    for (auto const& s : sets)
        out.push_back(s->get_SourceName());
    return out;
}

} // namespace qtr_test
