/*
 * Keeps the class tables of one scenario and hands them out. Reset fills the set through a
 * factory, using the paths held in the strings; until then the getters yield null. EdgeDepth picks
 * between two depth tables by an option and refreshes the fixed one from the numerics.
 */
#include "core/model/model_tables.h"

#include "core/model/model_ids.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/string_params.h"
#include "core/services/status.h"
#include "core/tables/table_factory.h"

namespace qtr {

// The three parameter sets are shared, not copied, so later changes to them are seen by the next
// EdgeDepth or Reset.
CTables::CTables(std::shared_ptr<IOptions> options, std::shared_ptr<INumerics> numerics,
                 std::shared_ptr<IStrings> strings)
    : m_Options(std::move(options)), m_Strings(std::move(strings)),
      m_Numerics(std::move(numerics)) {}

ITable_EdgeDepth* CTables::EdgeDepth(int) {
    if (!m_Options->get_Status(pclEDGE_DEPTH_FIXED_USE))
        return m_EdgeDepthVariable.get();
    // Written on every call so that a new depth takes effect at once.
    const double depth = m_Numerics->get_ValueDBL64(pclEDGE_DEPTH_FIXED_VAL);
    // Null before the first Reset or when the factory gave no table; the caller then receives
    // null.
    if (m_EdgeDepthFixed) {
        const int idx = m_EdgeDepthFixed->idx_bgn();
        m_EdgeDepthFixed->SetValue(idx, idx, depth);
    }
    return m_EdgeDepthFixed.get();
}

// An unknown kind leaves the current table unchanged.
int CTables::SetEdgeDepth_Current(int kind) {
    if (kind == 1)
        m_EdgeDepthCurrent = m_EdgeDepthFixed;
    else if (kind == 2)
        m_EdgeDepthCurrent = m_EdgeDepthVariable;
    else
        return STATUS_FAILED;
    return STATUS_OK;
}

// The reference is to the member itself and shows the new table after a Reset; copy the pointer to
// keep the old table alive.
std::shared_ptr<ITable_ClassDescriptors> const& CTables::ClassDescriptors() {
    return m_ClassDescriptors;
}

ITable_EdgeContrast* CTables::EdgeContrast() {
    return m_EdgeContrast.get();
}

ITable_Similarity* CTables::Similarity() {
    return m_Similarity.get();
}

ITable_Resistance* CTables::Resistance() {
    return m_Resistance.get();
}

ITable_SourceProbability* CTables::SourceProbability() {
    return m_SourceProbability.get();
}

// Both depth tables come from the same path and differ only in the flag. The factory must not be
// null.
void CTables::Reset(std::shared_ptr<ITable_Factory> factory) {
    m_EdgeDepthFixed =
        factory->get_TableEdgeDepth(m_Strings->get_String(pclTABLE_PATH_EDGE_DEPTH), true);
    m_EdgeDepthVariable =
        factory->get_TableEdgeDepth(m_Strings->get_String(pclTABLE_PATH_EDGE_DEPTH), false);
    // Has to follow the loading above, or it would hold on to the old table. It also undoes an
    // earlier choice made by SetEdgeDepth_Current.
    m_EdgeDepthCurrent = m_EdgeDepthFixed;
    m_EdgeContrast =
        factory->get_TableEdgeContrast(m_Strings->get_String(pclTABLE_PATH_EDGE_CONTRAST));
    m_Similarity = factory->get_TableSimilarity(m_Strings->get_String(pclTABLE_PATH_SIMILARITY));
    m_ClassDescriptors =
        factory->get_TableClassDescriptors(m_Strings->get_String(pclTABLE_PATH_CLASS_DESCRIPTORS));
    m_Resistance =
        factory->get_TableResistance(m_Strings->get_String(XCELL_CONNECTEDNESS_RESISTANCE_TABLE));
    m_SourceProbability = factory->get_TableSourceProbability(
        m_Strings->get_String(XCELL_CONNECTEDNESS_PROBABILITY_TABLE));
}

// The set returned is still empty and needs a Reset before use.
std::shared_ptr<ITables> Mk_Tables(std::shared_ptr<IOptions> options,
                                   std::shared_ptr<INumerics> numerics,
                                   std::shared_ptr<IStrings> strings) {
    return std::make_shared<CTables>(std::move(options), std::move(numerics), std::move(strings));
}

} // namespace qtr
