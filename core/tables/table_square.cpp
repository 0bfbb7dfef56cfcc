/*
 * Stores one number per pair of census indices and records which classes have had a value set in
 * their row. Edits and loads pass through set_Value, which validates, marks the row and reports
 * changes; set_unprovidedClassVALUE then uses the marks to overwrite the rest, so it belongs after
 * a load. Change statistics compare the cells with the two construction defaults.
 */
#include "core/tables/table_square.h"

#include "core/services/change_tracker.h"
#include "core/services/status.h"
#include "core/tables/table_square_raw.h"
#include "core/tables/table_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qtr {

CTable_Square::CTable_Square(int idxBgn, int idxEnd, float offDiagonal, float diagonal,
                             std::shared_ptr<IValidatorDBL64> validator)
    : m_idxBgn(idxBgn), m_idxEnd(idxEnd), m_offDiagonal(offDiagonal), m_diagonal(diagonal),
      m_validator(std::move(validator)) {
    if (idxEnd <= 0)
        return;
    m_values.assign(idxEnd, std::vector<double>(idxEnd, m_offDiagonal));
    for (int i = 0; i < idxEnd; ++i)
        for (int j = 0; j < idxEnd; ++j) {
            // With idxBgn 1 and idxEnd 3, row 0 and column 0 become -1, cells (1,1) and (2,2) get
            // the diagonal value, and (1,2) and (2,1) keep the other default.
            if (std::min(i, j) < idxBgn)
                m_values[i][j] = -1;
            else if (i == j)
                m_values[i][j] = m_diagonal;
        }
}

double CTable_Square::get_Value(int i, int j) const {
    return m_values[std::abs(i)][std::abs(j)];
}

bool CTable_Square::set_Value(int i, int j, double x) {
    if (!m_validator->chk_Value(x)) {
        if (const wchar_t* error = m_validator->get_Error())
            log_Add(SEV_ERROR, error);
        return false;
    }
    // Only the row index is marked, and only after validation, so a rejected value does not make a
    // class provided.
    m_provided.insert(i);
    double& cell = m_values[std::abs(i)][std::abs(j)];
    if (!m_loading && tbltxt::differs(x, cell))
        get_ChangeTracker()->set_Modified(true);
    cell = x;
    return true;
}

bool CTable_Square::get_ChangeSTATS(double& percent, double& count, bool diagonalApart) {
    double walked = 0;
    double changed = 0;
    for (int i = m_idxBgn; i < m_idxEnd; ++i)
        for (int j = m_idxBgn; j < m_idxEnd; ++j) {
            // Without diagonalApart the diagonal is compared with the off-diagonal default as
            // well.
            const double reference = (i == j && diagonalApart) ? m_diagonal : m_offDiagonal;
            ++walked;
            if (tbltxt::differs(get_Value(i, j), reference))
                ++changed;
        }
    if (walked == 0) {
        percent = 0;
        count = 0;
        return false;
    }
    // count is the number of cells compared: for two classes with one changed cell, count is 4 and
    // percent 25.
    count = walked;
    percent = 100.0 * changed / walked;
    return percent > 0;
}

void CTable_Square::set_unprovidedClassVALUE(double v) {
    for (int i = m_idxBgn; i < m_idxEnd; ++i)
        for (int j = m_idxBgn; j < m_idxEnd; ++j)
            if (!(m_provided.count(i) && m_provided.count(j)))
                m_values[i][j] = v;
}

int CTable_Square::SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors) {
    return tbltxt::write_TableFile(path, tbltxt::TableKind::Square, descriptors,
                                   [this](int i, int j) { return get_Value(i, j); });
}

int CTable_Square::LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors) {
    CTable_SquareRaw reader(descriptors);
    if (tbltxt::read_TableFile(path, tbltxt::TableKind::Square, reader) != STATUS_OK)
        return STATUS_FAILED;
    // Must stand before the loops, because set_Value skips the change tracker while m_loading is
    // set.
    tbltxt::CFlagScope silent(m_loading);
    // Only pairs of classes that the file names are imported, so that the rows of every
    // other class stay unprovided and keep their values.
    for (int i = m_idxBgn; i < m_idxEnd; ++i) {
        if (!reader.names_Class(i))
            continue;
        for (int j = m_idxBgn; j < m_idxEnd; ++j)
            if (reader.names_Class(j))
                set_Value(i, j, reader.get_Value(i, j, get_Value(i, j)));
    }
    return STATUS_OK;
}

} // namespace qtr
