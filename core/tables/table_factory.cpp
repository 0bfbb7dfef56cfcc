/*
 * Makes the class tables of one layer around a single shared descriptor table. The constructor
 * builds that table first, because the later file loads are handed its descriptors. Most getters
 * go through make_Table, which creates a table over the census range and tries to load it; the
 * fixed edge depth and the descriptor table itself bypass that path.
 */
#include "core/tables/table_factory.h"

#include "core/services/census.h"
#include "core/services/layer_int32.h"
#include "core/services/status.h"
#include "core/tables/table_text.h"

#include <exception>

namespace qtr {

// The body must use m_layer, since layer has been moved from, and it needs a layer that is not
// null. In the initialiser list the outer keepDefaults is the field and the inner one the
// parameter.
CTable_Factory::CTable_Factory(std::shared_ptr<ILayer_INT32> layer, std::wstring descriptorPath,
                               bool keepDefaults)
    : keepDefaults(keepDefaults), m_layer(std::move(layer)) {
    auto info = m_layer->get_LayerINFO();
    auto census = m_layer->get_Census();
    m_descriptors = std::make_shared<CTable_ClassDescriptors>(census, info.get());
    if (descriptorPath.empty())
        return;
    try {
        // Applied on top of the file named by the layer description, so this one wins where both
        // list a class.
        m_descriptors->LoadTXT(descriptorPath);
    } catch (...) {
        // Only an exception arrives here; LoadTXT logs a file it cannot open or whose header is
        // invalid. Either way the factory stays usable.
        log_Add(SEV_INFO, L"Importing class descriptor table failed, using internaly "
                          L"generated class names.");
    }
}

// Table needs a constructor taking just the index range and a LoadTXT taking a path and
// descriptors; callers see only Interface.
template <class Table, class Interface>
std::shared_ptr<Interface> CTable_Factory::make_Table(const std::wstring& path) {
    auto census = m_layer->get_Census();
    auto table = std::make_shared<Table>(census->idx_bgn(false), census->idx_end());
    if (!path.empty() && table->LoadTXT(path, m_descriptors.get()) == STATUS_OK)
        return table;
    if (keepDefaults)
        return table;
    return nullptr;
}

std::shared_ptr<ITable_EdgeDepth> CTable_Factory::get_TableEdgeDepth(std::wstring path,
                                                                     bool fixed) {
    // Returns before make_Table, so the result is not empty even when the factory keeps no
    // defaults.
    if (fixed) {
        auto census = m_layer->get_Census();
        return std::make_shared<CTable_EdgeDepthFIXED>(census->idx_bgn(false), census->idx_end());
    }
    return make_Table<CTable_EdgeDepthVARIABLE, ITable_EdgeDepth>(path);
}

std::shared_ptr<ITable_EdgeContrast> CTable_Factory::get_TableEdgeContrast(std::wstring path) {
    return make_Table<CTable_EdgeContrast, ITable_EdgeContrast>(path);
}

std::shared_ptr<ITable_Resistance> CTable_Factory::get_TableResistance(std::wstring path) {
    return make_Table<CTable_Resistance, ITable_Resistance>(path);
}

std::shared_ptr<ITable_Similarity> CTable_Factory::get_TableSimilarity(std::wstring path) {
    return make_Table<CTable_Similarity, ITable_Similarity>(path);
}

// Callers share one object, so a name or flag changed through one pointer shows through the
// others.
std::shared_ptr<ITable_ClassDescriptors> CTable_Factory::get_TableClassDescriptors(std::wstring) {
    return m_descriptors;
}

std::shared_ptr<ITable_SourceProbability>
CTable_Factory::get_TableSourceProbability(std::wstring path) {
    return make_Table<CTable_SourceProbability, ITable_SourceProbability>(path);
}

std::shared_ptr<ITable_Factory> Mk_Table_Factory(std::shared_ptr<ILayer_INT32> layer,
                                                 std::wstring descriptorPath, bool keepDefaults) {
    return std::make_shared<CTable_Factory>(std::move(layer), std::move(descriptorPath),
                                            keepDefaults);
}

} // namespace qtr
