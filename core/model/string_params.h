#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class CParameter_String;

// Text parameters of one scenario (identifiers 60001-60013), all empty at first. Status
// codes: 1 done, 4 failure, 10 unknown identifier. The lower-case forms throw
// std::runtime_error on any other code.
class IStrings {
public:
    virtual int SetString(int id, std::wstring value) = 0;
    virtual int GetString(int id, std::wstring& out) = 0;
    virtual void set_String(int id, std::wstring value) = 0;
    virtual std::wstring get_String(int id) = 0;
    // x is an identifier (60000 + 0..9999) or a slot index (0..9999); anything else
    // throws the text "Bad id or index" (a const char*). Unused slots give "BAD_ID_VALUE".
    virtual std::wstring get_NameOf(int x) = 0;
    virtual const std::vector<int>& get_IDS() = 0;
    virtual ~IStrings() = default;
};

class CStrings : public IStrings {
public:
    CStrings();

    int SetString(int id, std::wstring value) override;
    int GetString(int id, std::wstring& out) override;
    void set_String(int id, std::wstring value) override;
    std::wstring get_String(int id) override;
    std::wstring get_NameOf(int x) override;
    const std::vector<int>& get_IDS() override { return m_IDS; }

private:
    void Prepare();
    CParameter_String* find(int id) const;

    std::vector<int> m_IDS;
    std::vector<std::shared_ptr<CParameter_String>> m_Slots;
};

std::shared_ptr<IStrings> Mk_Strings();

} // namespace qtr
