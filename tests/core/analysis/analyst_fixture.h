#pragma once

// A standard analysis of a small grid through the model: preparation, scan, the three
// phases and the analyst, written into a sink that records every write.

#include "core/analysis/analyst.h"
#include "core/analysis/consolidation.h"
#include "core/analysis/landscape.h"
#include "core/analysis/result_sink.h"
#include "core/analysis/scanner.h"
#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/census.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "support/recording_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qtr_test {

struct SinkValue {
    enum Kind { Empty, Text, TextId, Real, Integer } kind;
    double value = 0.0;
    int text = -1;
    std::wstring str = std::wstring();
};

class RecordingSink : public qtr::IResultSink {
public:
    using Key = std::tuple<int, int, int>;

    void add_res_nop(int c, int p, int m) override { put(c, p, m, {SinkValue::Empty}); }
    void add_res_str(int c, int p, int m, std::wstring const& t) override {
        SinkValue v{SinkValue::Text};
        v.str = t;
        put(c, p, m, v);
    }
    void add_res_str(int c, int p, int m, int id) override {
        SinkValue v{SinkValue::TextId};
        v.text = id;
        put(c, p, m, v);
    }
    void add_res_dbl(int c, int p, int m, double x) override {
        SinkValue v{SinkValue::Real};
        v.value = x;
        put(c, p, m, v);
    }
    void add_res_int(int c, int p, int m, int x) override {
        SinkValue v{SinkValue::Integer};
        v.value = x;
        put(c, p, m, v);
    }
    int reg_String(std::wstring const& t) override {
        texts.push_back(t);
        return static_cast<int>(texts.size()) - 1;
    }

    bool has(int c, int p, int m) const { return values.count(Key(c, p, m)) != 0; }
    SinkValue const& at(int c, int p, int m) const { return values.at(Key(c, p, m)); }
    // The real written under the keys; fails the test when it is missing or not a number.
    double real(int c, int p, int m) const {
        auto it = values.find(Key(c, p, m));
        if (it == values.end()) {
            ADD_FAILURE() << "no value for metric " << m << " at (" << c << ", " << p << ")";
            return std::nan("");
        }
        EXPECT_TRUE(it->second.kind == SinkValue::Real || it->second.kind == SinkValue::Integer)
            << "metric " << m;
        return it->second.value;
    }
    bool empty(int c, int p, int m) const {
        auto it = values.find(Key(c, p, m));
        return it != values.end() && it->second.kind == SinkValue::Empty;
    }
    std::wstring text(int c, int p, int m) const {
        SinkValue const& v = at(c, p, m);
        return v.kind == SinkValue::TextId ? texts.at(static_cast<std::size_t>(v.text)) : v.str;
    }
    // Metric identifiers written under one pair of keys.
    std::vector<int> metrics(int c, int p) const {
        std::vector<int> out;
        for (auto const& kv : values)
            if (std::get<0>(kv.first) == c && std::get<1>(kv.first) == p)
                out.push_back(std::get<2>(kv.first));
        return out;
    }

    std::map<Key, SinkValue> values;
    std::vector<std::wstring> texts;
    int writes = 0;
    // Every write folded in, in the order of the writes: equal trails, the same writes in
    // the same order.
    uint64_t trail = 0;

private:
    void put(int c, int p, int m, SinkValue v) {
        ++writes;
        uint64_t bits = 0;
        std::memcpy(&bits, &v.value, sizeof bits);
        for (uint64_t x : {uint64_t(uint32_t(c)), uint64_t(uint32_t(p)), uint64_t(uint32_t(m)),
                           uint64_t(v.kind), bits, uint64_t(uint32_t(v.text))})
            trail = (trail ^ x) * 1099511628211ull + 0x9e3779b97f4a7c15ull;
        values[Key(c, p, m)] = std::move(v);
    }
};

// Rows of class values; 999 is the layer's background value, a negative value a cell of
// that class outside the landscape.
class ModelAnalysis {
public:
    ModelAnalysis(std::vector<std::vector<int>> const& rows, double cell_size, int rule)
        : model(qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT)), sink(std::make_shared<RecordingSink>()) {
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        info->set_NameEXTERNAL(L"/data/grid.asc");
        info->set_CellSize(cell_size);
        info->set_RowCount(static_cast<int>(rows.size()));
        info->set_ColCount(static_cast<int>(rows.front().size()));
        layer = qtr::Mk_LayerINT32(info);
        for (std::size_t r = 0; r < rows.size(); ++r)
            layer->import_Row(layer->usr_row_bgn() + static_cast<int>(r), rows[r].data());
        model->set_IntegerProperty(qtr::NEIGHBORHOOD_RULE, rule);
    }

    void select(std::initializer_list<int> ids) {
        for (int id : ids)
            model->set_MetricStatus(id, true);
    }

    // Preparation for the levels switched on, scan and the three phases; false when
    // preparation refused the grid.
    bool prepare(bool patch, bool cls, bool lnd) {
        model->set_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, patch);
        model->set_OptionStatus(qtr::DO_NSTD_CLASS_LEVEL_STATS, cls);
        model->set_OptionStatus(qtr::DO_NSTD_LANDS_LEVEL_STATS, lnd);
        {
            // A refused preparation says why.
            ScopedLog logs;
            if (!model->Prepare(layer)) {
                for (auto const& line : logs.log->lines)
                    ADD_FAILURE() << std::string(line.text.begin(), line.text.end());
                return false;
            }
        }
        land = qtr::Mk_Scanner(model, nullptr)->Scan(layer, nullptr);
        if (!land)
            return false;
        land->Prepare(layer);
        land->Consolidate(layer, 1);
        return true;
    }

    void analyse(bool patch, bool cls, bool lnd) {
        auto analyst = qtr::Mk_QTRAnalyst(L"grid", layer, sink, model, land);
        EXPECT_TRUE(analyst->Proceed(patch, cls, lnd));
    }

    bool run(bool patch = true, bool cls = true, bool lnd = true) {
        if (!prepare(patch, cls, lnd))
            return false;
        analyse(patch, cls, lnd);
        return true;
    }

    // The census index of a class value.
    int idx(int value) const { return layer->get_Census()->class_index(value); }
    // Patch id of the patch whose seed (first cell in row order) is at a user-area cell.
    int patch_at(int row, int col) const {
        for (auto const& p : land->m_PatchRecords)
            if (p->StartRow == layer->usr_row_bgn() + row &&
                p->StartCol == layer->usr_col_bgn() + col)
                return p->PatchID;
        ADD_FAILURE() << "no patch starts at " << row << ", " << col;
        return -1;
    }

    std::shared_ptr<qtr::IModel_CAT> model;
    std::shared_ptr<qtr::ILayer_INT32> layer;
    std::shared_ptr<RecordingSink> sink;
    std::shared_ptr<qtr::CLandscape> land;
};

// Files in a fresh folder of the test's own, removed at the end.
class TempFolder {
public:
    std::wstring write(std::string const& name, std::string const& content) const {
        write_File(m_Dir.path() / name, content);
        return (m_Dir.path() / name).wstring();
    }

private:
    TempDir m_Dir{"analyst"};
};

} // namespace qtr_test
