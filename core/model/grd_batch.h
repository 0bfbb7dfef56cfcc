#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qtr {

template <typename T> class ILayer_INFO;

// The model's ordered list of input grids. Elements are shared with the callers: a
// change through get_Layer changes the batch's element. Positions run from idx_bgn (0) to
// idx_end (exclusive) and are not checked. Result codes: STATUS_OK on success, STATUS_FAILED on
// failure.
class IGrd_Batch {
public:
    // add_Layer, rem_Layer and rep_Layer tell the change tracker; clear and the loads
    // do not.
    virtual void add_Layer(std::shared_ptr<ILayer_INFO<int>> layer) = 0;
    virtual void rem_Layer(int position) = 0;
    virtual void rep_Layer(int position, std::shared_ptr<ILayer_INFO<int>> layer) = 0;
    virtual std::shared_ptr<ILayer_INFO<int>> get_Layer(int position) = 0;
    virtual int idx_bgn() const = 0;
    virtual int idx_end() const = 0;
    // Writes one UTF-8 line per element. An element whose line could not be read back as
    // the same grid is logged and skipped; such a skip, or a file that cannot be created
    // or written, answers 10.
    virtual int save_file(std::wstring path) = 0;
    // Reads a UTF-8 batch file; lines that cannot be used are logged and skipped. The
    // grids read replace the batch (append false) or follow it. 10 when the file cannot
    // be opened or read (the batch is then unchanged).
    virtual int load_file(std::wstring path, bool append) = 0;
    // Reads one batch line; 1 when a grid was added.
    virtual int load_entry(std::wstring line, bool append) = 0;
    virtual void clear() = 0;
    virtual ~IGrd_Batch() = default;
};

class CGrd_Batch : public IGrd_Batch {
public:
    void add_Layer(std::shared_ptr<ILayer_INFO<int>> layer) override;
    void rem_Layer(int position) override;
    void rep_Layer(int position, std::shared_ptr<ILayer_INFO<int>> layer) override;
    std::shared_ptr<ILayer_INFO<int>> get_Layer(int position) override;
    int idx_bgn() const override { return 0; }
    int idx_end() const override { return static_cast<int>(m_Layers.size()); }
    int save_file(std::wstring path) override;
    int load_file(std::wstring path, bool append) override;
    int load_entry(std::wstring line, bool append) override;
    void clear() override { m_Layers.clear(); }

private:
    std::vector<std::shared_ptr<ILayer_INFO<int>>> m_Layers;
};

std::shared_ptr<IGrd_Batch> Mk_GrdBatch();

} // namespace qtr
