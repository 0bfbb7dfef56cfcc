#pragma once

#include "core/services/layer.h"
#include "core/services/layer_info.h"
#include "core/services/layer_mem_frame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

class CRowGate;

// In-memory float layer with the framed coordinates of the integer layer; no census.
class ILayer_FLT32 : public ILayer {
public:
    int GetDataType() const final { return 2; }

    // Stores the values truncated toward zero to whole numbers.
    virtual bool import_Row(int row, float const* values) = 0;
    virtual void export_Row(int row, float* out) const = 0;
    virtual float& operator()(int row, int col) = 0;
    virtual bool is_WithinBorders(int row, int col) const = 0;
    virtual float get_Cell(int row, int col) const = 0;
    virtual void set_Cell(int row, int col, float value) const = 0;
    // Every cell, frame included.
    virtual void fill(float value) = 0;
    // Fills with the negated background value the description holds now.
    virtual void clear() = 0;
    virtual std::shared_ptr<ILayer_INFO<float>> get_LayerINFO() const = 0;
    // While a gate is set, reading a row out waits until the gate has it done and throws
    // std::runtime_error once the gate is given up; null takes the gate away.
    virtual void set_RowGate(std::shared_ptr<CRowGate const> gate) = 0;
};

class CLayer_FLT32MEM : public CLayerMemFrame<ILayer_FLT32, float> {
public:
    CLayer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info, int frame_width);
    CLayer_FLT32MEM(CLayer_FLT32MEM const&) = delete;
    CLayer_FLT32MEM& operator=(CLayer_FLT32MEM const&) = delete;

    std::shared_ptr<std::wofstream> dump(std::wstring const& path, int r0, int r1, int c0,
                                         int c1) override;

    bool import_Row(int row, float const* values) override;
    float& operator()(int row, int col) override { return m_Rows[row][col]; }
    float get_Cell(int row, int col) const override { return m_Rows[row][col]; }
    void set_Cell(int row, int col, float value) const override { m_Rows[row][col] = value; }
    void fill(float value) override;
    void clear() override;
    void export_Row(int row, float* out) const override;
    void set_RowGate(std::shared_ptr<CRowGate const> gate) override { m_Gate = std::move(gate); }

private:
    std::shared_ptr<CRowGate const> m_Gate;
};

// A new float layer with frame width 1. Throws only when memory runs out.
std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info);

} // namespace qtr
