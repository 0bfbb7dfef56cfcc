// The class descriptors of one landscape layer and their ".qcd" file.
#pragma once

#include "core/services/class_descriptor.h"
#include "core/services/layer_info.h"
#include "core/services/status.h"

#include <memory>
#include <string>
#include <vector>

namespace qtr {

class ICensus;

class ITable_ClassDescriptors {
public:
    // By census index, sign ignored; no bounds check; empty for indices 0 and 1.
    virtual std::shared_ptr<IClassDescriptor> operator[](int idx) = 0;
    virtual std::shared_ptr<IClassDescriptor> by_idx(int idx) = 0;
    // The same, held by the table: no shared pointer is copied, whose count threads
    // reading the table at once would contend for.
    virtual IClassDescriptor* peek_idx(int idx) { return by_idx(idx).get(); }
    // By class value, sign ignored; empty when the layer has no such class.
    virtual std::shared_ptr<IClassDescriptor> by_id(int value) = 0;
    virtual int idx_bgn() const = 0;
    virtual int idx_end() const = 0;
    // STATUS_OK on success, STATUS_FAILED on failure.
    virtual int SaveTXT(std::wstring path) = 0;
    virtual int LoadTXT(std::wstring path) = 0;
    virtual int LoadDB() = 0;
    virtual int SaveDB() = 0;
    virtual const wchar_t* GetLastPath() = 0;
    virtual void SetLastPath(std::wstring path) = 0;
    // Every descriptor, ascending by class value: the class order of the table files.
    virtual std::vector<std::shared_ptr<IClassDescriptor>> get_SortedDescriptors() = 0;
    // Classes that are enabled and not background.
    virtual int get_EnabledClassCount() = 0;
    // Census indices of the background classes, ascending.
    virtual std::vector<int> get_BackgroundClasses() = 0;
    virtual ~ITable_ClassDescriptors() = default;
};

class CTable_ClassDescriptors : public ITable_ClassDescriptors {
public:
    // One generated descriptor per census entry from the background on; then the
    // description's descriptor file, when it names one.
    CTable_ClassDescriptors(std::shared_ptr<ICensus> census, ILayer_INFO<int>* info);

    std::shared_ptr<IClassDescriptor> operator[](int idx) override { return by_idx(idx); }
    std::shared_ptr<IClassDescriptor> by_idx(int idx) override;
    IClassDescriptor* peek_idx(int idx) override;
    std::shared_ptr<IClassDescriptor> by_id(int value) override;
    int idx_bgn() const override { return m_idxBgn; }
    int idx_end() const override { return m_idxEnd; }
    int SaveTXT(std::wstring path) override;
    int LoadTXT(std::wstring path) override;
    int LoadDB() override { return STATUS_FAILED; }
    int SaveDB() override { return STATUS_FAILED; }
    const wchar_t* GetLastPath() override { return m_lastPath.c_str(); }
    void SetLastPath(std::wstring path) override { m_lastPath = std::move(path); }
    std::vector<std::shared_ptr<IClassDescriptor>> get_SortedDescriptors() override;
    int get_EnabledClassCount() override;
    std::vector<int> get_BackgroundClasses() override;

    // Fields of one line, split at commas: empty fields dropped, the others trimmed.
    static std::vector<std::wstring> SplitRow(const std::wstring& line);
    // Exactly "ID", "Name", "Enabled", "IsBackground", in any case.
    static bool ValidateHeader(const std::vector<std::wstring>& fields);
    // "t..." true, "f..." false, anything else the default.
    static bool to_bool(const std::wstring& field, bool fallback);

private:
    int load(const std::wstring& path);

    int m_idxBgn;
    int m_idxEnd;
    std::wstring m_lastPath;
    std::vector<std::shared_ptr<IClassDescriptor>> m_descriptors;
};

} // namespace qtr
