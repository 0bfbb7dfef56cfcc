/*
 * Builds class descriptors and hands them out as shared pointers to the interface.
 */
#include "core/services/class_descriptor.h"

namespace qtr {

// The name is taken by value and moved into place, so passing a temporary costs no copy of the
// text.
CClassDescriptor::CClassDescriptor(int class_value, int census_index, std::wstring name,
                                   bool background)
    : m_ClassValue(class_value), m_CensusIndex(census_index), m_Name(std::move(name)),
      m_Background(background) {}

std::shared_ptr<IClassDescriptor> Mk_ClassDescriptor(int class_value, int census_index,
                                                     std::wstring name, bool background) {
    return std::make_shared<CClassDescriptor>(class_value, census_index, std::move(name),
                                              background);
}

} // namespace qtr
