// Checks of the values stored in class tables.
#pragma once

#include <memory>
#include <string>

namespace qtr {

// Accepts every value.
class IValidatorDBL64 {
public:
    virtual bool chk_Value(double) const { return true; }
    // Text explaining a refusal; null for the accept-all check.
    virtual const wchar_t* get_Error() const { return nullptr; }
    virtual ~IValidatorDBL64() = default;
};

// Accepts 0 <= x <= 1 (NaN refused).
class CValidatorDBL64_Similarity : public IValidatorDBL64 {
public:
    CValidatorDBL64_Similarity();
    bool chk_Value(double x) const override { return x >= 0.0 && x <= 1.0; }
    const wchar_t* get_Error() const override { return m_error.c_str(); }

private:
    std::wstring m_error;
};

std::shared_ptr<IValidatorDBL64> Mk_ValidatorDBL64();
std::shared_ptr<IValidatorDBL64> Mk_ValidatorDBL64_Similarity();

} // namespace qtr
