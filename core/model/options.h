#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CParameter_Option;

// On/off options of one scenario (identifiers 50003-50054), all off at first. Status
// codes: 1 done, 4 storing failed, 10 unknown identifier. The lower-case forms throw
// std::runtime_error on any other code.
class IOptions {
public:
    virtual bool Changed() const = 0;
    virtual int SetStatus(int id, bool status) = 0;
    virtual int GetStatus(int id, bool& out) = 0;
    virtual void set_Status(int id, bool status) = 0;
    virtual bool get_Status(int id) = 0;
    // x is an identifier (50000 + 0..9999) or a slot index (0..9999); anything else
    // throws the text "Bad id or index" (a const char*). Unused slots give "BAD_ID_VALUE".
    virtual std::wstring get_NameOf(int x) = 0;
    virtual const std::vector<int>& get_IDS() = 0;
    virtual ~IOptions() = default;
};

class COptions : public IOptions {
public:
    COptions();

    bool Changed() const override { return m_Changed; }
    int SetStatus(int id, bool status) override;
    int GetStatus(int id, bool& out) override;
    void set_Status(int id, bool status) override;
    bool get_Status(int id) override;
    std::wstring get_NameOf(int x) override;
    const std::vector<int>& get_IDS() override { return m_IDS; }

private:
    void Prepare();
    CParameter_Option* find(int id) const;

    bool m_Changed = false;
    std::vector<int> m_IDS;
    std::vector<std::shared_ptr<CParameter_Option>> m_Slots;
};

std::shared_ptr<IOptions> Mk_Options();

} // namespace qtr
