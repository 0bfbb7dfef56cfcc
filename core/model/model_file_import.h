#pragma once

#include <memory>
#include <string>

namespace qtr {

class IOptions;

// Maps the identifier and name under which an option row was stored to those of the
// current file version.
class IOptionImporter {
public:
    virtual int get_IDX() = 0;
    virtual std::wstring get_NAME() = 0;
    virtual void import(IOptions* options, int id, std::wstring name) = 0;
    virtual ~IOptionImporter() = default;
};

// Files of the current version: identifiers and names stay as stored.
class COptionImporter_SAME : public IOptionImporter {
public:
    int get_IDX() override { return m_IDX; }
    std::wstring get_NAME() override { return m_NAME; }
    void import(IOptions* options, int id, std::wstring name) override;

private:
    int m_IDX = 0;
    std::wstring m_NAME;
};

// Files of version "4.01" kept the level switches of the standard and moving-window
// analyses under identifiers that no analysis reads any more.
class COptionImporter_From4_01 : public IOptionImporter {
public:
    int get_IDX() override { return m_IDX; }
    std::wstring get_NAME() override { return m_NAME; }
    void import(IOptions* options, int id, std::wstring name) override;

private:
    int m_IDX = 0;
    std::wstring m_NAME;
};

} // namespace qtr
