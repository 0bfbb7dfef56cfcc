// Makes the class tables of one landscape layer.
#pragma once

#include "core/tables/table_class_descriptors.h"
#include "core/tables/typed_tables.h"

#include <memory>
#include <string>

namespace qtr {

class ILayer_INT32;

class ITable_Factory {
public:
    // With fixed true: always a fixed-depth table (depth 0), the path unused.
    virtual std::shared_ptr<ITable_EdgeDepth> get_TableEdgeDepth(std::wstring path, bool fixed) = 0;
    // Each getter makes a new table over the layer's census range and loads the path when
    // it is not empty. A table that did not load is handed out with its defaults only when
    // the factory keeps defaults; otherwise the result is empty.
    virtual std::shared_ptr<ITable_EdgeContrast> get_TableEdgeContrast(std::wstring path) = 0;
    virtual std::shared_ptr<ITable_Resistance> get_TableResistance(std::wstring path) = 0;
    virtual std::shared_ptr<ITable_Similarity> get_TableSimilarity(std::wstring path) = 0;
    // The one descriptor table of the layer, whatever the path.
    virtual std::shared_ptr<ITable_ClassDescriptors>
    get_TableClassDescriptors(std::wstring path) = 0;
    virtual std::shared_ptr<ITable_SourceProbability>
    get_TableSourceProbability(std::wstring path) = 0;
    virtual ~ITable_Factory() = default;
};

class CTable_Factory : public ITable_Factory {
public:
    CTable_Factory(std::shared_ptr<ILayer_INT32> layer, std::wstring descriptorPath,
                   bool keepDefaults);

    std::shared_ptr<ITable_EdgeDepth> get_TableEdgeDepth(std::wstring path, bool fixed) override;
    std::shared_ptr<ITable_EdgeContrast> get_TableEdgeContrast(std::wstring path) override;
    std::shared_ptr<ITable_Resistance> get_TableResistance(std::wstring path) override;
    std::shared_ptr<ITable_Similarity> get_TableSimilarity(std::wstring path) override;
    std::shared_ptr<ITable_ClassDescriptors> get_TableClassDescriptors(std::wstring path) override;
    std::shared_ptr<ITable_SourceProbability>
    get_TableSourceProbability(std::wstring path) override;

private:
    template <class Table, class Interface>
    std::shared_ptr<Interface> make_Table(const std::wstring& path);

    bool keepDefaults;
    std::shared_ptr<ILayer_INT32> m_layer;
    std::shared_ptr<ITable_ClassDescriptors> m_descriptors;
};

std::shared_ptr<ITable_Factory> Mk_Table_Factory(std::shared_ptr<ILayer_INT32> layer,
                                                 std::wstring descriptorPath, bool keepDefaults);

} // namespace qtr
