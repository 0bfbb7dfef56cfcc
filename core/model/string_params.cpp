/*
 * Keeps a fixed table of named text parameters, each in the slot given by its id minus 60000.
 * Construction fills the defined slots, and setters and getters share one bounds-checked lookup.
 * They differ in how a failure is reported: as a status code or as an exception.
 */
#include "core/model/string_params.h"

#include "core/model/model_ids.h"
#include "core/model/parameter_records.h"
#include "core/services/status.h"

#include <stdexcept>
#include <string>

namespace qtr {

namespace {

constexpr int kBase = 60000;
// Must stay above the largest id minus kBase, because Prepare writes the slots without a bounds
// check: 60013 lands in slot 13.
constexpr int kSlots = 14;

struct StringDef {
    int id;
    const wchar_t* name;
};

// The # operator takes the id as spelled, before any macro expansion, so that spelling becomes the
// parameter's name.
#define QTR_STR(id)                                                                                \
    { id, L"" #id }

const StringDef kStrings[] = {
    QTR_STR(pclTABLE_PATH_EDGE_DEPTH),
    QTR_STR(pclTABLE_PATH_EDGE_CONTRAST),
    QTR_STR(pclTABLE_PATH_SIMILARITY),
    QTR_STR(pclTABLE_PATH_RESISTANCE),
    QTR_STR(pclTABLE_PATH_CLASS_DESCRIPTORS),
    QTR_STR(OUTPUT_FOLDER_PATH),
    QTR_STR(PUPP_GRID_INFO),
    QTR_STR(PUPP_TABLE_PATH),
    QTR_STR(XUPT_GRID_INFO),
    QTR_STR(XCELL_CONNECTEDNESS_PROBABILITY_TABLE),
    QTR_STR(XCELL_CONNECTEDNESS_PROBABILITY_GRID),
    QTR_STR(XCELL_CONNECTEDNESS_RESISTANCE_TABLE),
    QTR_STR(XCELL_CONNECTEDNESS_RESISTANCE_GRID),
};

#undef QTR_STR

[[noreturn]] void bad_id(int id) {
    throw std::runtime_error("Bad string id: " + std::to_string(id));
}

} // namespace

CStrings::CStrings() {
    Prepare();
}

// Runs once, from the constructor; a second call would append each id to m_IDS again and replace
// the stored values.
void CStrings::Prepare() {
    m_Slots.resize(kSlots);
    for (const auto& d : kStrings) {
        m_Slots[d.id - kBase] = std::make_shared<CParameter_String>(d.name, L"");
        m_IDS.push_back(d.id);
    }
}

// Null means either outside the table or a slot that was never filled: id 60000 gives slot 0,
// which holds no parameter.
CParameter_String* CStrings::find(int id) const {
    const long slot = static_cast<long>(id) - kBase;
    if (slot < 0 || slot >= static_cast<long>(m_Slots.size()))
        return nullptr;
    return m_Slots[slot].get();
}

int CStrings::SetString(int id, std::wstring value) {
    CParameter_String* p = find(id);
    if (!p)
        return STATUS_FAILED;
    try {
        p->SetValue(std::move(value));
    } catch (...) {
        return 4;
    }
    return STATUS_OK;
}

int CStrings::GetString(int id, std::wstring& out) {
    CParameter_String* p = find(id);
    if (!p)
        return STATUS_FAILED;
    try {
        p->GetValue(out);
    } catch (...) {
        return 4;
    }
    return STATUS_OK;
}

void CStrings::set_String(int id, std::wstring value) {
    if (SetString(id, std::move(value)) != STATUS_OK)
        bad_id(id);
}

std::wstring CStrings::get_String(int id) {
    std::wstring v;
    if (GetString(id, v) != STATUS_OK)
        bad_id(id);
    return v;
}

// 60002 and 2 both reach slot 2, while 20 lies past the table and gets the placeholder name.
std::wstring CStrings::get_NameOf(int x) {
    const long slot = name_slot(x, kBase);
    if (slot >= static_cast<long>(m_Slots.size()) || !m_Slots[slot])
        return L"BAD_ID_VALUE";
    return m_Slots[slot]->get_Name();
}

std::shared_ptr<IStrings> Mk_Strings() {
    return std::make_shared<CStrings>();
}

} // namespace qtr
