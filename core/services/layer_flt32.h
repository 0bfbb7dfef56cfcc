#pragma once

#include "core/services/layer.h"
#include "core/services/layer_info.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qtr {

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
};

class CLayer_FLT32MEM : public ILayer_FLT32 {
public:
    CLayer_FLT32MEM(std::shared_ptr<ILayer_INFO<float>> info, int frame_width);
    CLayer_FLT32MEM(CLayer_FLT32MEM const&) = delete;
    CLayer_FLT32MEM& operator=(CLayer_FLT32MEM const&) = delete;

    int GetStorageType() const override { return 1; }
    double get_CellSize() const override { return m_CellSize; }
    int get_FrameWidth() const override { return m_FrameWidth; }
    int usr_row_bgn() const override { return m_UsrRowFirst; }
    int usr_row_end() const override { return m_UsrRowLast + 1; }
    int usr_col_bgn() const override { return m_UsrColFirst; }
    int usr_col_end() const override { return m_UsrColLast + 1; }
    int get_RowCount() const override { return m_RowCount; }
    int get_ColCount() const override { return m_ColCount; }
    std::shared_ptr<std::wofstream> dump(std::wstring const& path, int r0, int r1, int c0,
                                         int c1) override;
    std::shared_ptr<CCheckMap> Mk_CheckMap() const override;

    bool import_Row(int row, float const* values) override;
    void export_Row(int row, float* out) const override;
    float& operator()(int row, int col) override { return m_Rows[row][col]; }
    bool is_WithinBorders(int row, int col) const override {
        return row >= 0 && row < m_RowCount && col >= 0 && col < m_ColCount;
    }
    float get_Cell(int row, int col) const override { return m_Rows[row][col]; }
    void set_Cell(int row, int col, float value) const override { m_Rows[row][col] = value; }
    void fill(float value) override;
    void clear() override;
    std::shared_ptr<ILayer_INFO<float>> get_LayerINFO() const override { return m_Info; }

private:
    std::vector<float> m_Cells;
    std::vector<float*> m_Rows;
    std::shared_ptr<ILayer_INFO<float>> m_Info;
    double m_CellSize = 0.0;
    int m_FrameWidth = 0;
    int m_RowCount = 0;
    int m_ColCount = 0;
    int m_UsrRowFirst = 0;
    int m_UsrRowLast = 0;
    int m_UsrColFirst = 0;
    int m_UsrColLast = 0;
    int m_DataRows = 0;
    int m_DataCols = 0;
    float m_NoData = 0.0f;
    float m_Background = 0.0f;
};

// A new float layer with frame width 1. Throws only when memory runs out.
std::shared_ptr<ILayer_FLT32> Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info);

} // namespace qtr
