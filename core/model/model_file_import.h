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

// The identifier and name the last import chose.
class COptionImporter_BASE : public IOptionImporter {
public:
    int get_IDX() override { return m_IDX; }
    std::wstring get_NAME() override { return m_NAME; }

protected:
    int m_IDX = 0;
    std::wstring m_NAME;
};

// Files of the current version: identifiers and names stay as stored.
class COptionImporter_SAME : public COptionImporter_BASE {
public:
    void import(IOptions* options, int id, std::wstring name) override;
};

// Files of version "4.01" kept the level switches of the standard and moving-window
// analyses under identifiers that no analysis reads any more.
class COptionImporter_From4_01 : public COptionImporter_BASE {
public:
    void import(IOptions* options, int id, std::wstring name) override;
};

} // namespace qtr
