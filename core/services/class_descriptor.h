#pragma once

#include <memory>
#include <string>

namespace qtr {

// What is known about one class beyond its cells. The class value and census index are
// fixed; the name and flags are written only while the descriptor table is built or loaded.
class IClassDescriptor {
public:
    virtual int get_ID() const = 0;
    virtual int get_IDX() const = 0;
    // Valid until the name is replaced or the descriptor destroyed.
    virtual wchar_t const* get_Name() const = 0;
    virtual bool is_Enabled() const = 0;
    virtual bool is_Background() const = 0;
    // Marks the descriptor of the layer's own background value.
    virtual bool is_BackgroundSTD() const = 0;
    virtual void set_Name(std::wstring name) = 0;
    virtual void set_Enabled(bool enabled) = 0;
    virtual void set_Background(bool background) = 0;
    virtual void set_BackgroundSTD(bool background_std) = 0;
    virtual ~IClassDescriptor() = default;
};

class CClassDescriptor : public IClassDescriptor {
public:
    // Enabled, not standard background.
    CClassDescriptor(int class_value, int census_index, std::wstring name, bool background);

    int get_ID() const override { return m_ClassValue; }
    int get_IDX() const override { return m_CensusIndex; }
    wchar_t const* get_Name() const override { return m_Name.c_str(); }
    bool is_Enabled() const override { return m_Enabled; }
    bool is_Background() const override { return m_Background; }
    bool is_BackgroundSTD() const override { return m_BackgroundSTD; }
    void set_Name(std::wstring name) override { m_Name = std::move(name); }
    void set_Enabled(bool enabled) override { m_Enabled = enabled; }
    void set_Background(bool background) override { m_Background = background; }
    void set_BackgroundSTD(bool background_std) override { m_BackgroundSTD = background_std; }

private:
    int m_ClassValue;
    int m_CensusIndex;
    std::wstring m_Name;
    bool m_Enabled = true;
    bool m_Background;
    bool m_BackgroundSTD = false;
};

std::shared_ptr<IClassDescriptor> Mk_ClassDescriptor(int class_value, int census_index,
                                                     std::wstring name, bool background);

} // namespace qtr
