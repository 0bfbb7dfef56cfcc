#pragma once

#include "core/analysis/result_sink.h"

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qtr {

class CBatchSizer;
class CHeldLog;
class CRowGate;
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
    // Starts writing, beside the computation, the rasters of the batch whose saves read
    // their rows in turn: each row once `gate` has it done. The writes wait for the first
    // row that `first` names before they make a file.
    virtual void start_Writes(std::shared_ptr<CRowGate> gate, int first) = 0;
    // Gives up the writes started, once the gate is given up: nothing of them is kept or
    // logged.
    virtual void abandon_Writes() = 0;
    // Writes the batch's rasters: waits for those started, writes the others.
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
    void start_Writes(std::shared_ptr<CRowGate> gate, int first) override;
    void abandon_Writes() override;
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
    // Writes the outputs at `which` (indices into m_Outputs) side by side, each logging
    // into its own held log.
    void write_Outputs(std::vector<int> const& which,
                       std::vector<std::shared_ptr<CHeldLog>> const& held) const;
    void join_Writer();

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
    // The writes started beside the computation: their outputs, held logs and thread.
    std::vector<int> m_Streamed;
    std::vector<std::shared_ptr<CHeldLog>> m_StreamedLogs;
    std::shared_ptr<CRowGate> m_Gate;
    std::thread m_Writer;
    std::exception_ptr m_WriterError;
};

std::shared_ptr<IResultsetMWA> Mk_ResultsetMWA(std::shared_ptr<IModel_CAT> model);

} // namespace qtr
