/*
 * Keeps on/off settings in a table of records, where an identifier minus 50000 is the slot. The
 * constructor creates each listed option switched off, and find() then serves the status calls.
 * The upper-case calls report a code, and the lower-case set_Status and get_Status build on them
 * and throw instead. Options are independent here: switching one on does not switch another off.
 */
#include "core/model/options.h"

#include "core/model/model_ids.h"
#include "core/model/parameter_records.h"
#include "core/services/status.h"

#include <stdexcept>
#include <string>

namespace qtr {

namespace {

constexpr int kBase = 50000;
// Has to stay above the largest identifier offset, 54 for identifier 50054, because Prepare writes
// to the slots unchecked.
constexpr int kSlots = 55;

struct OptionDef {
    int id;
    const wchar_t* name;
};

#define QTR_OPT(id)                                                                                \
    { id, L"" #id }

// A new option needs a row here to exist at all. The row order is also the order in which get_IDS
// lists the identifiers.
const OptionDef kOptions[] = {
    QTR_OPT(clBGND_NO_EDGE),
    QTR_OPT(clBGND_ALL_EDGE),
    QTR_OPT(clBGND_PART_EDGE),
    QTR_OPT(pclEDGE_DEPTH_FIXED_USE),
    QTR_OPT(DO_STD_CELL_LEVEL_STATS),
    QTR_OPT(DO_STD_PATCH_LEVEL_STATS),
    QTR_OPT(DO_STD_CLASS_LEVEL_STATS),
    QTR_OPT(DO_STD_LANDS_LEVEL_STATS),
    QTR_OPT(DO_MWA_CELL_LEVEL_STATS),
    QTR_OPT(DO_MWA_CLASS_LEVEL_STATS),
    QTR_OPT(DO_MWA_LANDS_LEVEL_STATS),
    QTR_OPT(AUTO_SAVE_RESULTS),
    QTR_OPT(GENERATE_PATCH_ID_FILE),
    QTR_OPT(DO_NSTD_CELL_LEVEL_STATS),
    QTR_OPT(DO_NSTD_PATCH_LEVEL_STATS),
    QTR_OPT(DO_NSTD_CLASS_LEVEL_STATS),
    QTR_OPT(DO_NSTD_LANDS_LEVEL_STATS),
    QTR_OPT(DO_XUPT_CELL_LEVEL_STATS),
    QTR_OPT(DO_XUPT_PATCH_LEVEL_STATS),
    QTR_OPT(DO_XUPT_CLASS_LEVEL_STATS),
    QTR_OPT(DO_XUPT_LANDS_LEVEL_STATS),
    QTR_OPT(DO_XUNI_CELL_LEVEL_STATS),
    QTR_OPT(DO_XUNI_PATCH_LEVEL_STATS),
    QTR_OPT(DO_XUNI_CLASS_LEVEL_STATS),
    QTR_OPT(DO_XUNI_LANDS_LEVEL_STATS),
    QTR_OPT(DO_XMWA_CELL_LEVEL_STATS),
    QTR_OPT(DO_XMWA_CLASS_LEVEL_STATS),
    QTR_OPT(DO_PUPP_CELL_LEVEL_STATS),
    QTR_OPT(DO_XMWA_LANDS_LEVEL_STATS),
    QTR_OPT(DO_PUPP_PATCH_LEVEL_STATS),
    QTR_OPT(DO_PUPP_CLASS_LEVEL_STATS),
    QTR_OPT(DO_PUPP_LANDS_LEVEL_STATS),
    QTR_OPT(DO_RNOV_CELL_LEVEL_STATS),
    QTR_OPT(DO_RNOV_PATCH_LEVEL_STATS),
    QTR_OPT(DO_RNOV_CLASS_LEVEL_STATS),
    QTR_OPT(DO_RNOV_LANDS_LEVEL_STATS),
    QTR_OPT(DO_RWOV_CELL_LEVEL_STATS),
    QTR_OPT(DO_RWOV_PATCH_LEVEL_STATS),
    QTR_OPT(DO_RWOV_CLASS_LEVEL_STATS),
    QTR_OPT(DO_RWOV_LANDS_LEVEL_STATS),
    QTR_OPT(PUPP_USE_GRID),
    QTR_OPT(UNAVAILABLE_LEVEL_STATS),
    QTR_OPT(xUSE_SOURCE_PROBABILITY_TABLE),
    QTR_OPT(xUSE_SOURCE_PROBABILITY_GRID),
    QTR_OPT(xUSE_SOURCE_PROBABILITY_NONE),
    QTR_OPT(xUSE_RESISTANCE_TABLE),
    QTR_OPT(xUSE_RESISTANCE_GRID),
    QTR_OPT(DO_UNIK_CELL_LEVEL_STATS),
    QTR_OPT(DO_XMWK_CELL_LEVEL_STATS),
};

#undef QTR_OPT

[[noreturn]] void bad_id(int id) {
    throw std::runtime_error("Bad option id: " + std::to_string(id));
}

} // namespace

COptions::COptions() {
    Prepare();
}

// Must run only once per object, or m_IDS would hold duplicates. The 49 rows do not fill the 55
// slots; the rest stay null and count as unknown identifiers.
void COptions::Prepare() {
    m_Slots.resize(kSlots);
    for (const auto& d : kOptions) {
        m_Slots[d.id - kBase] = std::make_shared<CParameter_Option>(d.name, false);
        m_IDS.push_back(d.id);
    }
}

// Null covers both an identifier outside the table and a gap in it: 50000 falls on slot 0, which
// is in range but unused.
CParameter_Option* COptions::find(int id) const {
    const long slot = static_cast<long>(id) - kBase;
    if (slot < 0 || slot >= static_cast<long>(m_Slots.size()))
        return nullptr;
    return m_Slots[slot].get();
}

int COptions::SetStatus(int id, bool status) {
    CParameter_Option* p = find(id);
    if (!p)
        return STATUS_FAILED;
    try {
        p->SetStatus(status);
    } catch (...) {
        // Reports that storing threw; the record then still has its old status, because the
        // tracker is told before the assignment.
        return 4;
    }
    return STATUS_OK;
}

// Leaves the output unchanged when the identifier is unknown.
int COptions::GetStatus(int id, bool& out) {
    CParameter_Option* p = find(id);
    if (!p)
        return STATUS_FAILED;
    out = p->m_Status;
    return STATUS_OK;
}

// Turns both failure codes, unknown identifier and failed store, into the same exception.
void COptions::set_Status(int id, bool status) {
    if (SetStatus(id, status) != STATUS_OK)
        bad_id(id);
}

bool COptions::get_Status(int id) {
    bool v = false;
    if (GetStatus(id, v) != STATUS_OK)
        bad_id(id);
    return v;
}

std::wstring COptions::get_NameOf(int x) {
    const long slot = name_slot(x, kBase);
    // The size test must come first, since name_slot allows slots up to 9999 and the table ends at
    // 54.
    if (slot >= static_cast<long>(m_Slots.size()) || !m_Slots[slot])
        return L"BAD_ID_VALUE";
    return m_Slots[slot]->m_Name;
}

std::shared_ptr<IOptions> Mk_Options() {
    return std::make_shared<COptions>();
}

} // namespace qtr
