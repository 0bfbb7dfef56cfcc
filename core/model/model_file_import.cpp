/*
 * Turns a stored option's identifier and name into the current pair; import leaves the result in
 * m_IDX and m_NAME, so both must be read before the next import overwrites them.
 */
#include "core/model/model_file_import.h"

#include "core/model/model_ids.h"
#include "core/model/options.h"

namespace qtr {

void COptionImporter_SAME::import(IOptions*, int id, std::wstring name) {
    m_IDX = id;
    m_NAME = std::move(name);
}

void COptionImporter_From4_01::import(IOptions* options, int id, std::wstring name) {
    struct Move {
        int from;
        int to;
    };
    static const Move moves[] = {
        {DO_STD_PATCH_LEVEL_STATS, DO_NSTD_PATCH_LEVEL_STATS},
        {DO_STD_CLASS_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS},
        {DO_STD_LANDS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS},
        {DO_MWA_CLASS_LEVEL_STATS, DO_XMWA_CLASS_LEVEL_STATS},
        {DO_MWA_LANDS_LEVEL_STATS, DO_XMWA_LANDS_LEVEL_STATS},
    };
    for (const Move& m : moves) {
        if (m.from == id) {
            m_IDX = m.to;
            // The stored name is dropped: 50011 becomes 50020 under whatever name options gives
            // 50020.
            m_NAME = options->get_NameOf(m.to);
            return;
        }
    }
    m_IDX = id;
    m_NAME = std::move(name);
}

} // namespace qtr
