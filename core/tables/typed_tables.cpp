/*
 * Gives each kind of class table its default values and its validator, and leaves storage to the
 * square or linear store. All kinds here start at 0 except similarity, whose diagonal is 1 and
 * whose values are range checked.
 */
#include "core/tables/typed_tables.h"

#include "core/services/status.h"
#include "core/tables/table_text.h"

namespace qtr {

CTable_EdgeContrast::CTable_EdgeContrast(int idxBgn, int idxEnd)
    : CTableOverSquare(idxBgn, idxEnd, 0.0f, 0.0f, Mk_ValidatorDBL64()) {}

CTable_EdgeDepthVARIABLE::CTable_EdgeDepthVARIABLE(int idxBgn, int idxEnd)
    : CTableOverSquare(idxBgn, idxEnd, 0.0f, 0.0f, Mk_ValidatorDBL64()) {}

CTable_Resistance::CTable_Resistance(int idxBgn, int idxEnd)
    : CTableOverSquare(idxBgn, idxEnd, 0.0f, 0.0f, Mk_ValidatorDBL64()) {}

CTable_Similarity::CTable_Similarity(int idxBgn, int idxEnd)
    : CTableOverSquare(idxBgn, idxEnd, 0.0f, 1.0f, Mk_ValidatorDBL64_Similarity()) {}

CTable_SourceProbability::CTable_SourceProbability(int idxBgn, int idxEnd)
    : m_table(idxBgn, idxEnd, 0.0f, 0.0f, Mk_ValidatorDBL64()) {}

int CTable_SourceProbability::SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors) {
    return m_table.SaveTXT(path, descriptors);
}

int CTable_SourceProbability::LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors) {
    const int status = m_table.LoadTXT(path, descriptors);
    // A failed load keeps the path of the previous successful one.
    if (status == STATUS_OK)
        SetLastPath(path);
    return status;
}

// There is a single depth, so count is 1 and percent is either 0 or 100: depth 2 against reference
// 0 gives 100 and true.
bool CTable_EdgeDepthFIXED::get_ChangeSTATS(double& percent, double& count, bool) {
    count = 1;
    if (tbltxt::differs(m_depth, m_referenceDepth)) {
        percent = 100;
        return true;
    }
    percent = 0;
    return false;
}

} // namespace qtr
