/*
 * Creates the value checks as shared objects, returned by their base type so that stores need not
 * know which one they hold.
 */
#include "core/tables/validators.h"

#include "core/tables/table_text.h"

namespace qtr {

// The text is held as a member so that the pointer from get_Error stays valid while the validator
// lives.
CValidatorDBL64_Similarity::CValidatorDBL64_Similarity()
    : m_error(tbltxt::catalogue(MSG_SIMILARITY_RANGE)) {}

std::shared_ptr<IValidatorDBL64> Mk_ValidatorDBL64() {
    return std::make_shared<IValidatorDBL64>();
}

std::shared_ptr<IValidatorDBL64> Mk_ValidatorDBL64_Similarity() {
    return std::make_shared<CValidatorDBL64_Similarity>();
}

} // namespace qtr
