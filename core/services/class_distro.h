#pragma once

#include "core/services/census.h"
#include "core/services/forward_decls.h"

#include <memory>
#include <string>

namespace qtr {

// The analysis view of one layer: its census joined with its class-descriptor table.
// Arguments are signed stored cells; the sign marks cells outside the landscape.
class IClassDISTRO {
public:
    virtual int get_ClassID(int v) = 0;
    virtual std::wstring get_ClassName(int v) = 0;
    // v >= 2.
    virtual bool is_Inside(int v) = 0;
    // v < 0 or v == 1.
    virtual bool is_Outside(int v) = 0;
    // |v| > 2 and the class is not background.
    virtual bool is_Class(int v) = 0;
    virtual bool is_NoData(int v) = 0;
    virtual bool is_Background(int v) = 0;
    // Counts taken once at construction, with and without background classes.
    virtual double get_ClassCountBG_YES() const = 0;
    virtual double get_ClassCountBG_NOT() const = 0;
    virtual double get_CellCountBG_YES() const = 0;
    virtual double get_CellCountBG_NOT() const = 0;
    virtual int idx_bgn() = 0;
    virtual int idx_end() = 0;
    virtual ~IClassDISTRO() = default;
};

class CClassDISTRO : public IClassDISTRO {
public:
    CClassDISTRO(std::shared_ptr<ICensus> census, std::shared_ptr<ITable_ClassDescriptors> table);

    int get_ClassID(int v) override;
    std::wstring get_ClassName(int v) override;
    bool is_Inside(int v) override { return v > 0 && v != 1; }
    bool is_Outside(int v) override { return v < 0 || v == 1; }
    bool is_Class(int v) override;
    bool is_NoData(int v) override { return v == 1 || v == -1; }
    bool is_Background(int v) override;
    double get_ClassCountBG_YES() const override { return m_ClassCountBG_YES; }
    double get_ClassCountBG_NOT() const override { return m_ClassCountBG_NOT; }
    double get_CellCountBG_YES() const override { return m_CellCountBG_YES; }
    double get_CellCountBG_NOT() const override { return m_CellCountBG_NOT; }
    int idx_bgn() override;
    int idx_end() override;

private:
    std::shared_ptr<ICensus> m_Census;
    std::shared_ptr<ITable_ClassDescriptors> m_Table;
    double m_ClassCountBG_YES = 0.0;
    double m_ClassCountBG_NOT = 0.0;
    double m_CellCountBG_YES = 0.0;
    double m_CellCountBG_NOT = 0.0;
};

std::shared_ptr<IClassDISTRO> Mk_ClassDISTRO(std::shared_ptr<ICensus> census,
                                             std::shared_ptr<ITable_ClassDescriptors> table);

} // namespace qtr
