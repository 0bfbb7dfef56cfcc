#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CParameter_Numeric;

// Numeric parameters of one scenario (identifiers 30000-30047). Every value is held as a
// double; the integer view truncates toward zero. Status codes: 1 done, 5 storing failed,
// 10 unknown identifier. The lower-case forms throw std::runtime_error on any other code.
class INumerics {
public:
    virtual bool Changed() const = 0;
    virtual int SetValue(int id, int value) = 0;
    virtual int SetValue(int id, double value) = 0;
    virtual int GetValue(int id, int& out) = 0;
    virtual int GetValue(int id, double& out) = 0;
    virtual void set_ValueINT32(int id, int value) = 0;
    virtual void set_ValueDBL64(int id, double value) = 0;
    virtual int get_ValueINT32(int id) = 0;
    virtual double get_ValueDBL64(int id) = 0;
    virtual int GetLimits(int id, int& lower, int& upper) = 0;
    virtual int GetLimits(int id, double& lower, double& upper) = 0;
    virtual int IsValid(int id, const int& value, bool& valid) = 0;
    virtual int IsValid(int id, const double& value, bool& valid) = 0;
    // x is an identifier (30000 + 0..9999) or a slot index (0..9999); anything else
    // throws the text "Bad id or index" (a const char*). Unused slots give "BAD_ID_VALUE".
    virtual std::wstring get_NameOf(int x) = 0;
    // The registered identifiers, ascending.
    virtual const std::vector<int>& get_IDS() = 0;
    virtual ~INumerics() = default;
};

class CNumerics : public INumerics {
public:
    CNumerics();

    bool Changed() const override { return m_Changed; }
    int SetValue(int id, int value) override;
    int SetValue(int id, double value) override;
    int GetValue(int id, int& out) override;
    int GetValue(int id, double& out) override;
    void set_ValueINT32(int id, int value) override;
    void set_ValueDBL64(int id, double value) override;
    int get_ValueINT32(int id) override;
    double get_ValueDBL64(int id) override;
    int GetLimits(int id, int& lower, int& upper) override;
    int GetLimits(int id, double& lower, double& upper) override;
    int IsValid(int id, const int& value, bool& valid) override;
    int IsValid(int id, const double& value, bool& valid) override;
    std::wstring get_NameOf(int x) override;
    const std::vector<int>& get_IDS() override { return m_IDS; }

private:
    void Prepare();
    CParameter_Numeric* find(int id) const;

    bool m_Changed = false;
    std::vector<int> m_IDS;
    std::vector<std::shared_ptr<CParameter_Numeric>> m_Slots;
};

std::shared_ptr<INumerics> Mk_Numerics();

// The integer view of a stored value: truncated toward zero, saturated at the 32-bit
// limits, NaN as 0.
int numeric_to_int(double value);

} // namespace qtr
