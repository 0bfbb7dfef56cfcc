/*
 * Keeps result sets in arrival order and picks out a run by scanning for its number, so the sets
 * of one run need not lie next to each other.
 */
#include "core/engine/result_store.h"

#include "core/engine/out_files.h"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>

namespace qtr {

int CResultStore::idx_end() const {
    // The cast throws when the count exceeds int instead of wrapping to a wrong index.
    return boost::numeric_cast<int>(m_Sets.size());
}

void CResultStore::append(std::shared_ptr<IResultsetSTD> set) {
    m_Sets.push_back(std::move(set));
}

void CResultStore::append(ResultSets& sets) {
    for (auto const& set : sets)
        if (set)
            append(set);
}

ResultSets CResultStore::get_RunResults(int run_id) {
    ResultSets out;
    for (auto const& set : m_Sets)
        if (set->get_RunID() == run_id)
            out.push_back(set);
    return out;
}

bool CResultStore::save_run(COutFiles& files, int run_id) {
    bool ok = true;
    bool headers = true;
    for (auto const& set : get_RunResults(run_id)) {
        if (!set)
            continue;
        // A failed set does not stop the loop; later sets are still exported and the result stays
        // false.
        if (!set->export_ToTEXT(files, files.m_WithAdj, headers))
            ok = false;
        headers = false;
    }
    return ok;
}

bool CResultStore::has_adj(int run_id) {
    for (auto const& set : m_Sets)
        if (set->get_RunID() == run_id && set->get_AdjMatrix())
            return true;
    return false;
}

void CResultStore::drop_run(int run_id) {
    // The remaining sets keep their order, but those behind a removed one move to lower indexes.
    m_Sets.erase(std::remove_if(m_Sets.begin(), m_Sets.end(),
                                [run_id](auto const& set) { return set->get_RunID() == run_id; }),
                 m_Sets.end());
}

std::shared_ptr<IResultStore> Mk_ResultStore() {
    return std::make_shared<CResultStore>();
}

} // namespace qtr
