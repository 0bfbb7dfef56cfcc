#pragma once

#include <memory>
#include <string>

namespace qtr {

// Fixed identification texts of the build.
class IQTR_Version {
public:
    virtual std::wstring get_Version() = 0;
    virtual std::wstring get_BuildDate() = 0;
    virtual std::wstring get_Copyright() = 0;
    virtual ~IQTR_Version() = default;
};

class CQTR_Version : public IQTR_Version {
public:
    CQTR_Version();
    std::wstring get_Version() override { return m_Version; }
    std::wstring get_BuildDate() override { return m_BuildDate; }
    std::wstring get_Copyright() override { return m_Copyright; }

private:
    std::wstring m_Copyright;
    std::wstring m_Version;
    std::wstring m_BuildDate;
};

// The one process-wide record, made on first call.
std::shared_ptr<IQTR_Version> Mk_QTR_Version();

} // namespace qtr
