#pragma once

#include "core/engine/resultset_std.h"

#include <memory>
#include <vector>

namespace qtr {

class COutFiles;

// The result sets of every run of one document or command-line run, in arrival order.
// A run is the group of sets that carry the same run number.
class IResultStore {
public:
    virtual int idx_bgn() const = 0;
    virtual int idx_end() const = 0;
    virtual std::shared_ptr<IResultsetSTD> operator[](int index) = 0;
    virtual std::shared_ptr<IResultsetSTD> get_ResultSet(int index) = 0;
    // The pointer must not be empty.
    virtual void append(std::shared_ptr<IResultsetSTD> set) = 0;
    // Empty pointers are skipped.
    virtual void append(ResultSets& sets) = 0;
    virtual ResultSets get_RunResults(int run_id) = 0;
    // Headers above the first set's rows only. False when a write was lost.
    virtual bool save_run(COutFiles& files, int run_id) = 0;
    virtual bool has_adj(int run_id) = 0;
    virtual void drop_run(int run_id) = 0;
    virtual void drop_all() = 0;

protected:
    ~IResultStore() = default;
};

class CResultStore final : public IResultStore {
public:
    int idx_bgn() const override { return 0; }
    int idx_end() const override;
    std::shared_ptr<IResultsetSTD> operator[](int index) override { return m_Sets.at(index); }
    std::shared_ptr<IResultsetSTD> get_ResultSet(int index) override { return m_Sets.at(index); }
    void append(std::shared_ptr<IResultsetSTD> set) override;
    void append(ResultSets& sets) override;
    ResultSets get_RunResults(int run_id) override;
    bool save_run(COutFiles& files, int run_id) override;
    bool has_adj(int run_id) override;
    void drop_run(int run_id) override;
    void drop_all() override { m_Sets.clear(); }

private:
    ResultSets m_Sets;
};

std::shared_ptr<IResultStore> Mk_ResultStore();

} // namespace qtr
