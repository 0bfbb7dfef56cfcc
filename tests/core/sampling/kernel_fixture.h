#pragma once

#include "../engine/test_support.h"

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/sampling/kernel_engine.h"
#include "core/services/census.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/qtr_exception.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "io/io_services_disk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qtr_test {

constexpr int ND = 9999; // the grids' no-data value
constexpr int BG = 999;  // the grids' background value

// Disk services that keep every float raster handed to them instead of writing it, and
// fail the saves whose file name ends with one of `failing`.
class KernelIO : public qtr::IIO_Services {
public:
    KernelIO() : disk(qtr::Mk_IOServicesDISK()) {}
    std::wstring Mk_UniqueFileName(std::wstring const& l, std::wstring const& p) override {
        return disk->Mk_UniqueFileName(l, p);
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) override {
        return disk->Load_LayerINT32(info);
    }
    std::int32_t Save_LayerINT32(std::shared_ptr<qtr::ILayer_INT32> l,
                                 std::wstring const& n) override {
        return disk->Save_LayerINT32(l, n);
    }
    std::int32_t Save_LayerFLT32(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                 std::wstring const& name) override {
        for (auto const& f : failing)
            if (ends_With(name, f))
                return 10;
        saved[name] = layer;
        order.push_back(name);
        // Something in the folder, as a saved raster leaves.
        std::ofstream(qtr::to_path(name)).put('\n');
        return 1;
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Mk_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>> i) override {
        return disk->Mk_LayerINT32(i);
    }
    std::shared_ptr<qtr::ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> i) override {
        return disk->Mk_LayerFLT32(i);
    }
    std::shared_ptr<qtr::ILayer_FLT32> Mk_LayerFLT32(qtr::ILayer_INFO<int> const* i) override {
        return disk->Mk_LayerFLT32(i);
    }
    std::shared_ptr<qtr::ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<float>> i) override {
        return disk->Mk_LayerFLT32(i);
    }
    std::shared_ptr<qtr_io::IInputPallette_INT32> Get_InputPalletteINT32() override {
        return disk->Get_InputPalletteINT32();
    }
    std::shared_ptr<qtr_io::IInputPallette_FLT32> Get_InputPalletteFLT32() override {
        return disk->Get_InputPalletteFLT32();
    }

    // The raster saved under a name ending with `file`; fails the test when there is none.
    std::shared_ptr<qtr::ILayer_FLT32> raster(std::wstring const& file) const {
        for (auto const& kv : saved)
            if (ends_With(kv.first, file))
                return kv.second;
        ADD_FAILURE() << "no raster " << qtr::to_utf8(file);
        return nullptr;
    }

    // Whether `name` less the grids' extension ".asc" ends with `file`.
    static bool ends_With(std::wstring name, std::wstring const& file) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".asc") == 0)
            name.resize(name.size() - 4);
        return name.size() >= file.size() &&
               name.compare(name.size() - file.size(), file.size(), file) == 0;
    }

    std::shared_ptr<qtr::IIO_Services> disk;
    std::set<std::wstring> failing;
    std::map<std::wstring, std::shared_ptr<qtr::ILayer_FLT32>> saved;
    std::vector<std::wstring> order;
};

// Rows of class values: ND no-data, BG background, a negative value a cell of that class
// outside the landscape.
using Rows = std::vector<std::vector<int>>;

// A session with KernelIO, a model of the given analysis type and a scratch folder in
// which the grids' names lie.
struct KernelWorld {
    explicit KernelWorld(qtr::enumAnalysisType type = qtr::ANALYSIS_UNIK) {
        use_Catalogue();
        io = std::make_shared<KernelIO>();
        previous = qtr::set_Session(qtr::Mk_Session(nullptr, io));
        model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
        model->set_AnalysisType(type);
        qtr::get_Session()->ActiveModel()->set_AM(model);
        model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 8);
        model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, qtr::KERNEL_GAUSSIAN);
        model->set_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, 0);
        model->set_IntegerProperty(qtr::UNIPOINTS_INTENSITY_TYPE, 1);
        model->set_DoubleProperty(qtr::UNIPOINTS_PERCENTAGE, 100.0);
        model->set_OptionStatus(qtr::xUSE_SOURCE_PROBABILITY_NONE, true);
        model->set_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, true);
        model->set_OptionStatus(qtr::DO_XMWK_CELL_LEVEL_STATS, true);
    }
    ~KernelWorld() { qtr::set_Session(previous); }

    std::shared_ptr<qtr::ILayer_INT32> grid(Rows const& rows, double cell_size = 10.0,
                                            std::string const& name = "land.asc") {
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(dir.file(name).c_str());
        info->set_CellSize(cell_size);
        info->set_RowCount(static_cast<int>(rows.size()));
        info->set_ColCount(static_cast<int>(rows.front().size()));
        info->set_NoDataValue(ND);
        info->set_BackgroundValue(BG);
        info->set_XLL(0.0);
        info->set_YLL(0.0);
        info->set_XUR(cell_size * rows.front().size());
        info->set_YUR(cell_size * rows.size());
        auto layer = qtr::Mk_LayerINT32(info);
        for (std::size_t r = 0; r < rows.size(); ++r)
            layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
        return layer;
    }

    // Builds the model's class tables for the layer from the paths set so far.
    void tables(std::shared_ptr<qtr::ILayer_INT32> const& layer) {
        model->set_LayerLND(layer, true);
    }

    // A square table file over the class values, rows in the order given.
    std::wstring table(std::string const& name, std::vector<int> const& classes,
                       std::vector<std::vector<double>> const& values) {
        std::string text = "QSQ_TABLE\nCLASS_LIST_NUMERIC(";
        for (std::size_t i = 0; i < classes.size(); ++i)
            text += (i ? ", " : "") + std::to_string(classes[i]);
        text += ")\n";
        for (auto const& row : values) {
            for (std::size_t j = 0; j < row.size(); ++j) {
                std::ostringstream v;
                v << row[j];
                text += (j ? ", " : "") + v.str();
            }
            text += "\n";
        }
        write_File(dir.path() / name, text);
        return dir.file(name);
    }

    // An ASCII grid file and its batch line.
    std::wstring ascii(std::string const& name, Rows const& rows, double cell_size = 10.0) {
        std::string text;
        for (auto const& row : rows) {
            for (int v : row)
                text += std::to_string(v) + " ";
            text += "\n";
        }
        write_File(dir.path() / name, text);
        std::ostringstream line;
        line << (dir.path() / name).string() << ", " << cell_size << ", " << BG << ", "
             << rows.size() << ", " << rows.front().size() << ", 1, " << ND << ", IDF_ASCII";
        return qtr::from_utf8(line.str());
    }

    void select(std::initializer_list<int> metrics) {
        for (int m : metrics)
            model->set_MetricStatus(m, true);
    }

    ScopedLog logs;
    TempDir dir;
    std::shared_ptr<KernelIO> io;
    std::shared_ptr<qtr::ISession> previous;
    std::shared_ptr<qtr::IModel_CAT> model;
    int run_counter = 0;
};

// The text of the qtr_exception that `f` throws; empty when it throws none.
inline std::wstring thrown(std::function<void()> const& f) {
    try {
        f();
    } catch (qtr_exception const& e) {
        return e.message;
    }
    return L"";
}

// A user-area cell of a layer.
inline float at(qtr::ILayer_FLT32 const& l, int r, int c) {
    return l.get_Cell(l.usr_row_bgn() + r, l.usr_col_bgn() + c);
}

} // namespace qtr_test
