#pragma once

#include <string>

namespace qtr {

// The slot that a set's `get_NameOf` reads for a number: the identifier minus the set's
// base, or the number itself when it is a slot already. Anything else throws the narrow
// text "Bad id or index", as the metric catalogue does.
long name_slot(int number, long base);

// The records below pair a stored name with a value. Their setters tell the change
// tracker (with true) only when the value really changes, before storing it; a tracker
// that throws leaves the old value in place.

class CParameter_Numeric {
public:
    CParameter_Numeric(std::wstring name, double value, double lower, double upper)
        : m_Name(std::move(name)), m_Value(value), m_Lower(lower), m_Upper(upper) {}

    // Any value is stored; the limits are only reported by the set.
    void SetValue(double value);

    std::wstring m_Name;
    double m_Value;
    double m_Lower;
    double m_Upper;
};

class CParameter_Option {
public:
    CParameter_Option(std::wstring name, bool status) : m_Name(std::move(name)), m_Status(status) {}

    void SetStatus(bool status);

    std::wstring m_Name;
    bool m_Status;
};

class CParameter_String {
public:
    CParameter_String(std::wstring name, std::wstring value)
        : m_Name(std::move(name)), m_Value(std::move(value)) {}

    std::wstring get_Name() const { return m_Name; }
    void GetValue(std::wstring& out) const { out = m_Value; }
    void SetValue(std::wstring value);

private:
    std::wstring m_Name;
    std::wstring m_Value;
};

} // namespace qtr
