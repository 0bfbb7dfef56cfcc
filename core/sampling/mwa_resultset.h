#pragma once

#include "core/analysis/result_sink.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CBatchSizer;
class ILayer_INT32;
class IModel_CAT;
class IOutputMWA;

// The sink of a moving-window run: every real value goes into the target cell of the
// raster of its metric (and class). The rasters are filled batch by batch, one pass of
// the windows each.
class IResultsetMWA : public IResultSink {
public:
    // Makes the numbered folder "<grid name>_mw<n>" beside the grid `base`.
    virtual bool prep_BaseFolder(std::wstring const& base) = 0;
    // Moves to the next batch; false when none is left.
    virtual bool start_Batch() = 0;
    virtual void flush_Batch() = 0;
    // Registers the outputs, sizes the batches and prepares the first. Called once.
    virtual void prime_Batch(std::shared_ptr<ILayer_INT32> landscape, CBatchSizer sizer,
                             bool class_level, bool land_level) = 0;
    virtual bool got_Class() const = 0;
    virtual bool got_Land() const = 0;
    virtual int get_PassNOW() const = 0;
    virtual int get_PassCNT() const = 0;
    virtual void set_TargetCell(int row, int col) = 0;
    virtual std::wstring get_BaseFolder() const = 0;
    // Outputs of the current batch whose raster is not on disk.
    virtual int get_BatchUnwritten() const = 0;
    virtual std::vector<std::shared_ptr<IOutputMWA>> const& get_Outputs() const = 0;
    // Routes a value as add_res_dbl does, into the cell (row, col): for sinks of their own
    // that threads write through. Safe from several threads on distinct cells.
    virtual void put_Value(int row, int col, int cls, int metric, double value) const = 0;
};

class CResultsetMWA final : public IResultsetMWA {
public:
    explicit CResultsetMWA(std::shared_ptr<IModel_CAT> model);
    // A numbered folder that got no raster goes with the result set.
    ~CResultsetMWA() override;
    CResultsetMWA(CResultsetMWA const&) = delete;
    CResultsetMWA& operator=(CResultsetMWA const&) = delete;

    void add_res_nop(int, int, int) override {}
    void add_res_str(int, int, int, std::wstring const&) override {}
    void add_res_str(int, int, int, int) override {}
    void add_res_dbl(int cls, int patch, int metric, double value) override;
    void add_res_int(int, int, int, int) override {}
    int reg_String(std::wstring const&) override { return 0; }

    bool prep_BaseFolder(std::wstring const& base) override;
    bool start_Batch() override;
    void flush_Batch() override;
    void prime_Batch(std::shared_ptr<ILayer_INT32> landscape, CBatchSizer sizer, bool class_level,
                     bool land_level) override;
    bool got_Class() const override { return m_ClassOutputs; }
    bool got_Land() const override { return m_LandOutputs; }
    int get_PassNOW() const override { return m_PassNow; }
    int get_PassCNT() const override { return m_PassCount; }
    void set_TargetCell(int row, int col) override {
        m_TargetRow = row;
        m_TargetCol = col;
    }
    std::wstring get_BaseFolder() const override { return m_BaseFolder; }
    int get_BatchUnwritten() const override;
    std::vector<std::shared_ptr<IOutputMWA>> const& get_Outputs() const override {
        return m_Outputs;
    }

    void put_Value(int row, int col, int cls, int metric, double value) const override;

    void reg_OutputMWA(std::shared_ptr<IOutputMWA> output);

private:
    int m_TargetRow = 0;
    int m_TargetCol = 0;
    int m_BatchBegin = 0;
    int m_BatchEnd = 0;
    int m_BatchSize = 0;
    bool m_FirstBatch = true;
    bool m_ClassOutputs = false;
    bool m_LandOutputs = false;
    int m_PassNow = 0;
    int m_PassCount = 0;
    std::wstring m_BaseFolder;
    std::vector<std::shared_ptr<IOutputMWA>> m_Outputs;
    std::map<int, std::map<int, std::shared_ptr<IOutputMWA>>> m_Routes;
    std::shared_ptr<IModel_CAT> m_Model;
};

std::shared_ptr<IResultsetMWA> Mk_ResultsetMWA(std::shared_ptr<IModel_CAT> model);

} // namespace qtr
